// What the command line tells, made in process: the stderr lines grouped by kind and the --report
// JSON an asset pipeline reads.
#include "cli/diagnostics_output.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Sets only the three fields every caller has; the rest of the diagnostic keeps its defaults, so a
// test adds just the ones it looks at.
io::Diagnostic warning(const std::string& kind, const std::string& text, const std::string& object) {
    io::Diagnostic d;
    d.kind = kind;
    d.text = text;
    d.object = object;
    return d;
}

} // namespace

TEST(DiagnosticsOutput, OneLinePerKindAndNoneWhenQuiet) {
    io::Diagnostics found;
    found.add(warning("degenerate_face", "a face with fewer than three corners", "body"));
    // The same kind on another object: one line per diagnostic would give two newlines here
    // instead of one. The raw escape byte ending the name gives the escaping something to do.
    found.add(warning("degenerate_face", "a face with fewer than three corners", "arm\x1b"));
    const std::string lines = cli::diagnosticLines("m.mqo", found, false);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    // rfind with position 0 can match only at the very start, so this tests a prefix.
    EXPECT_EQ(lines.rfind("varnholt-cli: m.mqo: warning: ", 0), 0u) << lines;
    EXPECT_EQ(lines.find('\x1b'), std::string::npos) << "control characters are escaped";
    EXPECT_EQ(cli::diagnosticLines("m.mqo", found, true), "");
}

TEST(DiagnosticsOutput, TheReportHoldsEachInputsOutcomeStatisticsAndProblems) {
    cli::ReportEntry converted;
    converted.input = "a.mqo";
    converted.output = "a.gpb";
    converted.ok = true;
    converted.converted = true;
    // Filled by position: the third number is the triangle count and the last triple the upper
    // corner of the bounds, both read back below.
    converted.statistics = {2, 8, 4, 1, true, {-1, 0, 0}, {1, 2, 3}};
    io::Diagnostic d = warning("missing_texture", "texture not found", "body");
    d.material = "wood\xff"; // not UTF-8: written with a replacement character
    d.face = 3;
    d.line = 12;
    d.count = 5;
    converted.diagnostics.add(d);
    cli::ReportEntry failed;
    failed.input = "b.mqo";
    failed.output = "b.gpb";
    failed.error = "cannot open: No such file or directory";

    // parse throws on malformed text, which fails the test before any field is looked at.
    const nlohmann::json report = nlohmann::json::parse(cli::reportJson({converted, failed}));
    ASSERT_EQ(report["files"].size(), 2u);
    const nlohmann::json& a = report["files"][0];
    EXPECT_EQ(a["input"], "a.mqo");
    EXPECT_EQ(a["ok"], true);
    EXPECT_FALSE(a.contains("error"));
    EXPECT_EQ(a["statistics"]["triangles"], 4);
    EXPECT_EQ(a["statistics"]["bounds"]["max"], nlohmann::json({1.0, 2.0, 3.0}));
    ASSERT_EQ(a["diagnostics"].size(), 1u);
    const nlohmann::json& problem = a["diagnostics"][0];
    EXPECT_EQ(problem["kind"], "missing_texture");
    EXPECT_EQ(problem["severity"], "warning");
    EXPECT_EQ(problem["object"], "body");
    // The three bytes are U+FFFD in UTF-8, standing in for the single byte 0xff given above.
    EXPECT_EQ(problem["material"], "wood\xef\xbf\xbd");
    EXPECT_EQ(problem["face"], 3);
    EXPECT_EQ(problem["line"], 12);
    // No column was set on the diagnostic, so its key has to be absent.
    EXPECT_FALSE(problem.contains("column"));
    EXPECT_EQ(problem["count"], 5);

    const nlohmann::json& b = report["files"][1];
    EXPECT_EQ(b["ok"], false);
    EXPECT_EQ(b["error"], "cannot open: No such file or directory");
    EXPECT_FALSE(b.contains("statistics")) << "an input that was not converted has no statistics";
    EXPECT_TRUE(b["diagnostics"].empty());
}
