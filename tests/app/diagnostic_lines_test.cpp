#include "app/diagnostic_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

// Every kind of problem has its own Japanese wording in the window: none falls back to the
// English text the command line prints. The writer's "Not found" lines and the skipped channels
// are fixed lines of their own, shown as they are, each entry on its line.
TEST(DiagnosticLines, EveryKindHasItsWindowWording) {
    const std::string asWorded[] = {io::kind::kChildNotFound, io::kind::kChannelSkipped};
    for (const char* kind : io::kind::kAll) {
        SCOPED_TRACE(kind);
        io::Diagnostics diagnostics;
        io::Diagnostic entry;
        entry.kind = kind;
        entry.text = "English fallback";
        entry.subject = "tex/a.png";
        entry.object = "obj";
        diagnostics.add(entry);
        const std::vector<std::string> lines =
            app::diagnosticLines("m.mqo", diagnostics, app::MessageCatalogue{});
        ASSERT_EQ(lines.size(), 1u);
        if (std::find(std::begin(asWorded), std::end(asWorded), kind) != std::end(asWorded)) {
            EXPECT_EQ(lines[0], "English fallback");
            continue;
        }
        EXPECT_EQ(lines[0].find("English fallback"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].rfind("m.mqo: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("オブジェクト「obj」"), std::string::npos) << lines[0];
    }
}

// The fixed lines keep their words and their order among the other kinds' lines.
TEST(DiagnosticLines, FixedLinesAreShownOnePerEntryInTheOrderFound) {
    io::Diagnostics diagnostics;
    diagnostics.warning(io::kind::kChannelSkipped, "Skipped channel arm of walk: no keys");
    diagnostics.warning(io::kind::kIdRenamed, "id renamed");
    diagnostics.entries.back().subject = "arm_2";
    diagnostics.warning(io::kind::kChannelSkipped, "Skipped channel leg of walk: no keys");
    diagnostics.warning(io::kind::kChildNotFound, "Not foundghost");
    diagnostics.warning(io::kind::kChildNotFound, "Not found,nobody");
    const std::vector<std::string> lines =
        app::diagnosticLines("m.gpb", diagnostics, app::MessageCatalogue{});
    EXPECT_EQ(lines, (std::vector<std::string>{"Skipped channel arm of walk: no keys",
                                               "Skipped channel leg of walk: no keys",
                                               "m.gpb: 警告: IDを arm_2 にしました(名前が重複または空)",
                                               "Not foundghost", "Not found,nobody"}));
}
