// varnholt-cli as a user runs it, on saves that must not lose data and on listings of files that
// are no (whole) bundle.
#include "../support/scratch_folder.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "../support/run_program.h"
#include "io/file_set_save.h"

namespace fs = std::filesystem;

namespace {

using testrun::Outcome;
using testrun::slurp;

fs::path freshDir(const std::string& name) {
    return testscratch::freshFolder("cli-save-" + name);
}

Outcome cli(std::vector<std::string> args, const fs::path& scratch) {
    args.insert(args.begin(), std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli");
    testrun::Run run;
    run.argv = std::move(args);
    Outcome r = testrun::run(run, scratch);
    fs::remove(scratch / "stdout.txt");
    fs::remove(scratch / "stderr.txt");
    return r;
}

std::string document(const std::string& objectName, const std::string& materialName = "red") {
    return "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n"
           "Material 1 {\r\n\t\"" +
           materialName +
           "\" col(1 0 0 1) dif(0.8) amb(0.6) emi(0) spc(0) power(5)\r\n}\r\n"
           "Object \"" +
           objectName +
           "\" {\r\n\tvertex 3 {\r\n\t\t0 0 0\r\n\t\t1 0 0\r\n\t\t0 1 0\r\n\t}\r\n"
           "\tface 1 {\r\n\t\t3 V(0 1 2) M(0)\r\n\t}\r\n}\r\nEof\r\n";
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

} // namespace

// Every refusal or failure of a conversion leaves the bundle and .material that were there as
// they were, and writes nothing beside them.
TEST(CliSaves, FailedConversionsChangeNoFile) {
    fs::path dir = freshDir("keep");
    const std::string in = (dir / "robot.mqo").string();
    std::ofstream(in, std::ios::binary) << document("box");
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "robot.gpb") << "old bundle";
    std::ofstream(dir / "robot.material") << "old material";
    std::ofstream(dir / "x.material") << "old x";
    const std::set<std::string> before = namesIn(dir);
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"convert", in, "--template", (dir / "folder").string()},
         in + ": Not found template " + (dir / "folder").string() + ": Is a directory"},
        {{"convert", in, "--template", "/dev/zero"},
         "Not found template /dev/zero: not a regular file (a character device)"},
        {{"convert", in, "--template", (dir / "none").string()}, "No such file or directory"},
        // The bundle and its material file would be one file.
        {{"convert", in, "-o", (dir / "x.material").string()}, "would be its own .material file"},
        // The material file would replace the template it is made from.
        {{"convert", in, "--template", (dir / "robot.material").string()},
         "would replace the template " + (dir / "robot.material").string()},
        // A base name that fits, while the same name with ".material" does not.
        {{"convert", in, "-o", (dir / (std::string(250, 'n') + ".gpb")).string()},
         "this folder takes names of at most 255 bytes"},
    };
    for (const Case& c : cases) {
        Outcome r = cli(c.args, dir);
        EXPECT_EQ(r.status, 1) << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(slurp(dir / "robot.gpb"), "old bundle") << c.args.back();
        EXPECT_EQ(slurp(dir / "robot.material"), "old material") << c.args.back();
        EXPECT_EQ(slurp(dir / "x.material"), "old x") << c.args.back();
        EXPECT_EQ(namesIn(dir), before) << c.args.back();
    }
}

// With several jobs, a job that fails (here every one, on a template that is a folder) fails
// alone with its reason; nothing aborts.
TEST(CliSaves, EachJobFailsAloneWithItsReason) {
    fs::path dir = freshDir("jobs");
    std::vector<std::string> args = {"convert", "-j", "3", "--template", (dir / "folder").string()};
    fs::create_directories(dir / "folder");
    for (int i = 0; i < 4; ++i) {
        std::string in = (dir / ("m" + std::to_string(i) + ".mqo")).string();
        std::ofstream(in, std::ios::binary) << document("box");
        args.push_back(in);
    }
    Outcome r = cli(args, dir);
    EXPECT_EQ(r.status, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(r.err.find("m" + std::to_string(i) + ".mqo: Not found template"), std::string::npos)
            << r.err;
    EXPECT_FALSE(fs::exists(dir / "m0.gpb"));
}

// list exits 1 when the listing stops before the end, still printing the end line; names are
// shown with their control characters escaped, so a bundle cannot forge lines or send escapes.
TEST(CliListing, StopsAreFailuresAndNamesAreEscaped) {
    fs::path dir = freshDir("list");
    const std::string in = (dir / "evil.mqo").string();
    std::ofstream(in, std::ios::binary) << document("a\x1b[31m\tb\x07");
    ASSERT_EQ(cli({"convert", in}, dir).status, 0);
    const std::string bundle = slurp(dir / "evil.gpb");

    Outcome whole = cli({"list", (dir / "evil.gpb").string()}, dir);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_NE(whole.out.find("a\\x1b[31m\\x09b\\x07,"), std::string::npos) << whole.out;
    EXPECT_EQ(whole.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(whole.out.find('\t'), std::string::npos);
    EXPECT_EQ(whole.out.substr(whole.out.rfind('\n', whole.out.size() - 2) + 1),
              std::to_string(bundle.size()) + "/" + std::to_string(bundle.size()) + "\n");

    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text", "# README\nnot a bundle at all, just some words\n"},
        {"cut short", bundle.substr(0, bundle.size() - 7)},
        {"trailing bytes", bundle + "junk"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        std::string file = (dir / (std::string("damaged-") + c.what + ".gpb")).string();
        std::ofstream(file, std::ios::binary) << c.bytes;
        Outcome r = cli({"list", file}, dir);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.out.find("/" + std::to_string(c.bytes.size()) + "\n"), std::string::npos)
            << c.what << r.out;
        EXPECT_NE(r.err.find("the listing stopped before the end"), std::string::npos) << c.what;
    }

    // A file name with control characters in an error message.
    Outcome r = cli({"list", (dir / "no\x1b]0;title\x07.gpb").string()}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no\\x1b]0;title\\x07.gpb: cannot open"), std::string::npos) << r.err;
}

// Reading a model or a bundle settles nothing: the journal a killed save left beside them, and its
// files, stay until a save into that folder settles them.
TEST(CliSaves, OnlyASaveSettlesAFolder) {
    fs::path dir = freshDir("settle");
    const fs::path model = dir / "robot.mqo", bundle = dir / "robot.gpb", material = dir / "robot.material";
    std::ofstream(model, std::ios::binary) << document("box");
    ASSERT_EQ(cli({"convert", model.string()}, dir).status, 0);
    pid_t saver = ::fork();
    if (saver == 0) {
        io::SaveSetOptions options;
        options.onStep = [](io::SaveStep step, size_t i) {
            if (step == io::SaveStep::renamed && i == 0) ::raise(SIGKILL);
        };
        io::saveFileSet({{bundle.string(), "new bundle", {}}, {material.string(), "new material", {}}},
                        options);
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(saver, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    fs::create_directories(dir / "elsewhere");
    const std::set<std::string> left = namesIn(dir);
    const std::string oldMaterial = slurp(material);
    cli({"list", bundle.string()}, dir);
    EXPECT_EQ(cli({"convert", model.string(), "-o", (dir / "elsewhere" / "x.gpb").string()}, dir).status, 0);
    EXPECT_EQ(namesIn(dir), left);
    EXPECT_EQ(slurp(material), oldMaterial);

    Outcome saved = cli({"convert", model.string(), "-o", (dir / "second.gpb").string()}, dir);
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(saved.err, "varnholt-cli: completed an interrupted save of robot.gpb, robot.material\n");
    EXPECT_EQ(slurp(material), "new material");
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"robot.mqo", "robot.gpb", "robot.material", "second.gpb",
                                                   "second.material", "elsewhere"}));
}

// Two conversions into the same output at once, many times over: the bundle and the .material
// are always of one model, and neither run takes the other's save for an interrupted one.
TEST(CliSaves, RacingConversionsLeaveOneModelsPair) {
    fs::path dir = freshDir("race");
    std::ofstream(dir / "a.mqo", std::ios::binary) << document("alpha", "scarlet");
    std::ofstream(dir / "b.mqo", std::ios::binary) << document("beta", "cobalt");
    const fs::path out = dir / "out.gpb";
    const std::string program = std::string(VARNHOLT_BINARY_DIR) + "/bin/varnholt-cli";
    for (int round = 0; round < 50; ++round) {
        std::vector<pid_t> runs;
        for (const char* input : {"a", "b"}) {
            const fs::path err = dir / (std::string(input) + ".err");
            const std::string model = (dir / (std::string(input) + ".mqo")).string();
            pid_t run = ::fork();
            if (run == 0) {
                int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(fd, 2);
                ::execl(program.c_str(), program.c_str(), "convert", model.c_str(), "-o", out.c_str(),
                        static_cast<char*>(nullptr));
                ::_exit(127);
            }
            runs.push_back(run);
        }
        for (pid_t run : runs) {
            int status = 0;
            ::waitpid(run, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(slurp(dir / "a.err") + slurp(dir / "b.err"), "") << "round " << round;
        const std::string bundle = slurp(out), material = slurp(dir / "out.material");
        const bool alpha = bundle.find("alpha") != std::string::npos;
        ASSERT_NE(alpha, bundle.find("beta") != std::string::npos) << "round " << round;
        ASSERT_NE(material.find(alpha ? "scarlet" : "cobalt"), std::string::npos) << "round " << round;
        ASSERT_EQ(material.find(alpha ? "cobalt" : "scarlet"), std::string::npos) << "round " << round;
    }
}
