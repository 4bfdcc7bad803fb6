// The real GTK open dialog, answered by keystrokes from xdotool in an X server (xvfb-run): the
// open button shows "開く", a person types the sample's path into it, and the model is shown.
// Runs only in the e2e_gtk_open_dialog_under_xvfb test; elsewhere it skips.
#include "e2e_support.h"

#include "app/ui_text.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ProgramRun {
    int status = -1; // exit code, -1 when the program could not be started or was killed
    std::string out;
};

// Runs a program with its arguments as given (no shell) and collects its standard output.
ProgramRun runProgram(const std::vector<std::string>& args) {
    ProgramRun r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (err == 0) {
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    }
    close(fds[0]);
    return r;
}

// xdotool bounded by `timeout`, so a search that never matches cannot hang the test.
ProgramRun xdotool(int seconds, std::vector<std::string> args) {
    args.insert(args.begin(), {"timeout", std::to_string(seconds), "xdotool"});
    return runProgram(args);
}

bool onPath(const std::string& program) {
    return runProgram({"sh", "-c", "command -v \"$0\" > /dev/null", program}).status == 0;
}

std::string firstLine(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

class GtkOpenDialog : public e2e::AppTest {
  protected:
    void SetUp() override {
        const char* videoDriver = std::getenv("SDL_VIDEODRIVER");
        if (!std::getenv("DISPLAY") || !videoDriver || std::string(videoDriver) != "x11")
            GTEST_SKIP() << "needs an X display (run by e2e_gtk_open_dialog_under_xvfb)";
        if (!onPath("xdotool") || !onPath("timeout")) GTEST_SKIP() << "xdotool is not installed";

        // The path is typed key by key, so it must be plain ASCII.
        std::string pattern = (fs::temp_directory_path() / "varnholt-dialog-XXXXXX").string();
        for (char c : pattern)
            if (static_cast<unsigned char>(c) >= 0x80)
                GTEST_SKIP() << "temporary folder has a non-ASCII path";
        if (!mkdtemp(pattern.data())) GTEST_SKIP() << "cannot create a temporary folder";
        tmp = pattern;
        const fs::path samples = fs::path(VARNHOLT_SOURCE_DIR) / "samples";
        for (const char* name : {"robot.mqo", "robot.png", "robot.json"})
            fs::copy_file(samples / name, tmp / name);
        modelPath = (tmp / "robot.mqo").string();

        // GTK keeps recent files and settings in the home folder: give it an empty one of its
        // own, settings in memory, and no desktop services to wait for.
        const fs::path home = tmp / "home";
        fs::create_directories(home);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        setenv("GIO_USE_VFS", "local", 1);
        setenv("NO_AT_BRIDGE", "1", 1);

        AppTest::SetUp();
        app->dialogs.openFile = [this](const std::string& title, const std::vector<platform::FileFilter>& f) {
            dialogOpened = true;
            auto answer = platform::gtkOpenFile(title, f);
            dialogAnswer = answer;
            dialogClosed = true;
            return answer;
        };
    }
    void TearDown() override {
        if (driver.joinable()) driver.join();
        AppTest::TearDown();
        if (!tmp.empty()) {
            std::error_code ec;
            fs::remove_all(tmp, ec);
        }
    }

    // Plays the person at the keyboard, in its own thread while the app's frame waits in the
    // modal dialog. Retries the focus and the typing, since a busy machine can lose early keys;
    // gives up with Escape so the dialog closes and the test fails instead of hanging.
    void driveDialog() {
        const ProgramRun found = xdotool(90, {"search", "--sync", "--onlyvisible", "--name", "^開く$"});
        const std::string window = firstLine(found.out);
        if (found.status != 0 || window.empty()) {
            driverLog += "dialog window not found; ";
            return;
        }
        std::this_thread::sleep_for(1500ms); // let the chooser finish building its contents
        for (int attempt = 1; attempt <= 5 && !dialogClosed; ++attempt) {
            xdotool(15, {"windowfocus", "--sync", window});
            std::this_thread::sleep_for(400ms);
            const std::string focused = firstLine(xdotool(10, {"getwindowfocus"}).out);
            if (focused != window) {
                driverLog += "attempt " + std::to_string(attempt) + ": focus on " + focused + "; ";
                std::this_thread::sleep_for(1s);
                continue;
            }
            xdotool(10, {"key", "--clearmodifiers", "ctrl+l"});
            std::this_thread::sleep_for(600ms);
            xdotool(10, {"key", "--clearmodifiers", "ctrl+a"});
            std::this_thread::sleep_for(200ms);
            xdotool(60, {"type", "--clearmodifiers", "--delay", "40", modelPath});
            std::this_thread::sleep_for(800ms);
            if (attempt == 1) shootScreen(e2e::screenshotPath("gtk_open_dialog_path_typed"));
            xdotool(10, {"key", "--clearmodifiers", "Return"});
            for (int i = 0; i < 100 && !dialogClosed; ++i) std::this_thread::sleep_for(100ms);
            if (!dialogClosed) driverLog += "attempt " + std::to_string(attempt) + ": dialog still open; ";
        }
        if (!dialogClosed) {
            xdotool(15, {"windowfocus", "--sync", window});
            xdotool(10, {"key", "Escape"});
        }
    }

    // The whole X screen with the dialog on it, when ImageMagick's import is at hand.
    static void shootScreen(const std::string& path) {
        if (!onPath("import")) return;
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        runProgram({"timeout", "20", "import", "-window", "root", path});
    }

    fs::path tmp;
    std::string modelPath;
    std::thread driver;
    std::string driverLog;
    std::atomic<bool> dialogOpened{false}, dialogClosed{false};
    std::optional<std::string> dialogAnswer;
};

TEST_F(GtkOpenDialog, PathTypedIntoTheRealDialogOpensTheModel) {
    runUntilMainActive();
    frames(2);
    EXPECT_FALSE(platform::isEnabled(panel(0), "bt_make"));

    driver = std::thread([this] { driveDialog(); });
    // The frame that sees the click waits in the modal dialog until the driver has answered it.
    clickWidget(0, "bt_open");
    driver.join();
    ASSERT_TRUE(dialogOpened) << "the open button did not show the dialog";
    ASSERT_TRUE(dialogClosed);
    ASSERT_TRUE(dialogAnswer.has_value()) << "dialog cancelled; driver: " << driverLog;
    EXPECT_EQ(fs::path(*dialogAnswer), fs::path(modelPath));

    frames(3);
    // A message posted in the frame that waited in the dialog is aged by the whole wait, so after
    // a slow answer "表示しました" may already have run its course; when it is there, it is that one.
    if (!data().outcomes.history.empty()) {
        EXPECT_EQ(data().outcomes.history.back().text, app::kMsgShown);
    }
    ASSERT_TRUE(data().model);
    EXPECT_TRUE(platform::isEnabled(panel(0), "bt_make"));
    platform::Image img = shot("gtk_open_dialog_sample_opened");
    // The robot's orange joints are drawn near the centre of the window.
    int orange = 0;
    for (int y = 150; y < 450; ++y)
        for (int x = 250; x < 550; ++x) {
            platform::Pixel p = platform::pixelAt(img, x, y);
            if (p.r > 120 && p.r > p.g + 50 && p.g > p.b + 20) ++orange;
        }
    EXPECT_GT(orange, 100);
}

} // namespace
