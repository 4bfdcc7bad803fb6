// Opening a file with the desktop's application: one argv entry per argument, never a shell.
#include "platform/shell.h"

#include "../support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

TEST(Shell, PathGoesToXdgOpenAsOneArgument) {
    const char* paths[] = {"/opt/app/readme.txt", "/tmp/a b/read me.txt",
                           "/tmp/x; rm -rf ~ $(id) `id` 'q\".txt", "/tmp/日本語/readme.txt"};
    for (const char* path : paths) {
        std::vector<std::string> seen;
        EXPECT_TRUE(
            platform::openWithAssociatedApp(path, [&](const std::vector<std::string>& argv, const auto&) {
                seen = argv;
                return true;
            }));
        EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", path}));
    }
    // A relative name that looks like an option is made a path.
    std::vector<std::string> seen;
    platform::openWithAssociatedApp("--help", [&](const std::vector<std::string>& argv, const auto&) {
        seen = argv;
        return false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", "./--help"}));
}

TEST(Shell, SpawnRunsTheProgramWithoutAShell) {
    const auto dir = std::filesystem::temp_directory_path() / "varnholt_shell_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // touch gets the name as one argument: the ";" and "$(...)" stay part of the file name.
    const std::string name = (dir / "a; touch injected $(echo x)").string();
    ASSERT_TRUE(platform::spawnProcess({"touch", name}));
    EXPECT_TRUE(testwait::waitUntil([&] { return std::filesystem::exists(name); }));
    EXPECT_FALSE(std::filesystem::exists("injected"));
    EXPECT_FALSE(platform::spawnProcess({"varnholt-no-such-program-here"}));
    EXPECT_FALSE(platform::spawnProcess({}));
    std::filesystem::remove_all(dir);
}

TEST(Shell, SpawnReportsHowTheProgramEnded) {
    for (auto [program, status] : {std::pair{"true", 0}, {"false", 1}}) {
        auto exit = std::make_shared<platform::ChildExit>();
        ASSERT_TRUE(platform::spawnProcess({program}, exit));
        EXPECT_TRUE(testwait::waitUntil([&] { return bool(exit->ended); })) << program;
        EXPECT_EQ(exit->status, status) << program;
    }
}

} // namespace
