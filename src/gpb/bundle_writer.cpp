#include "gpb/bundle_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "io/huge_pages.h"

namespace gpb {

namespace {

// Vertex and index data are copied in host byte order.
static_assert(std::endian::native == std::endian::little);

constexpr size_t kMaxStringBytes = 4092;
constexpr unsigned char kIdentifier[9] = {0xAB, 0x47, 0x50, 0x42, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

class Encoder {
  public:
    Encoder(GpbBundle& bundle, const PrintLine& print) : bundle_(bundle), print_(print) {
        for (size_t i = 0; i < bundle_.nodes.size(); ++i) nodeIndex_.emplace(bundle_.nodes[i].id, i);
        onPath_.assign(bundle_.nodes.size(), false);
    }

    std::string run();

  private:
    uint32_t pos() const { return static_cast<uint32_t>(out_.size()); }
    void u8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void u32(uint32_t v) {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out_.append(b, 4);
    }
    void f32(double v) {
        float f = static_cast<float>(v);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    void str(const std::string& s) {
        size_t n = std::min(s.find('\0'), s.size());
        n = std::min(n, kMaxStringBytes);
        u32(static_cast<uint32_t>(n));
        out_.append(s.data(), n);
    }
    void patch(uint32_t at, uint32_t v) {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        std::memcpy(&out_[at], b, 4);
    }

    const GpbNode* resolve(const std::string& id, size_t& index) const {
        auto it = nodeIndex_.find(id);
        if (it == nodeIndex_.end()) return nullptr;
        index = it->second;
        return &bundle_.nodes[index];
    }
    // Per child id in order: the node to write, kMissing when no node has the id, or kOnPath for
    // a node already being written further up (a cycle), which is left out.
    std::vector<size_t> childrenOf(const std::vector<std::string>& ids) const;
    // The count of nodes that will be written, then each of them; a missing id prints its line
    // where its node would have been written.
    void writeChildren(const std::vector<std::string>& ids, const char* missing);
    void print(const std::string& line) const {
        if (print_) print_(line);
    }
    void writeEntry(GpbObject& object);
    void writeMesh(GpbMesh& mesh);
    void writeNode(size_t index);
    void writeAnimations();

    GpbBundle& bundle_;
    const PrintLine& print_;
    std::unordered_map<std::string_view, size_t> nodeIndex_;
    std::vector<bool> onPath_;
    std::string out_;
};

constexpr size_t kMissing = SIZE_MAX;
constexpr size_t kOnPath = SIZE_MAX - 1;

std::vector<size_t> Encoder::childrenOf(const std::vector<std::string>& ids) const {
    std::vector<size_t> children;
    children.reserve(ids.size());
    for (const std::string& id : ids) {
        size_t index = 0;
        if (!resolve(id, index))
            children.push_back(kMissing);
        else
            children.push_back(onPath_[index] ? kOnPath : index);
    }
    return children;
}

void Encoder::writeChildren(const std::vector<std::string>& ids, const char* missing) {
    // The nodes further up stay the same while the children are written, so this holds throughout.
    std::vector<size_t> children = childrenOf(ids);
    u32(static_cast<uint32_t>(
        std::count_if(children.begin(), children.end(), [](size_t c) { return c < kOnPath; })));
    for (size_t i = 0; i < ids.size(); ++i) {
        if (children[i] == kMissing)
            print(missing + ids[i]);
        else if (children[i] != kOnPath)
            writeNode(children[i]);
    }
}

void Encoder::writeEntry(GpbObject& object) {
    str(object.id);
    u32(object.type);
    object.slotPosition = pos();
    u32(0);
}

void Encoder::writeMesh(GpbMesh& mesh) {
    mesh.objectPosition = pos();
    u32(static_cast<uint32_t>(mesh.vertexElements.size()));
    uint32_t valuesPerVertex = 0;
    for (const GpbVertexElement& e : mesh.vertexElements) {
        u32(e.usage);
        u32(e.size);
        valuesPerVertex += e.size;
    }
    u32(static_cast<uint32_t>(uint64_t(valuesPerVertex) * mesh.vertices.size() * 4));
    // The bulk of every file: the records already hold the file's float32 values.
    out_.append(reinterpret_cast<const char*>(mesh.vertices.data()),
                mesh.vertices.size() * sizeof(GpbVertex)); // little-endian host
    f32(mesh.boundsMin.x), f32(mesh.boundsMin.y), f32(mesh.boundsMin.z);
    f32(mesh.boundsMax.x), f32(mesh.boundsMax.y), f32(mesh.boundsMax.z);
    f32(mesh.boundsCenter.x), f32(mesh.boundsCenter.y), f32(mesh.boundsCenter.z);
    f32(std::sqrt(mesh.radiusSquared));
    u32(static_cast<uint32_t>(mesh.parts.size()));
    for (const GpbMeshPart& part : mesh.parts) {
        u32(part.primitiveType);
        u32(part.indexFormat);
        bool wide = part.indexFormat == kIndexFormat32;
        size_t width = wide ? 4 : 2;
        u32(static_cast<uint32_t>(part.indices.size() * width));
        if (wide) {
            out_.append(reinterpret_cast<const char*>(part.indices.data()), part.indices.size() * 4);
        } else {
            // Narrowed through a small buffer, so the output is written once, never zeroed first.
            uint16_t low[2048];
            for (size_t i = 0; i < part.indices.size();) {
                const size_t n = std::min(part.indices.size() - i, std::size(low));
                for (size_t k = 0; k < n; ++k) low[k] = static_cast<uint16_t>(part.indices[i + k]);
                out_.append(reinterpret_cast<const char*>(low), n * 2);
                i += n;
            }
        }
    }
}

void Encoder::writeNode(size_t index) {
    onPath_[index] = true;
    GpbNode& node = bundle_.nodes[index];
    node.objectPosition = pos();
    u32(node.nodeType);
    for (float v : node.transform) f32(v);
    str(node.parentId);
    writeChildren(node.childIds, "Not found");
    u8(node.camera);
    u8(node.light);
    str(node.meshRef);
    if (!node.meshRef.empty()) {
        u8(node.hasSkin);
        const std::vector<std::string>& materialIds = materialIdsOf(bundle_, node);
        u32(static_cast<uint32_t>(materialIds.size()));
        for (const std::string& m : materialIds) str(m);
    }
    onPath_[index] = false;
}

void Encoder::writeAnimations() {
    GpbAnimationSet& set = bundle_.animations;
    set.objectPosition = pos();
    u32(static_cast<uint32_t>(set.list.size()));
    for (const GpbAnimation& animation : set.list) {
        str(animation.id);
        u32(static_cast<uint32_t>(animation.channels.size()));
        for (const GpbChannel& channel : animation.channels) {
            str(channel.targetId);
            u32(channel.targetAttribute);
            u32(static_cast<uint32_t>(channel.keys.size()));
            for (const GpbKey& key : channel.keys) u32(static_cast<uint32_t>(key.timeMs));
            u32(static_cast<uint32_t>(channel.keys.size() * 7));
            for (const GpbKey& key : channel.keys)
                for (double v : key.values) f32(v);
            u32(0); // tangents in
            u32(0); // tangents out
            u32(static_cast<uint32_t>(channel.interpolations.size()));
            for (uint32_t code : channel.interpolations) u32(code);
        }
    }
}

std::string Encoder::run() {
    // At least the file's size, so the buffer never moves while it grows (a move would hold the
    // file twice); what is reserved beyond the end is never touched and costs no memory.
    size_t estimate = 256 + bundle_.scene.activeCameraId.size();
    for (const GpbMesh& mesh : bundle_.meshes) {
        estimate += 128 + mesh.id.size() + mesh.vertices.size() * 32;
        for (const GpbMeshPart& part : mesh.parts) estimate += 12 + part.indices.size() * 4;
    }
    for (const GpbNode& node : bundle_.nodes) {
        estimate += 128 + 2 * node.id.size() + node.parentId.size() + node.meshRef.size();
        for (const std::string& id : node.childIds) estimate += 4 + id.size();
        for (const std::string& id : materialIdsOf(bundle_, node)) estimate += 4 + id.size();
    }
    for (const std::string& id : bundle_.scene.childIds) estimate += 4 + id.size();
    for (const GpbAnimation& animation : bundle_.animations.list) {
        estimate += 8 + animation.id.size();
        for (const GpbChannel& channel : animation.channels)
            estimate +=
                32 + channel.targetId.size() + channel.keys.size() * 32 + channel.interpolations.size() * 4;
    }
    out_.reserve(estimate);
    io::adviseHugePages(out_.data(), out_.capacity());

    bool withAnimations = !bundle_.animations.list.empty();
    for (unsigned char b : kIdentifier) u8(b);
    u8(1);
    u8(2);

    u32(static_cast<uint32_t>(bundle_.meshes.size() + bundle_.nodes.size() + 1 + (withAnimations ? 1 : 0)));
    for (GpbMesh& mesh : bundle_.meshes) writeEntry(mesh);
    for (GpbNode& node : bundle_.nodes) writeEntry(node);
    writeEntry(bundle_.scene);
    if (withAnimations) writeEntry(bundle_.animations);

    u32(static_cast<uint32_t>(bundle_.meshes.size()));
    for (GpbMesh& mesh : bundle_.meshes) writeMesh(mesh);

    u32(withAnimations ? 2 : 1);
    bundle_.scene.objectPosition = pos();
    writeChildren(bundle_.scene.childIds, "Not found,");
    str(bundle_.scene.activeCameraId);
    for (double c : bundle_.scene.ambientColor) f32(c);
    if (withAnimations) writeAnimations();

    for (const GpbMesh& mesh : bundle_.meshes) patch(mesh.slotPosition, mesh.objectPosition);
    for (const GpbNode& node : bundle_.nodes) patch(node.slotPosition, node.objectPosition);
    patch(bundle_.scene.slotPosition, bundle_.scene.objectPosition);
    if (withAnimations) patch(bundle_.animations.slotPosition, bundle_.animations.objectPosition);
    return std::move(out_);
}

} // namespace

std::string encodeBundle(GpbBundle& bundle, const PrintLine& print) {
    // Object positions are fresh for every run; a node never reached keeps offset 0.
    for (GpbNode& node : bundle.nodes) node.objectPosition = 0;
    return Encoder(bundle, print).run();
}

io::WriteResult writeBundle(GpbBundle& bundle, const std::string& path, const PrintLine& print) {
    std::string bytes = encodeBundle(bundle, print);
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        return {false, "the bundle is larger than 4 GiB, which its 32-bit file positions cannot address"};
    return io::writeFileAtomic(path, bytes);
}

} // namespace gpb
