#include "io/file_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// The mapped form: the same bytes and the same errors as the read form, the same bytes after the
// pages behind a position were given back, and a pipe (which cannot be mapped) read as before.
TEST(FileRead, ContentMapsRegularFilesAndReadsTheRest) {
    auto dir = std::filesystem::temp_directory_path() / ("varnholt_map_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string content(3 << 20, 'a');
    for (size_t i = 0; i < content.size(); i += 4093) content[i] = static_cast<char>('0' + i % 10);
    const auto path = (dir / "f.bin").string();
    std::ofstream(path, std::ios::binary) << content;
    {
        io::FileContent file = io::readFileContent(path, {});
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file.bytes(), content);
        file.releaseBefore(file.bytes().data() + (2 << 20) + 100);
        EXPECT_EQ(file.bytes(), content); // given back pages come back when read again
        io::FileContent moved = std::move(file);
        EXPECT_EQ(moved.takeString(), content);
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
    EXPECT_TRUE(piped.ok());
    EXPECT_EQ(piped.bytes(), "pipe");
    ::close(fds[0]);
    std::filesystem::remove_all(dir);
}

} // namespace
