#include "../support/utf8_check.h"

#include "io/line_source.h"
#include "io/text_decode.h"
#include "io/utf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> out;
    io::LineSource src(text);
    std::string_view line;
    while (src.next(line)) out.emplace_back(line);
    return out;
}

std::string decoded(std::string bytes, io::TextEncoding* encoding = nullptr) {
    io::DecodedText d = io::decodeText(std::move(bytes));
    if (encoding) *encoding = d.encoding;
    return std::string(d.text());
}

TEST(TextDecode, ByteOrderMarksSelectTheEncodingAndAreDropped) {
    struct Case {
        std::string bytes;
        io::TextEncoding encoding;
        std::string text;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFMeta\xE6\x9C\xA8", io::TextEncoding::utf8Bom, "Meta\xE6\x9C\xA8"},
        {std::string("\xFF\xFEM\0e\0\x28\x67", 8), io::TextEncoding::utf16le, "Me\xE6\x9C\xA8"},
        {std::string("\xFE\xFF\0M\0e\x67\x28", 8), io::TextEncoding::utf16be, "Me\xE6\x9C\xA8"},
        // U+1F600 as a surrogate pair, little and big endian.
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), io::TextEncoding::utf16le, "\xF0\x9F\x98\x80"},
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), io::TextEncoding::utf16be, "\xF0\x9F\x98\x80"},
        // A lone high surrogate, and a lone low one, become U+FFFD; an odd final byte too.
        {std::string("\xFF\xFE\x3D\xD8\x41\x00", 6), io::TextEncoding::utf16le,
         "\xEF\xBF\xBD"
         "A"},
        {std::string("\xFF\xFE\x00\xDE\x41\x00\x42", 7), io::TextEncoding::utf16le,
         "\xEF\xBF\xBD"
         "A\xEF\xBF\xBD"},
        {"", io::TextEncoding::utf8, ""},
        {"plain ascii", io::TextEncoding::utf8, "plain ascii"},
        // Well-formed by the detection test but not valid UTF-8 (overlong, 5-byte form): U+FFFD.
        {"a\xC0\x80", io::TextEncoding::cp932, ""}, // C0 is no lead byte: not UTF-8 at all
        {"a\xE0\x80\x80z", io::TextEncoding::utf8, "a\xEF\xBF\xBDz"},
        {"a\xF8\x88\x80\x80\x80z", io::TextEncoding::utf8, "a\xEF\xBF\xBDz"},
        {"a\xED\xA0\x80z", io::TextEncoding::utf8, "a\xEF\xBF\xBDz"},
    };
    for (const Case& c : cases) {
        io::TextEncoding enc;
        std::string text = decoded(c.bytes, &enc);
        EXPECT_EQ(enc, c.encoding) << c.text;
        if (!c.text.empty() || c.encoding != io::TextEncoding::cp932) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_TRUE(testsupport::isValidUtf8(text));
    }
}

TEST(TextDecode, Cp932KeepsTrailByte5CInsideQuotedNames) {
    // "▼ソリ" in CP932: the trail byte of ソ is 0x5C, a backslash if the bytes were scanned raw.
    io::TextEncoding enc;
    std::string text = decoded("Object \"\x81\xA5\x83\x5C\x83\x8A\" {\r\n", &enc);
    EXPECT_EQ(enc, io::TextEncoding::cp932);
    EXPECT_EQ(text, "Object \"\xE2\x96\xBC\xE3\x82\xBD\xE3\x83\xAA\" {\n");
    // 0x7D ("}") as a trail byte: 0x83 0x7D is マ.
    EXPECT_EQ(decoded("\"\x83\x7D\""), "\"\xE3\x83\x9E\"");
}

TEST(TextDecode, UnmappableCp932BytesBecomeReplacementCharacters) {
    // 0x81 at the end is a lead byte without its trail byte; 0xA0 is unassigned.
    std::string text = decoded("\x83\x5C \xA0 x\x81");
    EXPECT_TRUE(testsupport::isValidUtf8(text));
    EXPECT_EQ(text.substr(0, 4), "\xE3\x82\xBD ");
    EXPECT_NE(text.find("x\xEF\xBF\xBD"), std::string::npos);
}

TEST(TextDecode, DetectionTestFollowsTheDescribedLeadBytes) {
    EXPECT_TRUE(io::isWellFormedUtf8(""));
    EXPECT_TRUE(io::isWellFormedUtf8("\xC2\x80\xDF\xBF"));
    EXPECT_TRUE(io::isWellFormedUtf8("\xFC\x80\x80\x80\x80\x80"));
    EXPECT_FALSE(io::isWellFormedUtf8("\xFE"));
    EXPECT_FALSE(io::isWellFormedUtf8("\xC1\x80"));
    EXPECT_FALSE(io::isWellFormedUtf8("\xE3\x82")); // cut off at the end
    EXPECT_FALSE(io::isWellFormedUtf8("abcdefghijklmnop\x80"));
}

// The borrowing form gives the same text as the owning one, and borrows exactly when the bytes
// need no change.
TEST(TextDecode, ViewBorrowsTextThatNeedsNoChange) {
    struct Case {
        std::string bytes;
        bool borrowed;
    };
    const Case cases[] = {
        {"Metasequoia Document\r\nabc\n", true},
        {"\xEF\xBB\xBF"
         "Metasequoia\r\n\xE6\x9C\xA8",
         true},
        {"a\rb\r\n", false}, // a lone CR is removed
        {"\xEF\xBB\xBF"
         "a\rb",
         false},                     // also after a mark
        {"\x82\xA0\x82\xA2", false}, // CP932
        {std::string("\xFF\xFE"
                     "a\0b\0",
                     6),
         false},                    // UTF-16
        {"\xE0\x80\x80 ok", false}, // well-formed but not valid UTF-8
        {"", true},
    };
    for (const Case& c : cases) {
        const io::DecodedText view = io::decodeTextView(c.bytes);
        const io::DecodedText owned = io::decodeText(c.bytes);
        EXPECT_EQ(view.text(), owned.text()) << c.bytes;
        EXPECT_EQ(view.encoding, owned.encoding) << c.bytes;
        EXPECT_EQ(view.isBorrowed, c.borrowed) << c.bytes;
        if (c.borrowed && !c.bytes.empty()) {
            EXPECT_TRUE(view.text().data() >= c.bytes.data() &&
                        view.text().data() < c.bytes.data() + c.bytes.size());
        }
    }
}

// Bytes put into plain ASCII, with the encoding they make the text read as, whether the text is
// still the input's bytes, and what they decode to.
struct Insert {
    std::string bytes;
    io::TextEncoding encoding;
    bool borrowed;
    std::string decodedAs;
};

// Plain ASCII is skipped in blocks of 16 and 8 bytes: what stops the skip must be seen at every
// position in a block, at a block's last byte (a CR whose LF starts the next block) and at the end.
TEST(TextDecode, SpecialBytesAreFoundAtEveryPositionOfTheBlocks) {
    const Insert inserts[] = {
        {"\r\n", io::TextEncoding::utf8, true, "\r\n"},
        {"\r", io::TextEncoding::utf8, false, ""},                       // a lone CR is removed
        {"\xE6\x9C\xA8", io::TextEncoding::utf8, true, "\xE6\x9C\xA8"},  // valid UTF-8
        {"\xE0\x80\x80", io::TextEncoding::utf8, false, "\xEF\xBF\xBD"}, // well-formed, not valid
        {"\x82\xA0", io::TextEncoding::cp932, false, "\xE3\x81\x82"},    // not well-formed: CP932
    };
    for (const Insert& insert : inserts) {
        for (size_t at = 0; at <= 40; ++at) {
            for (size_t length : {at, at + 1, at + 17, size_t(48)}) {
                if (length < at) continue;
                std::string bytes(length, 'a'), expected(length, 'a');
                bytes.insert(at, insert.bytes);
                expected.insert(at, insert.decodedAs);
                const io::DecodedText d = io::decodeTextView(bytes);
                EXPECT_EQ(d.encoding, insert.encoding) << "at " << at << ", length " << length;
                EXPECT_EQ(d.isBorrowed, insert.borrowed) << "at " << at << ", length " << length;
                EXPECT_EQ(std::string(d.text()), expected) << "at " << at << ", length " << length;
            }
        }
    }
}

// A large text is scanned in pieces on the cores, cut at plain ASCII bytes: a sequence, a CR
// before its LF or a bad byte next to a cut is found as one scan of the whole finds it.
TEST(TextDecode, LargeTextsScannedInPiecesDecodeAsOneScan) {
    const Insert inserts[] = {
        {"\r\n", io::TextEncoding::utf8, true, "\r\n"},
        {"\r", io::TextEncoding::utf8, false, ""},
        {"\xE6\x9C\xA8\xE6\x9C\xA8", io::TextEncoding::utf8, true, "\xE6\x9C\xA8\xE6\x9C\xA8"},
        {"\xE0\x80\x80", io::TextEncoding::utf8, false, "\xEF\xBF\xBD"},
        {"\x82\xA0", io::TextEncoding::cp932, false, "\xE3\x81\x82"},
    };
    const size_t size = size_t(4) << 20;
    for (const Insert& insert : inserts) {
        for (size_t cut : {size / 2, size / 3 * 2, size / 4 * 3}) {
            for (size_t at = cut - 2; at <= cut + 1; ++at) {
                std::string bytes(size, 'a'), expected(size, 'a');
                bytes.replace(at, insert.bytes.size(), insert.bytes);
                expected.replace(at, insert.bytes.size(), insert.decodedAs);
                const io::DecodedText d = io::decodeTextView(bytes);
                EXPECT_EQ(d.encoding, insert.encoding) << "at " << at;
                EXPECT_EQ(d.isBorrowed, insert.borrowed) << "at " << at;
                if (d.encoding == io::TextEncoding::utf8)
                    EXPECT_TRUE(d.text() == expected) << "at " << at;
                else // every other 'a' pair decodes to itself; only the inserted bytes change
                    EXPECT_NE(d.text().find(insert.decodedAs), std::string_view::npos) << "at " << at;
            }
        }
    }
}

TEST(LineSource, SplitsAtLineFeedAndDropsCarriageReturns) {
    EXPECT_EQ(linesOf(decoded("a\r\nb\nc")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(linesOf(decoded("a\n\n")), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(linesOf(decoded("")), std::vector<std::string>{});
    // A CR that ends no line is no part of any line either.
    EXPECT_EQ(linesOf(decoded("a\rb\r\r\nc\r")), (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(linesOf(decoded("\xEF\xBB\xBFx\ry\r\n")), (std::vector<std::string>{"xy"}));
    EXPECT_EQ(linesOf(decoded(std::string("\xFF\xFEx\0\r\0\n\0y\0", 10))),
              (std::vector<std::string>{"x", "y"}));
}

TEST(Utf, RoundTripsAndReplacesBrokenSequences) {
    std::string s = "a\xE6\x9C\xA8\xF0\x9F\x98\x80";
    EXPECT_EQ(io::utf8ToUtf16(s), u"a\u6728\U0001F600");
    EXPECT_EQ(io::utf16ToUtf8(io::utf8ToUtf16(s)), s);
    EXPECT_EQ(io::utf8ToUtf16("a\xFF"
                              "b\xE6\x9C"),
              u"a\uFFFDb\uFFFD\uFFFD");
    std::u16string lone = u"x";
    lone.push_back(char16_t(0xDC00));
    EXPECT_EQ(io::utf16ToUtf8(lone), "x\xEF\xBF\xBD");
}

} // namespace
