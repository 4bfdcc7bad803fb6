// The in-memory form of one Metasequoia text document. Plain values: every record owns its
// strings and lists, and refers to others by 0-based index only. Strings are UTF-8.
#pragma once

#include "mqo/rig.h"
#include "mqo/small_vector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mqo {

// Texture coordinates: read as float64 and rounded once to float32, the precision every use takes,
// which keeps a face record small.
struct Vec2f {
    float x = 0.0f, y = 0.0f;
    friend bool operator==(const Vec2f&, const Vec2f&) = default;
};

struct Vec3d {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct ColorRgba {
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
};

struct MqoThumbnail {
    int32_t width = 128;
    int32_t height = 128;
    int32_t bits = 24;
    std::string format = "rgb";
    std::string encoding = "raw";
    std::vector<std::string> lines; // data lines exactly as read
};

struct MqoLight {
    Vec3d dir{0.408, 0.408, 0.816};
    ColorRgba color{1.0, 1.0, 1.0, 1.0};
};

struct MqoScene {
    // The camera the modeller drew the document from (a Scene chunk's pos, lookat, head, pich,
    // bank, ortho, zoom2); hasCamera when the document has a Scene chunk.
    bool hasCamera = false;
    Vec3d pos{0.0, 0.0, 1500.0};
    Vec3d lookat{0.0, 0.0, 0.0};
    double pich = 0.5236;
    double bank = 0.0;
    double head = -0.5236;
    int32_t ortho = 0;
    double zoom2 = 5.0;
    ColorRgba amb{0.25, 0.25, 0.25, 1.0};
    std::vector<MqoLight> dirlights;
};

struct MqoMaterialEx2 {
    int32_t material = 0;
    std::string shadertype = "hlsl";
    std::string shadername = "pmd";
    int32_t Toon = 1;
    int32_t Edge = 1;
};

struct MqoMaterial {
    std::string name = "mat";
    int32_t shader = -1;
    int32_t dbls = 0;
    ColorRgba col{1.0, 1.0, 1.0, 1.0};
    double dif = 0.8;
    double amb = 0.6;
    double emi = 0.0;
    double spc = 0.0;
    double power = 5.0;
    double reflect = 0.0;
    double refract = 0.0;
    std::optional<std::string> tex;
    std::optional<std::string> aplane;
    std::optional<std::string> bump;
    ColorRgba spc_col{1.0, 1.0, 1.0, 1.0};
    ColorRgba amb_col{1.0, 1.0, 1.0, 1.0};
    std::optional<MqoMaterialEx2> ex2;
    // The col clause itself, as the modeller reads it: `col` above is taken from the first "col("
    // in the line, which may be inside an earlier vcol(1) or spc_col clause and then leaves it
    // white; this one is the clause that starts the word. Absent when the line has none.
    std::optional<ColorRgba> colClause;
};

// indices, uv and crs are compact vectors (size, empty, [], begin/end, data, push_back, clear,
// resize, reserve, ...) holding a quad's worth inline, so a typical face needs no heap block. A
// million-face document holds a million of these, so the record is kept small (88 bytes).
struct MqoFace {
    SmallVector<int32_t, 4> indices; // into the object's vertices, in the order written
    SmallVector<Vec2f, 4> uv;        // one per pair of numbers in the UV clause
    SmallVector<double, 1> crs;
    int32_t material = 0; // into the document's materials
};
static_assert(sizeof(MqoFace) <= 88);

struct MqoObject {
    std::string name;
    int32_t uid = -1;
    int32_t depth = 0;
    int32_t folding = 0;
    Vec3d scale{1.0, 1.0, 1.0};
    Vec3d rotation{0.0, 0.0, 0.0}; // degrees, as written
    Vec3d translation{0.0, 0.0, 0.0};
    int32_t visible = 15;
    int32_t locking = 0;
    int32_t shading = 1; // 0 = flat, otherwise smooth
    double facet = 59.5;
    ColorRgba color{0.898, 0.498, 0.698, 1.0};
    int32_t color_type = 0;
    int32_t mirror = 0;      // 0 none, 1 the reflected halves apart, 2 the halves joined at the planes
    int32_t mirror_axis = 1; // bits: 1 X, 2 Y, 4 Z (planes through the origin)
    double mirror_dis = 0.0; // with mirror 2: corners this close to a plane are shared by both halves
    // A lathe (lathe non-zero): the two-corner faces are a profile turned about the axis through
    // the origin (lathe_axis 0 X, 1 Y, 2 Z) in lathe_seg steps.
    int32_t lathe = 0;
    int32_t latheAxis = 1;
    int32_t latheSeg = 0;
    std::vector<Vec3d> vertices;
    std::vector<int32_t> vertexUids; // from "vertexattr { uid { ... } }", one per vertex; often absent
    std::vector<MqoFace> faces;
    bool binaryVertices = false; // the vertices came from a BVertex chunk
};

struct MqoDocument {
    std::string path; // set by the caller before reading
    std::optional<MqoThumbnail> thumbnail;
    MqoScene scene;
    std::vector<MqoMaterial> materials;
    std::vector<MqoMaterialEx2> materialEx2;
    std::vector<MqoObject> objects;
    std::string includeXml; // the companion file the document names (IncludeXml), "" when none
    MqoRig rig;             // read from that file by loadMqoFile
};

} // namespace mqo
