#include "io/file_set_save.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path freshDir(const std::string& name) {
    fs::path dir = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / ("set-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A folder holding an old bundle and material, and the set that would replace them.
struct Pair {
    fs::path dir;
    std::string bundle, material;
    std::string newBundle = std::string(3 << 20, 'B'), newMaterial = "new material\r\n";
    explicit Pair(const std::string& name) : dir(freshDir(name)) {
        bundle = (dir / "robot.gpb").string();
        material = (dir / "robot.material").string();
        std::ofstream(bundle, std::ios::binary) << "old bundle";
        std::ofstream(material, std::ios::binary) << "old material";
    }
    std::vector<io::FileToSave> files() const {
        return {{bundle, newBundle, {}}, {material, newMaterial, {}}};
    }
    void expectOld() const {
        EXPECT_EQ(slurp(bundle), "old bundle");
        EXPECT_EQ(slurp(material), "old material");
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"robot.gpb", "robot.material"}));
    }
};

// Runs body in a child process and returns its wait status.
int inChild(const std::function<void()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(FileSetSave, ReplacesEveryFileAndLeavesNothingElse) {
    for (bool named : {false, true}) {
        Pair pair(named ? "ok-named" : "ok");
        io::SaveSetOptions options;
        options.namedTemporaries = named;
        io::SaveSetResult r = io::saveFileSet(pair.files(), options);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(slurp(pair.bundle), pair.newBundle);
        EXPECT_EQ(slurp(pair.material), pair.newMaterial);
        EXPECT_EQ(namesIn(pair.dir), (std::set<std::string>{"robot.gpb", "robot.material"}));
    }
}

// Each way a save can fail before or while writing leaves both old files as they were.
TEST(FileSetSave, FailuresChangeNoFile) {
    struct Case {
        const char* what;
        std::function<std::vector<io::FileToSave>(const Pair&)> files;
        std::string reason;
    };
    fs::path folder = freshDir("a-folder");
    const std::vector<Case> cases = {
        {"second file fails while produced",
         [](const Pair& p) {
             return std::vector<io::FileToSave>{{p.bundle, p.newBundle, {}},
                                                {p.material, {}, [](io::FileSink& sink) {
                                                     sink.write("half of it");
                                                     sink.fail("No space left on device");
                                                     return false;
                                                 }}};
         },
         "No space left on device"},
        {"second target is a folder",
         [&](const Pair& p) {
             return std::vector<io::FileToSave>{{p.bundle, p.newBundle, {}}, {folder.string(), "x", {}}};
         },
         "Is a directory"},
        {"second target is a device",
         [](const Pair& p) {
             return std::vector<io::FileToSave>{{p.bundle, p.newBundle, {}}, {"/dev/null", "x", {}}};
         },
         "not a regular file"},
        {"name too long for the file system",
         [](const Pair& p) {
             return std::vector<io::FileToSave>{
                 {p.bundle, p.newBundle, {}},
                 {(p.dir / (std::string(250, 'n') + ".material")).string(), "x", {}}};
         },
         "the file name is 259 bytes long; this folder takes names of at most 255 bytes"},
        {"the same file twice",
         [](const Pair& p) {
             return std::vector<io::FileToSave>{{p.bundle, p.newBundle, {}},
                                                {(p.dir / "." / "robot.gpb").string(), "x", {}}};
         },
         "the same file is to be saved twice"},
        {"folder missing",
         [](const Pair& p) {
             return std::vector<io::FileToSave>{{p.bundle, p.newBundle, {}},
                                                {(p.dir / "none" / "robot.material").string(), "x", {}}};
         },
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        for (bool named : {false, true}) {
            Pair pair(std::string("fail-") + (named ? "named" : "unnamed"));
            io::SaveSetOptions options;
            options.namedTemporaries = named;
            io::SaveSetResult r = io::saveFileSet(c.files(pair), options);
            EXPECT_FALSE(r.ok) << c.what;
            EXPECT_EQ(r.reason, c.reason) << c.what;
            pair.expectOld();
        }
    }
}

// A real write error (the file size limit stands in for a full disk) in the second file.
TEST(FileSetSave, WriteErrorChangesNoFile) {
    Pair pair("fsize");
    int status = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<io::FileToSave> files = {{pair.material, pair.newMaterial, {}},
                                             {pair.bundle, pair.newBundle, {}}};
        io::SaveSetResult r = io::saveFileSet(files);
        ::_exit(!r.ok && r.reason == "File too large" && r.path == pair.bundle ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    pair.expectOld();
}

// SIGTERM between the renames, or while a file is being written: the process ends by the
// signal, the old pair stays whole and no temporary is left, with either kind of temporary.
TEST(FileSetSave, SignalsLeaveTheOldPairAndNoTemporaries) {
    for (bool named : {false, true}) {
        for (bool betweenRenames : {true, false}) {
            Pair pair(std::string("signal-") + (named ? "named-" : "") +
                      (betweenRenames ? "rename" : "write"));
            int status = inChild([&] {
                io::SaveSetOptions options;
                options.namedTemporaries = named;
                std::vector<io::FileToSave> files = pair.files();
                if (betweenRenames) {
                    options.afterRename = [](size_t i) {
                        if (i == 0) ::kill(::getpid(), SIGTERM);
                    };
                } else {
                    files[1].produce = [](io::FileSink& sink) {
                        sink.write(std::string(2 << 20, 'm'));
                        ::kill(::getpid(), SIGTERM);
                        sink.write(std::string(2 << 20, 'm'));
                        return true;
                    };
                }
                io::saveFileSet(files, options);
                ::_exit(3); // not reached: the held-back signal ends the process
            });
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << named << betweenRenames;
            pair.expectOld();
        }
    }
}

// A temporary of ours whose process is gone is cleared by the next save into that folder;
// one of a running process, or a file that only looks similar, stays.
TEST(FileSetSave, StaleTemporariesAreCleared) {
    Pair pair("stale");
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".varnholt-" + std::to_string(gone) + "-7.tmp";
    const std::string staleBackup = ".varnholt-" + std::to_string(gone) + "-8.bak";
    const std::string running = ".varnholt-1-3.tmp";
    const std::string other = ".varnholt-" + std::to_string(gone) + "-x.tmp";
    for (const std::string& name : {stale, staleBackup, running, other})
        std::ofstream(pair.dir / name) << "x";
    ASSERT_TRUE(io::saveFileSet(pair.files()).ok);
    EXPECT_EQ(namesIn(pair.dir), (std::set<std::string>{"robot.gpb", "robot.material", running, other}));
}
