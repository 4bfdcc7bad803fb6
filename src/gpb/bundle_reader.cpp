#include "gpb/bundle_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "gpb/animation_attributes.h"
#include "gpb/number_format.h"
#include "io/utf.h"

namespace gpb {

namespace {

constexpr uint32_t kMaxString = 4095;
constexpr uint8_t kIdentifier[9] = {0xAB, 0x47, 0x50, 0x42, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// Thrown inside this file only: an item does not fit in the bytes left. The listing ends at
// listAt (where the item it reads begins); the records name loadAt and what (where the value the
// records read begins: inside a block of floats the records read one by one, after the length of
// a string).
struct EndOfData {
    size_t listAt;
    size_t loadAt;
    std::string what;
};

// Thrown when the records stop and nothing is listed: the pass ends.
struct LoadOnlyStop {};

std::string runsPast(const char* what, uint64_t n) {
    return std::string(what) + " (" + std::to_string(n) + " bytes) runs past the end of the file";
}

// The one cursor over a bundle's bytes: little-endian values, counts used signed, strings
// clamped, each read named for the error that names where reading stopped.
class Cursor {
  public:
    explicit Cursor(std::span<const uint8_t> data) : data_(data) {}

    size_t position() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t left() const { return data_.size() - pos_; }
    const uint8_t* here() const { return data_.data() + pos_; }

    void need(uint64_t n, const char* what) const {
        if (n > left()) throw EndOfData{pos_, pos_, runsPast(what, n)};
    }
    // n float32 values into out (when not null). The listing skips them as one block; the records
    // read them one by one and keep those before the first that does not fit.
    template <typename T> void floats(T* out, uint64_t n, const char* what) {
        const uint64_t fit = std::min<uint64_t>(n, left() / 4);
        if (out)
            for (uint64_t i = 0; i < fit; ++i) out[i] = f32(what);
        else
            pos_ += static_cast<size_t>(fit * 4);
        if (fit < n) {
            const size_t at = pos_;
            pos_ -= static_cast<size_t>(fit * 4);
            throw EndOfData{pos_, at, runsPast(what, 4)};
        }
    }
    void skip(uint64_t n, const char* what) {
        need(n, what);
        pos_ += static_cast<size_t>(n);
    }
    uint8_t u8(const char* what) {
        need(1, what);
        return data_[pos_++];
    }
    uint32_t u32(const char* what) {
        need(4, what);
        const uint8_t* p = here();
        pos_ += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // Counts are stored unsigned and used signed by the engine: 2^31 and above give no items.
    uint32_t count(const char* what) {
        int32_t n = static_cast<int32_t>(u32(what));
        return n < 0 ? 0 : static_cast<uint32_t>(n);
    }
    float f32(const char* what) {
        uint32_t bits = u32(what);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Length clamped to 0..4095, that many bytes, text up to the first zero byte; well-formed
    // UTF-8 as is, every malformed byte as U+FFFD (ids end up on screen).
    std::string str(const char* what) {
        size_t start = pos_;
        uint32_t n = count(what);
        if (n > kMaxString) n = kMaxString;
        if (n > left()) throw EndOfData{pos_, start, runsPast(what, n)};
        const uint8_t* p = here();
        pos_ += n;
        const void* zero = std::memchr(p, 0, n);
        size_t len = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) : n;
        return io::replaceInvalidUtf8Bytes({reinterpret_cast<const char*>(p), len});
    }

  private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};

std::string shortVec(float x, float y, float z) {
    std::string s(1, '(');
    s += formatShortDecimal(x);
    s += ',';
    s += formatShortDecimal(y);
    s += ',';
    s += formatShortDecimal(z);
    s += ')';
    return s;
}

bool isStandardLayout(const std::vector<GpbVertexElement>& elements) {
    return elements.size() == 3 && elements[0].usage == kUsagePosition && elements[0].size == 3 &&
           elements[1].usage == kUsageNormal && elements[1].size == 3 &&
           elements[2].usage == kUsageTexcoord0 && elements[2].size == 2;
}

// One walk over the bytes in the layout the writer writes. With print, the walk follows the
// listing's rules and goes on until the listing ends; with bundle, it fills the records until the
// first thing they cannot take, which stops the records (not the listing) with an error.
class Reader {
  public:
    // print null: no listing; print pointing to an empty function: the listing's walk, unseen.
    Reader(std::span<const uint8_t> data, const PrintLine* print, GpbBundle* bundle, BundleLoad* out)
        : in_(data), print_(print), bundle_(bundle), out_(out) {}

    bool run(); // true when the listing reached the end of a bundle
    // The records stopped because the listing skips data of a length they read differently.
    bool partedWays() const { return partedWays_; }

  private:
    bool listing() const { return print_ != nullptr; }
    bool loading() const { return bundle_ != nullptr; }
    void emit(const std::string& line) {
        if (print_ && *print_) (*print_)(line);
    }
    // The records cannot go on: the error names offset; the walk goes on only for the listing.
    void stopLoading(size_t offset, std::string what) {
        noteLoadStop(offset, std::move(what));
        if (!listing()) throw LoadOnlyStop{};
    }
    void noteLoadStop(size_t offset, std::string what) {
        if (!loading()) return;
        out_->ok = false;
        out_->errorOffset = offset;
        out_->error = std::move(what);
        if (out_->error.find(" at byte ") == std::string::npos)
            out_->error += " at byte " + std::to_string(offset);
        bundle_ = nullptr;
    }
    // A count of items of at least minBytes each: the records stop at one that claims more than
    // the bytes left (before anything is allocated for them); the listing reads on item by item.
    uint32_t count(const char* what, uint64_t minBytes) {
        size_t at = in_.position();
        uint32_t n = in_.count(what);
        if (loading() && uint64_t(n) * minBytes > in_.left())
            stopLoading(at, std::string(what) + " " + std::to_string(n) + " claims more than the " +
                                std::to_string(in_.left()) + " bytes left");
        return n;
    }
    std::string idAt(size_t position) const {
        auto it = position <= UINT32_MAX ? firstAtOffset_.find(static_cast<uint32_t>(position))
                                         : firstAtOffset_.end();
        return it == firstAtOffset_.end() ? std::string() : table_[it->second].id;
    }
    void readHeader();
    void readTable(bool& font);
    void readMesh();
    void readNodeTree(int32_t parent);
    std::string readModel(GpbNode* node); // the mesh reference
    void readScene();
    void readAnimationSet();
    void readChannel(GpbChannel* channel);
    bool readObjects();
    void resolveMeshes();

    struct Entry {
        std::string id;
        uint32_t type;
        uint32_t offset;
    };
    Cursor in_;
    const PrintLine* print_;
    GpbBundle* bundle_; // null when no records are read, or once they stopped
    BundleLoad* out_;
    std::vector<Entry> table_;
    // First table entry per offset, which is the one an object at that position belongs to.
    std::unordered_map<uint32_t, size_t> firstAtOffset_;
    bool sceneRead_ = false;
    bool identified_ = false;
    bool partedWays_ = false;
};

void Reader::readHeader() {
    in_.need(11, "the identifier and version");
    identified_ = std::memcmp(in_.here(), kIdentifier, sizeof kIdentifier) == 0;
    if (!identified_) stopLoading(0, "no gameplay bundle identifier at byte 0");
    // The listing shows neither the identifier nor the version.
    in_.skip(9, "the identifier");
    const uint8_t major = in_.u8("the version");
    const uint8_t minor = in_.u8("the version");
    if (loading()) {
        out_->versionMajor = major;
        out_->versionMinor = minor;
        if (major != 1 || minor < 2)
            stopLoading(9, "version " + std::to_string(major) + "." + std::to_string(minor) +
                               " at byte 9 is not 1.2 or a later 1.x");
    }
}

void Reader::readTable(bool& font) {
    uint32_t entries = count("the reference count", 12);
    if (loading()) table_.reserve(entries);
    font = false;
    for (uint32_t i = 0; i < entries; ++i) {
        Entry e;
        e.id = in_.str("a reference id");
        e.type = in_.u32("a reference type");
        e.offset = in_.u32("a reference offset");
        emit(e.id + "," + std::to_string(static_cast<int32_t>(e.type)) + "," +
             std::to_string(static_cast<int32_t>(e.offset)));
        firstAtOffset_.emplace(e.offset, table_.size());
        font = font || e.type == kTypeFont;
        table_.push_back(std::move(e));
    }
    if (font) stopLoading(in_.position(), "a font bundle holds no scene");
}

void Reader::readMesh() {
    GpbMesh mesh;
    size_t start = in_.position();
    mesh.objectPosition = static_cast<uint32_t>(start);
    mesh.type = kTypeMesh;
    if (loading()) mesh.id = idAt(start);
    uint32_t elements = count("the vertex element count", 8);
    uint64_t valuesPerVertex = 0;
    for (uint32_t i = 0; i < elements; ++i) {
        GpbVertexElement e;
        e.usage = in_.u32("a vertex usage");
        e.size = in_.u32("a vertex element size");
        valuesPerVertex += e.size;
        if (loading()) mesh.vertexElements.push_back(e);
    }
    size_t lengthAt = in_.position();
    uint32_t length = in_.u32("the vertex data length");
    // Elements adding up to 0 values describe no vertex at all.
    uint64_t vertices = valuesPerVertex == 0 ? 0 : (length / 4) / valuesPerVertex;
    // The listing skips whole vertices; the records take the stated length, as the engine does.
    const uint64_t listed = vertices * valuesPerVertex * 4;
    if (loading()) {
        if (valuesPerVertex == 0 && length > 0)
            stopLoading(lengthAt, "vertex data whose elements add up to no value");
        else if (length > in_.left())
            stopLoading(in_.position(), runsPast("the vertex data", length));
        else if (listing() && listed != length)
            partedWays_ = true, stopLoading(lengthAt, "vertex data the listing reads differently");
    }
    if (loading()) {
        const uint8_t* p = in_.here();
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
    }
    in_.skip(listing() ? listed : length, "the vertex data");
    float b[10];
    for (float& v : b) v = in_.f32("the mesh bounds");
    mesh.boundsMin = {b[0], b[1], b[2]};
    mesh.boundsMax = {b[3], b[4], b[5]};
    mesh.boundsCenter = {b[6], b[7], b[8]};
    mesh.radiusSquared = double(b[9]) * double(b[9]);
    uint32_t parts = count("the mesh part count", 12);
    for (uint32_t i = 0; i < parts; ++i) {
        GpbMeshPart part;
        part.primitiveType = in_.u32("a primitive type");
        size_t formatAt = in_.position();
        part.indexFormat = in_.u32("an index format");
        uint32_t bytes = in_.u32("the index data length");
        // The listing skips 2-byte indices whatever the format; the records take the stated length.
        const uint64_t listedBytes = uint64_t(bytes / 2) * 2;
        size_t width = part.indexFormat == kIndexFormat8    ? 1
                       : part.indexFormat == kIndexFormat16 ? 2
                       : part.indexFormat == kIndexFormat32 ? 4
                                                            : 0;
        if (loading()) {
            if (width == 0) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "0x%X", part.indexFormat);
                stopLoading(formatAt, std::string("index format ") + hex + " (not 8, 16 or 32-bit)");
            } else if (bytes > in_.left()) {
                stopLoading(in_.position(), runsPast("the index data", bytes));
            } else if (listing() && listedBytes != bytes) {
                partedWays_ = true;
                stopLoading(formatAt, "index data the listing reads differently");
            }
        }
        if (loading()) {
            const uint8_t* q = in_.here();
            part.indices.resize(bytes / width);
            for (uint32_t& index : part.indices) {
                index = width == 1   ? q[0]
                        : width == 2 ? uint32_t(q[0] | q[1] << 8)
                                     : uint32_t(q[0] | q[1] << 8 | q[2] << 16 | uint32_t(q[3]) << 24);
                q += width;
            }
            mesh.parts.push_back(std::move(part));
        }
        in_.skip(listing() ? listedBytes : bytes, "the index data");
    }
    emit(shortVec(b[0], b[1], b[2]));
    emit(shortVec(b[3], b[4], b[5]));
    emit(shortVec(b[6], b[7], b[8]));
    emit("radius," + formatGeneral(b[9]));
    if (loading()) bundle_->meshes.push_back(std::move(mesh));
}

std::string Reader::readModel(GpbNode* node) {
    std::string meshRef = in_.str("a mesh reference");
    if (node && loading()) node->meshRef = meshRef;
    if (meshRef.empty()) return meshRef;
    uint8_t hasSkin = in_.u8("the skin flag");
    if (node && loading()) node->hasSkin = hasSkin;
    if (hasSkin != 0) {
        in_.floats(node && loading() ? node->skin.bindShape.data() : nullptr, 16, "a skin's bind shape");
        uint32_t joints = count("the joint count", 4);
        for (uint32_t i = 0; i < joints; ++i) {
            std::string joint = in_.str("a joint reference");
            if (node && loading()) node->skin.jointIds.push_back(std::move(joint));
        }
        uint32_t values = count("the bind pose count", 4);
        // Whole matrices only.
        const uint64_t whole = uint64_t(values / 16) * 16;
        if (node && loading()) node->skin.bindPoses.resize(whole);
        in_.floats(node && loading() ? node->skin.bindPoses.data() : nullptr, whole, "the bind poses");
    }
    uint32_t materials = count("the material count", 4);
    for (uint32_t i = 0; i < materials; ++i) {
        std::string material = in_.str("a material id");
        if (node && loading()) node->materialIds.push_back(std::move(material));
    }
    return meshRef;
}

// One node and the nodes nested in it, depth first, with an explicit stack: a file of deeply
// nested nodes cannot exhaust the call stack. Each node is added before its children.
void Reader::readNodeTree(int32_t parent) {
    struct Frame {
        size_t position;
        uint32_t nodeType;
        std::string parentId;
        uint32_t childCount;
        uint32_t childrenLeft;
        size_t index; // in bundle.nodes, while the records are read
    };
    std::vector<Frame> stack;
    auto open = [&](int32_t parentIndex) {
        Frame f;
        f.position = in_.position();
        f.nodeType = in_.u32("a node type");
        Matrix16 transform;
        in_.floats(transform.data(), 16, "a node transform");
        f.parentId = in_.str("a parent id");
        // A node takes at least 82 bytes.
        f.childCount = count("the child count", 82);
        f.childrenLeft = f.childCount;
        f.index = 0;
        emit("top," + std::to_string(f.position) + ",c," + std::to_string(f.childCount));
        if (loading()) {
            GpbNode node;
            node.objectPosition = static_cast<uint32_t>(f.position);
            node.id = idAt(f.position);
            node.type = kTypeNode;
            node.nodeType = f.nodeType;
            node.transform = transform;
            node.parentId = f.parentId;
            if (parentIndex >= 0) bundle_->nodes[size_t(parentIndex)].childIds.push_back(node.id);
            bundle_->nodes.push_back(std::move(node));
            out_->parents.push_back(parentIndex);
            f.index = bundle_->nodes.size() - 1;
        }
        stack.push_back(std::move(f));
    };
    open(parent);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.childrenLeft > 0) {
            --top.childrenLeft;
            open(static_cast<int32_t>(top.index));
            continue;
        }
        Frame frame = std::move(top);
        stack.pop_back();
        GpbNode* node = loading() ? &bundle_->nodes[frame.index] : nullptr;
        // Bundles from other tools carry camera and light data after a non-zero type byte; ours
        // always hold 0 there and nothing follows.
        // Camera: aspect, near, far, then field of view or zoom x and y.
        uint8_t camera = in_.u8("a camera type");
        if (node) node->camera = camera;
        in_.skip(camera == 0 ? 0 : camera == 1 ? 16 : camera == 2 ? 20 : 12, "camera data");
        // Light: colour, then range, or range and two angles.
        uint8_t light = in_.u8("a light type");
        if (node) node->light = light;
        in_.skip(light == 0 ? 0 : light == 2 ? 16 : light == 3 ? 24 : 12, "light data");
        const std::string meshRef = readModel(node);
        emit(std::to_string(static_cast<int32_t>(frame.nodeType)) + ",p," + frame.parentId + ",c," +
             std::to_string(frame.childCount) + "," + meshRef);
    }
}

void Reader::readScene() {
    const size_t start = in_.position();
    GpbScene* scene = loading() ? &bundle_->scene : nullptr;
    if (scene) {
        scene->objectPosition = static_cast<uint32_t>(start);
        scene->id = idAt(start);
        scene->type = kTypeScene;
    }
    uint32_t nodes = count("the scene's node count", 82);
    emit("scene child," + std::to_string(nodes));
    for (uint32_t n = 0; n < nodes; ++n) {
        size_t first = loading() ? bundle_->nodes.size() : 0;
        readNodeTree(-1);
        if (loading()) bundle_->scene.childIds.push_back(bundle_->nodes[first].id);
    }
    std::string camera = in_.str("the active camera");
    if (loading()) bundle_->scene.activeCameraId = std::move(camera);
    in_.floats(loading() ? bundle_->scene.ambientColor.data() : nullptr, 3, "the ambient colour");
    if (loading()) sceneRead_ = true;
}

void Reader::readChannel(GpbChannel* channel) {
    std::string target = in_.str("a channel target");
    uint32_t attribute = in_.u32("a channel attribute");
    uint32_t keys = count("the key count", 4);
    if (channel && loading()) {
        channel->targetId = std::move(target);
        channel->targetAttribute = attribute;
        channel->keys.resize(keys);
        for (GpbKey& key : channel->keys) key.timeMs = static_cast<int32_t>(in_.u32("the key times"));
    } else {
        in_.skip(uint64_t(keys) * 4, "the key times");
    }
    uint32_t valueCount = count("the value count", 4);
    if (channel && loading()) {
        channel->valueCount = valueCount;
        const uint8_t* p = in_.here();
        uint32_t perKey = valuesPerKey(attribute);
        // Values go to the keys in order, perKey each, as far as they go.
        for (uint32_t i = 0; perKey > 0 && i < valueCount && i / perKey < keys; ++i) {
            float f;
            std::memcpy(&f, p + size_t(i) * 4, 4);
            GpbKey& key = channel->keys[i / perKey];
            uint32_t k = i % perKey;
            if (k < 7)
                key.values[k] = f;
            else
                key.extra[k - 7] = f;
        }
    }
    in_.skip(uint64_t(valueCount) * 4, "the key values");
    in_.skip(uint64_t(count("the tangent-in count", 4)) * 4, "the tangents in");
    in_.skip(uint64_t(count("the tangent-out count", 4)) * 4, "the tangents out");
    uint32_t codes = count("the interpolation count", 4);
    if (channel && loading()) {
        channel->interpolations.resize(codes);
        for (uint32_t& code : channel->interpolations) code = in_.u32("the interpolations");
    } else {
        in_.skip(uint64_t(codes) * 4, "the interpolations");
    }
}

void Reader::readAnimationSet() {
    if (loading()) {
        GpbAnimationSet& set = bundle_->animations;
        set.objectPosition = static_cast<uint32_t>(in_.position());
        set.id = idAt(in_.position());
        set.type = kTypeAnimationSet;
    }
    uint32_t animations = count("the animation count", 8);
    for (uint32_t a = 0; a < animations; ++a) {
        GpbAnimation animation;
        animation.id = in_.str("an animation id");
        uint32_t channels = count("the channel count", 28);
        for (uint32_t c = 0; c < channels; ++c) {
            if (loading()) {
                animation.channels.emplace_back();
                readChannel(&animation.channels.back());
            } else {
                readChannel(nullptr);
            }
        }
        emit("anim," + animation.id + ",ch," + std::to_string(channels));
        if (loading()) bundle_->animations.list.push_back(std::move(animation));
    }
}

// False when an object is not explained by the table (the listing ends there).
bool Reader::readObjects() {
    uint32_t objects = count("the object count", 4);
    for (uint32_t i = 0; i < objects; ++i) {
        size_t here = in_.position();
        auto it =
            here <= UINT32_MAX ? firstAtOffset_.find(static_cast<uint32_t>(here)) : firstAtOffset_.end();
        if (it == firstAtOffset_.end()) {
            stopLoading(here, "an object that no reference entry names");
            emit("Unknown object,-1");
            return false;
        }
        const uint32_t type = table_[it->second].type;
        // The records take one scene and one animation set with animations.
        const bool again = (type == kTypeScene && sceneRead_) ||
                           (type == kTypeAnimationSet && loading() && !bundle_->animations.list.empty());
        if (again || (type != kTypeScene && type != kTypeNode && type != kTypeAnimationSet))
            stopLoading(here, "an object of type " + std::to_string(type) + " that cannot be read here");
        switch (type) {
        case kTypeScene:
            readScene();
            break;
        case kTypeNode:
            readNodeTree(-1);
            break;
        case kTypeAnimationSet:
            readAnimationSet();
            break;
        default:
            emit("Unknown object," + std::to_string(static_cast<int32_t>(type)));
            return false;
        }
    }
    return true;
}

void Reader::resolveMeshes() {
    std::unordered_map<std::string, int32_t> meshById;
    for (size_t i = 0; i < bundle_->meshes.size(); ++i)
        meshById.emplace(bundle_->meshes[i].id, static_cast<int32_t>(i));
    std::unordered_map<std::string, const Entry*> firstById;
    for (const Entry& e : table_) firstById.emplace(e.id, &e);
    out_->meshOfNode.assign(bundle_->nodes.size(), -1);
    for (size_t n = 0; n < bundle_->nodes.size(); ++n) {
        const std::string& ref = bundle_->nodes[n].meshRef;
        if (ref.empty()) continue;
        const std::string who = "node \"" + bundle_->nodes[n].id + "\": ";
        if (ref.size() < 2 || ref[0] != '#') {
            out_->notes.push_back(who + "mesh reference \"" + ref + "\" is no \"#id\" reference");
            continue;
        }
        // The engine takes the first entry with the id and wants a mesh there.
        auto entry = firstById.find(ref.substr(1));
        auto mesh = meshById.find(ref.substr(1));
        if (entry == firstById.end() || entry->second->type != kTypeMesh || mesh == meshById.end())
            out_->notes.push_back(who + "mesh reference \"" + ref + "\" names no mesh");
        else
            out_->meshOfNode[n] = mesh->second;
    }
}

bool Reader::run() {
    GpbBundle* const records = bundle_;
    bool whole = false;
    try {
        readHeader();
        bool font = false;
        readTable(font);
        if (font) {
            // A font file: its name, and no end line.
            emit("font," + in_.str("the font name"));
            whole = identified_;
        } else {
            uint32_t meshes = count("the mesh count", 52);
            for (uint32_t i = 0; i < meshes; ++i) readMesh();
            bool explained = readObjects();
            emit(std::to_string(in_.position()) + "/" + std::to_string(in_.size()));
            whole = identified_ && explained && in_.position() == in_.size();
        }
    } catch (const EndOfData& end) {
        emit(std::to_string(end.listAt) + "/" + std::to_string(in_.size()));
        noteLoadStop(end.loadAt, end.what);
    } catch (const LoadOnlyStop&) {
    } catch (const std::bad_alloc&) {
        noteLoadStop(in_.position(), "out of memory at byte " + std::to_string(in_.position()));
    }
    if (records) {
        bundle_ = records;
        // A node that was being read when the data ended is kept with what it had.
        out_->parents.resize(bundle_->nodes.size(), -1);
        resolveMeshes();
    }
    return whole;
}

} // namespace

bool readBundle(std::span<const uint8_t> data, const PrintLine& print, bool* complete) {
    bool whole = Reader(data, &print, nullptr, nullptr).run();
    if (complete) *complete = whole;
    return true;
}

BundleLoad loadBundle(std::span<const uint8_t> data, GpbBundle& bundle) {
    BundleLoad out;
    Reader(data, nullptr, &bundle, &out).run();
    return out;
}

BundleLoad listAndLoadBundle(std::span<const uint8_t> data, const PrintLine& print, GpbBundle& bundle,
                             bool* complete) {
    BundleLoad out;
    Reader reader(data, &print, &bundle, &out);
    bool whole = reader.run();
    if (complete) *complete = whole;
    if (reader.partedWays()) {
        bundle = GpbBundle{};
        out = loadBundle(data, bundle);
    }
    return out;
}

io::FileBytes readBundleBytes(const std::string& path) {
    io::ReadLimits limits;
    limits.regularOnly = true;
    return io::readWholeFile(path, limits);
}

bool readBundleFile(const std::string& path, const PrintLine& print, std::string& reason, bool* complete) {
    io::FileBytes file = readBundleBytes(path);
    if (!file.ok()) {
        reason = file.error;
        return false;
    }
    return readBundle({reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()}, print,
                      complete);
}

BundleLoad loadBundleFile(const std::string& path, GpbBundle& bundle) {
    io::FileBytes file = readBundleBytes(path);
    if (!file.ok()) {
        BundleLoad out;
        out.ok = false;
        out.error = file.error;
        return out;
    }
    return loadBundle({reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()}, bundle);
}

size_t meshVertexCount(const GpbMesh& mesh) {
    if (!mesh.vertices.empty()) return mesh.vertices.size();
    uint32_t n = meshValuesPerVertex(mesh);
    return n == 0 ? 0 : mesh.vertexValues.size() / n;
}

uint32_t meshValuesPerVertex(const GpbMesh& mesh) {
    uint64_t n = 0;
    for (const GpbVertexElement& e : mesh.vertexElements) n += e.size;
    return n > UINT32_MAX ? 0 : static_cast<uint32_t>(n);
}

} // namespace gpb
