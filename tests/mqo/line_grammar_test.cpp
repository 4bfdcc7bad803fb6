// The clause scanners against std::regex (ECMAScript) with the patterns exactly as written for
// the face and material line grammars: a table of edge cases and random short lines must give
// identical documents.
#include "mqo/line_grammar.h"
#include "mqo/text_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

// Returns group 1 of the leftmost match. An empty group is still a value, so a clause like tex("")
// can be told from a missing one, which gives nullopt.
std::optional<std::string> search(const std::string& line, const std::regex& re) {
    std::smatch m;
    if (!std::regex_search(line, m, re)) return std::nullopt;
    return m[1].str();
}

// The reference parsers: the grammar tables applied literally with std::regex.
mqo::MqoFace referenceFace(std::string line) {
    // Static, so the patterns are compiled once and not for each of the thousands of random lines.
    // Nothing ties a pattern to the start of a word, so V( is also found inside UV(, and the +
    // makes an empty V() no match at all.
    static const std::regex v(R"(V\(([^\)]+)\))"), m(R"(M\((\d+)\))"), uv(R"(UV\(([^\)]+)\))"),
        crs(R"(CRS\(([^\)]+)\))");
    // The std::string copies the trimmed text before line is overwritten, so a view into the old
    // contents does no harm.
    line = std::string(mqo::trimLine(line));
    mqo::MqoFace f;
    if (auto c = search(line, v))
        for (auto t : mqo::splitTokens(*c, ' ')) f.indices.push_back(mqo::parseInt32(t));
    if (auto c = search(line, m)) f.material = mqo::parseInt32(*c);
    if (auto c = search(line, uv)) {
        auto t = mqo::splitTokens(*c, ' ');
        // Takes the numbers in pairs and drops an odd one at the end: with 1 2 3 4 5, i = 2 would
        // need token 5, which does not exist, so two pairs result.
        for (size_t i = 0; 2 * i + 1 < t.size(); ++i)
            f.uv.push_back({static_cast<float>(mqo::parseFloat64(t[2 * i])),
                            static_cast<float>(mqo::parseFloat64(t[2 * i + 1]))});
    }
    if (auto c = search(line, crs))
        for (auto t : mqo::splitTokens(*c, ' ')) f.crs.push_back(mqo::parseFloat64(t));
    return f;
}

// Leaves colClause unset, because that field does not follow the first-match rule used here. The
// ColCase table below checks it with expected values of its own.
mqo::MqoMaterial referenceMaterial(std::string line) {
    // Only the name is tied to the start of the line. The plain col pattern also matches the end
    // of spc_col(, amb_col( or vcol(, and whichever comes first in the line wins.
    static const std::regex name("^\"([^\"]*)\""), shader(R"(shader\((\d+)\))"), dbls(R"(dbls\((\d+)\))"),
        col(R"(col\(([^\)]+)\))"), spcCol(R"(spc_col\(([^\)]+)\))"), ambCol(R"(amb_col\(([^\)]+)\))"),
        dif(R"(dif\(([^\)]+)\))"), amb(R"(amb\(([^\)]+)\))"), emi(R"(emi\(([^\)]+)\))"),
        spc(R"(spc\(([^\)]+)\))"), power(R"(power\(([^\)]+)\))"), reflect(R"(reflect\(([^\)]+)\))"),
        refract(R"(refract\(([^\)]+)\))"), tex("tex\\(\"([^\"]*)\"\\)"), aplane("aplane\\(\"([^\"]*)\"\\)"),
        bump("bump\\(\"([^\"]*)\"\\)");
    line = std::string(mqo::trimLine(line));
    mqo::MqoMaterial m;
    if (auto c = search(line, name)) m.name = *c;
    if (auto c = search(line, shader)) m.shader = mqo::parseInt32(*c);
    if (auto c = search(line, dbls)) m.dbls = mqo::parseInt32(*c);
    // Only the first match is looked at. If it has fewer than four numbers the colour stays as it
    // was, even when a complete col clause follows later.
    if (auto c = search(line, col)) {
        auto t = mqo::splitTokens(*c, ' ');
        if (t.size() >= 4) {
            m.col = {mqo::parseFloat64(t[0]), mqo::parseFloat64(t[1]), mqo::parseFloat64(t[2]),
                     mqo::parseFloat64(t[3])};
            // The specular and ambient colours take over red, green and blue from col but keep
            // their own alpha. This has to come before the loop below, where spc_col and amb_col
            // clauses replace these values wherever they stand in the line.
            m.spc_col = {m.col.r, m.col.g, m.col.b, m.spc_col.a};
            m.amb_col = {m.col.r, m.col.g, m.col.b, m.amb_col.a};
        }
    }
    for (auto [re, target] : {std::pair{&spcCol, &m.spc_col}, std::pair{&ambCol, &m.amb_col}}) {
        if (auto c = search(line, *re)) {
            auto t = mqo::splitTokens(*c, ' ');
            // Three numbers are needed and the alpha is kept, so amb_col(1 2) changes nothing.
            if (t.size() >= 3)
                *target = {mqo::parseFloat64(t[0]), mqo::parseFloat64(t[1]), mqo::parseFloat64(t[2]),
                           target->a};
        }
    }
    for (auto [re, target] :
         {std::pair{&dif, &m.dif}, std::pair{&amb, &m.amb}, std::pair{&emi, &m.emi}, std::pair{&spc, &m.spc},
          std::pair{&power, &m.power}, std::pair{&reflect, &m.reflect}, std::pair{&refract, &m.refract}}) {
        if (auto c = search(line, *re)) *target = mqo::parseFloat64(*c);
    }
    // The targets are optional strings. Assigning an empty match still sets them, so tex("") gives
    // a texture with an empty name and not an absent one.
    for (auto [re, target] :
         {std::pair{&tex, &m.tex}, std::pair{&aplane, &m.aplane}, std::pair{&bump, &m.bump}}) {
        if (auto c = search(line, *re)) *target = *c;
    }
    return m;
}

// Doubles compare by bits so that -0 and 0 and infinities are told apart.
bool same(double a, double b) {
    // Comparing bits also lets two NaNs with the same bits count as equal, which == would not.
    return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same(const mqo::ColorRgba& a, const mqo::ColorRgba& b) {
    return same(a.r, b.r) && same(a.g, b.g) && same(a.b, b.b) && same(a.a, b.a);
}

// The sizes are asserted before the loops so that b is never indexed past its end. A failed ASSERT
// leaves only this helper, which is why the random tests ask HasFailure() afterwards.
void expectSameFace(const mqo::MqoFace& a, const mqo::MqoFace& b, const std::string& line) {
    SCOPED_TRACE("line: " + line);
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.material, b.material);
    ASSERT_EQ(a.uv.size(), b.uv.size());
    for (size_t i = 0; i < a.uv.size(); ++i)
        EXPECT_TRUE(same(a.uv[i].x, b.uv[i].x) && same(a.uv[i].y, b.uv[i].y));
    ASSERT_EQ(a.crs.size(), b.crs.size());
    for (size_t i = 0; i < a.crs.size(); ++i) EXPECT_TRUE(same(a.crs[i], b.crs[i]));
}

void expectSameMaterial(const mqo::MqoMaterial& a, const mqo::MqoMaterial& b, const std::string& line) {
    SCOPED_TRACE("line: " + line);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.shader, b.shader);
    EXPECT_EQ(a.dbls, b.dbls);
    EXPECT_TRUE(same(a.col, b.col));
    EXPECT_TRUE(same(a.spc_col, b.spc_col));
    EXPECT_TRUE(same(a.amb_col, b.amb_col));
    for (auto [x, y] :
         {std::pair{a.dif, b.dif}, std::pair{a.amb, b.amb}, std::pair{a.emi, b.emi}, std::pair{a.spc, b.spc},
          std::pair{a.power, b.power}, std::pair{a.reflect, b.reflect}, std::pair{a.refract, b.refract}})
        EXPECT_TRUE(same(x, y));
    EXPECT_EQ(a.tex, b.tex);
    EXPECT_EQ(a.aplane, b.aplane);
    EXPECT_EQ(a.bump, b.bump);
    // The extended data comes from the MaterialEx2 chunk of a document, so parsing a single line
    // must leave it unset.
    EXPECT_FALSE(a.ex2.has_value());
}

TEST(FaceLine, GrammarEdgeCases) {
    struct Case {
        const char* line;
        std::vector<int32_t> indices;
        int32_t material;
        std::vector<mqo::Vec2f> uv;
    };
    // A leading zero makes M(010) octal, which is 8, and M(08) gives 0 because 8 is no octal
    // digit. M(-1) does not match, since the pattern allows digits only, and the material stays 0.
    const Case cases[] = {
        {"4 V(0 1 2 3) M(1) UV(0 0 1 0 1 1 0 1)", {0, 1, 2, 3}, 1, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"3 V(0  1 2)", {0, 0, 1, 2}, 0, {}}, // the empty token converts to 0
        {"3 UV(0 0 1 0 1 1)", {0, 0, 1, 0, 1, 1}, 0, {{0, 0}, {1, 0}, {1, 1}}}, // V( inside UV(
        {"3 V(0 1 2) M(1) UID(7)", {0, 1, 2}, 1, {}},
        {"3 V(0 1 2) M(-1)", {0, 1, 2}, 0, {}},
        {"3 V(0 1 2) M(010)", {0, 1, 2}, 8, {}},
        {"3 V(0 1 2) M(08)", {0, 1, 2}, 0, {}},
        {"3 V(0 1 2) UV(1 2 3 4 5)", {0, 1, 2}, 0, {{1, 2}, {3, 4}}},
        {"", {}, 0, {}},
        {"2 V() M(1)", {}, 1, {}},
        {"4 V(0 1 2)", {0, 1, 2}, 0, {}},
        {"\t\t3 V(5 6 7) M(2) V(1 2 3) M(3)\r", {5, 6, 7}, 2, {}}, // first occurrence counts
        {"3 V() V(4 5) M() M(x) M(6)", {4, 5}, 6, {}},             // a failed start does not end the search
        {"3 V(1 2", {}, 0, {}},
        {"3 COL(4294967295 1) V(1 2 3)", {1, 2, 3}, 0, {}},
    };
    // Each line is checked against the values written in the table and against the regex
    // reference, so the table also pins down what the reference itself has to give.
    for (const Case& c : cases) {
        mqo::MqoFace f = mqo::parseFaceLine(c.line);
        EXPECT_EQ(f.indices, c.indices) << c.line;
        EXPECT_EQ(f.material, c.material) << c.line;
        EXPECT_EQ(f.uv, c.uv) << c.line;
        expectSameFace(f, referenceFace(c.line), c.line);
    }
    // The x is no number and converts to 0, but it keeps its place in the list.
    EXPECT_EQ(mqo::parseFaceLine("3 V(0 1 2) CRS(0.5 1 x)").crs, (std::vector<double>{0.5, 1, 0}));
}

TEST(MaterialLine, GrammarEdgeCases) {
    // These lines have no expected values here; the scanner only has to agree with the reference.
    // The checks after the loop spell out the results that are easy to get wrong.
    const char* lines[] = {
        "\"red\" col(1 0 0 1) dif(0.5)",
        "\"w\" col(1 0 0)",
        "\"m\" spc_col(0.1 0.2 0.3) col(1 1 1 1)",
        "\"m\" col(0.5 0.5 0.5 1) amb_col(0.1 0.2 0.3) spc_col(0.4 0.5 0.6)",
        "\"t\" tex(\"\")",
        "name col(1 1 1 1)",
        "\"d\" dif(0.25 0.75)",
        "\"\" shader(3) dbls(1) power(5.00) reflect(0.5) refract(1.5) emi(1) spc(0.2) amb(0.4)",
        "\"p\" tex(\"a\\b.png\") aplane(\"al.png\") bump(\"b m.png\")",
        "\"q\" tex(\"a\"b\") tex(\"c\")",
        "\"open col(1 1 1 1)",
        "\"x\" shader(-1) dbls(01) emi_col(0 0 0) amb_col(1 2)",
        "\xE2\x80\x9Dname\" tex(\"x.bmp\xE2\x80\x9D)", // a curly quote is no quote
        "\"}\"",
    };
    for (const char* line : lines)
        expectSameMaterial(mqo::parseMaterialLine(line), referenceMaterial(line), line);

    mqo::MqoMaterial m = mqo::parseMaterialLine("\"m\" spc_col(0.1 0.2 0.3) col(1 1 1 1)");
    EXPECT_EQ(m.col.r, 1.0); // col first matched inside spc_col and found three numbers only
    EXPECT_EQ(m.spc_col.r, 0.1);
    EXPECT_EQ(m.spc_col.a, 1.0);
    m = mqo::parseMaterialLine("\"t\" tex(\"\")");
    ASSERT_TRUE(m.tex.has_value());
    EXPECT_EQ(*m.tex, "");
    // Without a quote at the start there is no name clause, and the default name stays.
    EXPECT_EQ(mqo::parseMaterialLine("name col(1 1 1 1)").name, "mat");

    // The col clause as the modeller reads it, whatever clause ending in "col" comes before it.
    struct ColCase {
        const char* line;
        // When this is false, red is not looked at; colRed is checked in every case.
        bool found;
        double red, colRed; // colClause's red, and the first-match col's
    };
    const ColCase colCases[] = {
        {"\"a\" vcol(1) col(1.000 0.282 0.298 0.762)", true, 1.0, 1.0},
        {"\"b\" vcol(1) col(0.5 0.282 0.298 0.762)", true, 0.5, 1.0}, // col stays white
        {"\"c\" spc_col(0.1 0.2 0.3) col(0.25 1 1 1)", true, 0.25, 1.0},
        {"\"d\" col(0.75 0 0 1) spc_col(0.1 0.2 0.3)", true, 0.75, 0.75},
        {"\"e\" col(0.75 0 0)", false, 0, 1.0}, // three numbers: no colour
        {"\"f\" dif(0.5)", false, 0, 1.0},
    };
    // In line "b" the first col( is the end of vcol(1) and has one number, so col stays at 1.0,
    // while colClause finds the later clause with four numbers and gives 0.5.
    for (const ColCase& c : colCases) {
        const mqo::MqoMaterial parsed = mqo::parseMaterialLine(c.line);
        ASSERT_EQ(parsed.colClause.has_value(), c.found) << c.line;
        if (c.found) {
            EXPECT_EQ(parsed.colClause->r, c.red) << c.line;
        }
        EXPECT_EQ(parsed.col.r, c.colRed) << c.line;
    }
}

// Random short lines built from clause names, brackets, quotes, digits and signs.
std::string randomLine(std::mt19937& rng, const std::vector<std::string>& pieces) {
    // Joins up to 12 pieces and can return an empty line. Drawing whole pieces such as "UV("
    // instead of single characters makes complete, broken and nested clauses come up often in
    // short lines.
    std::string line;
    int n = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < n; ++i)
        line += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
    return line;
}

TEST(FaceLine, AgreesWithRegexOnRandomLines) {
    // The pieces "08", "0x1f" and "5e" aim at number parsing. The two byte sequences are the UTF-8
    // forms of U+3000 and U+0085, which count as white space in Unicode and so test trimming and
    // splitting.
    const std::vector<std::string> pieces = {
        "V(", "M(", "UV(", "CRS(", "UID(", "(", ")", " ",  "  ",           "0",        "1", "7", "08", "0x1f",
        "-",  ".",  "5e",  "\t",   "U",    "V", "M", "\"", "\xE3\x80\x80", "\xC2\x85", "x"};
    // The fixed seed gives the same lines on every run with the same standard library, so a
    // failure can be repeated.
    std::mt19937 rng(20261215);
    for (int i = 0; i < 20000; ++i) {
        std::string line = randomLine(rng, pieces);
        expectSameFace(mqo::parseFaceLine(line), referenceFace(line), line);
        // Stops at the first line that differs; its text is in the trace of the failure.
        if (HasFailure()) break;
    }
}

TEST(MaterialLine, AgreesWithRegexOnRandomLines) {
    // Opening pieces like tex(" and the closing ") are separate, so quotes are often left open or
    // closed by a later clause. The "_" and "x" join with clause names into longer words.
    const std::vector<std::string> pieces = {
        "\"",     "col(",     "spc_col(", "amb_col(", "amb(",        "dif(",   "emi(",      "spc(",
        "power(", "reflect(", "refract(", "shader(",  "dbls(",       "tex(\"", "aplane(\"", "bump(\"",
        "\")",    "(",        ")",        " ",        "0",           "1",      "0.5",       "-2",
        "010",    "e3",       "_",        "x",        "\xE3\x80\x80"};
    std::mt19937 rng(815);
    for (int i = 0; i < 6000; ++i) {
        std::string line = randomLine(rng, pieces);
        expectSameMaterial(mqo::parseMaterialLine(line), referenceMaterial(line), line);
        if (HasFailure()) break;
    }
}

TEST(FaceLine, HasNoLengthLimit) {
    // 200,000 corners: far beyond what a backtracking regex engine survives on its stack.
    std::string line = "200000 V(";
    // The last index is followed by the end of V, the material and the start of UV, so the next
    // loop only has to add the number pairs and the final bracket.
    for (int i = 0; i < 200000; ++i) line += std::to_string(i) + (i + 1 < 200000 ? " " : ") M(3) UV(");
    for (int i = 0; i < 200000; ++i) line += i + 1 < 200000 ? "0.5 1 " : "0.5 1)";
    // The regex reference is not run on this line; the counts and the last elements are checked
    // directly, which shows that nothing was cut off.
    mqo::MqoFace f = mqo::parseFaceLine(line);
    ASSERT_EQ(f.indices.size(), 200000u);
    EXPECT_EQ(f.indices[199999], 199999);
    EXPECT_EQ(f.material, 3);
    ASSERT_EQ(f.uv.size(), 200000u);
    EXPECT_EQ(f.uv[199999], (mqo::Vec2f{0.5f, 1.0f}));
}

} // namespace
