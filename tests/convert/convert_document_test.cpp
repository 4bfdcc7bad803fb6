#include "convert/converted_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model_invariants.h"

namespace {

using convert::ConvertedModel;
using mqo::MqoDocument;
using mqo::MqoFace;
using mqo::MqoObject;
using mqo::Vec3d;

// Texture coordinates as a test writes them; the face rounds them to float32 as the reader does.
struct Vec2 {
    double x = 0.0, y = 0.0;
};

MqoFace face(std::vector<int32_t> indices, int32_t material, std::vector<Vec2> uv = {}) {
    MqoFace f;
    f.indices.assign(indices.begin(), indices.end());
    f.material = material;
    for (const Vec2& t : uv) f.uv.push_back({static_cast<float>(t.x), static_cast<float>(t.y)});
    return f;
}

MqoObject squareObject(int32_t shading, int32_t material) {
    MqoObject o;
    o.name = "square";
    o.shading = shading;
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    o.faces = {face({0, 1, 2, 3}, material)};
    return o;
}

MqoDocument documentWith(std::vector<MqoObject> objects, int materials = 1, int32_t dbls = 0) {
    MqoDocument doc;
    doc.path = "/nonexistent/models/a.mqo";
    for (int m = 0; m < materials; ++m) {
        mqo::MqoMaterial material;
        material.name = "m" + std::to_string(m);
        material.dbls = dbls;
        doc.materials.push_back(material);
    }
    doc.objects = std::move(objects);
    return doc;
}

ConvertedModel convertDoc(const MqoDocument& doc, const convert::ConvertOptions& options = {},
                          double scale = 1.0) {
    ConvertedModel model;
    EXPECT_TRUE(convert::convertDocument(model, scale, doc, options, convert::loadTexturePathOnly));
    return model;
}

TEST(ConvertDocument, MaterialsColoursAndTextureNames) {
    MqoDocument doc = documentWith({}, 1);
    mqo::MqoMaterial& m = doc.materials[0];
    m.col = {0.5, 0.25, 1.0, 0.75};
    m.dif = 0.5;
    m.emi = 2.0;
    m.amb = 0.5;
    m.amb_col = {0.2, 0.4, 0.6, 0.9};
    m.power = 12.5;
    m.tex = "..\\Tex\\Wood.PNG";
    const ConvertedModel model = convertDoc(doc);
    expectInvariants(model);
    const convert::ConvertedMaterial& c = model.materials[0];
    EXPECT_EQ(c.diffuse.r, 0.25);
    EXPECT_EQ(c.diffuse.a, 0.75);
    EXPECT_EQ(c.emissive.b, 2.0);
    EXPECT_EQ(c.ambient.g, 0.2);
    EXPECT_EQ(c.ambient.a, 0.9);
    EXPECT_EQ(c.power, 12.5f);
    EXPECT_EQ(c.textureName, "..\\Tex\\Wood.PNG");
    EXPECT_EQ(model.textures[0]->width, 32); // not found: the white fallback
    EXPECT_EQ(model.textures[0]->rgba[0], 255);
    EXPECT_EQ(model.sourcePath, doc.path);
}

TEST(ConvertDocument, ScaleMirrorsZ) {
    MqoObject o;
    o.vertices = {{1, 2, 3}};
    o.translation = {1, 0, 1};
    o.scale = {5, 5, 5};
    const ConvertedModel model = convertDoc(documentWith({o}), {}, 10.0);
    const convert::PartVertex& v = model.parts[0].mesh.vertices[0];
    EXPECT_EQ(v.position.x, 10.0f);
    EXPECT_EQ(v.position.y, 20.0f);
    EXPECT_EQ(v.position.z, -30.0f);
    EXPECT_EQ(model.parts[0].translation.x, 10.0);
    EXPECT_EQ(model.parts[0].translation.z, -10.0);
}

TEST(ConvertDocument, ParentsAreTheLastEarlierObjectOneLevelUp) {
    const std::vector<std::pair<std::vector<int32_t>, std::vector<int32_t>>> table = {
        {{0, 1, 1, 2, 0, 2}, {-1, 0, 0, 2, -1, 2}},
        {{2, 0, 1}, {-1, -1, 1}},
        {{-3, 1, 0, 1}, {-1, -1, -1, 2}},
    };
    for (const auto& [depths, parents] : table) {
        std::vector<MqoObject> objects;
        for (int32_t d : depths) {
            MqoObject o;
            o.depth = d;
            objects.push_back(o);
        }
        const ConvertedModel model = convertDoc(documentWith(objects));
        std::vector<int32_t> got;
        for (const auto& part : model.parts) got.push_back(part.parent);
        EXPECT_EQ(got, parents);
    }
}

void expectQuat(const convert::Quatf& q, float x, float y, float z, float w) {
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}

TEST(ConvertDocument, RestPoseFromRotationAndParent) {
    const float h = std::sqrt(0.5f);
    MqoObject parent;
    parent.rotation = {90, 0, 0}; // heading: yaw -90 degrees about y
    parent.translation = {0, 0, 2};
    MqoObject child;
    child.depth = 1;
    child.rotation = {90, 0, 90};
    child.translation = {1, 0, 0};
    MqoObject pitched;
    pitched.rotation = {0, 30, 0};
    const ConvertedModel model = convertDoc(documentWith({parent, child, pitched}));
    expectQuat(model.parts[0].rotation, 0, -h, 0, h);
    expectQuat(model.parts[1].rotation, -0.5f, -0.5f, 0.5f, 0.5f);
    expectQuat(model.parts[2].rotation, std::sin(-15.0f * 3.14159265f / 180), 0, 0,
               std::cos(15.0f * 3.14159265f / 180));

    // Bind pass: the child's pivot is its translation turned by the parent's rotation.
    EXPECT_EQ(model.parts[0].bindTranslation.z, -2.0);
    const Vec3d& bt = model.parts[1].bindTranslation;
    EXPECT_NEAR(bt.x, 0.0, 1e-6);
    EXPECT_NEAR(bt.y, 0.0, 1e-6);
    EXPECT_NEAR(bt.z, -2.0 + 1.0, 1e-6); // (1, 0, 0) turned by -90 degrees about y is (0, 0, 1)
    const convert::Quatf& br = model.parts[1].bindRotation;
    // rotation * parent's bind rotation (Hamilton product, the part's own on the left)
    const convert::Quatf a = model.parts[1].rotation, b = model.parts[0].bindRotation;
    expectQuat(
        br, a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
        a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

struct CountCase {
    int32_t shading;
    bool doubleSided;
    size_t vertices;
    std::vector<uint32_t> indices;
};

TEST(ConvertDocument, FlatAndSmoothCountsWithAndWithoutDoubleSidedFaces) {
    const std::vector<CountCase> table = {
        {0, false, 6, {0, 1, 2, 3, 4, 5}},
        {0, true, 6, {0, 1, 2, 2, 1, 0, 3, 4, 5, 5, 4, 3}},
        {1, false, 4, {0, 1, 2, 0, 2, 3}},
        {1, true, 4, {0, 1, 2, 2, 1, 0, 0, 2, 3, 3, 2, 0}},
    };
    for (const CountCase& c : table) {
        const MqoDocument doc = documentWith({squareObject(c.shading, 0)}, 1, 1);
        const ConvertedModel model = convertDoc(doc, {.addFaceForDouble = c.doubleSided});
        expectInvariants(model);
        EXPECT_EQ(model.parts[0].mesh.vertices.size(), c.vertices) << c.shading << c.doubleSided;
        EXPECT_EQ(model.parts[0].mesh.indices, c.indices) << c.shading << c.doubleSided;
        for (const auto& v : model.parts[0].mesh.vertices) {
            EXPECT_EQ(v.normal.z, 1.0f); // counter-clockwise in x-y: (p1 - p0) x (p2 - p0) = +z
            EXPECT_EQ(v.texcoord.x, -0.5f);
        }
    }
}

TEST(ConvertDocument, SplitModes) {
    // A dart whose reflex corner is corner 1: mode 0 fans from corner 0, the best fan from corner 1.
    MqoObject o;
    o.vertices = {{-2, -1, 0}, {0, 0, 0}, {2, -1, 0}, {0, 3, 0}};
    o.faces = {face({0, 1, 2, 3}, 0)};
    const MqoDocument doc = documentWith({o});
    const std::vector<uint32_t> simple = {0, 1, 2, 0, 2, 3}, best = {1, 2, 3, 1, 3, 0};
    // Every mode but 0 fans from the best corner when a face has up to five corners.
    const std::vector<std::pair<int32_t, std::vector<uint32_t>>> table = {
        {0, simple},
        {1, best},
        {2, best},
        {7, best},
    };
    EXPECT_EQ(convertDoc(doc).parts[0].mesh.indices, simple) << "the default";
    for (const auto& [mode, expected] : table)
        EXPECT_EQ(convertDoc(doc, {.splitMode = mode}).parts[0].mesh.indices, expected) << mode;
}

TEST(ConvertDocument, TextureCoordinateCopies) {
    MqoObject o;
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    o.faces = {
        face({0, 1, 2}, 0, {{0, 0}, {1, 0}, {1, 1}}),
        face({2, 1, 4}, 0, {{1, 1}, {0.5, 0}, {0, 0}}),     // corner at 1 differs: copy
        face({0, 2, 3}, 0, {{0, 0}, {1, 1}}),               // equal coordinates share; 3 has none
        face({3, 1, 0}, 0, {{-1, 0.25}, {0.5, 0}, {0, 0}}), // first coordinate of 3: negative u
        face({3, 0, 2}, 0, {{0.75, 0.75}}),                 // overwrites 3: it still counts as none
    };
    const ConvertedModel model = convertDoc(documentWith({o}));
    expectInvariants(model);
    const auto& vertices = model.parts[0].mesh.vertices;
    ASSERT_EQ(vertices.size(), 7u); // 5 + copies for face 1 corner 1 and face 3 corner 1
    EXPECT_EQ(model.parts[0].mesh.indices,
              (std::vector<uint32_t>{0, 1, 2, 2, 5, 4, 0, 2, 3, 3, 6, 0, 3, 0, 2}));
    EXPECT_EQ(vertices[5].texcoord.x, 0.5f);
    EXPECT_EQ(vertices[5].position.x, vertices[1].position.x);
    EXPECT_EQ(vertices[5].normal.z, vertices[1].normal.z);
    EXPECT_EQ(vertices[6].texcoord.x, 0.5f); // copies are never shared
    EXPECT_EQ(vertices[3].texcoord.x, 0.75f);
    EXPECT_EQ(vertices[3].texcoord.y, 0.75f);
}

TEST(ConvertDocument, FacesOfUnknownMaterialsShapeSmoothNormalsOnly) {
    MqoObject o;
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
    // Face 0 in the x-y plane, face 1 in the y-z plane; both right angles at vertex 0.
    o.faces = {face({0, 1, 2}, 0), face({0, 2, 3}, 5)};
    const ConvertedModel model = convertDoc(documentWith({o}, 3));
    expectInvariants(model);
    EXPECT_EQ(model.parts[0].mesh.indices, (std::vector<uint32_t>{0, 1, 2}));
    const convert::Vec3f n = model.parts[0].mesh.vertices[0].normal;
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(n.y, 0.0f, 1e-6f);
    EXPECT_NEAR(n.z, std::sqrt(0.5f), 1e-6f);
}

TEST(ConvertDocument, FaceNamingAMissingVertexIsLeftOut) {
    for (int32_t shading : {0, 1}) {
        MqoObject o;
        o.shading = shading;
        o.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {5, 5, 5}};
        o.faces = {face({0, 1, 2}, 0), face({0, 2, 3, 9}, 0, {{0.5, 0.5}}), face({4, -1, 0}, 0),
                   face({3, 2, 4, 2147483647}, 0)};
        const ConvertedModel model = convertDoc(documentWith({o}), convert::ConvertOptions{.splitMode = 2});
        expectInvariants(model);
        const auto& mesh = model.parts[0].mesh;
        EXPECT_EQ(mesh.indices.size(), 3u) << shading;
        if (shading == 1) {
            EXPECT_EQ(mesh.vertices.size(), 5u);
            EXPECT_EQ(mesh.vertices[0].normal.x, 0.0f); // only face 0 shapes it
            EXPECT_EQ(mesh.vertices[0].normal.z, 1.0f);
            EXPECT_EQ(mesh.vertices[0].texcoord.x, -0.5f); // the left-out face gave no coordinate
            EXPECT_EQ(mesh.vertices[3].normal.z, 0.0f);
        }
    }
}

// Coordinates past a 32-bit float (after the scale) would become infinite vertices and NaN bounds:
// those vertices and the faces using them are left out, and one warning per object says which.
TEST(ConvertDocument, VerticesBeyondAFloatAreLeftOutWithTheirFaces) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Vec3d far;
        double scale;
    } cases[] = {
        {"1e39", {1e39, 0, 0}, 1.0},
        {"-1e39 in z", {0, 0, -1e39}, 1.0},
        {"infinity (1e999)", {0, inf, 0}, 1.0},
        {"3e38 times the scale 10", {3e38, 0, 0}, 10.0},
    };
    for (const Case& c : cases) {
        for (int32_t shading : {0, 1}) {
            MqoObject o;
            o.name = "wing";
            o.shading = shading;
            o.vertices = {{0, 0, 0}, {1, 0, 0}, c.far, {0, 1, 0}, {1, 1, 0}};
            o.faces = {face({0, 1, 3}, 0), face({0, 2, 3}, 0), face({1, 4, 3}, 0), face({2, 1, 4}, 0),
                       face({0, 1, 9}, 0)};
            MqoDocument doc = documentWith({o});
            ConvertedModel model;
            io::Diagnostics diagnostics;
            ASSERT_TRUE(convert::convertDocument(model, c.scale, doc, {}, convert::loadTexturePathOnly,
                                                 &diagnostics));
            expectInvariants(model);
            const auto& mesh = model.parts[0].mesh;
            EXPECT_EQ(mesh.indices.size(), 6u) << c.what; // faces 0 and 2
            for (const auto& v : mesh.vertices) {
                EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                            std::isfinite(v.position.z))
                    << c.what;
                EXPECT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) &&
                            std::isfinite(v.normal.z))
                    << c.what;
            }
            if (shading == 1) {
                EXPECT_EQ(mesh.vertices.size(), 4u) << c.what;
            }
            int overflowEntries = 0;
            for (const io::Diagnostic& d : diagnostics.entries) {
                if (d.kind != io::kind::kVertexOverflow) continue;
                ++overflowEntries;
                EXPECT_EQ(d.object, "wing");
                EXPECT_EQ(d.count, 1u);
                EXPECT_EQ(d.severity, io::Severity::warning);
                EXPECT_NE(d.text.find("vertex 2 left out"), std::string::npos) << d.text;
                EXPECT_NE(d.text.find("2 faces"), std::string::npos) << d.text;
            }
            EXPECT_EQ(overflowEntries, 1) << c.what;
        }
    }
    // The largest float is still a float: nothing is left out.
    MqoObject o = squareObject(1, 0);
    o.vertices[2] = {3e38, 0, 0};
    io::Diagnostics diagnostics;
    ConvertedModel model;
    ASSERT_TRUE(convert::convertDocument(model, 1.0, documentWith({o}), {}, convert::loadTexturePathOnly,
                                         &diagnostics));
    EXPECT_EQ(model.parts[0].mesh.indices.size(), 6u);
    for (const io::Diagnostic& d : diagnostics.entries) EXPECT_NE(d.kind, io::kind::kVertexOverflow);
    for (const auto& v : model.parts[0].mesh.vertices)
        EXPECT_TRUE(std::isfinite(v.normal.x) && std::isfinite(v.normal.y) && std::isfinite(v.normal.z));
}

TEST(ConvertDocument, EmptyInputs) {
    MqoObject noFaces;
    noFaces.vertices = {{1, 1, 1}, {2, 2, 2}};
    MqoObject edges = noFaces;
    edges.faces = {face({0, 1}, 0)};
    edges.shading = 0;
    MqoObject hidden = squareObject(1, 0);
    hidden.visible = 0;
    const ConvertedModel model = convertDoc(documentWith({noFaces, edges, hidden}, 0));
    expectInvariants(model);
    EXPECT_TRUE(model.materials.empty());
    EXPECT_TRUE(model.parts[0].materialGroups.empty());
    ASSERT_EQ(model.parts[0].mesh.vertices.size(), 2u);
    EXPECT_EQ(model.parts[0].mesh.vertices[1].normal.x, 0.0f);
    EXPECT_EQ(model.parts[0].mesh.vertices[1].texcoord.y, -0.5f);
    EXPECT_TRUE(model.parts[1].mesh.vertices.empty());
    EXPECT_EQ(model.parts[2].mesh.vertices.size(), 4u);
    EXPECT_TRUE(model.parts[2].mesh.indices.empty()); // its material is out of range
}

TEST(ConvertDocument, ConvertingAgainLeavesNothingBehind) {
    ConvertedModel model;
    MqoDocument first = documentWith({squareObject(0, 0), squareObject(1, 0)}, 2);
    convert::convertDocument(model, 1.0, first, {}, convert::loadTexturePathOnly);
    model.root.name = "changed";
    model.root.bindTranslation.x = 4;
    const ConvertedModel copy = model; // shares the handles
    EXPECT_EQ(copy.meshes[0], model.meshes[0]);
    convert::convertDocument(model, 1.0, documentWith({}, 0), {}, nullptr);
    EXPECT_TRUE(model.materials.empty() && model.textures.empty() && model.meshes.empty() &&
                model.parts.empty());
    EXPECT_EQ(model.root.name, "");
    EXPECT_EQ(model.root.bindTranslation.x, 0.0);
    EXPECT_EQ(model.sourcePath, "/nonexistent/models/a.mqo");
    EXPECT_EQ(copy.meshes[0].use_count(), 1);
}

TEST(ConvertDocument, GroupsFollowMaterialOrder) {
    MqoObject o = squareObject(1, 2);
    o.faces.push_back(face({0, 1, 2}, 0));
    o.faces.push_back(face({0, 2, 3}, 2));
    const ConvertedModel model = convertDoc(documentWith({o}, 3));
    expectInvariants(model);
    // Material 1 has no triangles here, so the part has no group for it.
    const auto& groups = model.parts[0].materialGroups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].material, 0);
    EXPECT_EQ(groups[0].start, 0);
    EXPECT_EQ(groups[1].material, 2);
    EXPECT_EQ(groups[1].start, 3);
    EXPECT_EQ(model.parts[0].mesh.indices, (std::vector<uint32_t>{0, 1, 2, 0, 1, 2, 0, 2, 3, 0, 2, 3}));
}

} // namespace

namespace {

// Random documents: corners out of range, coincident and collinear corners, unknown materials,
// missing or extra texture coordinates, every mode; the invariants must hold and nothing may crash.
TEST(ConvertDocument, RandomDocumentsKeepTheInvariants) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 150; ++round) {
        std::vector<MqoObject> objects;
        const int materials = pick(0, 3);
        for (int i = pick(0, 4); i > 0; --i) {
            MqoObject o;
            o.depth = pick(-1, 3);
            o.shading = pick(0, 1);
            o.rotation = {double(pick(-180, 180)), double(pick(-180, 180)), double(pick(-180, 180))};
            for (int v = pick(0, 12); v > 0; --v)
                o.vertices.push_back({double(pick(-2, 2)), double(pick(-2, 2)), double(pick(-1, 1))});
            for (int f = pick(0, 10); f > 0; --f) {
                std::vector<int32_t> indices;
                for (int k = pick(0, 9); k > 0; --k)
                    indices.push_back(pick(-1, static_cast<int>(o.vertices.size())));
                std::vector<Vec2> uv;
                for (int k = pick(0, 10); k > 0; --k) uv.push_back({pick(-1, 2) * 0.5, pick(0, 2) * 0.5});
                o.faces.push_back(face(indices, pick(-1, materials), uv));
            }
            objects.push_back(o);
        }
        const MqoDocument doc = documentWith(objects, materials, pick(0, 1));
        for (const int32_t mode : {0, 1, 2}) {
            const ConvertedModel model = convertDoc(doc, {.splitMode = mode, .addFaceForDouble = true});
            expectInvariants(model);
            for (const auto& part : model.parts)
                for (const auto& v : part.mesh.vertices) ASSERT_FALSE(std::isnan(v.normal.x)) << round;
        }
    }
}

} // namespace
