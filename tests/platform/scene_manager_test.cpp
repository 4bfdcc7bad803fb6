/*
 * Drives a scene manager with a hand-set clock and checks the exact order of scene callbacks,
 * fades and state changes. Scenes and the fill callback append to one shared log, which the tests
 * compare with the expected entries. The clock has to be set before update or draw, since its
 * callback reports whatever the harness holds at that moment.
 */
#include "platform/scene_manager.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using platform::Scene;
using platform::SceneManager;
using platform::SceneState;

struct Shared {
    std::vector<std::string> calls;
};

// Two decimals round: a fade at 999 of 1000 ms is 0.999 and logs as 1.00 although it is still
// running.
std::string fmt(const char* what, double t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s(%.2f)", what, t);
    return buf;
}

// Records every call; "Startup" asks for "Main" in its update, like the application does.
class Recorder : public Scene<Shared> {
  public:
    Recorder(std::string name, std::string next) : name_(std::move(name)), next_(std::move(next)) {}
    ~Recorder() override { data->calls.push_back(name_ + ".destroy"); }
    void onEnter() override { data->calls.push_back(name_ + ".enter"); }
    void onFadeInUpdate(double t) override { data->calls.push_back(name_ + "." + fmt("fadeIn", t)); }
    void onUpdate() override {
        data->calls.push_back(name_ + ".update");
        // The 500 replaces the 1000 ms of the first fade and also holds for the next scene's fade
        // in. A scene with an empty next_ asks for nothing and stays active.
        if (!next_.empty()) manager->changeScene(next_, 500);
    }
    void onFadeOutUpdate(double t) override { data->calls.push_back(name_ + "." + fmt("fadeOut", t)); }
    void onDraw() override { data->calls.push_back(name_ + ".draw"); }

  private:
    std::string name_, next_;
};

struct Harness {
    // The clock lambda reads this field through the captured this, so a Harness must stay where it
    // was built.
    uint64_t now = 0;
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    // Declared last so that it is destroyed first, while the clock and log its lambdas use still
    // exist.
    std::unique_ptr<SceneManager<Shared>> mgr;
    Harness() {
        mgr = std::make_unique<SceneManager<Shared>>(
            shared, [this] { return now; }, [this](double a) { shared->calls.push_back(fmt("fill", a)); });
        mgr->add("Startup", [] { return std::make_unique<Recorder>("Startup", "Main"); });
        mgr->add("Main", [] { return std::make_unique<Recorder>("Main", ""); });
    }
    std::vector<std::string> take() { return std::exchange(shared->calls, {}); }
};

struct Step {
    uint64_t t;
    bool draw; // false: update
    std::vector<std::string> calls;
    SceneState state;
};

TEST(SceneManager, FlowFromLaunchToMainScene) {
    // Startup fades in until 1000 and out until 1500, then Main fades in until 2000. The update
    // that reaches the end of a fade already does the next phase's work, so 1000 logs an update
    // and no fadeIn.
    const std::vector<Step> steps = {
        {0, false, {"Startup.enter", "Startup.fadeIn(0.00)"}, SceneState::fadingIn},
        {0, true, {"Startup.draw", "fill(1.00)"}, SceneState::fadingIn},
        {500, false, {"Startup.fadeIn(0.50)"}, SceneState::fadingIn},
        {500, true, {"Startup.draw", "fill(0.50)"}, SceneState::fadingIn},
        {999, false, {"Startup.fadeIn(1.00)"}, SceneState::fadingIn},
        {1000, false, {"Startup.update"}, SceneState::fadingOut},
        {1000, true, {"Startup.draw", "fill(0.00)"}, SceneState::fadingOut},
        {1250, false, {"Startup.fadeOut(0.50)"}, SceneState::fadingOut},
        {1250, true, {"Startup.draw", "fill(0.50)"}, SceneState::fadingOut},
        {1500, false, {"Startup.destroy", "Main.enter", "Main.fadeIn(0.00)"}, SceneState::fadingIn},
        {1500, true, {"Main.draw", "fill(1.00)"}, SceneState::fadingIn},
        {1750, false, {"Main.fadeIn(0.50)"}, SceneState::fadingIn},
        {2000, false, {"Main.update"}, SceneState::active},
        {2000, true, {"Main.draw"}, SceneState::active},
        {9000, false, {"Main.update"}, SceneState::active},
    };
    Harness h;
    for (const Step& s : steps) {
        h.now = s.t;
        if (s.draw)
            h.mgr->draw();
        else
            EXPECT_TRUE(h.mgr->update());
        EXPECT_EQ(h.take(), s.calls) << "at " << s.t << (s.draw ? " draw" : " update");
        EXPECT_EQ(h.mgr->state(), s.state) << "at " << s.t;
    }
    EXPECT_EQ(h.mgr->currentName(), "Main");
    EXPECT_EQ(h.mgr->transitionMs(), 500u);
}

TEST(SceneManager, ClosingDuringTheFirst1500msNeverCreatesTheMainScene) {
    for (uint64_t closeAt : {0, 400, 1000, 1499}) {
        std::weak_ptr<Shared> weak;
        std::vector<std::string> all;
        {
            Harness h;
            weak = h.shared;
            // In steps of 16 ms the first update past the fade in comes at 1008, so the fade out
            // would end at 1508; the longest run stops at 1488.
            for (h.now = 0; h.now <= closeAt; h.now += 16) {
                h.mgr->update();
                h.mgr->draw();
            }
            // Destroying the manager here puts the scene's destroy entry into the log before it is
            // copied.
            h.mgr.reset();
            all = h.shared->calls;
        }
        EXPECT_TRUE(weak.expired()) << closeAt;
        for (const std::string& c : all) EXPECT_EQ(c.rfind("Main.", 0), std::string::npos) << c;
        EXPECT_EQ(all.back(), "Startup.destroy") << closeAt;
    }
}

TEST(SceneManager, UnknownNamesAndDuplicateRegistration) {
    Harness h;
    h.mgr->add("Startup", [] { return std::make_unique<Recorder>("Impostor", ""); });
    h.mgr->update();
    EXPECT_EQ(h.take().front(), "Startup.enter"); // the first factory stays
    h.now = 1000;
    EXPECT_FALSE(h.mgr->changeScene("Nowhere"));
    // A refused change leaves state and duration alone, and the clock reaching 1000 ends no fade
    // until the next update.
    EXPECT_EQ(h.mgr->state(), SceneState::fadingIn);
    EXPECT_EQ(h.mgr->transitionMs(), 1000u);

    SceneManager<Shared> empty(std::make_shared<Shared>(), [] { return uint64_t(0); });
    EXPECT_FALSE(empty.update()); // no initial scene: the loop ends
    empty.draw();                 // and drawing does nothing
}

} // namespace
