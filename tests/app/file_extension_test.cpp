/*
 * Pins down that the extension is the lower-cased text after the last dot of the final path
 * component, with either slash as separator.
 */
#include "app/main_scene.h"

#include <gtest/gtest.h>

TEST(FileExtension, DecidesBundleOrDocument) {
    const std::pair<const char*, const char*> rows[] = {
        {"model.GPB", "gpb"}, {"/a/b/model.gpb", "gpb"}, {"model.txt", "txt"},
        {"model", ""},        {"dir.v2/model", ""},      {"dir.v2\\model", ""},
        {"a.b.Mqoz", "mqoz"}, {"/x/.gpb", "gpb"},        {"model.", ""},
    };
    for (auto [path, ext] : rows) EXPECT_EQ(app::fileExtension(path), ext) << path;
}
