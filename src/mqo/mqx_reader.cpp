/*
 * Turns the XML text of a companion file into a checked MqoRig, or into a one-line reason why it
 * cannot. readMqxRig parses the text with pugixml, takes the bone set that findBoneSet picks and
 * has readBone convert its Bone elements one by one. checkHierarchy runs last because a child may
 * stand before its parent, so parent links can be judged only once the whole list is read. The
 * first failure ends the read, and the caller's rig is filled only after the last check has
 * passed.
 */
#include "mqo/mqx_reader.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace mqo {

namespace {

// The bone plug-in's element is named for its product and plug-in ids.
constexpr const char* kBonePluginPrefix = "Plugin.56A31D20.71F282AB";

bool parseNumber(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Stricter than parseNumber: " 5", "+5" and "5.0" all fail, as does a value beyond int32. pugixml
// gives "" for a missing attribute, so absence fails too, and value then keeps what it held.
bool parseInteger(const pugi::xml_attribute& attribute, int32_t& value) {
    const char* text = attribute.value();
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end;
}

// "x,y,z" into three finite numbers.
bool parseTriple(const char* text, double out[3]) {
    std::string_view rest(text);
    for (int i = 0; i < 3; ++i) {
        // The last piece takes all the remaining text, so a fourth number is refused: "1,2,3,4"
        // leaves "3,4" for i = 2, and parseNumber stops at its comma.
        const size_t comma = i < 2 ? rest.find(',') : std::string_view::npos;
        if (i < 2 && comma == std::string_view::npos) return false;
        if (!parseNumber(rest.substr(0, comma), out[i])) return false;
        if (i < 2) rest.remove_prefix(comma + 1);
    }
    return true;
}

// The result is false in every case, so a caller can set the reason and fail in one return
// statement. A bone without a name is shown by its id, as in: bone 7 has no name.
bool failBone(const MqoBone& bone, const std::string& what, std::string& reason) {
    reason = "bone " + (bone.name.empty() ? std::to_string(bone.id) : "\"" + bone.name + "\"") + " " + what;
    return false;
}

bool readWeight(const pugi::xml_attribute& w, MqoBoneWeight& weight) {
    double percent = 0.0;
    if (!parseNumber(w.value(), percent) || percent < 0.0 || percent > 100.0) return false;
    weight.percent = percent;
    return true;
}

// One Bone element of either form: BoneSet2 gives pos="x,y,z", parent="id" and
// <W obj="uid"><V v="uid" w="percent"/></W>; the older BoneSet gives rtX/rtY/rtZ, a <P id="..."/>
// child for the parent and <W oi="uid" vi="uid" w="percent"/>.
bool readBone(const pugi::xml_node& element, MqoBone& bone, std::string& reason) {
    // Id 0 is refused because a parent of 0 marks a root; a child naming such a bone could not be
    // told from a root.
    if (!parseInteger(element.attribute("id"), bone.id) || bone.id <= 0) {
        reason = std::string("a bone has no id (\"") + element.attribute("id").value() + "\")";
        return false;
    }
    bone.name = element.attribute("name").value();
    if (bone.name.empty()) return failBone(bone, "has no name", reason);
    // A pos attribute that is present but malformed fails the bone; rtX, rtY and rtZ are read only
    // when pos is absent.
    if (pugi::xml_attribute pos = element.attribute("pos")) {
        if (!parseTriple(pos.value(), bone.position)) return failBone(bone, "has no usable position", reason);
    } else {
        const char* names[3] = {"rtX", "rtY", "rtZ"};
        for (int i = 0; i < 3; ++i)
            if (!parseNumber(element.attribute(names[i]).value(), bone.position[i]))
                return failBone(bone, "has no usable position", reason);
    }
    // With neither form present, bone.parent keeps its default 0 and the bone is a root; a written
    // 0 means the same. Whether another id belongs to a bone is left to checkHierarchy.
    pugi::xml_attribute parent = element.attribute("parent");
    if (!parent) parent = element.child("P").attribute("id");
    if (parent && (!parseInteger(parent, bone.parent) || bone.parent < 0))
        return failBone(bone, "names no usable parent", reason);
    for (const pugi::xml_node& w : element.children("W")) {
        // The form is decided for each W element by its oi attribute, not by which bone set the
        // element came from.
        if (pugi::xml_attribute oi = w.attribute("oi")) { // the older form: one weight per element
            MqoBoneWeight weight;
            if (!parseInteger(oi, weight.objectUid) || !parseInteger(w.attribute("vi"), weight.vertexId) ||
                !readWeight(w.attribute("w"), weight))
                return failBone(bone, "has a weight that is not a vertex and a percentage", reason);
            bone.weights.push_back(weight);
            continue;
        }
        int32_t object = 0;
        if (!parseInteger(w.attribute("obj"), object))
            return failBone(bone, "has weights for no object", reason);
        for (const pugi::xml_node& v : w.children("V")) {
            MqoBoneWeight weight;
            weight.objectUid = object;
            if (!parseInteger(v.attribute("v"), weight.vertexId) || !readWeight(v.attribute("w"), weight))
                return failBone(bone, "has a weight that is not a vertex and a percentage", reason);
            bone.weights.push_back(weight);
        }
    }
    return true;
}

// Every parent is a bone and no chain of parents comes back to where it started.
bool checkHierarchy(const MqoRig& rig, std::string& reason) {
    std::unordered_map<int32_t, size_t> index;
    for (size_t i = 0; i < rig.bones.size(); ++i)
        if (!index.emplace(rig.bones[i].id, i).second) {
            reason = "two bones have the id " + std::to_string(rig.bones[i].id);
            return false;
        }
    for (const MqoBone& bone : rig.bones)
        if (bone.parent != 0 && !index.count(bone.parent))
            return failBone(bone, "names the parent " + std::to_string(bone.parent) + ", which is no bone",
                            reason);
    // 0 not seen, 1 on the current path, 2 known to reach a root.
    std::vector<uint8_t> state(rig.bones.size(), 0);
    std::vector<size_t> path;
    // Follows parents from each bone until a root or a bone already seen. Stopping at a bone in
    // state 1 that has a parent means the walk met its own path. With bone 1 under 2 and bone 2
    // under 1, the walk marks both and returns to bone 1, which is reported. Bones on a finished
    // path become 2, so later walks stop there and no bone is walked twice.
    for (size_t start = 0; start < rig.bones.size(); ++start) {
        path.clear();
        size_t i = start;
        while (state[i] == 0) {
            state[i] = 1;
            path.push_back(i);
            if (rig.bones[i].parent == 0) break;
            // at() finds an entry here because the loop above has already refused parents that are
            // no bone.
            i = index.at(rig.bones[i].parent);
        }
        if (state[i] == 1 && rig.bones[i].parent != 0)
            return failBone(rig.bones[i], "is its own ancestor", reason);
        for (size_t p : path) state[p] = 2;
    }
    return true;
}

// Only the start of the element name is compared, so further text after the ids is allowed. The
// first matching plug-in element with a bone set wins, and within it BoneSet2 goes before BoneSet.
// The null node returned otherwise has no children.
pugi::xml_node findBoneSet(const pugi::xml_node& root) {
    for (const pugi::xml_node& plugin : root.children()) {
        if (std::strncmp(plugin.name(), kBonePluginPrefix, std::strlen(kBonePluginPrefix)) != 0) continue;
        if (pugi::xml_node set = plugin.child("BoneSet2")) return set;
        if (pugi::xml_node set = plugin.child("BoneSet")) return set;
    }
    return {};
}

} // namespace

bool readMqxRig(std::string_view xml, MqoRig& rig, std::string& reason) {
    rig = MqoRig();
    if (xml.size() > kMaxMqxBytes) {
        reason = "the file is larger than " + std::to_string(kMaxMqxBytes >> 20) + " MiB";
        return false;
    }
    pugi::xml_document document;
    // No entities beyond the five predefined ones are expanded, so a hostile file cannot grow.
    const pugi::xml_parse_result parsed =
        document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        reason = std::string("not well-formed XML at byte ") + std::to_string(parsed.offset) + ": " +
                 parsed.description();
        return false;
    }
    // A missing root element or bone set gives a null node, so the loop below runs zero times and
    // the function succeeds with an empty rig.
    const pugi::xml_node set = findBoneSet(document.child("MetasequoiaDocument"));
    // Bones collect in a local rig, so a failure halfway leaves the caller's rig empty, not partly
    // filled.
    MqoRig read;
    for (const pugi::xml_node& element : set.children("Bone")) {
        MqoBone bone;
        if (!readBone(element, bone, reason)) return false;
        read.bones.push_back(std::move(bone));
    }
    if (!checkHierarchy(read, reason)) return false;
    rig = std::move(read);
    return true;
}

} // namespace mqo
