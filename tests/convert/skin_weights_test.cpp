#include "convert/skin_weights.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "convert/converted_model.h"

namespace {

// A strip of four vertices along x (x = 0, 1, 2, 3) in one quad pair, and three bones.
mqo::MqoDocument strip() {
    mqo::MqoDocument doc;
    doc.materials.resize(1);
    mqo::MqoObject o;
    o.name = "strip";
    o.uid = 5;
    o.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {3, 1, 0}};
    mqo::MqoFace a, b;
    for (int32_t i : {0, 1, 2, 4}) a.indices.push_back(i);
    for (int32_t i : {2, 3, 5, 4}) b.indices.push_back(i);
    o.faces = {a, b};
    doc.objects.push_back(o);
    auto bone = [](int32_t id, int32_t parent, const char* name, double x) {
        mqo::MqoBone made;
        made.id = id;
        made.parent = parent;
        made.name = name;
        made.position[0] = x;
        return made;
    };
    // A child listed before its parent: joints still come parents first.
    doc.rig.bones = {bone(3, 2, "tip", 3), bone(1, 0, "root", 0), bone(2, 1, "mid", 1.5)};
    return doc;
}

void weigh(mqo::MqoDocument& doc, const char* bone, int32_t object, int32_t vertex, double percent) {
    for (mqo::MqoBone& b : doc.rig.bones)
        if (b.name == bone) b.weights.push_back({object, vertex, percent});
}

// Per document vertex (by its x, y): bone name -> weight, read from the converted part.
std::map<std::pair<float, float>, std::map<std::string, float>>
skinByPlace(const mqo::MqoDocument& doc, io::Diagnostics* diagnostics = nullptr,
            const convert::ConvertOptions& options = {}) {
    convert::ConvertedModel model;
    convert::convertDocument(model, 1.0, doc, options, {}, diagnostics);
    std::map<std::pair<float, float>, std::map<std::string, float>> out;
    for (const convert::ConvertedPart& part : model.parts) {
        EXPECT_EQ(part.skin.size(), part.mesh.vertices.size());
        for (size_t v = 0; v < part.skin.size(); ++v) {
            auto& place = out[{part.mesh.vertices[v].position.x, part.mesh.vertices[v].position.y}];
            place.clear();
            for (int k = 0; k < 4; ++k)
                if (part.skin[v].weights[k] > 0)
                    place[model.joints[part.skin[v].joints[k]].name] = part.skin[v].weights[k];
        }
    }
    return out;
}

using Skins = std::map<std::pair<float, float>, std::map<std::string, float>>;

std::map<std::string, float> at(Skins& skins, float x, float y) {
    return skins[{x, y}];
}

TEST(SkinWeights, JointsComeParentsFirstAtTheirPlacesInModelSpace) {
    mqo::MqoDocument doc = strip();
    doc.rig.bones[1].position[2] = 2.0;
    weigh(doc, "root", 5, 1, 100);
    convert::ConvertedModel model;
    convert::convertDocument(model, 10.0, doc, {}, {});
    ASSERT_EQ(model.joints.size(), 3u);
    EXPECT_EQ(model.joints[0].name, "root");
    EXPECT_EQ(model.joints[0].parent, -1);
    EXPECT_EQ(model.joints[0].position.z, -20.0); // converted like a vertex: z flipped, scaled
    EXPECT_EQ(model.joints[1].name, "mid");
    EXPECT_EQ(model.joints[1].parent, 0);
    EXPECT_EQ(model.joints[2].name, "tip");
    EXPECT_EQ(model.joints[2].parent, 1);
    EXPECT_EQ(model.joints[2].position.x, 30.0);
}

TEST(SkinWeights, WeightsFindTheirVerticesByUidOrByTheRuleWithoutUids) {
    // Ids 10, 20, ... in a uid list that runs backwards.
    mqo::MqoDocument byUid = strip();
    byUid.objects[0].vertexUids = {60, 50, 40, 30, 20, 10};
    for (int32_t id : {10, 20, 30, 40, 50, 60}) weigh(byUid, "root", 5, id, 100);
    weigh(byUid, "tip", 5, 60, 100); // vertex 0: half root, half tip
    auto skin = skinByPlace(byUid);
    EXPECT_EQ(at(skin, 0, 0), (std::map<std::string, float>{{"root", 0.5f}, {"tip", 0.5f}}));
    EXPECT_EQ(at(skin, 3, 1), (std::map<std::string, float>{{"root", 1.0f}}));

    // No list, as many weighted ids as vertices: the ids in rising order are the vertices in order.
    mqo::MqoDocument ranked = strip();
    for (int32_t id : {2, 3, 5, 7, 9}) weigh(ranked, "root", 5, id, 100);
    weigh(ranked, "mid", 5, 12, 100); // the sixth and last vertex
    skin = skinByPlace(ranked);
    EXPECT_EQ(at(skin, 3, 1), (std::map<std::string, float>{{"mid", 1.0f}}));
    EXPECT_EQ(at(skin, 0, 0), (std::map<std::string, float>{{"root", 1.0f}}));

    // No list and fewer ids: an id is the vertex's place counted from 1; the rest follow the first joint.
    mqo::MqoDocument counted = strip();
    weigh(counted, "tip", 5, 4, 100);  // vertex 3, at x = 3
    weigh(counted, "tip", 5, 99, 100); // no such vertex
    io::Diagnostics diagnostics;
    skin = skinByPlace(counted, &diagnostics);
    EXPECT_EQ(at(skin, 3, 0), (std::map<std::string, float>{{"tip", 1.0f}}));
    EXPECT_EQ(at(skin, 1, 0), (std::map<std::string, float>{{"root", 1.0f}}));
    std::map<std::string, uint64_t> counts;
    for (const io::Diagnostic& d : diagnostics.entries) counts[d.kind] += d.count;
    EXPECT_EQ(counts[io::kind::kSkinWeightUnmatched], 1u);
    EXPECT_EQ(counts[io::kind::kSkinUnweighted], 5u);
}

TEST(SkinWeights, TheFourLargestInfluencesAreKeptAndScaledToOne) {
    mqo::MqoDocument doc = strip();
    for (int extra = 0; extra < 3; ++extra) {
        mqo::MqoBone b;
        b.id = 10 + extra;
        b.name = "extra" + std::to_string(extra);
        doc.rig.bones.push_back(b);
    }
    for (int32_t v = 1; v <= 6; ++v) weigh(doc, "root", 5, v, 10);
    weigh(doc, "mid", 5, 1, 40);
    weigh(doc, "tip", 5, 1, 20);
    weigh(doc, "extra0", 5, 1, 5);
    weigh(doc, "extra1", 5, 1, 5);
    weigh(doc, "extra1", 5, 1, 10); // two weights of one bone add up: 15
    weigh(doc, "extra2", 5, 2, 0);  // a zero weight is no influence
    io::Diagnostics diagnostics;
    auto skin = skinByPlace(doc, &diagnostics);
    // 40, 20, 15, 10 kept (85), 5 dropped.
    const std::map<std::string, float> expected = {
        {"mid", 40.0f / 85}, {"tip", 20.0f / 85}, {"extra1", 15.0f / 85}, {"root", 10.0f / 85}};
    ASSERT_EQ(at(skin, 0, 0).size(), 4u);
    for (const auto& [bone, weight] : expected) EXPECT_NEAR(at(skin, 0, 0)[bone], weight, 1e-6) << bone;
    EXPECT_EQ(at(skin, 1, 0), (std::map<std::string, float>{{"root", 1.0f}}));
    ASSERT_EQ(diagnostics.entries.size(), 1u);
    EXPECT_EQ(diagnostics.entries[0].kind, io::kind::kSkinInfluences);
    EXPECT_EQ(diagnostics.entries[0].count, 1u);
}

TEST(SkinWeights, MirroredHalvesTakeTheirOriginalsWeightsAndUnriggedObjectsStayPlain) {
    mqo::MqoDocument doc = strip();
    doc.objects[0].mirror = 1;
    doc.objects[0].mirror_axis = 1;
    mqo::MqoObject plain = doc.objects[0];
    plain.name = "plain";
    plain.uid = 6;
    plain.mirror = 0;
    doc.objects.push_back(plain);
    for (int32_t v = 1; v <= 5; ++v) weigh(doc, "root", 5, v, 100);
    weigh(doc, "tip", 5, 6, 100);
    convert::ConvertedModel model;
    convert::convertDocument(model, 1.0, doc, {}, {});
    ASSERT_EQ(model.parts.size(), 2u);
    EXPECT_TRUE(model.parts[1].skin.empty());
    const convert::ConvertedPart& part = model.parts[0];
    ASSERT_EQ(part.skin.size(), part.mesh.vertices.size());
    bool sawReflectedTip = false;
    for (size_t v = 0; v < part.skin.size(); ++v)
        if (part.mesh.vertices[v].position.x == -3.0f && part.mesh.vertices[v].position.y == 1.0f) {
            EXPECT_EQ(model.joints[part.skin[v].joints[0]].name, "tip");
            sawReflectedTip = true;
        }
    EXPECT_TRUE(sawReflectedTip);

    // A rig that moves none of the document's vertices adds nothing.
    mqo::MqoDocument unmoved = strip();
    weigh(unmoved, "root", 77, 1, 100);
    model = {};
    convert::convertDocument(model, 1.0, unmoved, {}, {});
    EXPECT_TRUE(model.joints.empty());
    EXPECT_TRUE(model.parts[0].skin.empty());

    // Without the rig the same document converts without joints or skins.
    doc.rig = {};
    model = {};
    convert::convertDocument(model, 1.0, doc, {}, {});
    EXPECT_TRUE(model.joints.empty());
    EXPECT_TRUE(model.parts[0].skin.empty());
}

} // namespace
