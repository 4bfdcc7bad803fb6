#include "convert/hidden_objects.h"

#include <string>
#include <vector>

namespace convert {

size_t leaveOutHiddenObjects(mqo::MqoDocument& document, io::Diagnostics* diagnostics) {
    std::vector<mqo::MqoObject>& objects = document.objects;
    const size_t count = objects.size();
    // An object's parent is the last earlier object one level up; walking back from the end, an
    // object has a shown descendant when a shown object follows it before depth returns to its own.
    std::vector<bool> keepsNode(count, false);
    std::vector<bool> shownBelow; // per depth: a shown object seen since the last object at that depth
    for (size_t i = count; i-- > 0;) {
        const int32_t depth = objects[i].depth < 0 ? 0 : objects[i].depth;
        const size_t d = static_cast<size_t>(depth);
        if (shownBelow.size() <= d + 1) shownBelow.resize(d + 2, false);
        const bool descendantShown = shownBelow[d + 1];
        keepsNode[i] = objects[i].visible != 0 || descendantShown;
        // What follows at depths below this one belongs to earlier objects no more.
        shownBelow.resize(d + 1);
        shownBelow[d] = shownBelow[d] || keepsNode[i];
    }
    size_t leftOut = 0;
    std::string first;
    std::vector<mqo::MqoObject> kept;
    kept.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        mqo::MqoObject& object = objects[i];
        if (object.visible == 0) {
            if (leftOut++ == 0) first = object.name;
            if (!keepsNode[i]) continue;
            std::vector<mqo::Vec3d>().swap(object.vertices);
            std::vector<mqo::MqoFace>().swap(object.faces);
        }
        kept.push_back(std::move(object));
    }
    objects = std::move(kept);
    if (leftOut > 0 && diagnostics) {
        io::Diagnostic entry;
        entry.kind = io::kind::kHiddenObjectsLeftOut;
        entry.severity = io::Severity::info;
        entry.object = first;
        entry.count = leftOut;
        entry.text = "hidden objects left out, as the modeller does not draw them (--keep-hidden keeps them)";
        diagnostics->add(std::move(entry));
    }
    return leftOut;
}

} // namespace convert
