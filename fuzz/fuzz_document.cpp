// Any bytes as a document file: decode, read, convert, build the bundle and encode it in memory.
// The input's length picks the conversion options, so seeds cover every splitting mode.
#include "convert/converted_model.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_writer.h"
#include "io/text_decode.h"
#include "mqo/document_reader.h"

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

    convert::ConvertOptions words = {"cut0" + std::to_string(size % 3)};
    if ((size / 3) % 2) words.push_back("addFaceForDouble");
    const double scales[] = {10.0, 1.0, 0.1};
    convert::ConvertedModel model;
    convert::convertDocument(model, scales[(size / 6) % 3], doc, words, {});
    gpb::GpbBundle bundle;
    gpb::buildBundle(model, bundle, words);
    std::string bytes = gpb::encodeBundle(bundle);
    return 0;
}
