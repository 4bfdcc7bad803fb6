/*
 * Parses a bundle's bytes, from memory or from a file, into a GpbBundle and reports the outcome in
 * a BundleLoad. Loader moves one Input cursor forward through the reference table, the meshes and
 * then the objects; the table must come first, since ids and object types are found by looking up
 * the current position in it. A read that cannot go on throws Stop, which run turns into an error
 * text and offset, keeping what was parsed before it. Once reading ends, well or not, the nodes'
 * mesh references are resolved to mesh indices.
 */
#include "gpb/bundle_load.h"

#include "gpb/bundle_file.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "gpb/animation_pose.h"
#include "io/file_read.h"
#include "io/utf.h"

namespace gpb {

namespace {

constexpr uint32_t kMaxString = 4095;
constexpr unsigned char kIdentifier[9] = {0xAB, 0x47, 0x50, 0x42, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// Thrown inside this file only: an item does not fit in the bytes left, or cannot be read on.
struct Stop {
    // Where the item at fault begins, which can lie before the cursor: count and str report the
    // start of their length field, not the byte after it.
    size_t position;
    std::string what;
};

// Well-formed UTF-8 as is, every malformed byte as U+FFFD (ids end up on screen).
class Input {
  public:
    explicit Input(std::span<const uint8_t> data) : data_(data) {}

    size_t position() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t left() const { return data_.size() - pos_; }
    const uint8_t* here() const { return data_.data() + pos_; }

    // n is 64-bit and is compared with the bytes left instead of being added to the position, so a
    // huge length cannot wrap round and pass.
    void need(uint64_t n, const char* what) const {
        if (n > left())
            throw Stop{pos_, std::string(what) + " (" + std::to_string(n) +
                                 " bytes) runs past the end of the file"};
    }
    void skip(uint64_t n, const char* what) {
        need(n, what);
        pos_ += static_cast<size_t>(n);
    }
    uint8_t u8(const char* what) {
        need(1, what);
        return data_[pos_++];
    }
    // Built byte by byte as little-endian whatever the host's order: 10 27 00 00 (hex) gives
    // 0x2710, which is 10000.
    uint32_t u32(const char* what) {
        need(4, what);
        const uint8_t* p = here();
        pos_ += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // Counts are stored unsigned and used signed by the engine and the listing: 2^31 and above
    // give no items.
    uint32_t count(const char* what) {
        int32_t n = static_cast<int32_t>(u32(what));
        return n < 0 ? 0 : static_cast<uint32_t>(n);
    }
    // A count of items of at least minBytes each, checked against the bytes left.
    uint32_t count(const char* what, uint64_t minBytes) {
        // Checking here keeps a damaged count from driving a huge reserve or resize: 1,000,000
        // entries of 12 bytes need 12,000,000 bytes, so with 100 left this stops before anything
        // is allocated.
        size_t at = pos_;
        uint32_t n = count(what);
        if (uint64_t(n) * minBytes > left())
            throw Stop{at, std::string(what) + " " + std::to_string(n) + " claims more than the " +
                               std::to_string(left()) + " bytes left"};
        return n;
    }
    float f32(const char* what) {
        uint32_t bits = u32(what);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Length clamped to 0..4095 as the listing does, that many bytes, text up to the first NUL.
    std::string str(const char* what) {
        size_t start = pos_;
        uint32_t n = count(what);
        if (n > kMaxString) n = kMaxString;
        if (n > left())
            throw Stop{start, std::string(what) + " (" + std::to_string(n) +
                                  " bytes) runs past the end of the file"};
        const uint8_t* p = here();
        // The cursor passes all n bytes even when the text ends earlier: a length of 5 over "ab",
        // NUL, "cd" returns "ab" and moves on by 5.
        pos_ += n;
        const void* zero = std::memchr(p, 0, n);
        size_t len = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : n;
        return io::replaceInvalidUtf8Bytes({reinterpret_cast<const char*>(p), len});
    }

  private:
    std::span<const uint8_t> data_;
    // Never exceeds data_.size(), because each advance follows a check against left(); without
    // that the subtraction in left() would wrap.
    size_t pos_ = 0;
};

// The order and the sizes must both match: 3 + 3 + 2 floats make the 8 values of a GpbVertex,
// which readMesh copies 32 bytes at a time.
bool isStandardLayout(const std::vector<GpbVertexElement>& elements) {
    return elements.size() == 3 && elements[0].usage == kUsagePosition && elements[0].size == 3 &&
           elements[1].usage == kUsageNormal && elements[1].size == 3 &&
           elements[2].usage == kUsageTexcoord0 && elements[2].size == 2;
}

class Loader {
  public:
    Loader(std::span<const uint8_t> data, GpbBundle& bundle, BundleLoad& out)
        : in_(data), bundle_(bundle), out_(out) {}

    void run();

  private:
    // Meshes, nodes, scenes and animation sets do not carry their own id, so it is taken from the
    // table entry pointing at their first byte. Without such an entry the id is empty. Offsets are
    // 32-bit, so a position above UINT32_MAX cannot have one.
    std::string idAt(size_t position) const {
        auto it = position <= UINT32_MAX ? firstAtOffset_.find(static_cast<uint32_t>(position))
                                         : firstAtOffset_.end();
        return it == firstAtOffset_.end() ? std::string() : table_[it->second].id;
    }
    void readTable();
    void readMesh();
    void readNodeTree(int32_t parent);
    void readModel(GpbNode& node);
    void readScene();
    void readAnimationSet();
    void readChannel(GpbChannel& channel);
    void resolveMeshes();

    struct Entry {
        std::string id;
        uint32_t type;
        uint32_t offset;
    };
    Input in_;
    GpbBundle& bundle_;
    BundleLoad& out_;
    std::vector<Entry> table_;
    // Maps a file offset to an index in table_. emplace leaves an existing key alone, so of
    // several entries with one offset the first counts.
    std::unordered_map<uint32_t, size_t> firstAtOffset_;
    bool sceneRead_ = false;
};

void Loader::readTable() {
    // 9 identifier bytes and 2 version bytes, checked together so that the memcmp below stays
    // inside the data.
    in_.need(11, "the identifier and version");
    if (std::memcmp(in_.here(), kIdentifier, 9) != 0)
        throw Stop{0, "no gameplay bundle identifier at byte 0"};
    in_.skip(9, "the identifier");
    out_.versionMajor = in_.u8("the version");
    out_.versionMinor = in_.u8("the version");
    if (out_.versionMajor != 1 || out_.versionMinor < 2)
        throw Stop{9, "version " + std::to_string(out_.versionMajor) + "." +
                          std::to_string(out_.versionMinor) + " at byte 9 is not 1.2 or a later 1.x"};
    // An entry takes at least 12 bytes: the id's length, the type and the offset, 4 each, with an
    // empty id.
    uint32_t entries = in_.count("the reference count", 12);
    table_.reserve(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        Entry e;
        e.id = in_.str("a reference id");
        e.type = in_.u32("a reference type");
        e.offset = in_.u32("a reference offset");
        firstAtOffset_.emplace(e.offset, table_.size());
        table_.push_back(std::move(e));
    }
    for (const Entry& e : table_)
        if (e.type == kTypeFont) throw Stop{in_.position(), "a font bundle holds no scene"};
}

void Loader::readMesh() {
    GpbMesh mesh;
    size_t start = in_.position();
    mesh.objectPosition = static_cast<uint32_t>(start);
    mesh.id = idAt(start);
    mesh.type = kTypeMesh;
    uint32_t elements = in_.count("the vertex element count", 8);
    // 64-bit, since the element sizes come from the file and a few large ones would wrap a 32-bit
    // sum.
    uint64_t valuesPerVertex = 0;
    for (uint32_t i = 0; i < elements; ++i) {
        GpbVertexElement e;
        e.usage = in_.u32("a vertex usage");
        e.size = in_.u32("a vertex element size");
        valuesPerVertex += e.size;
        mesh.vertexElements.push_back(e);
    }
    size_t lengthAt = in_.position();
    uint32_t length = in_.u32("the vertex data length");
    // Such data could not be divided into vertices, and the division below needs a divisor other
    // than zero.
    if (valuesPerVertex == 0 && length > 0)
        throw Stop{lengthAt, "vertex data whose elements add up to no value"};
    // Rounds down to whole vertices: 100 bytes are 25 floats, which at 8 values each give 3
    // vertices. The last 4 bytes are not kept, but the skip by length still passes them.
    uint64_t vertices = valuesPerVertex == 0 ? 0 : (length / 4) / valuesPerVertex;
    in_.need(length, "the vertex data");
    const uint8_t* p = in_.here();
    // The two forms exclude each other: the standard layout fills vertices, any other layout fills
    // the flat vertexValues, and meshVertexCount relies on this to pick its source. Neither copy
    // can run past the data, as both counts are rounded down from the length checked above.
    if (isStandardLayout(mesh.vertexElements)) {
        mesh.vertices.resize(vertices);
        for (GpbVertex& v : mesh.vertices) {
            float f[8];
            std::memcpy(f, p, 32);
            p += 32;
            for (int k = 0; k < 8; ++k) v[k] = f[k];
        }
    } else {
        mesh.vertexValues.resize(vertices * valuesPerVertex);
        if (!mesh.vertexValues.empty()) // memcpy from an empty vector's null data is undefined
            std::memcpy(mesh.vertexValues.data(), p, mesh.vertexValues.size() * 4);
    }
    in_.skip(length, "the vertex data");
    // Ten floats in file order: the minimum and maximum corners, the centre and the radius.
    float b[10];
    for (float& v : b) v = in_.f32("the mesh bounds");
    mesh.boundsMin = {b[0], b[1], b[2]};
    mesh.boundsMax = {b[3], b[4], b[5]};
    mesh.boundsCenter = {b[6], b[7], b[8]};
    // The file holds the radius itself while GpbMesh holds its square, so 5 becomes 25.
    mesh.radiusSquared = double(b[9]) * double(b[9]);
    uint32_t parts = in_.count("the mesh part count", 12);
    for (uint32_t i = 0; i < parts; ++i) {
        GpbMeshPart part;
        part.primitiveType = in_.u32("a primitive type");
        size_t formatAt = in_.position();
        part.indexFormat = in_.u32("an index format");
        uint32_t bytes = in_.u32("the index data length");
        size_t width = part.indexFormat == kIndexFormat8    ? 1
                       : part.indexFormat == kIndexFormat16 ? 2
                       : part.indexFormat == kIndexFormat32 ? 4
                                                            : 0;
        // An unknown format ends the reading, because without a width the bytes cannot be split
        // into indices. The error points at the format field, so its position was saved before the
        // read.
        if (width == 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%X", part.indexFormat);
            throw Stop{formatAt, std::string("index format ") + hex + " (not 8, 16 or 32-bit)"};
        }
        in_.need(bytes, "the index data");
        const uint8_t* q = in_.here();
        // Whole indices only: 7 bytes of 16-bit indices give 3, and the skip below passes the odd
        // byte.
        part.indices.resize(bytes / width);
        for (uint32_t& index : part.indices) {
            // Low byte first. q[3] is made unsigned before the shift because a byte of 128 or more
            // moved up 24 bits does not fit a signed int.
            index = width == 1   ? q[0]
                    : width == 2 ? uint32_t(q[0] | q[1] << 8)
                                 : uint32_t(q[0] | q[1] << 8 | q[2] << 16 | uint32_t(q[3]) << 24);
            q += width;
        }
        in_.skip(bytes, "the index data");
        mesh.parts.push_back(std::move(part));
    }
    // Added only when complete, so a mesh cut off by a Stop does not appear in the bundle.
    bundle_.meshes.push_back(std::move(mesh));
}

void Loader::readModel(GpbNode& node) {
    node.meshRef = in_.str("a mesh reference");
    // An empty reference ends the record: no skin flag, joints or materials follow it, and reading
    // on would take the next object's bytes for them.
    if (node.meshRef.empty()) return;
    node.hasSkin = in_.u8("the skin flag");
    if (node.hasSkin != 0) {
        for (float& v : node.skin.bindShape) v = in_.f32("a skin's bind shape");
        uint32_t joints = in_.count("the joint count", 4);
        for (uint32_t i = 0; i < joints; ++i) node.skin.jointIds.push_back(in_.str("a joint reference"));
        uint32_t values = in_.count("the bind pose count", 4);
        // Whole matrices only, as the listing reads them.
        node.skin.bindPoses.resize(size_t(values / 16) * 16);
        for (float& v : node.skin.bindPoses) v = in_.f32("the bind poses");
    }
    uint32_t materials = in_.count("the material count", 4);
    for (uint32_t i = 0; i < materials; ++i) node.materialIds.push_back(in_.str("a material id"));
}

// One node and the nodes nested in it, depth first, with an explicit stack: a file of deeply
// nested nodes cannot exhaust the call stack. Each node is added before its children.
void Loader::readNodeTree(int32_t parent) {
    struct Frame {
        // An index and not a pointer, because bundle_.nodes grows while the node's children are
        // read and may move its elements.
        size_t index;
        uint32_t childrenLeft;
    };
    std::vector<Frame> stack;
    // Reads the part of a node stored before its children. The camera, light and model come after
    // them in the file, so the loop below reads those once no child is left.
    auto open = [&](int32_t parentIndex) {
        GpbNode node;
        size_t start = in_.position();
        node.objectPosition = static_cast<uint32_t>(start);
        node.id = idAt(start);
        node.type = kTypeNode;
        node.nodeType = in_.u32("a node type");
        for (float& v : node.transform) v = in_.f32("a node transform");
        node.parentId = in_.str("a parent id");
        // A node takes at least 82 bytes.
        uint32_t children = in_.count("the child count", 82);
        if (parentIndex >= 0) bundle_.nodes[parentIndex].childIds.push_back(node.id);
        bundle_.nodes.push_back(std::move(node));
        // Stays parallel to bundle_.nodes: entry i is the index of node i's parent, or -1 for a
        // root.
        out_.parents.push_back(parentIndex);
        stack.push_back({bundle_.nodes.size() - 1, children});
    };
    open(parent);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.childrenLeft > 0) {
            // Counted down before open, which pushes onto the stack and may leave top dangling;
            // that is also why the loop starts over instead of using top again.
            --top.childrenLeft;
            open(static_cast<int32_t>(top.index));
            continue;
        }
        size_t index = top.index;
        stack.pop_back();
        GpbNode& node = bundle_.nodes[index];
        // Camera: aspect, near, far, then field of view or zoom x and y. Skipped as the listing does.
        node.camera = in_.u8("a camera type");
        // Each code fixes how many bytes follow, and any code but 0, 1 and 2 is taken to have just
        // the three shared values, 12 bytes. A wrong size here would shift everything read after
        // it.
        in_.skip(node.camera == 0 ? 0 : node.camera == 1 ? 16 : node.camera == 2 ? 20 : 12, "camera data");
        // Light: colour, then range, or range and two angles.
        node.light = in_.u8("a light type");
        in_.skip(node.light == 0 ? 0 : node.light == 2 ? 16 : node.light == 3 ? 24 : 12, "light data");
        readModel(node);
    }
}

void Loader::readScene() {
    GpbScene& scene = bundle_.scene;
    scene.objectPosition = static_cast<uint32_t>(in_.position());
    scene.id = idAt(in_.position());
    scene.type = kTypeScene;
    uint32_t nodes = in_.count("the scene's node count", 82);
    for (uint32_t n = 0; n < nodes; ++n) {
        // The root is added before its descendants, so the next free index is the root's, however
        // many nodes the tree brings.
        size_t first = bundle_.nodes.size();
        readNodeTree(-1);
        scene.childIds.push_back(bundle_.nodes[first].id);
    }
    scene.activeCameraId = in_.str("the active camera");
    for (double& c : scene.ambientColor) c = in_.f32("the ambient colour");
    // From here on run refuses a further scene, as the bundle has room for one.
    sceneRead_ = true;
}

void Loader::readChannel(GpbChannel& channel) {
    channel.targetId = in_.str("a channel target");
    channel.targetAttribute = in_.u32("a channel attribute");
    uint32_t keys = in_.count("the key count", 4);
    channel.keys.resize(keys);
    for (GpbKey& key : channel.keys) key.timeMs = static_cast<int32_t>(in_.u32("the key times"));
    // This check also covers the loop below, which reads through p without moving the cursor; the
    // skip after it passes all the values at once.
    channel.valueCount = in_.count("the value count", 4);
    const uint8_t* p = in_.here();
    uint32_t perKey = valuesPerKey(channel.targetAttribute);
    // Values go to the keys in order, perKey each, as far as they go.
    for (uint32_t i = 0; perKey > 0 && i < channel.valueCount && i / perKey < keys; ++i) {
        float f;
        std::memcpy(&f, p + size_t(i) * 4, 4);
        GpbKey& key = channel.keys[i / perKey];
        uint32_t k = i % perKey;
        // A key's first 7 values go to values and later ones to extra, so value 9 lands in
        // extra[2].
        if (k < 7)
            key.values[k] = f;
        else
            key.extra[k - 7] = f;
    }
    in_.skip(uint64_t(channel.valueCount) * 4, "the key values");
    // Tangents are not kept, but their counts must still be read to find where the interpolations
    // begin.
    in_.skip(uint64_t(in_.count("the tangent-in count", 4)) * 4, "the tangents in");
    in_.skip(uint64_t(in_.count("the tangent-out count", 4)) * 4, "the tangents out");
    uint32_t codes = in_.count("the interpolation count", 4);
    channel.interpolations.resize(codes);
    for (uint32_t& code : channel.interpolations) code = in_.u32("the interpolations");
}

void Loader::readAnimationSet() {
    GpbAnimationSet& set = bundle_.animations;
    set.objectPosition = static_cast<uint32_t>(in_.position());
    set.id = idAt(in_.position());
    set.type = kTypeAnimationSet;
    uint32_t animations = in_.count("the animation count", 8);
    for (uint32_t a = 0; a < animations; ++a) {
        GpbAnimation animation;
        animation.id = in_.str("an animation id");
        // A channel is at least 28 bytes: the target's length, the attribute and five counts
        // (keys, values, both tangents, interpolations), 4 each.
        uint32_t channels = in_.count("the channel count", 28);
        for (uint32_t c = 0; c < channels; ++c) {
            animation.channels.emplace_back();
            readChannel(animation.channels.back());
        }
        // An animation joins the list only after its last channel, so one cut off by a Stop is
        // left out while those before it stay.
        set.list.push_back(std::move(animation));
    }
}

// Needs the final node and mesh lists, so it runs after all reading. A bad reference only adds a
// note and leaves the node at -1; it does not make the load fail.
void Loader::resolveMeshes() {
    std::unordered_map<std::string, int32_t> meshById;
    for (size_t i = 0; i < bundle_.meshes.size(); ++i) meshById.emplace(bundle_.meshes[i].id, int32_t(i));
    std::unordered_map<std::string, const Entry*> firstById;
    for (const Entry& e : table_) firstById.emplace(e.id, &e);
    out_.meshOfNode.assign(bundle_.nodes.size(), -1);
    for (size_t n = 0; n < bundle_.nodes.size(); ++n) {
        const std::string& ref = bundle_.nodes[n].meshRef;
        if (ref.empty()) continue;
        const std::string who = "node \"" + bundle_.nodes[n].id + "\": ";
        // A lone "#" is turned away too, so the lookup id is never empty and cannot match a mesh
        // that has no table entry and hence no id.
        if (ref.size() < 2 || ref[0] != '#') {
            out_.notes.push_back(who + "mesh reference \"" + ref + "\" is no \"#id\" reference");
            continue;
        }
        // The engine takes the first entry with the id and wants a mesh there.
        auto entry = firstById.find(ref.substr(1));
        auto mesh = meshById.find(ref.substr(1));
        // The last test matters after an early stop: the table may name a mesh whose data was
        // never reached, and then there is no index to give.
        if (entry == firstById.end() || entry->second->type != kTypeMesh || mesh == meshById.end())
            out_.notes.push_back(who + "mesh reference \"" + ref + "\" names no mesh");
        else
            out_.meshOfNode[n] = mesh->second;
    }
}

void Loader::run() {
    try {
        readTable();
        // The smallest mesh has 52 bytes: the element count, the vertex data length and the part
        // count (4 each) and ten floats of bounds (40).
        uint32_t meshes = in_.count("the mesh count", 52);
        for (uint32_t i = 0; i < meshes; ++i) readMesh();
        uint32_t objects = in_.count("the object count", 4);
        for (uint32_t i = 0; i < objects; ++i) {
            size_t here = in_.position();
            auto it =
                here <= UINT32_MAX ? firstAtOffset_.find(static_cast<uint32_t>(here)) : firstAtOffset_.end();
            // An object's bytes do not say what it is, so without an entry at this exact position
            // there is no way to choose a reader.
            if (it == firstAtOffset_.end()) throw Stop{here, "an object that no reference entry names"};
            uint32_t type = table_[it->second].type;
            if (type == kTypeScene && !sceneRead_)
                readScene();
            else if (type == kTypeNode)
                readNodeTree(-1);
            else if (type == kTypeAnimationSet && bundle_.animations.list.empty())
                readAnimationSet();
            else
                throw Stop{here, "an object of type " + std::to_string(type) + " that cannot be read here"};
        }
    } catch (const Stop& stop) {
        out_.ok = false;
        out_.errorOffset = stop.position;
        out_.error = stop.what;
        // Some messages name their position already, such as the version error with "at byte 9",
        // and get no second one.
        if (stop.what.find(" at byte ") == std::string::npos)
            out_.error += " at byte " + std::to_string(stop.position);
    } catch (const std::bad_alloc&) {
        out_.ok = false;
        out_.errorOffset = in_.position();
        out_.error = "out of memory at byte " + std::to_string(in_.position());
    }
    // A node that was being read when the data ended is kept with what it had.
    out_.parents.resize(bundle_.nodes.size(), -1);
    resolveMeshes();
}

} // namespace

// bundle must be empty: the readers append to it, while parents and meshOfNode are indexed from
// its first node.
BundleLoad loadBundle(std::span<const uint8_t> data, GpbBundle& bundle) {
    BundleLoad out;
    Loader(data, bundle, out).run();
    return out;
}

BundleLoad loadBundleFile(const std::string& path, GpbBundle& bundle) {
    io::FileBytes file = readBundleFileBytes(path);
    // A file that could not be read leaves bundle untouched, and its error is passed on without a
    // byte offset.
    if (!file.ok()) {
        BundleLoad out;
        out.ok = false;
        out.error = file.error;
        return out;
    }
    return loadBundle({reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()}, bundle);
}

size_t meshVertexCount(const GpbMesh& mesh) {
    // Filled only for the standard layout; otherwise the count comes from the flat values, so 30
    // values at 5 per vertex give 6.
    if (!mesh.vertices.empty()) return mesh.vertices.size();
    uint32_t n = meshValuesPerVertex(mesh);
    return n == 0 ? 0 : mesh.vertexValues.size() / n;
}

uint32_t meshValuesPerVertex(const GpbMesh& mesh) {
    uint64_t n = 0;
    for (const GpbVertexElement& e : mesh.vertexElements) n += e.size;
    // A sum that does not fit 32 bits becomes 0, which meshVertexCount takes as no vertices
    // instead of dividing by a truncated number.
    return n > UINT32_MAX ? 0 : static_cast<uint32_t>(n);
}

} // namespace gpb
