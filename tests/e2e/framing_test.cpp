// Opened models are seen whole without touching the camera: framed when the view last used would
// not show them, kept in that view when it does; F frames, Home goes back to the starting view.
#include "e2e_support.h"

#include "app/ui_text.h"
#include "app/view_controls.h"
#include "platform/line_window.h"
#include "platform/status_strip.h"
#include "view/framing.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(VARNHOLT_SOURCE_DIR) + "/samples/robot.mqo";
const fs::path kCorpus = fs::path(VARNHOLT_CORPUS_DIR) / "mqo";

class Framing : public e2e::AppTest {
  protected:
    // Main scene with the grid off, so that only the model differs from the background.
    void start() {
        runUntilMainActive();
        platform::queueCheck(panel(2), "cb_axis", 0, false);
        frames(2);
        empty = shot("framing_empty");
    }
    void open(const std::string& path) {
        app::openFile(*app, data(), path);
        ASSERT_TRUE(data().model) << path;
        frames(2);
    }
    // Pixels that differ from the empty scene, left of the main panel and below the messages.
    int modelPixels(const platform::Image& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (differs(img, x, y) && !underPanel(x, y)) ++n;
        return n;
    }
    // Model pixels on the window's outermost 2-pixel frame: the model is cut by the window.
    int edgePixels(const platform::Image& img) {
        int n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const bool edge = x < 2 || y < 2 || x >= img.width - 2 || y >= img.height - 2;
                if (edge && differs(img, x, y) && !underPanel(x, y)) ++n;
            }
        return n;
    }
    bool differs(const platform::Image& img, int x, int y) const {
        platform::Pixel p = platform::pixelAt(img, x, y), q = platform::pixelAt(empty, x, y);
        return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
    }
    bool underPanel(int ix, int iy) {
        const float x = float(ix), y = float(iy);
        for (int i = 0; i < 4; ++i) {
            if (!data().panelShown[size_t(i)]) continue;
            platform::Rect r = platform::panelRect(app->platform, *data().guis[size_t(i)]);
            if (x >= r.x - 2 && x < r.x + r.w + 2 && y >= r.y - 2 && y < r.y + r.h + 2) return true;
        }
        // The status strip along the bottom and the log window cover the view too.
        platform::Platform& p = app->platform;
        if (iy >= platform::clientHeight(p) - int(platform::statusStripHeight(p)) - 2) return true;
        const platform::LineWindow& log = data().outcomes.log;
        if (log.shown && x >= log.drawn.x - 2 && x < log.drawn.x + log.drawn.w + 2 && y >= log.drawn.y - 2 &&
            y < log.drawn.y + log.drawn.h + 2)
            return true;
        return y < 120; // the status messages rise there
    }
    void expectSeenWhole(const std::string& shotName, int minPixels = 1500) {
        platform::Image img = shot(shotName);
        EXPECT_GT(modelPixels(img), minPixels) << shotName;
        EXPECT_EQ(edgePixels(img), 0) << shotName << ": cut by the window";
        EXPECT_FALSE(view::needsFraming(data().camera, data().modelBox, app::framingArea(*app, data())))
            << shotName;
    }

    // Where a point shows in the window, in pixels.
    std::pair<double, double> pixelOf(view::CameraVec3 p) {
        const view::OrbitCamera& cam = data().camera;
        const view::ViewBasis b = view::viewBasis(cam);
        const view::CameraVec3 rel = p - view::orbitView(cam).eye;
        const double W = platform::clientWidth(app->platform), H = platform::clientHeight(app->platform);
        const double z = view::dot(rel, b.forward), tanY = std::tan(view::kOrbitFovY / 2),
                     tanX = tanY * W / H;
        return {(view::dot(rel, b.right) / (z * tanX) + 1) / 2 * W,
                (1 - view::dot(rel, b.up) / (z * tanY)) / 2 * H};
    }

    platform::Image empty;
};

TEST_F(Framing, SmallModelsAreFramedAndSeen) {
    const fs::path files[] = {kCorpus / "boidsfish/FishModel/Fish.mqo",
                              kCorpus / "mqo-jsmacro/scripts/autocsg_sample.mqo"};
    if (!fs::exists(files[0])) GTEST_SKIP() << "no corpus";
    start();
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        open(f.string());
        const std::string shown = data().outcomes.history.back().text;
        EXPECT_TRUE(shown == app::kMsgShown || shown == app::kMsgShownWithWarnings) << shown;
        // Its centre in the middle of the view that no panel, the log or the strip covers.
        const view::ViewArea area = view::usableArea(app::framingArea(*app, data()));
        const auto [x, y] = pixelOf(data().modelBox.centre());
        EXPECT_NEAR(x, area.x + area.w / 2, 1.0);
        EXPECT_NEAR(y, area.y + area.h / 2, 1.0);
        EXPECT_LT(data().camera.distance, 20.0);
        expectSeenWhole("framing_" + f.stem().string());
    }
}

TEST_F(Framing, TheTrainIsSeenFromOutside) {
    const fs::path train = kCorpus / "rtm-renewed/models/n2100_mc.mqo";
    if (!fs::exists(train)) GTEST_SKIP() << "no corpus";
    start();
    open(train.string());
    const view::Bounds3& b = data().modelBox;
    const view::CameraVec3 eye = view::orbitView(data().camera).eye;
    const bool inside = eye.x > b.min.x && eye.x < b.max.x && eye.y > b.min.y && eye.y < b.max.y &&
                        eye.z > b.min.z && eye.z < b.max.z;
    EXPECT_FALSE(inside);
    expectSeenWhole("framing_n2100_mc");
}

TEST_F(Framing, TheRobotAtEveryScaleIsFramedAndAtOneKeepsTheStartingView) {
    start();
    open(kSample);
    const view::OrbitCamera start = data().camera;
    EXPECT_DOUBLE_EQ(start.distance, 500.0) << "the robot fits the starting view: no framing";
    EXPECT_DOUBLE_EQ(start.target.y, 10.0);
    expectSeenWhole("framing_robot_x1");

    for (int index : {0, 2}) {
        data().camera = view::defaultOrbitCamera();
        platform::queueSelect(panel(0), "rb_deci", index);
        frames(2);
        open(kSample);
        EXPECT_NE(data().camera.distance, 500.0) << "framed";
        expectSeenWhole(index == 0 ? "framing_robot_x10" : "framing_robot_x0.1");
    }

    // Home: the starting view; F: the model framed again, from the angles the user left.
    key(SDLK_HOME);
    EXPECT_DOUBLE_EQ(data().camera.distance, 500.0);
    EXPECT_DOUBLE_EQ(data().camera.target.y, 10.0);
    data().camera.yaw = 0.3;
    key(SDLK_f);
    EXPECT_DOUBLE_EQ(data().camera.yaw, 0.3);
    EXPECT_FALSE(view::needsFraming(data().camera, data().modelBox, app::framingArea(*app, data())));
    EXPECT_LT(data().camera.distance, 60.0);
}

// With every panel shown the robot's head would sit under the preview panel in the starting
// view: it is framed in the view below and beside the panels instead.
TEST_F(Framing, TheRobotIsFramedClearOfEveryShownPanel) {
    start();
    clickWidget(0, "bt_open1");
    clickWidget(0, "bt_open2");
    ASSERT_EQ(data().panelShown, (std::array<bool, 4>{true, true, true, true}));
    frames(2);
    empty = shot("framing_empty_all_panels");
    open(kSample);
    EXPECT_NE(data().camera.distance, 500.0) << "framed";
    expectSeenWhole("framing_robot_clear_of_panels");
    const view::ViewArea area = view::usableArea(app::framingArea(*app, data()));
    EXPECT_LT(area.w, 800 - 100) << "the panels leave only part of the view";
    const auto [x, y] = pixelOf(data().modelBox.centre());
    EXPECT_NEAR(x, area.x + area.w / 2, 1.0);
    EXPECT_NEAR(y, area.y + area.h / 2, 1.0);
}

TEST_F(Framing, MiddleDragPansAndTheWheelStepsWithTheDistance) {
    start();
    open(kSample);
    const view::CameraVec3 t0 = data().camera.target;
    mouseButton(300, 300, SDL_BUTTON_MIDDLE, true);
    frames(1);
    moveMouse(400, 300);
    frames(1);
    mouseButton(400, 300, SDL_BUTTON_MIDDLE, false);
    frames(1);
    const view::CameraVec3 t1 = data().camera.target;
    EXPECT_GT(std::abs(t1.x - t0.x) + std::abs(t1.z - t0.z), 50.0) << "moved about 100 px of the view";
    EXPECT_NEAR(t1.y, t0.y, 1e-9) << "a sideways drag keeps the height";
    EXPECT_DOUBLE_EQ(data().camera.pitch, 0.5236) << "a pan does not turn";
    shot("framing_robot_panned");

    const double d = data().camera.distance;
    wheel(-2);
    frames(1);
    EXPECT_NEAR(data().camera.distance, d / 1.21, 1e-9);
}

} // namespace
