#include "io/file_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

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

} // namespace
