// The settings file: what is written is read back; what cannot be read means the defaults.
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

app::AppSettings changedSettings() {
    app::AppSettings s;
    s.input = {10.0, true, pipeline::SplitMode::fan, false};
    s.writeMaterial = false;
    s.animations = true;
    s.background = platform::Color8{12, 200, 255, 255};
    s.ambient = 73;
    s.grid = false;
    s.panelsShown = {false, true, true, false};
    s.lastOpenFolder = "/home/user/モデル";
    s.lastSaveFolder = "/tmp/out dir";
    return s;
}

TEST(SettingsFile, WhatIsWrittenIsReadBack) {
    const app::AppSettings s = changedSettings();
    EXPECT_EQ(app::parseSettings(app::formatSettings(s)), s) << app::formatSettings(s);
    EXPECT_EQ(app::parseSettings(app::formatSettings(app::AppSettings{})), app::AppSettings{});

    const fs::path dir = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / "settings-file";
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
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"values out of range", "scale = 3\nambient = 250\nface_split = best\nbackground = #12345\n"
                                "grid = maybe\nlast_open_folder = relative/path\n"},
        {"cut off mid-line", "scale"},
        {"control characters in a folder", "last_save_folder = /tmp/a\x01"
                                           "b\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::parseSettings(c.text), defaults) << c.what;
    EXPECT_EQ(app::loadSettingsFile("/nonexistent/varnholt/settings.conf"), defaults);
    EXPECT_EQ(app::loadSettingsFile(""), defaults);

    // Good lines among bad ones still count.
    const app::AppSettings mixed = app::parseSettings("junk\nscale = 0.1\n\x01\x02=\ngrid = no\r\n");
    EXPECT_EQ(mixed.input.scale, 0.1);
    EXPECT_FALSE(mixed.grid);
}

TEST(SettingsFile, PathFollowsXdgConfigHomeThenHome) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(app::settingsPath(), "/cfg/varnholt/settings.conf");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(app::settingsPath(), "/home/u/.config/varnholt/settings.conf");
    if (xdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
