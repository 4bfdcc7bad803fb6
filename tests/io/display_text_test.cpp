/*
 * Runs io::escapeControlCharacters over a table and checks that control characters become visible
 * escapes while printable UTF-8 stays unchanged.
 */
#include "io/display_text.h"

#include <gtest/gtest.h>

TEST(DisplayText, ControlCharactersAreEscaped) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain name.gpb", "plain name.gpb"},
        {"\x1b[2J\x1b]0;x\x07", "\\x1b[2J\\x1b]0;x\\x07"},
        {"line\r\nforged,2,0", "line\\x0d\\x0aforged,2,0"},
        {std::string("nul\0tab\t\x7f", 9), "nul\\x00tab\\x09\\x7f"},
        {"\xC2\x9B"
         "31m",
         "\\u009b31m"},                                                                   // C1 control (CSI)
        {"\xE3\x83\x9C\xE3\x83\x87\xE3\x82\xA3", "\xE3\x83\x9C\xE3\x83\x87\xE3\x82\xA3"}, // kept
        {"caf\xC3\xA9 \xC2\xA0", "caf\xC3\xA9 \xC2\xA0"},                                 // kept
        {"bad\xFF\xC3", "bad\\xff\\xc3"},                                                 // not UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(io::escapeControlCharacters(c.in), c.out) << c.out;
}
