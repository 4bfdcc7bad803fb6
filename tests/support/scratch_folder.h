// An empty folder of a test's own under the build tree's test-tmp, so that no test sees what an
// earlier run or another test left behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testscratch {

// BINARY_DIR/test-tmp/<relative>, emptied.
inline std::filesystem::path freshFolder(const std::filesystem::path& relative) {
    const std::filesystem::path dir = std::filesystem::path(VARNHOLT_BINARY_DIR) / "test-tmp" / relative;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// BINARY_DIR/test-tmp/<group>/<running test's name>, emptied.
inline std::filesystem::path freshFolderForThisTest(const std::string& group) {
    return freshFolder(std::filesystem::path(group) /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

} // namespace testscratch
