// A document converted with options taken from the input's first byte (splitting mode, double
// sides, scale), then built into a bundle, sized, encoded and written out as material text, all in
// memory. The rest of the input is the document.
#include "convert/converted_model.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_save.h"
#include "gpb/bundle_writer.h"
#include "gpb/material_file.h"
#include "mqo/mqo_file.h"
#include "pipeline/conversion_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t pick = data[0];
    mqo::MqoDocument doc;
    doc.path = "/nonexistent/fuzz.mqo"; // texture names resolve to nothing
    mqo::LoadResult loaded =
        mqo::loadMqoBytes(std::string(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz.mqo", doc);
    if (loaded.status != mqo::LoadStatus::ok) return 0;
    if (!gpb::bundleSizeProblem(doc).empty()) return 0;

    pipeline::ModelSettings settings;
    settings.split = pipeline::SplitMode(pick % 3);
    settings.doubleSided = (pick & 4) != 0;
    settings.scale = pipeline::kScales[(pick >> 3) % 3];
    settings.mirror = (pick & 64) == 0;
    const convert::ConvertOptions options = pipeline::convertOptionsOf(settings);
    convert::ConvertedModel model;
    convert::convertDocument(model, settings.scale, doc, options, convert::loadTexturePathOnly);
    if (!gpb::bundleSizeProblem(model).empty()) return 0;
    gpb::GpbBundle bundle;
    gpb::buildBundle(model, bundle, {});
    std::string bytes = gpb::encodeBundle(bundle);
    std::string text = gpb::materialFileText(bundle, "template");
    return bytes.size() + text.size() == 0 ? 1 : 0;
}
