// The settings file: what is written is read back; what cannot be read means the defaults.
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Sets many fields at once, to show that their lines do not disturb each other in one file; the
// table in EveryFieldRoundTrips changes them singly.
app::AppSettings changedSettings() {
    app::AppSettings s;
    // Filled by position: a member inserted into or moved within the struct would shift these
    // values.
    s.conversion.model = {10.0, true, pipeline::SplitMode::fan, false, false};
    s.conversion.output.material = false;
    s.conversion.output.animations = true;
    s.background = platform::Color8{12, 200, 255, 255};
    s.ambient = 73;
    s.grid = false;
    s.panelsShown = {false, true, true, false};
    // A folder with non-ASCII letters and one with a space must both come back unchanged.
    s.lastOpenFolder = "/home/user/モデル";
    s.lastSaveFolder = "/tmp/out dir";
    s.animationsEnabled = true;
    s.conversion.output.texturesPng = false;
    s.wireframe = true;
    s.turntable = true;
    s.engineView = true;
    // The second panel has no stored place and must be read back as absent, not as 0, 0. Negative
    // coordinates are legal.
    s.panelPlaces = {app::WindowPoint{-20, 5}, std::nullopt, app::WindowPoint{300, 0},
                     app::WindowPoint{1000, 700}};
    s.windowSize = app::WindowPoint{1280, 720};
    s.windowPosition = app::WindowPoint{-1900, 40};
    return s;
}

// Each field alone, changed from its default, is written and read back.
TEST(SettingsFile, EveryFieldRoundTrips) {
    using S = app::AppSettings;
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* field;
        void (*change)(S&);
    } cases[] = {
        {"scale", [](S& s) { s.conversion.model.scale = 10.0; }},
        {"doubleSided", [](S& s) { s.conversion.model.doubleSided = true; }},
        {"split", [](S& s) { s.conversion.model.split = pipeline::SplitMode::fan; }},
        {"mirror", [](S& s) { s.conversion.model.mirror = false; }},
        {"defaultMaterial", [](S& s) { s.conversion.model.defaultMaterial = false; }},
        {"writeMaterial", [](S& s) { s.conversion.output.material = false; }},
        {"animations", [](S& s) { s.conversion.output.animations = true; }},
        {"animationsEnabled", [](S& s) { s.animationsEnabled = true; }},
        {"texturesPng", [](S& s) { s.conversion.output.texturesPng = false; }},
        {"background",
         [](S& s) {
             s.background = platform::Color8{1, 2, 3, 255};
         }},
        {"ambient", [](S& s) { s.ambient = 0; }},
        {"grid", [](S& s) { s.grid = false; }},
        {"wireframe", [](S& s) { s.wireframe = true; }},
        {"turntable", [](S& s) { s.turntable = true; }},
        {"engineView", [](S& s) { s.engineView = true; }},
        {"panelsShown",
         [](S& s) {
             s.panelsShown = {false, true, true, false};
         }},
        {"panelPlaces",
         [](S& s) {
             s.panelPlaces[3] = app::WindowPoint{-3, 17};
         }},
        {"windowSize",
         [](S& s) {
             // A size of 200 by 32000 must survive, whereas the damaged-text test expects 100 by
             // 600 to be dropped.
             s.windowSize = app::WindowPoint{200, 32000};
         }},
        {"windowPosition",
         [](S& s) {
             s.windowPosition = app::WindowPoint{-32000, 0};
         }},
        {"lastOpenFolder", [](S& s) { s.lastOpenFolder = "/a"; }},
        {"lastSaveFolder", [](S& s) { s.lastSaveFolder = "/b c/d"; }},
    };
    for (const Case& c : cases) {
        S s;
        c.change(s);
        // Guards the round trip: if a default later became the value set here, the next check
        // would pass even for a field that is never written.
        EXPECT_NE(s, S{}) << c.field << ": the change is no change";
        // Compares the whole struct. A field missing from the text would come back as its default
        // and differ, and so would a neighbour altered by accident.
        EXPECT_EQ(app::parseSettings(app::formatSettings(s)), s) << c.field << "\n" << app::formatSettings(s);
    }
}

TEST(SettingsFile, WhatIsWrittenIsReadBack) {
    const app::AppSettings s = changedSettings();
    EXPECT_EQ(app::parseSettings(app::formatSettings(s)), s) << app::formatSettings(s);
    EXPECT_EQ(app::parseSettings(app::formatSettings(app::AppSettings{})), app::AppSettings{});

    const fs::path dir = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / "settings-file";
    // With the tree removed, saving has to create both missing folder levels itself.
    fs::remove_all(dir);
    const std::string path = (dir / "varnholt" / "settings.conf").string();
    std::string reason;
    ASSERT_TRUE(app::saveSettingsFile(path, s, &reason)) << reason;
    EXPECT_EQ(app::loadSettingsFile(path), s);
    EXPECT_EQ(fs::directory_iterator(dir / "varnholt")->path().filename(), "settings.conf")
        << "no temporary left";
}

TEST(SettingsFile, DamagedOrMissingMeansDefaults) {
    const app::AppSettings defaults;
    struct Case {
        const char* what;
        // A std::string rather than a char pointer, because the binary case holds zero bytes:
        // without the explicit length of 16 it would end after 8.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"values out of range", "scale = 3\nambient = 250\nface_split = best\nbackground = #12345\n"
                                "grid = maybe\nlast_open_folder = relative/path\n"},
        {"places out of range", "window_size = 100 600\nwindow_position = 1 99999\n"
                                "main_panel_position = 5\ninput_panel_position = 1 2 3\n"
                                "output_panel_position = x 4\nwindow_size = 800x600\n"},
        {"cut off mid-line", "scale"},
        {"control characters in a folder", "last_save_folder = /tmp/a\x01"
                                           "b\n"},
    };
    // Every line in a case is bad, so the result must equal the defaults in full. Being a number
    // is not enough: scale = 3 is refused, while 0.1 and 10 are accepted elsewhere in these tests.
    for (const Case& c : cases) EXPECT_EQ(app::parseSettings(c.text), defaults) << c.what;
    // An unreadable file and an empty path both yield plain defaults, so a caller needs no
    // separate branch for a first run.
    EXPECT_EQ(app::loadSettingsFile("/nonexistent/varnholt/settings.conf"), defaults);
    EXPECT_EQ(app::loadSettingsFile(""), defaults);

    // Good lines among bad ones still count.
    const app::AppSettings mixed = app::parseSettings("junk\nscale = 0.1\n\x01\x02=\ngrid = no\r\n");
    EXPECT_EQ(mixed.conversion.model.scale, 0.1);
    // The grid is on by default, so false shows that this line was read despite the junk before it
    // and the carriage return at its end.
    EXPECT_FALSE(mixed.grid);
}

TEST(SettingsFile, PathFollowsXdgConfigHomeThenHome) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv calls below may invalidate the pointer getenv returned. Afterwards
    // the pointer serves only to tell unset from set.
    const std::string saved = xdg ? xdg : "";
    // HOME is not consulted while XDG_CONFIG_HOME holds an absolute path; the final 1 makes setenv
    // replace an existing value.
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(app::settingsPath(), "/cfg/varnholt/settings.conf");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(app::settingsPath(), "/home/u/.config/varnholt/settings.conf");
    // A variable that was unset is removed again rather than set to an empty string, since the two
    // are different states for later tests.
    if (xdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
