// The animation description reader on arbitrary text, then the animations it kept through the
// writer and the listing: every kept channel must be one the engine loads, and the written file
// must list to its end.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gpb/animation_description.h"
#include "gpb/bundle_reader.h"
#include "gpb/bundle_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gpb::GpbBundle bundle;
    for (const char* id : {"__MESH__", "arm", "leg"}) {
        gpb::GpbNode node;
        node.id = id;
        node.type = gpb::kTypeNode;
        bundle.nodes.push_back(node);
    }
    bundle.nodes[0].childIds = {"arm", "leg"};
    bundle.scene.id = "__SCENE__";
    bundle.scene.type = gpb::kTypeScene;
    bundle.scene.childIds = {"__MESH__"};
    bundle.animations.id = "__Animations__";
    bundle.animations.type = gpb::kTypeAnimationSet;

    std::string_view text(reinterpret_cast<const char*>(data), size);
    io::Diagnostics diagnostics;
    gpb::readAnimationText(text, "fuzz.json", bundle.nodes, bundle.animations, &diagnostics);
    for (const gpb::GpbAnimation& a : bundle.animations.list)
        for (const gpb::GpbChannel& c : a.channels)
            if (c.keys.empty() || !gpb::findNode(bundle, c.targetId) ||
                (c.targetAttribute != 16 && c.targetAttribute != 19))
                std::abort();

    std::string bytes = gpb::encodeBundle(bundle);
    std::string last;
    gpb::readBundle({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                    [&](std::string_view line) { last.assign(line); });
    std::string total = std::to_string(bytes.size());
    if (last != total + "/" + total) std::abort();
    return 0;
}
