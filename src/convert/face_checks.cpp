/*
 * Puts each face under at most one of three reasons for leaving it out, tallying in a single pass,
 * then adds one entry per reason met, however many faces share it.
 */
#include "convert/face_checks.h"

namespace convert {

void reportLeftOutFaces(const mqo::MqoObject& object, size_t materialCount, io::Diagnostics& diagnostics) {
    struct Tally {
        const char* kind;
        const char* text;
        int64_t first = -1;
        uint64_t count = 0;
    };
    // The reason numbers set in the loop index this array, so its order must match them.
    Tally tallies[] = {
        {io::kind::kFaceTooFewCorners, "face left out: it has fewer than three corners"},
        {io::kind::kFaceCornerOutOfRange, "face left out: a corner names a vertex the object does not have"},
        {io::kind::kFaceMaterialOutOfRange, "face left out: its material number names no material"},
    };
    const int64_t vertexCount = static_cast<int64_t>(object.vertices.size());
    for (size_t f = 0; f < object.faces.size(); ++f) {
        const mqo::MqoFace& face = object.faces[f];
        int reason = -1;
        if (face.indices.size() < 3) {
            reason = 0;
        } else {
            for (int32_t index : face.indices)
                if (index < 0 || index >= vertexCount) {
                    reason = 1;
                    break;
                }
            // With a materialCount of 0, every face that gets this far is tallied, even one using
            // material 0.
            if (reason < 0 && (face.material < 0 || static_cast<size_t>(face.material) >= materialCount))
                reason = 2;
        }
        if (reason < 0) continue;
        Tally& tally = tallies[reason];
        // The count is tested before it grows, so only the first face sets the index: faces 2 and
        // 5 give first 2, count 2.
        if (tally.count++ == 0) tally.first = static_cast<int64_t>(f);
    }
    for (const Tally& tally : tallies) {
        if (tally.count == 0) continue;
        io::Diagnostic entry;
        entry.kind = tally.kind;
        entry.text = tally.text;
        entry.object = object.name;
        entry.face = tally.first;
        entry.count = tally.count;
        diagnostics.add(std::move(entry));
    }
}

} // namespace convert
