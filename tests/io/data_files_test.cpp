#include "io/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(DataFiles, InstalledShareFolderFirstThenBesideTheExecutable) {
    const fs::path root = fs::temp_directory_path() / ("varnholt_data_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    const std::string bin = (root / "bin").string() + "/";

    // Build tree: nothing in share/, the file beside the executable is named (even when missing).
    EXPECT_EQ(io::dataFilePath(bin, "readme.txt"), bin + "readme.txt");

    // Installed tree: share/varnholt/ next to bin/ wins, with the ".." folded away.
    fs::create_directories(root / "share/varnholt");
    std::ofstream(root / "share/varnholt/readme.txt") << "help";
    std::ofstream(root / "bin/readme.txt") << "old";
    EXPECT_EQ(io::dataFilePath(bin, "readme.txt"), (root / "share/varnholt/readme.txt").string());
    // A folder of that name is not the file.
    fs::create_directories(root / "share/varnholt/template.material");
    EXPECT_EQ(io::dataFilePath(bin, "template.material"), bin + "template.material");
    // A folder given without the final slash.
    EXPECT_EQ(io::dataFilePath((root / "bin").string(), "readme.txt"),
              (root / "share/varnholt/readme.txt").string());
    fs::remove_all(root);
}

TEST(DataFiles, ExecutableDirIsTheTestProgramsFolder) {
    const std::string dir = io::executableDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(fs::equivalent(dir, fs::path(VARNHOLT_BINARY_DIR) / "bin"));
}

} // namespace
