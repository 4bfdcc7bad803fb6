#include "app/message.h"

#include <gtest/gtest.h>

namespace {

using app::Message;

struct Drawn {
    std::string text;
    int32_t top;
    int r, a;
    bool operator==(const Drawn&) const = default;
};

struct Recorder {
    std::vector<Drawn> drawn;
    app::MessageDrawer drawer() {
        return [this](const std::string& t, int32_t top, platform::Rgba8 c) {
            drawn.push_back({t, top, c.r, c.a});
        };
    }
};

TEST(Message, TimingOpacityAndPosition) {
    struct Row {
        double t;
        double opacity;
        int y;
        bool stays;
    };
    const Row rows[] = {
        {0.0, 0.0, 100, true},     {0.5, 0.5, 90, true},     {1.0, 1.0, 80, true},  {2.5, 1.0, 50, true},
        {4.0, 1.0, 20, true},      {4.5, 0.5, 10, true},     {4.99, 0.01, 1, true}, {5.0, 0.0, 0, false},
        {0.049, 0.049, 100, true}, {0.051, 0.051, 99, true},
    };
    for (const Row& r : rows) {
        app::MessageFrame f = app::messageFrame(Message{"x", 100}, r.t);
        EXPECT_NEAR(f.opacity, r.opacity, 1e-9) << r.t;
        EXPECT_EQ(f.y, r.y) << r.t;
        EXPECT_EQ(f.shadowY, r.y + 2) << r.t;
        EXPECT_EQ(f.stays, r.stays) << r.t;
    }
}

TEST(Message, StepDrawsShadowThenWhiteText) {
    Recorder rec;
    EXPECT_TRUE(app::stepMessage(Message{"表示しました", 100}, 0.5, rec.drawer()));
    // 0.5 * 255 + 0.5 = 128 (cut to an integer)
    EXPECT_EQ(rec.drawn, (std::vector<Drawn>{{"表示しました", 92, 0, 128}, {"表示しました", 90, 255, 128}}));
    rec.drawn.clear();
    EXPECT_TRUE(app::stepMessage(Message{"a", 100}, 4.5, rec.drawer()));
    EXPECT_EQ(rec.drawn, (std::vector<Drawn>{{"a", 12, 0, 128}, {"a", 10, 255, 128}}));
}

TEST(Message, GroupAgesRetiresAndKeepsOrder) {
    platform::EffectGroup g;
    platform::startEffectGroup(g, 1'000'000);
    Recorder rec;
    // Several added in one frame: the same place, later ones over earlier ones.
    app::addMessage(g, "first", rec.drawer());
    app::addMessage(g, "second", rec.drawer());
    platform::advanceEffects(g, 1'500'000); // the first step gets the frame time (0.5 s), not 0
    EXPECT_EQ(rec.drawn, (std::vector<Drawn>{{"first", 92, 0, 128},
                                             {"first", 90, 255, 128},
                                             {"second", 92, 0, 128},
                                             {"second", 90, 255, 128}}));
    // One second later a third: drawn 20 pixels below the others.
    platform::advanceEffects(g, 2'000'000);
    app::addMessage(g, "third", rec.drawer());
    rec.drawn.clear();
    platform::advanceEffects(g, 2'500'000);
    ASSERT_EQ(rec.drawn.size(), 6u);
    EXPECT_EQ(rec.drawn[1].top, 70);
    EXPECT_EQ(rec.drawn[5].top, 90);

    platform::advanceEffects(g, 5'999'999); // first two at 4.999999 s
    EXPECT_EQ(g.effects.size(), 3u);
    platform::advanceEffects(g, 6'000'000); // 5 s: retired
    EXPECT_EQ(g.effects.size(), 1u);
    platform::advanceEffects(g, 7'000'000);
    EXPECT_EQ(g.effects.size(), 0u);
}

TEST(Message, AnEffectOlderThanTenSecondsIsRemovedWithoutACall) {
    platform::EffectGroup g;
    platform::startEffectGroup(g, 0);
    int calls = 0;
    platform::addEffect(g, [&](double) { return ++calls, true; });
    platform::advanceEffects(g, 10'000'001); // e.g. a modal dialog kept the loop waiting
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(g.effects.empty());
}

} // namespace

TEST(Message, AMessageAddedAfterAModalDialogIsAgedFromWhenItWasAdded) {
    platform::EffectGroup g;
    platform::startEffectGroup(g, 1'000'000);
    Recorder rec;
    app::addMessage(g, "before", rec.drawer(), 1'000'000);
    platform::advanceEffects(g, 1'016'000);
    // The next frame waits 12 s in a dialog, then posts its outcome half a second before the advance.
    app::addMessage(g, "出力しました", rec.drawer(), 13'016'000);
    rec.drawn.clear();
    platform::advanceEffects(g, 13'516'000);
    // The message visible before the dialog has aged by the whole wait and is gone; the new one is
    // half a second old: opacity 0.5, top at 90.
    ASSERT_EQ(g.effects.size(), 1u);
    EXPECT_EQ(g.effects[0].label, "出力しました");
    EXPECT_EQ(rec.drawn, (std::vector<Drawn>{{"出力しました", 92, 0, 128}, {"出力しました", 90, 255, 128}}));
    // From then on it ages by the frame time like every other message.
    platform::advanceEffects(g, 17'516'000);
    EXPECT_EQ(g.effects.size(), 1u);
    platform::advanceEffects(g, 18'016'000);
    EXPECT_EQ(g.effects.size(), 0u);
}
