// The full bundle reader on arbitrary bytes: it must stay inside the data, never hang, and always
// hand back records whose index lists agree with them (every parent before its child, every mesh
// index valid), whatever it read before stopping.
#include <cstdint>
#include <cstdlib>

#include "gpb/bundle_load.h"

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
    return 0;
}
