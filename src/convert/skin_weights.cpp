/*
 * Turns the document's bones and their weights per vertex id into joints and up to four influences
 * per mesh vertex. prepareSkin orders the joints, gathers the weights by object and files each
 * vertex's skin under the exact bits of its model position; applySkin then looks up every mesh
 * vertex by its own position. Both sides must therefore scale and narrow positions alike, and
 * source.objects[i] must belong to model.parts[i]. applySkin moves the joints out of the source,
 * so a source serves once.
 */
#include "convert/skin_weights.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace convert {

namespace {

// Keys compare bits, and -0 differs from 0 there although the two compare equal as floats.
// Negating z, or reflecting a vertex that lies on a plane, produces -0, which would otherwise miss
// its key.
uint32_t floatBits(float f) {
    if (f == 0.0f) f = 0.0f; // -0 and 0 are one place
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// The same narrowing the mesh's positions get.
Vec3f modelPosition(const mqo::Vec3d& p, double scale) {
    return Vec3f{static_cast<float>(p.x * scale), static_cast<float>(p.y * scale),
                 static_cast<float>(-p.z * scale)};
}

struct Influence {
    uint16_t joint = 0;
    double weight = 0.0;
};

// The object a weight's "obj" names: the one with that uid; in a document whose objects have no
// uids, the object at that place counted from 1.
int32_t objectForUid(const mqo::MqoDocument& document, int32_t uid) {
    // A single object with a uid of 0 or more turns off counting by place, so an unknown uid then
    // gives -1 instead of some unrelated object. Without uids, 2 names the object at index 1.
    bool anyUid = false;
    for (size_t i = 0; i < document.objects.size(); ++i) {
        if (document.objects[i].uid == uid) return static_cast<int32_t>(i);
        anyUid = anyUid || document.objects[i].uid >= 0;
    }
    if (!anyUid && uid >= 1 && size_t(uid) <= document.objects.size()) return uid - 1;
    return -1;
}

// Vertex id -> index into the object's vertices, by the rule prepareSkin describes.
std::unordered_map<int32_t, uint32_t> vertexIndexOfIds(const mqo::MqoObject& object,
                                                       const std::set<int32_t>& weightedIds) {
    std::unordered_map<int32_t, uint32_t> index;
    const size_t count = object.vertices.size();
    if (object.vertexUids.size() == count && count > 0) {
        // Where two vertices carry the same uid, emplace keeps the first.
        for (size_t i = 0; i < count; ++i) index.emplace(object.vertexUids[i], static_cast<uint32_t>(i));
    } else if (weightedIds.size() == count) {
        // As many weighted ids as vertices: they are paired in ascending order, so ids 3, 7 and 9
        // on three vertices become indices 0, 1 and 2.
        uint32_t i = 0;
        for (int32_t id : weightedIds) index.emplace(id, i++);
    } else {
        // Otherwise ids count from 1, so id 5 is index 4. Ids outside 1 to count get no entry, and
        // prepareSkin counts them as unmatched.
        for (int32_t id : weightedIds)
            if (id >= 1 && size_t(id) <= count) index.emplace(id, static_cast<uint32_t>(id - 1));
    }
    return index;
}

} // namespace

PositionKey positionKey(const Vec3f& p) {
    return PositionKey{floatBits(p.x), floatBits(p.y), floatBits(p.z)};
}

// A document without bones gives an empty source, on which applySkin does nothing. diagnostics may
// be null; the skin comes out the same, only unreported.
SkinSource prepareSkin(const mqo::MqoDocument& document, double scale, io::Diagnostics* diagnostics) {
    SkinSource source;
    const mqo::MqoRig& rig = document.rig;
    if (rig.bones.empty()) return source;

    // Joints parents first: the file may list a child before its parent.
    std::unordered_map<int32_t, size_t> boneById;
    for (size_t i = 0; i < rig.bones.size(); ++i) boneById.emplace(rig.bones[i].id, i);
    std::vector<int32_t> jointOfBone(rig.bones.size(), -1);
    // Each pass climbs from one bone to a root (parent 0) or to a bone already placed, then places
    // the chain from its top down. If a child is listed before its root, the chain is child, root;
    // the root becomes joint 0 and the child joint 1. A bone placed by an earlier pass gives an
    // empty chain.
    for (size_t start = 0; start < rig.bones.size(); ++start) {
        std::vector<size_t> chain; // start, its parent, ... up to the first one placed
        for (size_t b = start; jointOfBone[b] < 0;) {
            chain.push_back(b);
            if (rig.bones[b].parent == 0) break;
            b = boneById.at(rig.bones[b].parent); // the reader checked every parent and cycle
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const mqo::MqoBone& bone = rig.bones[*it];
            ConvertedJoint joint;
            joint.name = bone.name;
            // The parent was placed earlier in this chain or by an earlier one, so its joint
            // number is already set and smaller than this one's.
            joint.parent = bone.parent == 0 ? -1 : jointOfBone[boneById.at(bone.parent)];
            const Vec3f p =
                modelPosition(mqo::Vec3d{bone.position[0], bone.position[1], bone.position[2]}, scale);
            joint.position = Vec3d{p.x, p.y, p.z};
            jointOfBone[*it] = static_cast<int32_t>(source.joints.size());
            source.joints.push_back(std::move(joint));
        }
    }

    // Weights gathered per object and vertex id.
    const size_t objectCount = document.objects.size();
    std::vector<std::unordered_map<int32_t, std::vector<Influence>>> byId(objectCount);
    uint64_t unknownObject = 0;
    for (size_t b = 0; b < rig.bones.size(); ++b)
        for (const mqo::MqoBoneWeight& w : rig.bones[b].weights) {
            const int32_t o = objectForUid(document, w.objectUid);
            if (o < 0) {
                ++unknownObject;
                continue;
            }
            // Dropped entries take none of the four places, and they cannot bring the sum that the
            // weights are divided by down to zero.
            if (w.percent <= 0.0) continue;
            std::vector<Influence>& list = byId[size_t(o)][w.vertexId];
            const uint16_t joint = static_cast<uint16_t>(jointOfBone[b]);
            // A bone that names the same vertex twice has its percentages added, so 30 and 20
            // become one influence of 50 and use up one place.
            auto same =
                std::find_if(list.begin(), list.end(), [&](const Influence& i) { return i.joint == joint; });
            if (same != list.end())
                same->weight += w.percent;
            else
                list.push_back(Influence{joint, w.percent});
        }

    // One entry per object, left empty for those without weights, so that indices keep matching
    // the document's objects.
    source.objects.resize(objectCount);
    for (size_t o = 0; o < objectCount; ++o) {
        if (byId[o].empty()) continue;
        const mqo::MqoObject& object = document.objects[o];
        std::set<int32_t> ids;
        for (const auto& entry : byId[o]) ids.insert(entry.first);
        const std::unordered_map<int32_t, uint32_t> indexOf = vertexIndexOfIds(object, ids);
        ObjectSkin& skin = source.objects[o];
        // Zero when the mirror is off, which keeps applySkin from trying any reflection.
        skin.mirrorAxes = (object.mirror == 1 || object.mirror == 2) ? (object.mirror_axis & 7) : 0;
        uint64_t unmatched = 0, overFour = 0;
        for (int32_t id : ids) { // in order, so that which of two vertices at one place wins is fixed
            std::vector<Influence>& list = byId[o][id];
            auto found = indexOf.find(id);
            if (found == indexOf.end()) {
                ++unmatched;
                continue;
            }
            // Largest weight first; equal weights go by joint number, so the four that are kept do
            // not depend on the order of gathering.
            std::sort(list.begin(), list.end(), [](const Influence& a, const Influence& b) {
                return a.weight != b.weight ? a.weight > b.weight : a.joint < b.joint;
            });
            if (list.size() > 4) ++overFour;
            const size_t kept = std::min<size_t>(list.size(), 4);
            // Only the kept weights are summed, so the stored ones add up to 1. Weights 50, 20,
            // 15, 10 and 5 lose the 5, the sum is 95, and the first is stored as about 0.526.
            double sum = 0.0;
            for (size_t k = 0; k < kept; ++k) sum += list[k].weight;
            VertexSkin v;
            for (size_t k = 0; k < kept; ++k) {
                v.joints[k] = list[k].joint;
                v.weights[k] = static_cast<float>(list[k].weight / sum);
            }
            // Vertices at one place share the skin of the first of them.
            const PositionKey key = positionKey(modelPosition(object.vertices[found->second], scale));
            // The index is taken before the push, so it is the place the new skin will get. If the
            // position is already filed, emplace fails and nothing is pushed.
            if (skin.influencesAt.emplace(key, static_cast<uint32_t>(skin.influences.size())).second)
                skin.influences.push_back(v);
        }
        if (diagnostics && overFour > 0) {
            io::Diagnostic entry;
            entry.kind = io::kind::kSkinInfluences;
            entry.object = object.name;
            entry.count = overFour;
            entry.text = "a vertex with more than four bones' weights keeps the four largest, scaled to add "
                         "up to 100%";
            diagnostics->add(std::move(entry));
        }
        if (diagnostics && unmatched > 0) {
            io::Diagnostic entry;
            entry.kind = io::kind::kSkinWeightUnmatched;
            entry.object = object.name;
            entry.count = unmatched;
            entry.text = "weights for vertex ids the object does not have are ignored";
            diagnostics->add(std::move(entry));
        }
    }
    // This counts single weight entries, while the count per object above is of vertex ids.
    if (diagnostics && unknownObject > 0) {
        io::Diagnostic entry;
        entry.kind = io::kind::kSkinWeightUnmatched;
        entry.count = unknownObject;
        entry.text = "weights for an object the document does not have are ignored";
        diagnostics->add(std::move(entry));
    }
    return source;
}

void applySkin(SkinSource&& source, ConvertedModel& model, io::Diagnostics* diagnostics) {
    if (source.joints.empty()) return;
    // A rig that moves no vertex of any part adds nothing to the model.
    bool movesAny = false;
    // The lists may differ in length, so only indices present in both are looked at.
    for (size_t i = 0; i < model.parts.size() && i < source.objects.size(); ++i)
        movesAny =
            movesAny || (!source.objects[i].influences.empty() && !model.parts[i].mesh.vertices.empty());
    if (!movesAny) return;
    model.joints = std::move(source.joints);
    for (size_t i = 0; i < model.parts.size() && i < source.objects.size(); ++i) {
        const ObjectSkin& skin = source.objects[i];
        if (skin.influences.empty()) continue;
        ConvertedPart& part = model.parts[i];
        // Parts without influences were skipped above, so their skin list is not sized to the
        // mesh.
        part.skin.resize(part.mesh.vertices.size());
        uint64_t unweighted = 0;
        for (size_t v = 0; v < part.mesh.vertices.size(); ++v) {
            Vec3f p = part.mesh.vertices[v].position;
            auto found = skin.influencesAt.find(positionKey(p));
            // A reflected copy: the vertex it was reflected from, over each of the object's planes.
            for (int32_t mask = 1; found == skin.influencesAt.end() && mask <= 7; ++mask) {
                // With mirrorAxes 5 only the masks 1, 4 and 5 are tried, and the first that finds
                // a stored vertex wins.
                if ((mask & skin.mirrorAxes) != mask) continue;
                // The planes pass through zero, so flipping signs works on scaled coordinates with
                // z negated too. Negation is exact, so the key can match bit for bit.
                const Vec3f r{mask & 1 ? -p.x : p.x, mask & 2 ? -p.y : p.y, mask & 4 ? -p.z : p.z};
                found = skin.influencesAt.find(positionKey(r));
            }
            if (found != skin.influencesAt.end()) {
                part.skin[v] = skin.influences[found->second];
            } else {
                // Only the weight is set; the joint number keeps its default. The report can name
                // model.joints[0] because an empty joint list returned at the top.
                part.skin[v].weights[0] = 1.0f;
                ++unweighted;
            }
        }
        if (diagnostics && unweighted > 0) {
            io::Diagnostic entry;
            entry.kind = io::kind::kSkinUnweighted;
            entry.object = part.name;
            entry.count = unweighted;
            entry.text =
                "vertices of a skinned object without weights follow the bone " + model.joints[0].name;
            diagnostics->add(std::move(entry));
        }
    }
}

} // namespace convert
