// The checking and generating tools beside the source tree (../shared/tools, VARNHOLT_TOOLS_DIR).
// A test that needs one skips with a message when it is absent, as the corpus tests do.
#pragma once

#include <filesystem>

namespace testtools {

inline bool have(const char* name) {
    return std::filesystem::exists(std::filesystem::path(VARNHOLT_TOOLS_DIR) / name);
}

} // namespace testtools

// In a test body or SetUp: skips the test when the tool is not there.
#define VARNHOLT_SKIP_WITHOUT_TOOL(name)                                                                     \
    if (!testtools::have(name)) GTEST_SKIP() << "no " << (name) << " in " << VARNHOLT_TOOLS_DIR
