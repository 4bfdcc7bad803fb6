/*
 * Checks that io::writeFileAtomic either puts the whole new content in place or leaves the old
 * file alone, with no temporary file left behind. Each test empties its own folder under the build
 * tree, saves into it, and looks at the returned reason, the target's bytes and the number of
 * entries in the folder. Two failures need a limit or a user id that the test program must not
 * take on itself, so those saves run in a forked child.
 */
#include "io/atomic_file.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path freshDir(const char* name) {
    fs::path dir = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / name;
    std::error_code ec;
    // A run that was cut short can leave the folder read-only, and remove_all could then not empty
    // it. The error code absorbs the failure when the folder does not exist yet.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t entries(const fs::path& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

} // namespace

TEST(AtomicFile, ReplacesTheTargetAndKeepsItsMode) {
    fs::path dir = freshDir("atomic-replace");
    fs::path target = dir / "out.bin";
    std::ofstream(target) << "old content";
    ::chmod(target.c_str(), 0640);
    io::WriteResult r = io::writeFileAtomic(target, std::string("new\0data", 8));
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(slurp(target), std::string("new\0data", 8));
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entries(dir), 1u);

    // A name near the file system's limit still leaves room for the temporary name.
    fs::path longName = dir / (std::string(245, 'n') + ".gpb");
    r = io::writeFileAtomic(longName, "x");
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(slurp(longName), "x");
}

TEST(AtomicFile, FailedSavesLeaveNothingBehind) {
    fs::path dir = freshDir("atomic-fail");
    io::WriteResult r = io::writeFileAtomic((dir / "missing" / "x.gpb").string(), "data");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "No such file or directory");

    // The target is a folder: the rename fails and the temporary file is removed.
    fs::create_directories(dir / "taken.gpb" / "inside");
    r = io::writeFileAtomic((dir / "taken.gpb").string(), "data");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "Is a directory");
    // The one entry is taken.gpb itself.
    EXPECT_EQ(entries(dir), 1u);
}

// A write that fails half way (here: the file size limit) leaves the old file as it was.
TEST(AtomicFile, FailedWriteKeepsTheExistingFile) {
    fs::path dir = freshDir("atomic-short");
    std::ofstream(dir / "keep.gpb") << "precious";
    std::string reason;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The content is 3 MiB, so the write breaks off at 4096 bytes. By default SIGXFSZ would
        // end the child there; ignored, it lets the write fail with an error. The limit stays in
        // the child because it would hold for later tests too.
        struct rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        io::WriteResult w = io::writeFileAtomic((dir / "keep.gpb").string(), std::string(3 << 20, 'x'));
        ::_exit(!w.ok && w.reason == "File too large" ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(slurp(dir / "keep.gpb"), "precious");
    EXPECT_EQ(entries(dir), 1u);
}

// Runs the save as an unprivileged user, since root may write into any folder.
TEST(AtomicFile, ReadOnlyFolderKeepsTheExistingFile) {
    fs::path dir = freshDir("atomic-readonly");
    std::ofstream(dir / "keep.gpb") << "precious";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        // The group has to go first: once the user id is given up, the process may no longer
        // change its group. Exit status 2 tells the parent to skip.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        io::WriteResult w = io::writeFileAtomic((dir / "keep.gpb").string(), "new");
        std::string reason = w.ok ? "ok" : w.reason;
        ssize_t n = ::write(pipeFds[1], reason.data(), reason.size());
        ::_exit(n < 0 ? 3 : 0);
    }
    ::close(pipeFds[1]);
    char buf[256];
    // The parent has closed its own write end, so a child that ends without writing gives 0 here
    // instead of a read that waits forever.
    ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Restored before the skip and the checks, so the folder can be deleted whatever the outcome.
    fs::permissions(dir, fs::perms::owner_all);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop privileges";
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "Permission denied");
    EXPECT_EQ(slurp(dir / "keep.gpb"), "precious");
    EXPECT_EQ(entries(dir), 1u);
}
