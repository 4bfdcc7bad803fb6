#include "gpb/bundle_reader.h"

#include "gpb/bundle_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "gpb/number_format.h"
#include "io/atomic_file.h"
#include "io/utf.h"

namespace gpb {

namespace {

constexpr uint32_t kMaxStringRead = 4095;
constexpr uint8_t kIdentifier[9] = {0xAB, 0x47, 0x50, 0x42, 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

// Thrown inside this file only, when an item does not fit in the bytes left.
struct EndOfData {
    size_t position;
};

class Cursor {
  public:
    explicit Cursor(std::span<const uint8_t> data) : data_(data) {}

    size_t position() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t left() const { return data_.size() - pos_; }
    const uint8_t* data() const { return data_.data(); }

    void need(uint64_t n) const {
        if (n > left()) throw EndOfData{pos_};
    }
    void skip(uint64_t n) {
        need(n);
        pos_ += static_cast<size_t>(n);
    }
    uint8_t u8() {
        need(1);
        return data_[pos_++];
    }
    uint32_t u32() {
        need(4);
        const uint8_t* p = data_.data() + pos_;
        pos_ += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // A count is stored unsigned and used signed: 2^31 and above give no items.
    uint32_t count() {
        int32_t n = static_cast<int32_t>(u32());
        return n < 0 ? 0 : static_cast<uint32_t>(n);
    }
    float f32() {
        uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // Length clamped to 0..4095, that many bytes, text up to the first zero byte.
    std::string str() {
        uint32_t n = count();
        if (n > kMaxStringRead) n = kMaxStringRead;
        size_t start = pos_;
        skip(n);
        const uint8_t* p = data_.data() + start;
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

class Lister {
  public:
    Lister(std::span<const uint8_t> data, const PrintLine& print) : in_(data), print_(print) {}

    bool run(); // true when the listing reached the end of a bundle

  private:
    void emit(const std::string& line) {
        if (print_) print_(line);
    }
    void readMesh();
    void readNodeTree();
    void readAnimationSet();
    bool listObjects();

    Cursor in_;
    const PrintLine& print_;
    // First table entry per offset, which is the one an object at that position belongs to.
    std::unordered_map<uint32_t, uint32_t> typeAtOffset_;
};

void Lister::readMesh() {
    uint32_t elements = in_.count();
    uint64_t valuesPerVertex = 0;
    for (uint32_t i = 0; i < elements; ++i) {
        in_.u32(); // usage
        valuesPerVertex += in_.u32();
    }
    uint32_t length = in_.u32();
    // Elements adding up to 0 values describe no vertex at all.
    uint64_t vertices = valuesPerVertex == 0 ? 0 : (length / 4) / valuesPerVertex;
    in_.skip(vertices * valuesPerVertex * 4);
    float b[10];
    for (float& v : b) v = in_.f32();
    uint32_t parts = in_.count();
    for (uint32_t i = 0; i < parts; ++i) {
        in_.u32(); // primitive type
        in_.u32(); // index format
        uint32_t indexBytes = in_.u32();
        in_.skip(uint64_t(indexBytes / 2) * 2);
    }
    emit(shortVec(b[0], b[1], b[2]));
    emit(shortVec(b[3], b[4], b[5]));
    emit(shortVec(b[6], b[7], b[8]));
    emit("radius," + formatGeneral(b[9]));
}

// One node and its children, depth first, with an explicit stack so that a file of deeply
// nested nodes cannot exhaust the call stack.
void Lister::readNodeTree() {
    struct Frame {
        size_t position;
        int32_t nodeType;
        std::string parent;
        uint32_t childCount;
        uint32_t childrenLeft;
    };
    std::vector<Frame> stack;
    auto open = [&] {
        Frame f;
        f.position = in_.position();
        f.nodeType = static_cast<int32_t>(in_.u32());
        in_.skip(16 * 4);
        f.parent = in_.str();
        f.childCount = in_.count();
        f.childrenLeft = f.childCount;
        emit("top," + std::to_string(f.position) + ",c," + std::to_string(f.childCount));
        stack.push_back(std::move(f));
    };
    open();
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.childrenLeft > 0) {
            --top.childrenLeft;
            open();
            continue;
        }
        // Bundles from other tools carry camera and light data after a non-zero type byte;
        // ours always hold 0 there and nothing follows.
        switch (in_.u8()) { // camera: aspect, near, far, then field of view or zoom x, y
        case 0:
            break;
        case 1:
            in_.skip(4 * 4);
            break;
        case 2:
            in_.skip(5 * 4);
            break;
        default:
            in_.skip(3 * 4);
            break;
        }
        switch (in_.u8()) { // light: colour, then range or range and two angles
        case 0:
            break;
        case 2:
            in_.skip(4 * 4);
            break;
        case 3:
            in_.skip(6 * 4);
            break;
        default:
            in_.skip(3 * 4);
            break;
        }
        std::string meshRef = in_.str();
        if (!meshRef.empty()) {
            if (in_.u8() != 0) {
                in_.skip(16 * 4); // bind shape
                uint32_t joints = in_.count();
                for (uint32_t i = 0; i < joints; ++i) in_.str();
                uint32_t values = in_.count();
                in_.skip(uint64_t(values / 16) * 64);
            }
            uint32_t materials = in_.count();
            for (uint32_t i = 0; i < materials; ++i) in_.str();
        }
        emit(std::to_string(top.nodeType) + ",p," + top.parent + ",c," + std::to_string(top.childCount) +
             "," + meshRef);
        stack.pop_back();
    }
}

void Lister::readAnimationSet() {
    uint32_t animations = in_.count();
    for (uint32_t a = 0; a < animations; ++a) {
        std::string id = in_.str();
        uint32_t channels = in_.count();
        for (uint32_t c = 0; c < channels; ++c) {
            in_.str();                           // target
            in_.u32();                           // attribute
            in_.skip(uint64_t(in_.count()) * 4); // key times
            in_.skip(uint64_t(in_.count()) * 4); // values
            in_.skip(uint64_t(in_.count()) * 4); // tangents in
            in_.skip(uint64_t(in_.count()) * 4); // tangents out
            in_.skip(uint64_t(in_.count()) * 4); // interpolations
        }
        emit("anim," + id + ",ch," + std::to_string(channels));
    }
}

// False when an object is not explained by the table (the loop ends there).
bool Lister::listObjects() {
    uint32_t objects = in_.count();
    for (uint32_t i = 0; i < objects; ++i) {
        size_t here = in_.position();
        auto it = here <= UINT32_MAX ? typeAtOffset_.find(static_cast<uint32_t>(here)) : typeAtOffset_.end();
        if (it == typeAtOffset_.end()) {
            emit("Unknown object,-1");
            return false;
        }
        switch (it->second) {
        case kTypeScene: {
            uint32_t nodes = in_.count();
            emit("scene child," + std::to_string(nodes));
            for (uint32_t n = 0; n < nodes; ++n) readNodeTree();
            in_.str();       // active camera
            in_.skip(3 * 4); // ambient colour
            break;
        }
        case kTypeNode:
            readNodeTree();
            break;
        case kTypeAnimationSet:
            readAnimationSet();
            break;
        default:
            emit("Unknown object," + std::to_string(static_cast<int32_t>(it->second)));
            return false;
        }
    }
    return true;
}

bool Lister::run() {
    try {
        // The identifier and version are listed as nothing, but a file without the identifier is
        // no bundle, and its listing counts as stopped early.
        bool identified = in_.size() >= 11 && std::memcmp(in_.data(), kIdentifier, sizeof kIdentifier) == 0;
        in_.skip(11);
        uint32_t entries = in_.count();
        bool font = false;
        for (uint32_t i = 0; i < entries; ++i) {
            std::string id = in_.str();
            uint32_t type = in_.u32();
            uint32_t offset = in_.u32();
            emit(id + "," + std::to_string(static_cast<int32_t>(type)) + "," +
                 std::to_string(static_cast<int32_t>(offset)));
            typeAtOffset_.emplace(offset, type);
            font = font || type == kTypeFont;
        }
        if (font) {
            emit("font," + in_.str());
            return identified;
        }
        uint32_t meshes = in_.count();
        for (uint32_t i = 0; i < meshes; ++i) readMesh();
        bool explained = listObjects();
        emit(std::to_string(in_.position()) + "/" + std::to_string(in_.size()));
        return identified && explained && in_.position() == in_.size();
    } catch (const EndOfData& end) {
        emit(std::to_string(end.position) + "/" + std::to_string(in_.size()));
        return false;
    }
}

} // namespace

bool readBundle(std::span<const uint8_t> data, const PrintLine& print, bool* complete) {
    bool whole = Lister(data, print).run();
    if (complete) *complete = whole;
    return true;
}

bool readBundleFile(const std::string& path, const PrintLine& print, std::string& reason, bool* complete) {
    io::FileBytes file = readBundleFileBytes(path);
    if (!file.ok()) {
        reason = file.error;
        return false;
    }
    return readBundle({reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()}, print,
                      complete);
}

} // namespace gpb
