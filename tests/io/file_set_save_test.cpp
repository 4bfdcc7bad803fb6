#include "../support/scratch_folder.h"
#include "io/file_set_save.h"
#include "io/save_journal.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path freshDir(const std::string& name) {
    return testscratch::freshFolder("set-" + name);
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
                    options.onStep = [](io::SaveStep step, size_t i) {
                        if (step == io::SaveStep::renamed && i == 0) ::kill(::getpid(), SIGTERM);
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

namespace {

std::vector<std::string> journalsIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const std::string& name : namesIn(dir))
        if (io::isJournalName(name)) names.push_back(name);
    return names;
}

// Kills a child saving pair's new set with SIGKILL at the given step.
void killAt(const Pair& pair, bool named, io::SaveStep at, size_t atIndex) {
    int status = inChild([&] {
        io::SaveSetOptions options;
        options.namedTemporaries = named;
        options.onStep = [&](io::SaveStep step, size_t i) {
            if (step == at && i == atIndex) ::raise(SIGKILL);
        };
        io::saveFileSet(pair.files(), options);
        ::_exit(3);
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

} // namespace

// A process killed with SIGKILL at any step of a save: the next run into that folder finds the old
// pair or the new pair, whole, and nothing else. From the journal on, the new pair is completed.
TEST(FileSetSave, KilledAtEveryStepTheNextRunRestoresAWholePair) {
    struct Point {
        io::SaveStep step;
        size_t index;
        bool newPair; // what the next run finds
    };
    const std::vector<Point> points = {
        {io::SaveStep::written, 0, false},  {io::SaveStep::written, 1, false},
        {io::SaveStep::prepared, 0, false}, {io::SaveStep::journaled, 0, true},
        {io::SaveStep::renamed, 0, true},   {io::SaveStep::renamed, 1, true},
        {io::SaveStep::committed, 0, true}, {io::SaveStep::finished, 0, true},
    };
    for (bool named : {false, true}) {
        for (bool bySave : {false, true}) {
            for (const Point& p : points) {
                const std::string what = std::to_string(int(p.step)) + "/" + std::to_string(p.index) +
                                         (named ? " named" : "") + (bySave ? " by a save" : " by settling");
                Pair pair("kill");
                killAt(pair, named, p.step, p.index);
                if (bySave) {
                    // The next save into the folder settles it first, then writes its own files.
                    const fs::path other = pair.dir / "other.gpb";
                    io::SaveSetResult r =
                        io::saveFileSet({{other.string(), "o", {}}, {other.string() + "2", "p", {}}});
                    ASSERT_TRUE(r.ok) << what << r.reason;
                    EXPECT_EQ(r.recovered.size(), p.newPair && p.step != io::SaveStep::finished ? 1u : 0u)
                        << what;
                    fs::remove(other);
                    fs::remove(other.string() + "2");
                } else {
                    io::settleFolder(pair.dir.string());
                }
                if (p.newPair) {
                    EXPECT_EQ(slurp(pair.bundle), pair.newBundle) << what;
                    EXPECT_EQ(slurp(pair.material), pair.newMaterial) << what;
                    EXPECT_EQ(namesIn(pair.dir), (std::set<std::string>{"robot.gpb", "robot.material"}))
                        << what;
                } else {
                    pair.expectOld();
                }
            }
        }
    }
}

// When a new file of a journaled set is gone (a user removed it, a disk lost it), the set cannot be
// completed: the next run puts the old files back from their backups.
TEST(FileSetSave, AnIncompleteJournaledSetIsUndone) {
    Pair pair("undo");
    killAt(pair, false, io::SaveStep::renamed, 0);
    io::Journal journal;
    std::vector<std::string> journals = journalsIn(pair.dir);
    ASSERT_EQ(journals.size(), 1u);
    ASSERT_TRUE(io::parseJournal(slurp(pair.dir / journals[0]), journal));
    ASSERT_EQ(journal.entries.size(), 2u);
    fs::remove(pair.dir / journal.entries[1].temporary);
    std::vector<std::string> lines = io::settleFolder(pair.dir.string());
    EXPECT_EQ(lines, (std::vector<std::string>{"undid an interrupted save of robot.gpb, robot.material"}));
    pair.expectOld();
}

// A journal that cannot be read is left alone (and said so), and so is every backup and temporary
// of its process: they are what it would need. Once it is readable again the set is completed.
TEST(FileSetSave, BackupsAJournalNeedsAreKept) {
    Pair pair("keep");
    killAt(pair, false, io::SaveStep::renamed, 0);
    std::vector<std::string> journals = journalsIn(pair.dir);
    ASSERT_EQ(journals.size(), 1u);
    const fs::path journalPath = pair.dir / journals[0];
    const std::string text = slurp(journalPath);
    std::ofstream(journalPath, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() - 4);
    const std::set<std::string> before = namesIn(pair.dir);
    EXPECT_EQ(before.size(), 6u); // the pair, the second temporary, two backups, the journal
    EXPECT_EQ(io::settleFolder(pair.dir.string()),
              (std::vector<std::string>{"ignored a journal that cannot be read: " + journalPath.string()}));
    EXPECT_EQ(namesIn(pair.dir), before);
    std::ofstream(journalPath, std::ios::binary | std::ios::trunc) << text;
    EXPECT_EQ(io::settleFolder(pair.dir.string()).size(), 1u);
    EXPECT_EQ(slurp(pair.bundle), pair.newBundle);
    EXPECT_EQ(slurp(pair.material), pair.newMaterial);
    EXPECT_EQ(namesIn(pair.dir), (std::set<std::string>{"robot.gpb", "robot.material"}));
}

// The journal of a process that still runs is its own business: another run leaves it alone. (A
// save of ours holds the folder's lock as well; this journal's holder has only the journal.)
TEST(FileSetSave, ALiveProcessesJournalIsLeftAlone) {
    Pair pair("live");
    killAt(pair, false, io::SaveStep::renamed, 0);
    std::vector<std::string> journals = journalsIn(pair.dir);
    ASSERT_EQ(journals.size(), 1u);
    const std::set<std::string> before = namesIn(pair.dir);
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t holder = ::fork();
    if (holder == 0) {
        int fd = ::open((pair.dir / journals[0]).c_str(), O_RDONLY);
        char c = 0;
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0) (void)!::write(ready[1], "r", 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_TRUE(io::settleFolder(pair.dir.string()).empty());
    EXPECT_EQ(namesIn(pair.dir), before);
    ASSERT_EQ(::write(release[1], "g", 1), 1);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(io::settleFolder(pair.dir.string()),
              (std::vector<std::string>{"completed an interrupted save of robot.gpb, robot.material"}));
    EXPECT_EQ(slurp(pair.material), pair.newMaterial);
    EXPECT_EQ(namesIn(pair.dir), (std::set<std::string>{"robot.gpb", "robot.material"}));
    for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

// A save killed between its renames, then files of the user's put in place of the pair (another
// program's save, an edit in place, a removal): the stale journal never replaces them. What is the
// user's stays as it is; the rest of the pair goes back to the old files; no temporary is left.
TEST(FileSetSave, AStaleJournalKeepsWhatChangedSince) {
    struct Case {
        const char* what;
        bool bundle, material; // which of the pair the user changed
        std::function<void(const fs::path&)> change;
    };
    const std::vector<Case> cases = {
        {"a new .material", false, true,
         [](const fs::path& p) {
             std::ofstream(p.string() + ".user", std::ios::binary) << "the user's";
             fs::rename(p.string() + ".user", p);
         }},
        {"the old .material rewritten in place", false, true,
         [](const fs::path& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << "the user's"; }},
        {"a new bundle over the one the killed save put there", true, false,
         [](const fs::path& p) {
             fs::remove(p);
             std::ofstream(p, std::ios::binary) << "the user's";
         }},
        {"a whole new pair", true, true,
         [](const fs::path& p) {
             fs::remove(p);
             std::ofstream(p, std::ios::binary) << "the user's";
         }},
        {"the .material removed", false, true, [](const fs::path& p) { fs::remove(p); }},
    };
    for (const Case& c : cases) {
        Pair pair("changed-since");
        killAt(pair, false, io::SaveStep::renamed, 0);
        if (c.bundle) c.change(pair.bundle);
        if (c.material) c.change(pair.material);
        const std::string userBundle = slurp(pair.bundle), userMaterial = slurp(pair.material);
        std::set<std::string> targets;
        for (const std::string& name : namesIn(pair.dir))
            if (!name.starts_with(".varnholt-")) targets.insert(name);
        // The next save into the folder settles it.
        const fs::path other = pair.dir / "other.gpb";
        io::SaveSetResult r = io::saveFileSet({{other.string(), "o", {}}, {other.string() + "2", "p", {}}});
        ASSERT_TRUE(r.ok) << c.what << r.reason;
        const std::string kept = c.bundle && c.material
                                     ? "robot.gpb, robot.material changed since and are kept as they are"
                                 : c.bundle ? "robot.gpb changed since and is kept as it is"
                                            : "robot.material changed since and is kept as it is";
        EXPECT_EQ(r.recovered, (std::vector<std::string>{
                                   "dropped an interrupted save of robot.gpb, robot.material: " + kept}))
            << c.what;
        fs::remove(other);
        fs::remove(other.string() + "2");
        EXPECT_EQ(slurp(pair.bundle), c.bundle ? userBundle : "old bundle") << c.what;
        EXPECT_EQ(slurp(pair.material), c.material ? userMaterial : "old material") << c.what;
        EXPECT_EQ(namesIn(pair.dir), targets) << c.what;
    }
}

// Processes saving the same pair at once, many times over: each time the pair is one process's
// whole set, never the bundle of one and the .material of another.
TEST(FileSetSave, RacingSaversLeaveOneWholeSet) {
    Pair pair("race");
    for (int round = 0; round < 30; ++round) {
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> savers;
        for (char tag : {'a', 'b', 'c'}) {
            pid_t child = ::fork();
            if (child == 0) {
                ::close(go[1]);
                char c = 0;
                (void)!::read(go[0], &c, 1); // all start together when the pipe closes
                io::SaveSetOptions options;
                // A yield between the renames gives another saver every chance to come between them.
                options.onStep = [](io::SaveStep step, size_t) {
                    if (step == io::SaveStep::renamed) ::sched_yield();
                };
                const std::string bundle(64 << 10, tag), material(100, tag);
                ::_exit(
                    io::saveFileSet({{pair.bundle, bundle, {}}, {pair.material, material, {}}}, options).ok
                        ? 0
                        : 1);
            }
            savers.push_back(child);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (pid_t saver : savers) {
            int status = 0;
            ::waitpid(saver, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const std::string bundle = slurp(pair.bundle), material = slurp(pair.material);
        ASSERT_EQ(bundle, std::string(64 << 10, material.at(0))) << "round " << round;
        ASSERT_EQ(material, std::string(100, material.at(0))) << "round " << round;
    }
    EXPECT_EQ(namesIn(pair.dir), (std::set<std::string>{"robot.gpb", "robot.material"}));
}
