/*
 * Checks the helpers that split a path into name, folder and extension by running tables of paths
 * through them. Each row holds one path and the results expected for it, and the path is printed
 * when a row fails.
 */
#include "io/path_names.h"

#include <gtest/gtest.h>

#include <tuple>

// `fileNameOf` splits at a slash or a backslash, the other three at a slash only:
// "/home/u/a\b.gpb" gives "b.gpb" but the local name "a\b.gpb". In each row folder plus local name
// spells the path again, while the directory drops the closing slash and is "." without a folder.
TEST(PathNames, NamesAndFolders) {
    // path, fileNameOf, localFileNameOf, folderOf, directoryOf
    const std::tuple<const char*, const char*, const char*, const char*, const char*> rows[] = {
        {"/a/b/model.mqo", "model.mqo", "model.mqo", "/a/b/", "/a/b"},
        {"model.mqo", "model.mqo", "model.mqo", "", "."},
        {"/model.mqo", "model.mqo", "model.mqo", "/", "/"},
        {"dir/", "", "", "dir/", "dir"},
        {"C:\\tex\\wood.png", "wood.png", "C:\\tex\\wood.png", "", "."},
        {"/home/u/a\\b.gpb", "b.gpb", "a\\b.gpb", "/home/u/", "/home/u"},
    };
    for (auto [path, name, localName, folder, directory] : rows) {
        EXPECT_EQ(io::fileNameOf(path), name) << path;
        EXPECT_EQ(io::localFileNameOf(path), localName) << path;
        EXPECT_EQ(io::folderOf(path), folder) << path;
        EXPECT_EQ(io::directoryOf(path), directory) << path;
    }
}

TEST(PathNames, Extensions) {
    // A dot counts only after the last separator of either kind, so "dir.v2\model" has no
    // extension.
    const std::pair<const char*, const char*> lower[] = {
        {"model.GPB", "gpb"}, {"/a/b/model.gpb", "gpb"}, {"model.txt", "txt"},
        {"model", ""},        {"dir.v2/model", ""},      {"dir.v2\\model", ""},
        {"a.b.Mqoz", "mqoz"}, {"/x/.gpb", "gpb"},        {"model.", ""},
    };
    for (auto [path, ext] : lower) EXPECT_EQ(io::lowerExtension(path), ext) << path;

    // A leading dot starts a hidden name, not an extension.
    const std::pair<const char*, const char*> stems[] = {
        {"/a/b/robot.mqo", "/a/b/robot"},
        {"a.b.mqoz", "a.b"},
        {"/a.b/robot", "/a.b/robot"},
        {"/m/.hidden", "/m/.hidden"},
        {".mqo", ".mqo"},
        {"/m/.x.mqo", "/m/.x"},
        {"robot.", "robot"},
        {"phoenix", "phoenix"},
    };
    for (auto [path, stem] : stems) EXPECT_EQ(io::withoutExtension(path), stem) << path;
}
