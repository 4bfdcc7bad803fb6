// Opened bundles in the preview: the listing stays, the bundle is drawn with its .material, the
// outline lists it and selects nodes, and animations play (a bundle's and a document's).
#include "e2e_support.h"

#include "app/outline_panel.h"
#include "app/view_controls.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_reader.h"
#include "gpb/bundle_writer.h"
#include "gpb/material_file.h"
#include "mqo/mqo_file.h"

#include <SDL2/SDL_keycode.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using testpixels::changedPixels;
using testpixels::orangePixels;
using testpixels::yellowPixels;
const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";

// The angle in degrees about x of a node's world matrix (file layout: column by column).
double degreesAboutX(const gpb::Matrix16& m) {
    return std::atan2(m[6], m[5]) * 180.0 / 3.14159265358979323846;
}

class BundleView : public e2e::AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        tmp = testscratch::freshFolderForThisTest("e2e");
        app->spawn = [](const std::vector<std::string>&, const auto&) { return true; };
    }
    app::Viewer& viewer() { return data().viewer; }
    const std::vector<std::string>& printed() { return app->platform.textArea.lines; }
    const std::vector<std::string>& listed() { return data().listing.lines; }

    // The robot saved as the save does, with animations, its .material and texture beside it.
    fs::path writeRobotBundle() {
        mqo::MqoDocument doc;
        EXPECT_EQ(mqo::loadMqoFile(kSample, doc).status, mqo::LoadStatus::ok);
        convert::ConvertedModel model;
        convert::convertDocument(model, 1.0, doc, convert::ConvertOptions{.splitMode = 2},
                                 convert::loadTexturePathOnly);
        gpb::GpbBundle bundle;
        gpb::buildBundle(model, bundle, gpb::BuildOptions{.animations = true});
        fs::path gpbPath = tmp / "robot.gpb";
        EXPECT_TRUE(gpb::writeBundle(bundle, gpbPath.string()).ok);
        EXPECT_TRUE(gpb::writeMaterialFile(bundle,
                                           std::string(VARNHOLT_SOURCE_DIR) + "/assets/template.material",
                                           (tmp / "robot.material").string())
                        .ok);
        fs::copy_file(std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.png", tmp / "robot.png");
        return gpbPath;
    }
    size_t nodeIndex(const std::string& id) {
        const auto& nodes = viewer().scene->bundle.nodes;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].id == id) return i;
        ADD_FAILURE() << "no node " << id;
        return 0;
    }
    // Pauses the player and puts it at ms.
    void playerAt(double ms) {
        platform::Panel& panel = *viewer().playerPanel;
        if (viewer().player.playing) {
            platform::queuePush(panel, "bt_play");
            frames(2);
        }
        ASSERT_FALSE(viewer().player.playing);
        platform::queueSlider(panel, "sl_time", ms);
        frames(2);
        ASSERT_EQ(viewer().player.timeMs, ms);
    }

    fs::path tmp;
};

TEST_F(BundleView, EngineBundlesShowBesideTheirListing) {
    const fs::path dir = fs::path(VARNHOLT_CORPUS_DIR) / "gpb";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus";
    runUntilMainActive();
    frames(2);
    platform::Image empty = shot("bundle_empty_scene");
    for (const char* name : {"box", "spaceship", "constraints", "pond", "lightBrickWall"}) {
        SCOPED_TRACE(name);
        const std::string path = (dir / (std::string(name) + ".gpb")).string();
        drop({path});
        settle();
        // The listing window holds the listing, line for line.
        std::vector<std::string> listing;
        std::string reason;
        ASSERT_TRUE(gpb::readBundleFile(
            path, [&](std::string_view l) { listing.emplace_back(l); }, reason));
        EXPECT_EQ(listed(), listing);
        EXPECT_TRUE(data().listing.window.shown);
        ASSERT_TRUE(viewer().scene);
        EXPECT_TRUE(viewer().scene->load.ok) << viewer().scene->load.error;
        EXPECT_TRUE(viewer().outlineShown);
        EXPECT_FALSE(platform::isEnabled(panel(0), "bt_make")) << "an opened bundle is not saved";
        EXPECT_FALSE(data().model);
        frames(2);
        platform::Image shown = shot(std::string("bundle_") + name);
        EXPECT_GT(changedPixels(empty, shown, 200, 150, 480, 450), 1500) << "the bundle is drawn";
    }
    // The spaceship's animation plays: its node poses change with time.
    drop({(dir / "spaceship.gpb").string()});
    settle();
    ASSERT_TRUE(viewer().playerPanel);
    playerAt(0);
    std::vector<gpb::Matrix16> start = viewer().scene->world;
    playerAt(gpb::animationDurationMs(viewer().scene->bundle.animations.list[0]) / 2);
    EXPECT_NE(viewer().scene->world, start);
}

// The engine's box is framed in the column its listing and outline leave free, not over the
// whole window under them.
TEST_F(BundleView, TheBoxIsFramedBetweenItsListingAndOutline) {
    const fs::path box = fs::path(VARNHOLT_CORPUS_DIR) / "gpb" / "box.gpb";
    if (!fs::exists(box)) GTEST_SKIP() << "no corpus";
    runUntilMainActive();
    drop({box.string()});
    settle();
    ASSERT_TRUE(viewer().scene);
    ASSERT_TRUE(data().listing.window.shown && viewer().outlineShown);
    const view::ViewArea area = app::framingArea(*app, data());
    EXPECT_LT(area.w, 400) << "listing and outline take the sides";
    EXPECT_FALSE(view::needsFraming(data().camera, app::bundleSceneBounds(*viewer().scene, true), area))
        << "the box whole in the free column";
    shot("bundle_box_framed_clear");
}

TEST_F(BundleView, OurBundleShowsItsMaterialsAndHighlightsTheSelectedNode) {
    fs::path gpbPath = writeRobotBundle();
    runUntilMainActive();
    drop({gpbPath.string()});
    settle();
    ASSERT_TRUE(viewer().scene);
    ASSERT_TRUE(viewer().scene->materialFileFound);
    EXPECT_TRUE(viewer().scene->textureProblems.empty());
    // The outline: nodes, materials, animations, in that order.
    const auto& rows = viewer().outline.items;
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].children.size(), 1u); // __MESH__
    EXPECT_EQ(rows[0].children[0].label, "__MESH__");
    EXPECT_GE(rows[0].children[0].children.size(), 8u);
    EXPECT_NE(rows[2].children.at(0).label.find("walk: チャンネル 2、2.00秒"), std::string::npos);
    viewer().player.playing = false;
    frames(2);
    platform::Image plain = shot("bundle_robot");
    EXPECT_GT(orangePixels(plain, 200, 100, 600, 500), 100) << "colours come from robot.material";

    // A click on a node's outline row selects it and highlights the node.
    const int head = int(nodeIndex("head"));
    platform::Rect row{};
    for (const auto& [id, rect] : viewer().outline.rowRects)
        if (id == head) row = rect;
    ASSERT_GT(row.w, 0) << "the head row is drawn";
    click(int(row.x + 60), int(row.y + row.h / 2));
    EXPECT_EQ(viewer().outline.selected, head);
    frames(2);
    platform::Image selected = shot("bundle_robot_head_selected");
    EXPECT_GT(yellowPixels(selected, 200, 100, 600, 500), yellowPixels(plain, 200, 100, 600, 500) + 100);
}

// "エンジンと同じ表示" applies to an opened bundle as to a document: the robot's bundle, drawn with the
// .material beside it, looks as the document converted into it does in the engine view (flat
// unlit colours, the texture alone on textured parts even where the .material gives them a
// u_diffuseColor the textured shader does not read), and unlike the lit view. So does the
// document posed by its animations.
TEST_F(BundleView, TheEngineViewBoxShowsTheBundleAsTheEngineDrawsIt) {
    fs::path gpbPath = writeRobotBundle();
    {
        // A colour in the textured base block: the lit view multiplies it in, the engine does not.
        std::ifstream in(tmp / "robot.material", std::ios::binary);
        std::string material((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const size_t at = material.find("material Textured\n{\n");
        ASSERT_NE(at, std::string::npos);
        material.insert(at + 20, "    u_diffuseColor = 0.0, 0.0, 0.0, 1.0\n");
        std::ofstream(tmp / "robot.material", std::ios::binary) << material;
    }
    runUntilMainActive();
    clickWidget(0, "bt_open2"); // the preview panel
    drop({gpbPath.string()});
    settle();
    const view::OrbitCamera camera = data().camera; // framed clear of the panels
    auto shotOf = [&](const std::string& path, const char* name) {
        if (!path.empty()) drop({path});
        settle();
        if (viewer().playerPanel) playerAt(0);
        viewer().outlineShown = false;
        data().listing.window.shown = false;
        data().camera = camera;
        frames(3);
        return shot(name);
    };
    const platform::Image lit = shotOf(gpbPath.string(), "bundle_robot_lit");
    clickWidget(2, "cb_engine");
    ASSERT_TRUE(platform::itemChecked(panel(2), "cb_engine"));
    const platform::Image engine = shotOf(gpbPath.string(), "bundle_robot_engine_view");
    const platform::Image document = shotOf(kSample, "bundle_robot_document_engine_view");
    ASSERT_FALSE(viewer().scene);
    // Framed the same way, the bundle and its document differ only at a few edge pixels.
    EXPECT_LT(changedPixels(engine, document, 200, 100, 600, 450), 300);
    EXPECT_GT(changedPixels(engine, lit, 200, 100, 600, 450), 1000) << "the lit view shades the faces";

    key(SDLK_F1); // the animation box, posing the document
    platform::queueCheck(panel(3), "cb_anim", 0, true);
    const platform::Image posed = shotOf("", "bundle_robot_document_posed_engine_view");
    ASSERT_TRUE(app::viewerPosesModel(data()));
    EXPECT_LT(changedPixels(posed, document, 200, 100, 600, 450), 300);
}

// The sample robot walks: the legs at the keyed angles, both in an opened bundle and in the open
// document with the animation check box on.
TEST_F(BundleView, RobotWalks) {
    fs::path gpbPath = writeRobotBundle();
    runUntilMainActive();
    drop({gpbPath.string()});
    settle();
    ASSERT_TRUE(viewer().playerPanel);
    EXPECT_EQ(viewer().playerNames, std::vector<std::string>{"walk"});
    const size_t left = nodeIndex("leg_L"), right = nodeIndex("leg_R");
    struct Pose {
        double ms, leftDegrees;
        const char* shot;
    };
    platform::Image pictures[2];
    int n = 0;
    for (Pose p : {Pose{0, 0, nullptr}, Pose{500, 25, "robot_walk_500ms"}, Pose{1000, 0, nullptr},
                   Pose{1500, -25, "robot_walk_1500ms"}, Pose{250, 12.5, nullptr}}) {
        playerAt(p.ms);
        EXPECT_NEAR(degreesAboutX(viewer().scene->world[left]), p.leftDegrees, 0.05) << p.ms;
        EXPECT_NEAR(degreesAboutX(viewer().scene->world[right]), -p.leftDegrees, 0.05) << p.ms;
        if (p.shot) pictures[n++] = shot(p.shot);
    }
    // The robot stands in the column between the listing and the outline.
    EXPECT_GT(changedPixels(pictures[0], pictures[1], 200, 100, 600, 450), 300) << "the legs moved";

    // The document: F1 enables the animation check box, checking it plays the JSON description.
    drop({kSample});
    settle();
    EXPECT_FALSE(viewer().playerPanel);
    key(SDLK_F1);
    platform::queueCheck(panel(3), "cb_anim", 0, true);
    frames(3);
    ASSERT_TRUE(viewer().playerPanel);
    ASSERT_TRUE(app::viewerPosesModel(data()));
    playerAt(500);
    // Node 0 is the root; part i is node i + 1.
    size_t legL = 0;
    for (size_t i = 0; i < data().model->parts.size(); ++i)
        if (data().model->parts[i].name == "leg_L") legL = i + 1;
    ASSERT_GT(legL, 0u);
    EXPECT_NEAR(degreesAboutX(viewer().modelWorld[legL]), 25.0, 0.05);
    platform::Image document = shot("robot_document_walk_500ms");
    EXPECT_GT(orangePixels(document, 200, 100, 600, 500), 100);
    // Unchecking goes back to the still model.
    platform::queueCheck(panel(3), "cb_anim", 0, false);
    frames(3);
    EXPECT_FALSE(viewer().playerPanel);
    EXPECT_FALSE(app::viewerPosesModel(data()));
}

// The sample character's bundle: its skinned body bends with the joints the wave turns.
TEST_F(BundleView, CharacterWavesItsSkinnedArm) {
    mqo::MqoDocument doc;
    ASSERT_EQ(mqo::loadMqoFile(std::string(VARNHOLT_SOURCE_DIR) + "/samples/character.mqo", doc).status,
              mqo::LoadStatus::ok);
    convert::ConvertedModel model;
    convert::convertDocument(model, 1.0, doc, convert::ConvertOptions{.splitMode = 2},
                             convert::loadTexturePathOnly);
    gpb::GpbBundle bundle;
    gpb::buildBundle(model, bundle, gpb::BuildOptions{.animations = true});
    const fs::path gpbPath = tmp / "character.gpb";
    ASSERT_TRUE(gpb::writeBundle(bundle, gpbPath.string()).ok);
    ASSERT_TRUE(gpb::writeMaterialFile(bundle, std::string(VARNHOLT_SOURCE_DIR) + "/assets/template.material",
                                       (tmp / "character.material").string())
                    .ok);
    runUntilMainActive();
    drop({gpbPath.string()});
    settle();
    ASSERT_TRUE(viewer().playerPanel);
    EXPECT_EQ(viewer().playerNames, (std::vector<std::string>{"wave", "walk"}));
    const size_t body = nodeIndex("body");
    // A corner of the left hand, at rest (62, 55) in the xy plane: where it is in the pose.
    auto hand = [&] {
        const int32_t mesh = viewer().scene->load.meshOfNode[body];
        const convert::MeshData& rest = *viewer().scene->meshes[size_t(mesh)];
        EXPECT_TRUE(viewer().scene->posed[body]);
        for (size_t i = 0; i < rest.vertices.size(); ++i)
            if (rest.vertices[i].position.x == 62.0f && rest.vertices[i].position.y == 55.0f)
                return viewer().scene->posed[body]->vertices[i].position;
        ADD_FAILURE() << "no hand corner";
        return convert::Vec3f{};
    };
    playerAt(0);
    EXPECT_NEAR(hand().x, 62.0f, 1e-3);
    EXPECT_NEAR(hand().y, 55.0f, 1e-3);
    const platform::Image rest = shot("character_rest");
    playerAt(500);
    // At 500 ms the upper arm is turned 70 degrees about z at the shoulder (12, 50), the forearm
    // 60 more at the elbow, 25 along the arm: the corner is (25, 5) from the elbow, turned 130.
    const double pi = 3.14159265358979323846, up = 70 * pi / 180, fore = 130 * pi / 180;
    const double elbowX = 12 + 25 * std::cos(up), elbowY = 50 + 25 * std::sin(up);
    EXPECT_NEAR(hand().x, elbowX + 25 * std::cos(fore) - 5 * std::sin(fore), 1e-2);
    EXPECT_NEAR(hand().y, elbowY + 25 * std::sin(fore) + 5 * std::cos(fore), 1e-2);
    const platform::Image waving = shot("character_wave_500ms");
    EXPECT_GT(changedPixels(rest, waving, 0, 0, 800, 600), 300) << "the arm moved";

    // The document itself, its description played as the save would write it: the same pose.
    drop({std::string(VARNHOLT_SOURCE_DIR) + "/samples/character.mqo"});
    settle();
    key(SDLK_F1);
    platform::queueCheck(panel(3), "cb_anim", 0, true);
    frames(3);
    ASSERT_TRUE(app::viewerPosesModel(data()));
    playerAt(500);
    ASSERT_EQ(viewer().modelPosed.size(), 1u);
    ASSERT_TRUE(viewer().modelPosed[0]);
    const convert::MeshData& restMesh = *data().model->meshes[0];
    bool found = false;
    for (size_t i = 0; i < restMesh.vertices.size(); ++i)
        if (restMesh.vertices[i].position.x == 62.0f && restMesh.vertices[i].position.y == 55.0f) {
            EXPECT_NEAR(viewer().modelPosed[0]->vertices[i].position.x,
                        elbowX + 25 * std::cos(fore) - 5 * std::sin(fore), 1e-2);
            EXPECT_NEAR(viewer().modelPosed[0]->vertices[i].position.y,
                        elbowY + 25 * std::sin(fore) + 5 * std::cos(fore), 1e-2);
            found = true;
        }
    EXPECT_TRUE(found);
    shot("character_document_wave_500ms");
}

} // namespace
