#include "platform/status_strip.h"

#include <gtest/gtest.h>

namespace {

// Every character counts 10 wide, whatever its bytes.
float width(const std::string& s) {
    float w = 0;
    for (unsigned char c : s) w += (c & 0xC0) != 0x80 ? 10.0f : 0.0f;
    return w;
}

TEST(FitText, CutsOnlyBetweenCharactersAndMarksTheCut) {
    const std::string text = "ノード (0) マテリアル";
    EXPECT_EQ(platform::fitText(text, 1000, width), text) << "fits: unchanged";
    for (float room = 10; room < width(text); room += 5) {
        const std::string cut = platform::fitText(text, room, width);
        ASSERT_GE(cut.size(), 3u);
        EXPECT_EQ(cut.substr(cut.size() - 3), "…");
        const std::string kept = cut.substr(0, cut.size() - 3);
        EXPECT_EQ(text.compare(0, kept.size(), kept), 0) << room;
        // The kept part ends on a character boundary: the next byte of text starts a character.
        EXPECT_NE((static_cast<unsigned char>(text[kept.size()]) & 0xC0), 0x80) << room;
        EXPECT_LE(width(cut), std::max(room, 10.0f)) << room;
    }
}

} // namespace
