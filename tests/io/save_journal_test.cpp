/*
 * Plants save journals in a scratch folder and checks which of them the recovery code acts on.
 * `Pack` builds the folder with files beside it, and each test writes a journal there, takes a
 * snapshot of the tree and then calls `settleFolder`, in one test `saveFileSet` as well. A refused
 * journal must leave the snapshot equal and give one exact message, while a well-made one must
 * complete its save. The last test covers the journal's text form alone.
 */
#include "../support/scratch_folder.h"
#include "io/file_set_save.h"
#include "io/save_journal.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every name under root with what it holds (a link's target, a file's bytes), to show that nothing
// changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // The map sorts by relative name, so two snapshots compare equal whatever order the folder is
    // walked in.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        // The link test comes first because `is_regular_file` follows links: a link to a file
        // would otherwise be recorded as that file's bytes.
        if (e.is_symlink())
            files[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            files[name] = slurp(e.path());
        else
            files[name] = "folder";
    }
    return files;
}

io::FileIdentity identityOfFile(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return io::identityOf(st);
}

// Gives the number of a process that has ended: the child exits at once and is waited for. Without
// the wait it would stay a zombie and its number would still count as in use. `_exit` keeps the
// child from running the test program's own exit handlers.
long deadPid() {
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

// A model pack unpacked where another folder of the user's is close by, with a journal planted in
// the pack by whoever made it.
struct Pack {
    fs::path root, pack, elsewhere;
    // Set before the constructor's body runs, which already needs it to name the temporary it
    // writes.
    long pid = deadPid();
    // With owner 0 the name carries the pack's dead process: for pid 4321, `tmp(2)` is
    // ".varnholt-4321-2.tmp". Another owner gives a name that does not match the journal's own
    // number.
    std::string tmp(int n, long owner = 0) const {
        return ".varnholt-" + std::to_string(owner ? owner : pid) + "-" + std::to_string(n) + ".tmp";
    }
    std::string journalName() const { return ".varnholt-" + std::to_string(pid) + "-1.journal"; }
    explicit Pack(const std::string& name) : root(testscratch::freshFolder("journal-" + name)) {
        pack = root / "pack";
        elsewhere = root / "elsewhere";
        fs::create_directories(pack);
        fs::create_directories(elsewhere);
        std::ofstream(pack / "model.gpb") << "the pack's model";
        std::ofstream(pack / tmp(2)) << "the pack maker's file";
        std::ofstream(elsewhere / "notes.txt") << "the user's notes";
        std::ofstream(elsewhere / "key") << "the user's key";
    }
    // An entry that would replace target by temporary if it were acted on.
    io::JournalEntry entry(const std::string& target, const std::string& temporary) const {
        io::JournalEntry e;
        e.target = target;
        e.temporary = temporary;
        // The identity is read from the file now, so the temporary has to exist in the pack before
        // `entry` is called. Cases that use another temporary than `tmp(2)` create it first.
        e.after = identityOfFile(pack / temporary);
        return e;
    }
    void plant(const io::Journal& journal) const {
        std::ofstream(pack / journalName(), std::ios::binary) << io::journalText(journal);
    }
};

} // namespace

// A journal that is not plausibly one of ours is left alone, with every file in and around its
// folder, and said so once, whether a settling or a save into that folder finds it.
TEST(SaveJournal, PlantedJournalsChangeNoFile) {
    // `plant` prepares the pack and writes the journal; `why` is the middle of the message
    // expected for it.
    struct Case {
        const char* what;
        std::function<void(Pack&)> plant;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"an absolute target",
         [](Pack& p) { p.plant({{p.entry((p.elsewhere / "notes.txt").string(), p.tmp(2))}}); },
         "names files outside its folder"},
        {"a target up the tree", [](Pack& p) { p.plant({{p.entry("../elsewhere/notes.txt", p.tmp(2))}}); },
         "names files outside its folder"},
        {"a temporary outside",
         [](Pack& p) {
             io::JournalEntry e = p.entry("model.gpb", p.tmp(2));
             // The name is swapped after `entry` has run, so `after` still describes the pack's
             // own temporary and only the path is out of place.
             e.temporary = "../elsewhere/key";
             p.plant({{e}});
         },
         "names files outside its folder"},
        {"a backup outside",
         [](Pack& p) {
             io::JournalEntry e = p.entry("model.gpb", p.tmp(2));
             e.existed = true;
             e.backup = (p.elsewhere / "notes.txt").string();
             p.plant({{e}});
         },
         "names files outside its folder"},
        {"another process's temporary",
         [](Pack& p) {
             // The parent process is a different one from the dead process in the journal's name,
             // so the two numbers disagree.
             std::ofstream(p.pack / p.tmp(3, ::getppid())) << "x";
             p.plant({{p.entry("model.gpb", p.tmp(3, ::getppid()))}});
         },
         "names files that are not its process's own"},
        {"a temporary that is no temporary's name",
         [](Pack& p) { p.plant({{p.entry("other.gpb", "model.gpb")}}); },
         "names files that are not its process's own"},
        {"a target that is a link",
         [](Pack& p) {
             fs::create_symlink(p.elsewhere / "notes.txt", p.pack / "notes.gpb");
             p.plant({{p.entry("notes.gpb", p.tmp(2))}});
         },
         "names a link"},
        {"a temporary that is a link",
         [](Pack& p) {
             fs::create_symlink(p.elsewhere / "key", p.pack / p.tmp(4));
             p.plant({{p.entry("key.gpb", p.tmp(4))}});
         },
         "names a link"},
        {"one file twice",
         [](Pack& p) {
             p.plant({{p.entry("model.gpb", p.tmp(2)), p.entry("model.gpb", p.tmp(2))}});
         },
         "names one file twice"},
        {"the journal is a link",
         [](Pack& p) {
             // The text itself is a well-formed journal. Only its place is unusual: it lies
             // outside the pack and is reached through a link with a journal's name.
             std::ofstream(p.elsewhere / "journal") << io::journalText({{p.entry("model.gpb", p.tmp(2))}});
             fs::create_symlink(p.elsewhere / "journal", p.pack / p.journalName());
         },
         "is a link"},
        {"not a journal", [](Pack& p) { std::ofstream(p.pack / p.journalName()) << "rm -rf ~\n"; },
         "cannot be read"},
    };
    for (const Case& c : cases) {
        Pack p("planted");
        c.plant(p);
        // Taken after planting, so the journal and any links made for the case are among the
        // things that must stay as they are.
        const auto before = snapshot(p.root);
        // Comparing the whole list also proves that the journal is reported once and that nothing
        // else is said.
        const std::vector<std::string> said = {"ignored a journal that " + c.why + ": " +
                                               (p.pack / p.journalName()).string()};
        EXPECT_EQ(io::settleFolder(p.pack.string()), said) << c.what;
        EXPECT_EQ(snapshot(p.root), before) << c.what;
        const fs::path fresh = p.pack / "fresh.gpb";
        io::SaveSetResult saved =
            io::saveFileSet({{fresh.string(), "b", {}}, {fresh.string() + ".material", "m", {}}});
        ASSERT_TRUE(saved.ok) << c.what << saved.reason;
        // The save succeeds despite the planted journal, and since settling left that journal in
        // place, the same message comes back here.
        EXPECT_EQ(saved.recovered, said) << c.what;
        fs::remove(fresh);
        fs::remove(fresh.string() + ".material");
        // With the two saved files removed, the tree must match the first snapshot again. A
        // temporary, backup or journal left behind by the save would show up as an extra name.
        EXPECT_EQ(snapshot(p.root), before) << c.what;
    }
}

// A journal of another user is not ours, though it be well made and name only files beside it.
TEST(SaveJournal, AnotherUsersJournalChangesNoFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    Pack p("owner");
    p.plant({{p.entry("model.gpb", p.tmp(2))}});
    // The owner is changed after the journal is written, so it differs from the process's user
    // while the contents stay well made.
    ASSERT_EQ(::chown((p.pack / p.journalName()).c_str(), 65534, 65534), 0);
    const auto before = snapshot(p.root);
    EXPECT_EQ(io::settleFolder(p.pack.string()),
              (std::vector<std::string>{"ignored a journal that belongs to another user: " +
                                        (p.pack / p.journalName()).string()}));
    EXPECT_EQ(snapshot(p.root), before);
}

// The same journal, well made and beside the files it names, is acted on: the checks above refuse
// what is wrong with the others, not journals as such.
TEST(SaveJournal, AWellMadeJournalIsActedOn) {
    Pack p("well-made");
    p.plant({{p.entry("new.gpb", p.tmp(2))}});
    EXPECT_EQ(io::settleFolder(p.pack.string()),
              (std::vector<std::string>{"completed an interrupted save of new.gpb"}));
    EXPECT_EQ(slurp(p.pack / "new.gpb"), "the pack maker's file");
    const auto after = snapshot(p.pack);
    // Each count is 0 or 1, so the sum equals the size only if the pack holds no other name: the
    // temporary and the journal must both be gone.
    EXPECT_EQ(after.count("model.gpb") + after.count("new.gpb"), after.size());
}

TEST(SaveJournal, TextRoundTrips) {
    // The values test the text form: a name with a space, a negative number, and two entries so
    // that the second is read from where the first ends.
    io::Journal journal;
    io::JournalEntry e;
    e.target = "a b.gpb";
    e.temporary = ".varnholt-12-3.tmp";
    e.backup = ".varnholt-12-4.bak";
    e.existed = true;
    e.before = {1, 2, 3, -4};
    e.after = {5, 6, 7, 8};
    journal.entries = {e, e};
    io::Journal back;
    ASSERT_TRUE(io::parseJournal(io::journalText(journal), back));
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[1].target, "a b.gpb");
    EXPECT_EQ(back.entries[1].before, e.before);
    EXPECT_EQ(back.entries[1].after, e.after);
    const std::string text = io::journalText(journal);
    // Cuts at nothing, inside the text and one byte short of the end. Even the last missing byte
    // must make parsing fail, so a half-written journal is not taken for a whole one.
    for (size_t cut : {size_t(0), size_t(10), text.size() - 1})
        EXPECT_FALSE(io::parseJournal(text.substr(0, cut), back)) << cut;
}
