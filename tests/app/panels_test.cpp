/*
 * Builds the application's panels on a running platform and checks what they contain: text the
 * font can draw, widget names, default states and places in an 800 by 600 window. The fixture
 * repeats the start-up order for each test: platform first, then the characters to draw, one
 * update that builds the atlas and opens a frame, and the panels last. The tests then read the
 * handles in data.guis, by index or in a loop, along with the value the ambient callback left in
 * the fixture.
 */
#include "app/panels.h"
#include "app/ui_text.h"
#include "pipeline/option_table.h"
#include "platform/status_strip.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <set>

namespace {

using platform::WidgetKind;

// Radio buttons and check boxes show their items, so those are returned instead of the caption.
// Sliders and lines give an empty list, which makes the caller's loop skip them.
std::vector<std::string> captionsOf(const platform::Widget& w) {
    if (w.kind == WidgetKind::radioButton || w.kind == WidgetKind::checkBox) return w.items;
    if (w.kind == WidgetKind::slider || w.kind == WidgetKind::horizontalLine) return {};
    return {w.caption};
}

class Panels : public ::testing::Test {
  protected:
    // A failed ASSERT here leaves SetUp and skips the test body, but gtest still runs TearDown, so
    // TearDown must cope with a platform that did not start.
    void SetUp() override {
        ASSERT_TRUE(platform::initPlatform(p, "t", 800, 600)) << p.lastError;
        // Noting has to come before the update below, because the atlas is built there from the
        // characters known by then.
        for (const char* t : app::kAllUiTexts) platform::noteCharacters(p.fonts, t);
        // Option captions come from the pipeline's table, so they are noted in a pass of their
        // own.
        for (const pipeline::OptionRow& row : pipeline::optionTable())
            for (const char* t : row.captions) platform::noteCharacters(p.fonts, t);
        ASSERT_TRUE(platform::update(p)); // builds the atlas and opens a frame, as Startup runs in one
        app::buildPanels(p, data, app::MessageCatalogue{}, [this](double v) { ambient = v; });
    }
    void TearDown() override {
        // data outlives TearDown as a member, so its panel handles are dropped by hand while the
        // platform still exists.
        data.guis.clear();
        platform::shutdownPlatform(p);
    }
    platform::Platform p;
    app::Data data;
    // Starts at a value the slider's 0 to 100 range cannot give, so finding 0.5 in Defaults proves
    // that building the panels called the callback.
    double ambient = -1;
};

// What holds for any panel layout: every text a panel shows can be drawn with the atlas built
// from the window's fixed texts (a character missing there would show as "?"), every widget the
// code looks up has one name of its kind's prefix, and the panels stay hidden until Startup ends.
TEST_F(Panels, EveryCaptionDrawableEveryNameUniqueAndOfItsKind) {
    ImFont* font = p.fonts.assets.empty() ? nullptr : p.fonts.assets.front().font;
    ASSERT_NE(font, nullptr);
    // The lookup without fallback returns null for a missing glyph; the ordinary lookup would
    // return the substitute and hide the gap.
    auto expectDrawable = [&](const std::string& text, const std::string& where) {
        for (uint32_t c : platform::decodeUtf8(text))
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
                << where << ": U+" << std::hex << c << " of \"" << text << "\"";
    };
    auto prefixOf = [](WidgetKind kind) -> std::string {
        switch (kind) {
        case WidgetKind::text:
            return "tx_";
        case WidgetKind::button:
            return "bt_";
        case WidgetKind::radioButton:
            return "rb_";
        case WidgetKind::checkBox:
            return "cb_";
        case WidgetKind::slider:
            return "sl_";
        default:
            return "";
        }
    };
    // Both sets span all panels, so a name used once in each of two panels also fails: the second
    // insert returns false.
    std::set<std::string> names, titles;
    ASSERT_FALSE(data.guis.empty());
    for (const platform::PanelHandle& handle : data.guis) {
        const platform::Panel& panel = *handle;
        EXPECT_FALSE(panel.title.empty());
        EXPECT_TRUE(titles.insert(panel.title).second) << "two panels titled " << panel.title;
        expectDrawable(panel.title, "title");
        EXPECT_FALSE(panel.shown) << panel.title << ": panels stay hidden while Startup runs";
        EXPECT_FALSE(panel.widgets.empty()) << panel.title;
        for (const platform::Widget& w : panel.widgets) {
            for (const std::string& caption : captionsOf(w))
                expectDrawable(caption, panel.title + " " + w.name);
            // Unnamed widgets have had their captions checked by now; the naming rules apply only
            // to widgets that can be looked up.
            if (w.name.empty()) continue;
            EXPECT_TRUE(names.insert(w.name).second) << "two widgets named " << w.name;
            const std::string prefix = prefixOf(w.kind);
            EXPECT_FALSE(prefix.empty()) << w.name << " names a widget of a kind that is never looked up";
            // rfind from position 0 matches only at the start. An empty prefix would match any
            // name, hence the separate check before it.
            EXPECT_EQ(w.name.rfind(prefix, 0), 0u)
                << w.name << " is not named for its kind (" << prefix << ")";
        }
    }
    // The widgets the main scene's operations look up.
    for (const char* name :
         {"bt_open", "bt_clear", "bt_make", "rb_deci", "rb_cutting", "cb_dblface", "cb_mirror", "sl_amb",
          "cb_axis", "cb_wire", "cb_rot", "bt_bgc", "cb_material", "cb_anim"})
        EXPECT_TRUE(names.count(name)) << name;
}

TEST_F(Panels, Defaults) {
    // The indices fix the build order of the panels; reordering them would make these lookups
    // search the wrong panel.
    platform::Panel &main = *data.guis[0], &input = *data.guis[1], &view = *data.guis[2],
                    &out = *data.guis[3];
    EXPECT_FALSE(platform::isEnabled(main, "bt_make"));
    EXPECT_TRUE(platform::isEnabled(main, "bt_open"));
    EXPECT_EQ(platform::selectedIndex(main, "rb_deci"), 1);
    EXPECT_FALSE(platform::itemChecked(input, "cb_dblface"));
    EXPECT_TRUE(platform::itemChecked(input, "cb_mirror"));
    EXPECT_TRUE(platform::itemChecked(out, "cb_texpng")); // copies the engine can load, by default
    EXPECT_EQ(platform::selectedIndex(input, "rb_cutting"), 2);
    const platform::Widget* slider = platform::findWidget(view, "sl_amb");
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->minimum, 0.0);
    EXPECT_EQ(slider->maximum, 100.0);
    EXPECT_EQ(slider->value, 50.0);
    EXPECT_EQ(platform::findWidget(view, "tx_amb")->caption, "0.50");
    // Slider value 50 of 100, the caption 0.50 and the callback's 0.5 must agree from the start,
    // before anyone moves the slider.
    EXPECT_EQ(ambient, 0.5);
    EXPECT_TRUE(platform::itemChecked(view, "cb_axis"));
    EXPECT_FALSE(platform::itemChecked(view, "cb_wire"));
    EXPECT_FALSE(platform::itemChecked(view, "cb_rot"));
    EXPECT_TRUE(platform::itemChecked(out, "cb_material"));
    EXPECT_FALSE(platform::itemChecked(out, "cb_anim"));
    EXPECT_FALSE(platform::isEnabled(out, "cb_anim"));
    EXPECT_TRUE(platform::isEnabled(out, "cb_material"));
    // These flags already mark the first and last panels as shown, although each panel's own shown
    // flag is still false at this point.
    EXPECT_EQ(data.panelShown, (std::array<bool, 4>{true, false, false, true}));
}

TEST_F(Panels, CornerPositions) {
    auto rect = [&](int i) { return platform::panelRect(p, *data.guis[size_t(i)]); };
    platform::Rect r0 = rect(0), r1 = rect(1), r2 = rect(2), r3 = rect(3);
    // A 4 pixel margin on every side: 800 - 4 = 796 for right edges and 600 - 4 = 596 for the
    // bottom, less the strip's height.
    EXPECT_EQ(r0.x + r0.w, 796);
    EXPECT_EQ(r0.y + r0.h, 596 - platform::statusStripHeight(p)) << "above the status strip";
    EXPECT_EQ(r1.x, 4);
    EXPECT_EQ(r1.y, 4);
    // Centring uses whole pixels: a width of 301 would give (800 - 301) / 2 = 249, not 249.5.
    EXPECT_EQ(r2.x, float((800 - int(r2.w)) / 2));
    EXPECT_EQ(r2.y, 4);
    EXPECT_EQ(r3.x + r3.w, 796);
    EXPECT_EQ(r3.y, 4);
    // A panel of zero size placed at 796 would still meet the edge checks above, so a minimum size
    // is required too.
    for (platform::Rect r : {r0, r1, r2, r3}) {
        EXPECT_GT(r.w, 60);
        EXPECT_GT(r.h, 40);
    }
}

} // namespace
