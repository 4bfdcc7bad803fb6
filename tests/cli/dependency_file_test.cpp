#include "cli/dependency_file.h"

#include <gtest/gtest.h>

namespace {

TEST(DependencyFile, RulesEscapeWhatMakeAndNinjaWouldSplit) {
    std::string text, error;
    ASSERT_TRUE(cli::dependencyFileText(
        {{"out/my robot.gpb", {"in/my robot.mqo", "tex/#1 $x.png", "in/my robot.mqo", ""}},
         {"b.gpb", {"b.mqo"}}},
        text, error))
        << error;
    EXPECT_EQ(text,
              "out/my\\ robot.gpb: \\\n  in/my\\ robot.mqo \\\n  tex/\\#1\\ $$x.png\nb.gpb: \\\n  b.mqo\n");

    // A line break cannot be written in a rule: refused, naming the file.
    EXPECT_FALSE(cli::dependencyFileText({{"a.gpb", {"bad\nname.png"}}}, text, error));
    EXPECT_NE(error.find("bad\\x0aname.png"), std::string::npos) << error;
}

} // namespace
