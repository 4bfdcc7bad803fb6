/*
 * Checks that a write is refused when it would land on a file the plan already reads or writes.
 * addToPlan answers with "" or a sentence naming both files, claimInPlan with true or false. The
 * first test uses a new plan for each row; the second carries one plan through a series of calls,
 * so their order matters.
 */
#include "io/file_plan.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

fs::path freshDir(const std::string& name) {
    fs::path dir = fs::path(VARNHOLT_BINARY_DIR) / "test-tmp" / ("plan-" + name);
    fs::remove_all(dir);
    // The folder has to exist because the tests spell paths through sub/.. and link to it.
    fs::create_directories(dir / "sub");
    return dir;
}

} // namespace

// One file however it is spelled or linked; different files stay apart.
TEST(FilePlan, WritesThatAreAReadOrAnotherWriteAreRefused) {
    const fs::path dir = freshDir("table");
    const std::string model = (dir / "m.mqo").string();
    std::ofstream(model) << "model";
    fs::create_symlink("m.mqo", dir / "link.mqo");
    // A hard link has a path of its own that resolves to nothing else, so only the identity of the
    // file on disk shows that it is the model.
    fs::create_hard_link(model, dir / "hard.mqo");
    fs::create_symlink("sub", dir / "folder-link");
    struct Case {
        std::string write;
        std::string second; // another write of the same run, "" for none
        std::string error;
    };
    const std::string d = dir.string();
    // The .json files do not exist yet, so their sameness has to come from the folder and the
    // name. In the last row the names match but the folders differ, and both writes are accepted.
    const std::vector<Case> cases = {
        {d + "/m.mqo", "", "the report " + d + "/m.mqo would replace the model " + model},
        {d + "/./sub/../m.mqo", "", "the report " + d + "/./sub/../m.mqo would replace the model " + model},
        {d + "/link.mqo", "", "the report " + d + "/link.mqo would replace the model " + model},
        {d + "/hard.mqo", "", "the report " + d + "/hard.mqo would replace the model " + model},
        {d + "/new.json", d + "/sub/../new.json",
         "the picture " + d + "/sub/../new.json would be the same file as the report " + d + "/new.json"},
        {d + "/sub/r.json", d + "/folder-link/r.json",
         "the picture " + d + "/folder-link/r.json would be the same file as the report " + d +
             "/sub/r.json"},
        {d + "/r.json", d + "/sub/r.json", ""},
    };
    for (const Case& c : cases) {
        io::FilePlan plan;
        std::vector<io::PlannedFile> writes = {{c.write, "the report"}};
        if (!c.second.empty()) writes.push_back({c.second, "the picture"});
        // On refusal even the first write, which was fine by itself, must not stay in the plan.
        EXPECT_EQ(io::addToPlan(plan, {{model, "the model"}}, writes), c.error) << c.write;
        // A refused set adds nothing.
        EXPECT_EQ(plan.writes.size(), c.error.empty() ? writes.size() : 0u) << c.write;
    }
}

// Jobs of a batch add their files as they learn them: a later read that an earlier job writes is
// refused, and a name claimed once is not free again.
TEST(FilePlan, ABatchSharesOnePlan) {
    const fs::path dir = freshDir("batch");
    const std::string a = (dir / "a.mqo").string(), b = (dir / "b.mqo").string();
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    io::FilePlan plan;
    ASSERT_EQ(io::addToPlan(plan, {{a, "the model"}, {b, "the model"}}, {}), "");
    // The third field names the job that owns the file. The same owner may plan the output again;
    // another owner is refused, and the message ends with the first one's name.
    ASSERT_EQ(io::addToPlan(plan, {}, {{(dir / "a.gpb").string(), "the bundle", "a.mqo"}}), "");
    // Planned again by its own run: the same output.
    ASSERT_EQ(io::addToPlan(plan, {}, {{(dir / "a.gpb").string(), "the bundle", "a.mqo"}}), "");
    EXPECT_EQ(io::addToPlan(plan, {}, {{(dir / "a.gpb").string(), "the bundle", "b.mqo"}}),
              "the bundle " + (dir / "a.gpb").string() + " would be the same file as the bundle " +
                  (dir / "a.gpb").string() + " of a.mqo");
    // The read comes after the write here, yet the message still names the write first.
    EXPECT_EQ(io::addToPlan(plan, {{(dir / "a.gpb").string(), "a texture", "b.mqo"}}, {}),
              "the bundle " + (dir / "a.gpb").string() + " would replace a texture " +
                  (dir / "a.gpb").string() + " of b.mqo");
    EXPECT_TRUE(io::claimInPlan(plan, {(dir / "wood.png").string(), "a copy"}));
    EXPECT_FALSE(io::claimInPlan(plan, {(dir / "sub" / ".." / "wood.png").string(), "a copy"}));
    // Refused because b entered the plan as a model to read in the first call.
    EXPECT_FALSE(io::claimInPlan(plan, {b, "a copy"}));
    // The folder "none" does not exist, and a name inside it cannot be claimed.
    EXPECT_FALSE(io::claimInPlan(plan, {(dir / "none" / "x.png").string(), "a copy"}));
}
