// Font assets registered by name and baked into the ImGui font atlas. The atlas holds ASCII plus
// every character the program has asked for; text with new characters grows it before the next
// frame (drawing in the frame that first sees a character shows it from the next frame on).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace platform {

struct Rgba8 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// 0..1 component to 8 bits: 255 at or above 1, 0 at or below 0, else c*255 + 0.5 cut.
uint8_t toByte(double c);
Rgba8 color8(double r, double g, double b, double a);

struct FontAsset {
    std::string name;
    std::string file;      // font file path
    float size = 16;       // pixels
    bool outlined = false; // text is drawn with an outline around the fill
    Rgba8 outline{0, 0, 0, 255};
    Rgba8 inner{255, 255, 255, 255};
    float outlineWidth = 0;
    bool wideRange = false; // preload the Japanese range (text from files)
    ImFont* font = nullptr; // set when the atlas is built
};

struct Fonts {
    std::vector<FontAsset> assets;
    std::set<uint32_t> codepoints; // beyond ASCII
    bool dirty = true;
    bool uploaded = false;
    std::vector<uint16_t> commonRanges, wideRanges; // glyph ranges the atlas was built from
};

// Path of the font file for a typeface name ("M+ 1p black" and the other M+ weights); "" unknown.
std::string fontFileForTypeface(std::string_view typeface);

// Registers or replaces a font asset; takes effect from the next frame.
void registerFont(Fonts& fonts, const std::string& name, float size, const std::string& file,
                  bool wideRange = false);
void setFontOutline(Fonts& fonts, const std::string& name, Rgba8 outline, Rgba8 inner, float width);
FontAsset* findFont(Fonts& fonts, const std::string& name);

// Adds the characters of text to the atlas set; true when one was new.
bool noteCharacters(Fonts& fonts, std::string_view text);

// Decodes UTF-8 leniently (bad bytes become U+FFFD).
std::vector<uint32_t> decodeUtf8(std::string_view text);

// Rebuilds the ImGui atlas from the assets and characters (call outside an ImGui frame) and
// uploads its texture. The first asset is the ImGui default font.
void rebuildFontAtlas(Fonts& fonts);

} // namespace platform
