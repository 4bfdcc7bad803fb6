// Installs the build into a scratch prefix, moves the installed tree somewhere else, and uses it as
// a new user and a desktop would: the moved programs, the launcher's Exec line, and the checkers a
// distribution runs on desktop files, AppStream data, MIME types and manual pages.
#include "../support/run_program.h"
#include "../support/scratch_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

// Runs are written with designated initializers that name only the fields they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace testrun;

namespace {

// Searches PATH by hand for an executable file, so that a test can skip a tool the machine lacks
// instead of failing on it. Empty PATH entries, which a shell takes as the current folder, are
// passed over, and an unset PATH gives false.
bool haveProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && ::access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
    return false;
}

// The value of a key in a desktop-entry style file, "" when absent.
std::string entryValue(const fs::path& file, const std::string& key) {
    // A file that cannot be opened yields no lines, so it looks the same as a missing key. The "="
    // is part of the match and the match must start the line: "Exec" finds "Exec=..." but not
    // "TryExec=...". Section headers are not looked at; the first matching line wins.
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// Splits on white space only; quotes have no special meaning here. An absent key gives "" and so
// an empty list, which the Exec tests catch before they use argv[0].
std::vector<std::string> words(const std::string& text) {
    std::stringstream s(text);
    std::vector<std::string> out;
    for (std::string w; s >> w;) out.push_back(w);
    return out;
}

// One installation for the whole suite: installed into stage/, then moved to moved/usr/.
class Installed : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. A failed install is not reported here: it
    // leaves prefix_ empty, and SetUp then fails every test with the log.
    static void SetUpTestSuite() {
        // ctest runs each test in its own process, possibly at the same time: one tree each.
        root_ = testscratch::freshFolder("install-" + std::to_string(::getpid()));
        Outcome o = run({.argv = {VARNHOLT_CMAKE_COMMAND, "--install", VARNHOLT_BINARY_DIR, "--prefix",
                                  (root_ / "stage").string()}},
                        root_);
        installLog_ = o.err + o.out;
        if (o.status != 0) return;
        fs::create_directories(root_ / "moved");
        // After the rename nothing is left at the path given as --prefix, so a program that looks
        // for its data under that path finds nothing. The parent moved/ has to exist first, and
        // both ends lie under root_.
        fs::rename(root_ / "stage", root_ / "moved" / "usr");
        prefix_ = root_ / "moved" / "usr";
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }
    // A fatal failure in SetUp keeps the test body from running, so the tests may take prefix_ as
    // set.
    void SetUp() override { ASSERT_FALSE(prefix_.empty()) << "cmake --install failed:\n" << installLog_; }

    // Gives each test its own empty working folder. The "run-" prefix keeps these folders apart
    // from stage/ and moved/, which share root_.
    static fs::path scratch(const std::string& name) {
        fs::path dir = root_ / ("run-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        return dir;
    }
    static std::string bin(const std::string& program) { return (prefix_ / "bin" / program).string(); }
    static fs::path share() { return prefix_ / "share"; }

    // Static, because googletest makes a new fixture object for each test while the installed tree
    // has to outlive them all.
    static inline fs::path root_, prefix_;
    static inline std::string installLog_;
};

TEST_F(Installed, HasTheUsualLayout) {
    // Paths are relative to prefix_. The window program and its message catalogues are expected
    // only in builds that include the window.
    const char* files[] = {
        "bin/varnholt-cli",
        "share/varnholt/template.material",
        "share/varnholt/readme.txt",
        "share/applications/varnholt.desktop",
        "share/mime/packages/varnholt.xml",
        "share/metainfo/org.varnholt.Varnholt.metainfo.xml",
        "share/icons/hicolor/scalable/apps/varnholt.svg",
        "share/man/man1/varnholt.1",
        "share/man/man1/varnholt-cli.1",
        "share/thumbnailers/varnholt.thumbnailer",
#ifdef VARNHOLT_WITH_WINDOW
        "bin/varnholt",
        "share/varnholt/locale/ja/LC_MESSAGES/varnholt.mo",
        "share/varnholt/locale/en/LC_MESSAGES/varnholt.mo",
#endif
    };
    for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(prefix_ / f)) << f;
    // Size 16, for example, is looked up as share/icons/hicolor/16x16/apps/varnholt.png.
    for (int size : {16, 32, 48, 256}) {
        const fs::path png = prefix_ / "share/icons/hicolor" /
                             (std::to_string(size) + "x" + std::to_string(size)) / "apps/varnholt.png";
        // A PNG file starts with the byte 0x89 followed by the letters PNG, so the letters sit at
        // offsets 1 to 3.
        EXPECT_EQ(slurp(png).substr(1, 3), "PNG") << png;
    }
}

TEST_F(Installed, MovedCliConvertsWithTheTemplateFromShare) {
    const fs::path dir = scratch("convert");
    // Mark the installed templates so the .material shows which one was read.
    std::ofstream(share() / "varnholt/lit.material", std::ios::app) << "// moved tree\r\n";
    // The two marks differ so that neither is found in the other: a plain convert must carry the
    // first, --classic-material the second. The tree is shared, so the marks stay for tests that
    // run later in the same process.
    std::ofstream(share() / "varnholt/template.material", std::ios::app) << "// moved classic tree\r\n";
    // The model is copied because the converter writes its results beside it; the source tree
    // stays untouched.
    fs::copy_file(fs::path(VARNHOLT_SOURCE_DIR) / "samples/robot.mqo", dir / "robot.mqo");
    Outcome o = run({.argv = {bin("varnholt-cli"), "convert", (dir / "robot.mqo").string()}}, dir);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_GT(fs::file_size(dir / "robot.gpb"), 100u);
    EXPECT_NE(slurp(dir / "robot.material").find("// moved tree"), std::string::npos);
    // The separate output name keeps this run from writing over robot.material. The material file
    // takes the stem of the bundle: classic.gpb gives classic.material.
    Outcome classic = run({.argv = {bin("varnholt-cli"), "convert", "--classic-material", "-o",
                                    (dir / "classic.gpb").string(), (dir / "robot.mqo").string()}},
                          dir);
    EXPECT_EQ(classic.status, 0) << classic.err;
    EXPECT_NE(slurp(dir / "classic.material").find("// moved classic tree"), std::string::npos);

    Outcome v = run({.argv = {bin("varnholt-cli"), "--version"}}, dir);
    EXPECT_EQ(v.status, 0);
    // The whole output is compared, so an extra line on stdout fails the test.
    EXPECT_EQ(v.out, "varnholt-cli " VARNHOLT_VERSION "\n");
}

TEST_F(Installed, DesktopFilesPassTheirCheckers) {
    const fs::path dir = scratch("checkers");
    struct Check {
        std::vector<std::string> argv;
    };
    const Check checks[] = {
        {{"desktop-file-validate", (share() / "applications/varnholt.desktop").string()}},
        {{"appstreamcli", "validate", "--no-net",
          (share() / "metainfo/org.varnholt.Varnholt.metainfo.xml").string()}},
        {{"xmllint", "--noout", (share() / "mime/packages/varnholt.xml").string()}},
    };
    // Counts the checkers that were found. Those present run and can fail the test even when
    // another is missing; only afterwards does a count below 3 mark the test as skipped, which
    // also leaves out the MIME database part.
    int ran = 0;
    for (const Check& c : checks) {
        if (!haveProgram(c.argv[0])) continue;
        ++ran;
        Outcome o = run({.argv = c.argv}, dir);
        EXPECT_EQ(o.status, 0) << c.argv[0] << ":\n" << o.out << o.err;
        // The other two checkers must print nothing at all; appstreamcli is judged by its exit
        // status alone.
        if (c.argv[0] != "appstreamcli") {
            EXPECT_EQ(o.out + o.err, "") << c.argv[0];
        }
    }
    if (ran < 3) GTEST_SKIP() << "a checker is not installed (scripts/install-deps.sh installs them)";

    // The MIME database built from our file maps the extensions to our types.
    if (haveProgram("update-mime-database")) {
        // update-mime-database reads packages/ below the folder it is given and writes its results
        // into that folder, so a private copy keeps the installed tree as it was.
        fs::create_directories(dir / "mime/packages");
        fs::copy_file(share() / "mime/packages/varnholt.xml", dir / "mime/packages/varnholt.xml");
        Outcome o = run({.argv = {"update-mime-database", (dir / "mime").string()}}, dir);
        EXPECT_EQ(o.status, 0) << o.err;
        // A line in globs2 has the form weight:type:pattern. Searching for "type:pattern" leaves
        // the weight open.
        const std::string globs = slurp(dir / "mime/globs2");
        for (const char* g :
             {"application/x-metasequoia:*.mqo", "application/x-metasequoia-compressed:*.mqoz",
              "application/x-gameplay3d-bundle:*.gpb"})
            EXPECT_NE(globs.find(g), std::string::npos) << g;
    }
}

TEST_F(Installed, ManualPagesRender) {
    if (!haveProgram("man")) GTEST_SKIP() << "man is not installed";
    const fs::path dir = scratch("man");
    for (const char* page : {"varnholt.1", "varnholt-cli.1"}) {
        // With -l the page is taken from the given path, not from the system's manual. The fixed
        // width makes the layout repeatable, and cat as pager keeps man from waiting for a key.
        Outcome o = run({.argv = {"man", "--warnings", "-l", (share() / "man/man1" / page).string()},
                         .set = {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat", "LANG=C.UTF-8"}},
                        dir);
        EXPECT_EQ(o.status, 0) << page << o.err;
        // Formatter warnings go to stderr and need not change the exit status, so this check is
        // what gives --warnings its effect.
        EXPECT_EQ(o.err, "") << page;
        EXPECT_NE(o.out.find("SYNOPSIS"), std::string::npos) << page;
        EXPECT_NE(o.out.find(VARNHOLT_VERSION), std::string::npos) << page;
    }
}

// The thumbnailer's Exec line with its %i %o %s filled in as a file manager does, run from the
// moved tree without a display.
TEST_F(Installed, ThumbnailerExecLineWritesAThumbnail) {
    const fs::path dir = scratch("thumbnail");
    const fs::path entry = share() / "thumbnailers/varnholt.thumbnailer";
    // The semicolon ends the list item; without it, "application/x-metasequoia-compressed" alone
    // would satisfy the search.
    EXPECT_NE(entryValue(entry, "MimeType").find("application/x-metasequoia;"), std::string::npos);
    std::vector<std::string> argv;
    // Only a word that is exactly a field code is replaced; every other word is passed on
    // unchanged.
    for (const std::string& w : words(entryValue(entry, "Exec"))) {
        if (w == "%i")
            argv.push_back((fs::path(VARNHOLT_SOURCE_DIR) / "samples/robot.mqo").string());
        else if (w == "%o")
            argv.push_back((dir / "thumb.png").string());
        else if (w == "%s")
            argv.push_back("64");
        else
            argv.push_back(w);
    }
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], "varnholt-cli");
    const char* path = std::getenv("PATH");
    // The moved bin/ comes first in PATH, so a lookup of the bare name "varnholt-cli" meets the
    // moved program before one installed on the system. Turning leak detection off keeps a leak
    // report in a sanitizer build from deciding the exit status.
    Outcome o = run({.argv = argv,
                     .set = {"PATH=" + (prefix_ / "bin").string() + ":" + (path ? path : ""),
                             "LIBGL_ALWAYS_SOFTWARE=1", "ASAN_OPTIONS=detect_leaks=0"},
                     .unset = {"DISPLAY", "WAYLAND_DISPLAY"}},
                    dir);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string png = slurp(dir / "thumb.png");
    // The signature (8 bytes), chunk length (4) and chunk type (4) put the width at offset 16 and
    // the height at 20, so the fields end at byte 24. A shorter file must stop here, before the
    // substr calls.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Width and height in the header: 64 x 64.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x40", 8));
}

// The Debian package `make package` builds: its name, its dependencies, and an unpacked copy that
// works like the installed tree.
TEST_F(Installed, DebianPackageHoldsTheTreeAndItsDependencies) {
#ifdef VARNHOLT_SANITIZED
    // The skip returns from the test, so in a sanitizer build nothing below it runs.
    GTEST_SKIP() << "the package is made from the normal build, not the sanitizer one";
#endif
    // Only dpkg-deb is called from here; dpkg-shlibdeps is needed while the package is built, to
    // work out the library dependencies.
    if (!haveProgram("dpkg-deb") || !haveProgram("dpkg-shlibdeps")) GTEST_SKIP() << "no dpkg-dev";
    const fs::path dir = scratch("deb");
    // The -B folder puts the package in the scratch folder, not the build tree. Packing gets up to
    // 300000 ms, five minutes.
    Outcome built =
        run({.argv = {VARNHOLT_CPACK_COMMAND, "-G", "DEB", "--config",
                      std::string(VARNHOLT_BINARY_DIR) + "/CPackConfig.cmake", "-B", dir.string()},
             .timeoutMs = 300000},
            dir);
    ASSERT_EQ(built.status, 0) << built.out << built.err;
    const fs::path deb = dir / "varnholt_" VARNHOLT_VERSION "_amd64.deb";
    ASSERT_TRUE(fs::exists(deb)) << built.out;

    // With several fields named, dpkg-deb prints each as "Name: value", which is why the version
    // is searched for together with its label.
    Outcome info = run({.argv = {"dpkg-deb", "-f", deb.string(), "Package", "Version", "Depends"}}, dir);
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Version: " VARNHOLT_VERSION), std::string::npos) << info.out;
    // Given ones, and ones computed from the libraries the programs link.
    for (const char* dep : {"fonts-mplus", "xdg-utils", "libegl1", "libc6", "libepoxy0", "libzip4"})
        EXPECT_NE(info.out.find(dep), std::string::npos) << dep << " in " << info.out;
#ifdef VARNHOLT_WITH_WINDOW
    EXPECT_NE(info.out.find("libsdl2-2.0-0"), std::string::npos) << info.out;
#endif

    // Extracting with -x needs no root rights and runs no package scripts. The tree lands under
    // root/, so the program is at root/usr/bin, with share/ beside bin/ as in an installation.
    Outcome unpacked = run({.argv = {"dpkg-deb", "-x", deb.string(), (dir / "root").string()}}, dir);
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    for (const char* f : {"usr/share/applications/varnholt.desktop", "usr/share/varnholt/template.material",
                          "usr/share/thumbnailers/varnholt.thumbnailer", "usr/share/man/man1/varnholt-cli.1"})
        EXPECT_TRUE(fs::is_regular_file(dir / "root" / f)) << f;
    fs::copy_file(fs::path(VARNHOLT_SOURCE_DIR) / "samples/robot.mqo", dir / "robot.mqo");
    Outcome o =
        run({.argv = {(dir / "root/usr/bin/varnholt-cli").string(), "convert", (dir / "robot.mqo").string()}},
            dir);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::exists(dir / "robot.material"));
}

#ifdef VARNHOLT_WITH_WINDOW
TEST_F(Installed, WindowWithoutADisplaySaysSoAndExitsOne) {
    const fs::path dir = scratch("nodisplay");
    // SDL_VIDEODRIVER is removed as well, since a value such as offscreen would let SDL start
    // without a display and the error would not appear.
    Outcome o =
        run({.argv = {bin("varnholt"), (fs::path(VARNHOLT_SOURCE_DIR) / "samples/robot.mqo").string()},
             .unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
             .timeoutMs = 20000},
            dir);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("varnholt: no display"), std::string::npos) << o.err;

    // Asking for help has to work without a display, and its text goes to stdout. A wrong option
    // prints the usage on stderr and exits 2, which tells it apart from the 1 for a missing
    // display.
    Outcome help = run({.argv = {bin("varnholt"), "--help"}, .unset = {"DISPLAY", "WAYLAND_DISPLAY"}}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: varnholt"), std::string::npos);
    Outcome bad = run({.argv = {bin("varnholt"), "--frobnicate"}}, dir);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage: varnholt"), std::string::npos);
}

// The launcher's Exec line, run as the desktop would with a file whose name starts with a dash:
// the window starts, opens it, and ends cleanly when the session asks it to.
TEST_F(Installed, DesktopExecLineStartsTheWindowWithAFile) {
    const fs::path dir = scratch("exec");
    fs::copy_file(fs::path(VARNHOLT_SOURCE_DIR) / "samples/robot.mqo", dir / "-robot.mqo");
    std::vector<std::string> argv;
    // %F takes a list of files and %f a single one, so one path suits both. Other field codes are
    // dropped, as a launcher does when it has nothing to put in. Words are never empty, so w[0]
    // exists.
    for (const std::string& w : words(entryValue(share() / "applications/varnholt.desktop", "Exec"))) {
        if (w == "%F" || w == "%f")
            argv.push_back((dir / "-robot.mqo").string());
        else if (w[0] != '%')
            argv.push_back(w);
    }
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv[0], "varnholt");
    const char* path = std::getenv("PATH");
    // The offscreen driver lets SDL open its window without a display, and Mesa renders in
    // software, so no graphics card is needed.
    Outcome o = run({.argv = argv,
                     .set = {"PATH=" + (prefix_ / "bin").string() + ":" + (path ? path : ""),
                             "SDL_VIDEODRIVER=offscreen", "LIBGL_ALWAYS_SOFTWARE=1"},
                     .stopAfterMs = 4000,
                     .timeoutMs = 30000},
                    dir);
    EXPECT_EQ(o.status, 0) << o.err;
    // The program's own messages start with "varnholt:", as in the test without a display. Other
    // output on stderr, such as a driver's, is let through.
    EXPECT_EQ(o.err.find("varnholt:"), std::string::npos) << o.err;
}
#endif

} // namespace
