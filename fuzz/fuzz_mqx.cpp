// The bones file reader (a document's .mqx) on arbitrary bytes: it must not crash or hang, and a
// rig it accepts has named bones whose parents are bones of the rig and whose weights are
// percentages.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "mqo/mqx_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mqo::MqoRig rig;
    std::string reason;
    const bool ok = mqo::readMqxRig(std::string_view(reinterpret_cast<const char*>(data), size), rig, reason);
    if (!ok && (reason.empty() || !rig.bones.empty())) std::abort();
    std::set<int32_t> ids;
    for (const mqo::MqoBone& bone : rig.bones) ids.insert(bone.id);
    for (const mqo::MqoBone& bone : rig.bones) {
        if (bone.name.empty() || (bone.parent != 0 && !ids.count(bone.parent))) std::abort();
        for (const mqo::MqoBoneWeight& w : bone.weights)
            if (!(w.percent >= 0.0 && w.percent <= 100.0)) std::abort();
    }
    return 0;
}
