// The full bundle reader on arbitrary bytes: it must stay inside the data, never hang, and always
// hand back records whose index lists agree with them (every parent before its child, every mesh
// index valid), whatever it read before stopping. Listing and loading in one pass gives the same
// lines and the same records as each alone.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gpb/bundle_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gpb::GpbBundle bundle;
    gpb::BundleLoad result = gpb::loadBundle({data, size}, bundle);
    if (result.parents.size() != bundle.nodes.size() || result.meshOfNode.size() != bundle.nodes.size())
        std::abort();
    for (size_t i = 0; i < bundle.nodes.size(); ++i) {
        if (result.parents[i] >= int32_t(i)) std::abort();
        if (result.meshOfNode[i] >= int32_t(bundle.meshes.size())) std::abort();
    }
    if (!result.ok && (result.error.empty() || result.errorOffset > size)) std::abort();
    for (const gpb::GpbMesh& mesh : bundle.meshes)
        if (gpb::meshVertexCount(mesh) * 4 > size) std::abort();

    std::vector<std::string> alone, together;
    gpb::readBundle({data, size}, [&](std::string_view l) { alone.emplace_back(l); });
    gpb::GpbBundle both;
    gpb::BundleLoad once = gpb::listAndLoadBundle(
        {data, size}, [&](std::string_view l) { together.emplace_back(l); }, both);
    if (together != alone || once.ok != result.ok || once.error != result.error ||
        once.parents != result.parents || once.meshOfNode != result.meshOfNode ||
        both.nodes.size() != bundle.nodes.size() || both.meshes.size() != bundle.meshes.size())
        std::abort();
    return 0;
}
