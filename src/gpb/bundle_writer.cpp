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

// Where the encoder's bytes go: a string, a file being saved, or nowhere (the measuring pass,
// which only counts them).
struct Output {
    std::string* text = nullptr;
    io::FileSink* file = nullptr;
    uint64_t size = 0;

    void append(const void* data, size_t n) {
        size += n;
        if (text)
            text->append(static_cast<const char*>(data), n);
        else if (file)
            file->write(data, n);
    }
};

// Encodes in two passes: the first only measures, which places every object and so gives the
// reference table its offsets before anything is written; the second writes the bytes in file
// order, so they can go straight to a file without the whole bundle ever being in memory. The
// entries about missing children are added by the first pass.
class Encoder {
  public:
    Encoder(GpbBundle& bundle, io::Diagnostics* diagnostics) : bundle_(bundle), diagnostics_(diagnostics) {
        for (size_t i = 0; i < bundle_.nodes.size(); ++i) nodeIndex_.emplace(bundle_.nodes[i].id, i);
        onPath_.assign(bundle_.nodes.size(), false);
    }

    // The first pass: the file's size. Fills every object's objectPosition and slotPosition.
    uint64_t measure();
    // The second pass, after measure.
    void write(Output& out);

  private:
    void run();
    uint32_t pos() const { return static_cast<uint32_t>(out_->size); }
    void u8(uint8_t v) { out_->append(&v, 1); }
    void u32(uint32_t v) {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out_->append(b, 4);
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
        out_->append(s.data(), n);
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
    // The count of nodes that will be written, then each of them; a missing id is reported
    // where its node would have been written.
    void writeChildren(const std::vector<std::string>& ids, const char* missing);
    void reportMissing(std::string line) const {
        if (diagnostics_ && measuring_) diagnostics_->warning(io::kind::kChildNotFound, std::move(line));
    }
    void writeEntry(GpbObject& object);
    void writeMesh(GpbMesh& mesh);
    void writeNode(size_t index);
    void writeAnimations();

    GpbBundle& bundle_;
    io::Diagnostics* diagnostics_;
    std::unordered_map<std::string_view, size_t> nodeIndex_;
    std::vector<bool> onPath_;
    Output counted_;
    Output* out_ = &counted_;
    bool measuring_ = true;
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
            reportMissing(missing + ids[i]);
        else if (children[i] != kOnPath)
            writeNode(children[i]);
    }
}

void Encoder::writeEntry(GpbObject& object) {
    str(object.id);
    u32(object.type);
    object.slotPosition = pos();
    u32(measuring_ ? 0 : object.objectPosition); // known once the first pass is done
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
    if (mesh.blend.size() == mesh.vertices.size() && !mesh.blend.empty()) {
        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            out_->append(mesh.vertices[i].data(), sizeof(GpbVertex));
            out_->append(mesh.blend[i].data(), sizeof(mesh.blend[i]));
        }
    } else {
        out_->append(mesh.vertices.data(), mesh.vertices.size() * sizeof(GpbVertex)); // little-endian host
    }
    f32(mesh.boundsMin.x), f32(mesh.boundsMin.y), f32(mesh.boundsMin.z);
    f32(mesh.boundsMax.x), f32(mesh.boundsMax.y), f32(mesh.boundsMax.z);
    f32(mesh.boundsCenter.x), f32(mesh.boundsCenter.y), f32(mesh.boundsCenter.z);
    f32(std::sqrt(mesh.radiusSquared));
    uint64_t partCount = uint64_t(mesh.parts.size()) + mesh.emptyPartsAfter;
    for (const GpbMeshPart& part : mesh.parts) partCount += part.emptyPartsBefore;
    u32(static_cast<uint32_t>(partCount));
    auto emptyParts = [this, &mesh](uint32_t count) {
        for (uint32_t k = 0; k < count; ++k) {
            u32(kPrimitiveTriangles);
            u32(mesh.emptyPartFormat);
            u32(0);
        }
    };
    for (const GpbMeshPart& part : mesh.parts) {
        emptyParts(part.emptyPartsBefore);
        u32(part.primitiveType);
        u32(part.indexFormat);
        bool wide = part.indexFormat == kIndexFormat32;
        size_t width = wide ? 4 : 2;
        u32(static_cast<uint32_t>(part.indices.size() * width));
        if (wide) {
            out_->append(part.indices.data(), part.indices.size() * 4);
        } else if (measuring_) {
            out_->size += part.indices.size() * 2; // counted only
        } else {
            // Narrowed through a small buffer, so the output is written once, never zeroed first.
            uint16_t low[2048];
            for (size_t i = 0; i < part.indices.size();) {
                const size_t n = std::min(part.indices.size() - i, std::size(low));
                for (size_t k = 0; k < n; ++k) low[k] = static_cast<uint16_t>(part.indices[i + k]);
                out_->append(low, n * 2);
                i += n;
            }
        }
    }
    emptyParts(mesh.emptyPartsAfter);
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
        if (node.hasSkin) {
            for (float v : node.skin.bindShape) f32(v);
            u32(static_cast<uint32_t>(node.skin.jointIds.size()));
            for (const std::string& joint : node.skin.jointIds) str(joint);
            u32(static_cast<uint32_t>(node.skin.bindPoses.size()));
            for (float v : node.skin.bindPoses) f32(v);
        }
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

uint64_t Encoder::measure() {
    // Object positions are fresh for every run; a node never reached keeps offset 0.
    for (GpbNode& node : bundle_.nodes) node.objectPosition = 0;
    counted_ = Output{};
    out_ = &counted_;
    measuring_ = true;
    run();
    return counted_.size;
}

void Encoder::write(Output& out) {
    out_ = &out;
    measuring_ = false;
    run();
    out_ = &counted_;
}

void Encoder::run() {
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
}

} // namespace

std::string encodeBundle(GpbBundle& bundle, io::Diagnostics* diagnostics) {
    Encoder encoder(bundle, diagnostics);
    const uint64_t size = encoder.measure();
    std::string bytes;
    // The exact size, so the buffer never moves while it grows (a move would hold the file twice).
    bytes.reserve(static_cast<size_t>(size));
    io::adviseHugePages(bytes.data(), bytes.capacity());
    Output out{&bytes, nullptr, 0};
    encoder.write(out);
    return bytes;
}

uint64_t measureBundle(GpbBundle& bundle, io::Diagnostics* diagnostics) {
    return Encoder(bundle, diagnostics).measure();
}

bool encodeBundleInto(GpbBundle& bundle, io::FileSink& sink) {
    Encoder encoder(bundle, nullptr);
    encoder.measure(); // the positions the table gives
    Output out{nullptr, &sink, 0};
    encoder.write(out);
    return sink.ok();
}

io::WriteResult writeBundle(GpbBundle& bundle, const std::string& path, io::Diagnostics* diagnostics) {
    std::string bytes = encodeBundle(bundle, diagnostics);
    if (bytes.size() > std::numeric_limits<uint32_t>::max())
        return {false, "the bundle is larger than 4 GiB, which its 32-bit file positions cannot address"};
    return io::writeFileAtomic(path, bytes);
}

} // namespace gpb
