#include "app/panels.h"
#include "app/ui_text.h"
#include "platform/status_strip.h"

#include <gtest/gtest.h>

namespace {

using platform::WidgetKind;

struct Expect {
    WidgetKind kind;
    std::string name;
    std::vector<std::string> captions; // caption, or the items
    bool lineBreak;
};

std::vector<std::string> captionsOf(const platform::Widget& w) {
    if (w.kind == WidgetKind::radioButton || w.kind == WidgetKind::checkBox) return w.items;
    if (w.kind == WidgetKind::slider || w.kind == WidgetKind::horizontalLine) return {};
    return {w.caption};
}

class Panels : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::initPlatform(p, "t", 800, 600)) << p.lastError;
        for (const char* t : app::kAllUiTexts) platform::noteCharacters(p.fonts, t);
        ASSERT_TRUE(platform::update(p)); // builds the atlas and opens a frame, as Startup runs in one
        app::buildPanels(p, data, [this](double v) { ambient = v; });
    }
    void TearDown() override {
        data.guis.clear();
        platform::shutdownPlatform(p);
    }
    platform::Platform p;
    app::Data data;
    double ambient = -1;
};

TEST_F(Panels, EveryWidgetInOrderWithCaptionsAndLineBreaks) {
    const std::vector<std::vector<Expect>> expected = {
        {
            {WidgetKind::text, "tx_fps", {"-"}, false},
            {WidgetKind::text, "", {"fps"}, false},
            {WidgetKind::text, "", {"カウンタ"}, false},
            {WidgetKind::text, "tx_counter", {"-"}, true},
            {WidgetKind::button, "bt_open1", {"入力設定"}, true},
            {WidgetKind::button, "bt_open2", {"プレビュー設定"}, true},
            {WidgetKind::button, "bt_open3", {"出力設定"}, true},
            {WidgetKind::horizontalLine, "", {}, false},
            {WidgetKind::radioButton, "rb_deci", {"10倍する", "1倍する", "0.1倍する"}, true},
            {WidgetKind::button, "bt_open", {"開く"}, false},
            {WidgetKind::button, "bt_clear", {"クリア"}, true},
            {WidgetKind::horizontalLine, "", {}, false},
            {WidgetKind::button, "bt_make", {"gpb出力"}, true},
        },
        {
            {WidgetKind::checkBox, "cb_dblface", {"両面素材は面追加にする"}, true},
            {WidgetKind::checkBox, "cb_mirror", {"ミラーを適用"}, true},
            {WidgetKind::horizontalLine, "", {}, false},
            {WidgetKind::text, "", {"面分割"}, true},
            {WidgetKind::radioButton, "rb_cutting", {"単純(軽い)", "扇選択", "射影(重い)"}, true},
        },
        {
            {WidgetKind::text, "", {"周辺照明"}, false},
            {WidgetKind::slider, "sl_amb", {}, false},
            {WidgetKind::text, "tx_amb", {"0.50"}, true},
            {WidgetKind::checkBox, "cb_axis", {"グリッド表示"}, false},
            {WidgetKind::button, "bt_bgc", {"背景色"}, true},
            {WidgetKind::checkBox, "cb_wire", {"ワイヤーフレーム表示"}, false},
            {WidgetKind::checkBox, "cb_rot", {"回転"}, true},
        },
        {
            {WidgetKind::checkBox, "cb_material", {".materialを出力"}, true},
            {WidgetKind::checkBox, "cb_anim", {"(アニメーション設定を反映)"}, true},
            {WidgetKind::checkBox, "cb_texpng", {"テクスチャをPNGで出力"}, true},
        },
    };
    const char* titles[] = {"設定", "入力設定", "プレビュー設定", "出力設定"};
    ASSERT_EQ(data.guis.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const platform::Panel& panel = *data.guis[i];
        EXPECT_EQ(panel.title, titles[i]);
        EXPECT_FALSE(panel.shown) << "panels stay hidden while Startup runs";
        ASSERT_EQ(panel.widgets.size(), expected[i].size()) << titles[i];
        for (size_t k = 0; k < expected[i].size(); ++k) {
            const platform::Widget& w = panel.widgets[k];
            const Expect& e = expected[i][k];
            EXPECT_EQ(w.kind, e.kind) << titles[i] << " #" << k + 1;
            EXPECT_EQ(w.name, e.name) << titles[i] << " #" << k + 1;
            EXPECT_EQ(captionsOf(w), e.captions) << titles[i] << " #" << k + 1;
            EXPECT_EQ(w.lineBreak, e.lineBreak) << titles[i] << " #" << k + 1;
        }
    }
    EXPECT_EQ(data.panelShown, (std::array<bool, 4>{true, false, false, true}));
}

TEST_F(Panels, Defaults) {
    platform::Panel &main = *data.guis[0], &input = *data.guis[1], &view = *data.guis[2],
                    &out = *data.guis[3];
    EXPECT_FALSE(platform::isEnabled(main, "bt_make"));
    EXPECT_TRUE(platform::isEnabled(main, "bt_open"));
    EXPECT_EQ(platform::selectedIndex(main, "rb_deci"), 1);
    EXPECT_FALSE(platform::itemChecked(input, "cb_dblface"));
    EXPECT_TRUE(platform::itemChecked(input, "cb_mirror"));
    EXPECT_FALSE(platform::itemChecked(out, "cb_texpng"));
    EXPECT_EQ(platform::selectedIndex(input, "rb_cutting"), 2);
    const platform::Widget* slider = platform::findWidget(view, "sl_amb");
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->minimum, 0.0);
    EXPECT_EQ(slider->maximum, 100.0);
    EXPECT_EQ(slider->value, 50.0);
    EXPECT_EQ(platform::findWidget(view, "tx_amb")->caption, "0.50");
    EXPECT_EQ(ambient, 0.5);
    EXPECT_TRUE(platform::itemChecked(view, "cb_axis"));
    EXPECT_FALSE(platform::itemChecked(view, "cb_wire"));
    EXPECT_FALSE(platform::itemChecked(view, "cb_rot"));
    EXPECT_TRUE(platform::itemChecked(out, "cb_material"));
    EXPECT_FALSE(platform::itemChecked(out, "cb_anim"));
    EXPECT_FALSE(platform::isEnabled(out, "cb_anim"));
    EXPECT_TRUE(platform::isEnabled(out, "cb_material"));
}

TEST_F(Panels, CornerPositions) {
    auto rect = [&](int i) { return platform::panelRect(p, *data.guis[size_t(i)]); };
    platform::Rect r0 = rect(0), r1 = rect(1), r2 = rect(2), r3 = rect(3);
    EXPECT_EQ(r0.x + r0.w, 796);
    EXPECT_EQ(r0.y + r0.h, 596 - platform::statusStripHeight(p)) << "above the status strip";
    EXPECT_EQ(r1.x, 4);
    EXPECT_EQ(r1.y, 4);
    EXPECT_EQ(r2.x, float((800 - int(r2.w)) / 2));
    EXPECT_EQ(r2.y, 4);
    EXPECT_EQ(r3.x + r3.w, 796);
    EXPECT_EQ(r3.y, 4);
    for (platform::Rect r : {r0, r1, r2, r3}) {
        EXPECT_GT(r.w, 60);
        EXPECT_GT(r.h, 40);
    }
}

} // namespace
