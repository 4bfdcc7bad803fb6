#include "io/file_read.h"

#include "../support/file_rewriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(FileRead, ReadsWholeFileIncludingNulBytes) {
    auto dir = std::filesystem::temp_directory_path() / ("varnholt_io_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string content(200000, 'x');
    content[7] = '\0';
    content.back() = '\n';
    auto path = (dir / "f.bin").string();
    std::ofstream(path, std::ios::binary) << content;
    io::FileBytes r = io::readWholeFile(path);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, content);
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    r = io::readWholeFile(path);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.bytes.empty());

    // A directory and a missing file give the system's reason.
    r = io::readWholeFile(dir.string());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, std::strerror(EISDIR));
    r = io::readWholeFile((dir / "missing.mqo").string());
    EXPECT_EQ(r.errorNumber, ENOENT);
    EXPECT_EQ(r.error, std::strerror(ENOENT));
    std::filesystem::remove_all(dir);
}

// Nothing but regular files is read, and a pipe or device is refused without waiting on it: a
// named pipe without a writer would hold open() forever, /dev/zero would stream without end.
// Run in a child under an alarm, so that a hang fails the test instead of holding it.
TEST(FileRead, RefusesNonRegularFilesWithoutBlocking) {
    auto dir = std::filesystem::temp_directory_path() / ("varnholt_io_fifo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string fifo = (dir / "model.mqo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, error;
    } cases[] = {
        {fifo, "not a regular file (a named pipe)"},
        {"/dev/zero", "not a regular file (a character device)"},
        {"/dev/null", "not a regular file (a character device)"},
    };
    for (const Case& c : cases) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(10);
            io::ReadLimits limits;
            limits.maxBytes = 1 << 20;
            io::FileBytes r = io::readWholeFile(c.path, limits);
            ::_exit(!r.ok() && r.error == c.error && r.bytes.empty() ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.path << " status " << status;
    }
    std::filesystem::remove_all(dir);
}

// A capped read refuses a file larger than the cap from its size, naming the cap, and a head
// that does not look right stops the reading after the head, however large the file.
TEST(FileRead, CapAndHeadBoundWhatIsRead) {
    auto dir = std::filesystem::temp_directory_path() / ("varnholt_io_cap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "sparse.bin").string();
    std::ofstream(path, std::ios::binary).close();
    std::filesystem::resize_file(path, uint64_t(64) << 20); // sparse on most file systems

    io::ReadLimits capped;
    capped.maxBytes = 1 << 20;
    io::FileBytes r = io::readWholeFile(path, capped);
    EXPECT_EQ(r.errorNumber, EFBIG);
    EXPECT_EQ(r.error, "larger than 1 MiB, the most that is read of such a file");

    io::ReadLimits head;
    head.headBytes = 4096;
    int looks = 0;
    head.headLooksRight = [&](std::string_view h) {
        ++looks;
        return h.substr(0, 4) == "GOOD";
    };
    r = io::readWholeFile(path, head);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(r.bytes.size(), 4096u);
    EXPECT_GE(r.bytes.capacity(), 4096u);
    EXPECT_LT(r.bytes.capacity(), 1u << 20); // only the head was allocated

    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.write("GOOD", 4);
    }
    r = io::readWholeFile(path, head);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.bytes.size(), uint64_t(64) << 20);
    EXPECT_EQ(r.bytes.substr(0, 4), "GOOD");
    // The mapped form looks at the head first too.
    io::FileContent mapped = io::readFileContent(path, head);
    EXPECT_TRUE(mapped.ok());
    EXPECT_EQ(mapped.bytes().size(), uint64_t(64) << 20);
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.write("BAD!", 4);
    }
    mapped = io::readFileContent(path, head);
    EXPECT_TRUE(mapped.ok());
    EXPECT_EQ(mapped.bytes().size(), 4096u);
    std::filesystem::remove_all(dir);
}

// The held form: the same bytes and the same errors as the read form, the same bytes after the
// pages behind a position were given back; a pipe is refused as by the read form.
TEST(FileRead, ContentHoldsRegularFilesWhole) {
    auto dir = std::filesystem::temp_directory_path() / ("varnholt_map_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "f.bin").string();
    std::string content;
    // One piece, and many read at once on several threads (a size that ends inside a page).
    for (size_t size : {size_t(3) << 20, (size_t(40) << 20) + 5}) {
        content.assign(size, 'a');
        for (size_t i = 0; i < content.size(); i += 4093) content[i] = static_cast<char>('0' + i % 10);
        std::ofstream(path, std::ios::binary) << content;
        io::FileContent file = io::readFileContent(path, {});
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file.bytes(), content);
        const size_t kept = (2 << 20) + 100;
        file.releaseBefore(file.bytes().data() + kept);
        // The bytes from the position on are still there (the pages before it read as zeros).
        EXPECT_EQ(file.bytes().substr(kept - 100), std::string_view(content).substr(kept - 100));
        io::FileContent moved = std::move(file);
        EXPECT_EQ(moved.takeString().substr(kept - 100), content.substr(kept - 100));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc);
    EXPECT_TRUE(io::readFileContent(path, {}).ok());
    EXPECT_TRUE(io::readFileContent(path, {}).bytes().empty());

    io::ReadLimits small;
    small.maxBytes = 10;
    std::ofstream(path, std::ios::binary) << content;
    EXPECT_EQ(io::readFileContent(path, small).errorNumber, EFBIG);
    EXPECT_EQ(io::readFileContent(dir.string(), {}).error, std::strerror(EISDIR));
    EXPECT_EQ(io::readFileContent((dir / "missing").string(), {}).errorNumber, ENOENT);

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "pipe", 4), 4);
    ::close(fds[1]);
    const std::string pipePath = "/proc/self/fd/" + std::to_string(fds[0]);
    io::FileContent piped = io::readFileContent(pipePath, {});
    EXPECT_FALSE(piped.ok()); // a pipe is no file that is read
    EXPECT_EQ(piped.error, "not a regular file (a named pipe)");
    ::close(fds[0]);
    std::filesystem::remove_all(dir);
}

// Another program writes to the file while it is read (here: when its head has been looked at,
// part of the way through the read): the read fails with its own reason, whatever the change,
// for both forms and for small files (read into a string) and large ones (into pages of their own).
TEST(FileRead, AFileThatChangesWhileItIsReadIsAnError) {
    auto dir = std::filesystem::temp_directory_path() / ("varnholt_change_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "f.bin").string();
    const struct {
        const char* change;
        std::function<void(int fd, size_t size)> make;
    } changes[] = {
        {"nothing", {}},
        {"bytes appended", [](int fd, size_t size) { ASSERT_EQ(::pwrite(fd, "more", 4, off_t(size)), 4); }},
        {"cut short", [](int fd, size_t size) { ASSERT_EQ(::ftruncate(fd, off_t(size / 3)), 0); }},
        {"cut to nothing", [](int fd, size_t) { ASSERT_EQ(::ftruncate(fd, 0), 0); }},
        {"rewritten in place, same size",
         [](int fd, size_t size) { ASSERT_EQ(::pwrite(fd, "XY", 2, off_t(size / 2)), 2); }},
    };
    for (size_t size : {size_t(100) << 10, size_t(3) << 20}) {
        for (const auto& c : changes) {
            for (bool held : {false, true}) {
                std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(size, 'a');
                io::ReadLimits limits;
                limits.headLooksRight = [&](std::string_view) {
                    if (c.make) {
                        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                        c.make(fd, size);
                        ::close(fd);
                    }
                    return true;
                };
                const std::string what = std::string(c.change) + ", " + std::to_string(size) + " bytes, " +
                                         (held ? "held" : "read");
                int error = 0;
                std::string reason;
                if (held) {
                    io::FileContent r = io::readFileContent(path, limits);
                    error = r.errorNumber;
                    reason = r.error;
                    if (r.ok()) {
                        EXPECT_EQ(r.bytes(), std::string(size, 'a')) << what;
                    }
                } else {
                    io::FileBytes r = io::readWholeFile(path, limits);
                    error = r.errorNumber;
                    reason = r.error;
                    if (r.ok()) {
                        EXPECT_EQ(r.bytes, std::string(size, 'a')) << what;
                    }
                }
                if (!c.make) {
                    EXPECT_EQ(error, 0) << what;
                } else {
                    EXPECT_EQ(error, io::kChangedWhileRead) << what;
                    EXPECT_EQ(reason, "the file changed while it was read") << what;
                }
            }
        }
    }
    std::filesystem::remove_all(dir);
}

// A writer that rewrites the file in place, cuts it and writes it anew at many moments of the
// reads: every read ends with bytes the file held or the error, never a crash (a truncated mapping
// would end the process when its lost pages are read, as every byte is here).
TEST(FileRead, ReadsWhileAnotherWriterRewritesAndCutsTheFile) {
    auto dir = std::filesystem::temp_directory_path() / ("varnholt_rewrite_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (size_t size : {size_t(300) << 10, size_t(5) << 20}) {
        const auto path = (dir / "f.bin").string();
        const std::string a(size, 'a'), b(size + size / 2, 'b');
        std::ofstream(path, std::ios::binary) << a;
        using testrewrite::Step;
        using us = std::chrono::microseconds;
        std::vector<Step> steps = {
            {Step::overwrite, b, 0, us(0)},    {Step::truncate, "", size / 2, us(50)},
            {Step::overwrite, a, 0, us(300)},  {Step::truncate, "", 10, us(0)},
            {Step::writeAnew, b, 0, us(1000)}, {Step::truncate, "", 0, us(100)},
            {Step::writeAnew, a, 0, us(2000)},
        };
        testrewrite::Rewriter rewriter(path, steps);
        while (rewriter.rounds() < 20) {
            io::FileContent held = io::readFileContent(path, {});
            if (held.ok())
                EXPECT_EQ(held.bytes().find_first_not_of("ab"), std::string_view::npos);
            else
                EXPECT_EQ(held.errorNumber, io::kChangedWhileRead) << held.error;
            io::FileBytes read = io::readWholeFile(path);
            if (read.ok())
                EXPECT_EQ(read.bytes.find_first_not_of("ab"), std::string::npos);
            else
                EXPECT_EQ(read.errorNumber, io::kChangedWhileRead) << read.error;
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
