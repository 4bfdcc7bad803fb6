// Any bytes as a document file: decode, read, convert, build the bundle and encode it in memory.
// The input's length picks the conversion options, so seeds cover every splitting mode.
#include "convert/converted_model.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_writer.h"
#include "io/text_decode.h"
#include "mqo/document_reader.h"
#include "pipeline/conversion_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::DecodedText text = io::decodeText(std::string(reinterpret_cast<const char*>(data), size));
    mqo::MqoDocument doc;
    doc.path = "/nonexistent/fuzz.mqo"; // texture names resolve to nothing
    mqo::ReadOptions options;
    options.maxThreads = 1;
    if (!mqo::readMqoDocument(doc, text.text(), nullptr, options)) return 0;

    pipeline::ModelSettings settings;
    settings.split = pipeline::SplitMode(size % 3);
    settings.doubleSided = (size / 3) % 2 != 0;
    settings.scale = pipeline::kScales[(size / 6) % 3];
    const convert::ConvertOptions converting = pipeline::convertOptionsOf(settings);
    convert::ConvertedModel model;
    convert::convertDocument(model, settings.scale, doc, converting, {});
    gpb::GpbBundle bundle;
    gpb::buildBundle(model, bundle, {});
    std::string bytes = gpb::encodeBundle(bundle);
    return 0;
}
