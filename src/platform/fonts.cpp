/*
 * Keeps the named fonts and the set of characters in use, and bakes both into one ImGui atlas.
 * Registering a changed font or noting a new character only raises the dirty flag;
 * rebuildFontAtlas does the costly work and lowers it again. The UTF-8 decoder feeds the character
 * set, and the byte conversion serves colours given as 0..1 components.
 */
#include "platform/fonts.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <filesystem>

namespace platform {

static const char* kFallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

uint8_t toByte(double c) {
    if (c >= 1.0) return 255;
    if (c <= 0.0) return 0;
    // Adding 0.5 before the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return uint8_t(c * 255.0 + 0.5);
}

Rgba8 color8(double r, double g, double b, double a) {
    return {toByte(r), toByte(g), toByte(b), toByte(a)};
}

std::string fontFileForTypeface(std::string_view typeface) {
    static const struct {
        const char* name;
        const char* file;
    } known[] = {
        {"M+ 1p black", "Mplus1-Black.otf"},     {"M+ 1p heavy", "Mplus1-Black.otf"},
        {"M+ 1p bold", "Mplus1-Bold.otf"},       {"M+ 1p medium", "Mplus1-Medium.otf"},
        {"M+ 1p regular", "Mplus1-Regular.otf"}, {"M+ 1p light", "Mplus1-Light.otf"},
        {"M+ 1p thin", "Mplus1-Thin.otf"},
    };
    for (const auto& k : known)
        if (typeface == k.name) return std::string("/usr/share/fonts/opentype/mplus/") + k.file;
    return "";
}

// The pointer goes into the assets vector, so registering another new name may invalidate it.
FontAsset* findFont(Fonts& fonts, const std::string& name) {
    for (FontAsset& a : fonts.assets)
        if (a.name == name) return &a;
    return nullptr;
}

void registerFont(Fonts& fonts, const std::string& name, float size, const std::string& file,
                  bool wideRange) {
    FontAsset* a = findFont(fonts, name);
    // The same font again (preloaded before the scene that registers it) keeps the atlas.
    if (a && a->file == file && a->size == size && a->wideRange == wideRange) return;
    if (!a) {
        fonts.assets.push_back({});
        a = &fonts.assets.back();
        a->name = name;
    }
    a->file = file;
    a->size = size;
    a->wideRange = wideRange;
    // The old pointer belongs to the atlas built before this change; it stays null until the next
    // rebuild sets it.
    a->font = nullptr;
    fonts.dirty = true;
}

// Leaves the dirty flag alone, since the rebuild reads none of these fields. An unknown name is
// ignored, so the font has to be registered first.
void setFontOutline(Fonts& fonts, const std::string& name, Rgba8 outline, Rgba8 inner, float width) {
    if (FontAsset* a = findFont(fonts, name)) {
        a->outlined = width > 0;
        a->outline = outline;
        a->inner = inner;
        a->outlineWidth = width;
    }
}

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80)
            cp = c;
        else if ((c & 0xE0) == 0xC0)
            n = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            n = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            n = 4, cp = c & 0x07;
        else
            n = 0;
        // Covers a stray continuation byte, an invalid lead byte and a sequence cut off by the end
        // of the text; the check also keeps s[i + k] below in bounds.
        if (n == 0 || i + n > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            unsigned char t = (unsigned char)s[i + k];
            if ((t & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E3 81 82 starts as 3, becomes 0xC1, then
            // 0x3042.
            cp = (cp << 6) | (t & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the lead byte is skipped, so a valid character that follows a broken sequence
            // is still decoded.
            ++i;
            continue;
        }
        out.push_back(n == 1 ? c : cp);
        i += n;
    }
    return out;
}

bool noteCharacters(Fonts& fonts, std::string_view text) {
    bool added = false;
    // Pure ASCII text, which needs no new glyphs, leaves here without allocating a decoded copy.
    for (unsigned char c : text)
        if (c >= 0x80) goto slow;
    return false;
slow:
    for (uint32_t cp : decodeUtf8(text)) {
        // ImGui here keeps 16-bit characters: others cannot be baked.
        if (cp < 0x80 || cp > 0xFFFF) continue;
        if (fonts.codepoints.insert(cp).second) added = true;
    }
    // Raised but not lowered here: a rebuild may already be pending for another reason.
    if (added) fonts.dirty = true;
    return added;
}

void rebuildFontAtlas(Fonts& fonts) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontGlyphRangesBuilder common;
    common.AddRanges(io.Fonts->GetGlyphRangesDefault());
    common.AddChar(0x2026); // "…"
    common.AddChar(0xFFFD);
    for (uint32_t cp : fonts.codepoints) common.AddChar(ImWchar(cp));
    // The atlas reads the ranges while building: they live in Fonts until the next rebuild.
    static_assert(sizeof(ImWchar) == sizeof(uint16_t));
    ImVector<ImWchar> built;
    common.BuildRanges(&built);
    fonts.commonRanges.assign(built.begin(), built.end());
    ImFontGlyphRangesBuilder wide;
    // BuildRanges ends its list with a zero, which is how AddRanges finds the end. The wide set
    // therefore contains the common one.
    wide.AddRanges(built.Data);
    wide.AddRanges(io.Fonts->GetGlyphRangesJapanese());
    // BuildRanges appends, so the common list must be emptied first.
    built.clear();
    wide.BuildRanges(&built);
    fonts.wideRanges.assign(built.begin(), built.end());
    // Taken only after both vectors are filled, because assign may move their storage.
    const ImWchar* commonRanges = reinterpret_cast<const ImWchar*>(fonts.commonRanges.data());
    const ImWchar* wideRanges = reinterpret_cast<const ImWchar*>(fonts.wideRanges.data());

    for (FontAsset& a : fonts.assets) {
        ImFontConfig cfg;
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        std::error_code ec;
        if (!a.file.empty() && std::filesystem::exists(a.file, ec))
            a.font = io.Fonts->AddFontFromFileTTF(a.file.c_str(), a.size, &cfg,
                                                  a.wideRange ? wideRanges : commonRanges);
        else
            a.font = nullptr;
        // A missing or unloadable file still yields a usable font: ImGui's built-in one at the
        // requested size.
        if (!a.font) {
            cfg.SizePixels = a.size;
            a.font = io.Fonts->AddFontDefault(&cfg);
        }
        // Characters the M+ face lacks (Cyrillic, Greek, more Latin, symbols such as the help
        // text's "β" and arrows) come from DejaVu Sans when it is installed; glyphs already present
        // are kept.
        if (std::filesystem::exists(kFallbackFontFile, ec)) {
            ImFontConfig merge = cfg;
            // Merging adds glyphs to the font added last, so this has to come right after the
            // asset's own font and before the next asset.
            merge.MergeMode = true;
            io.Fonts->AddFontFromFileTTF(kFallbackFontFile, a.size, &merge,
                                         a.wideRange ? wideRanges : commonRanges);
        }
    }
    // Keeps the atlas from being built without any font.
    if (fonts.assets.empty()) io.Fonts->AddFontDefault();
    io.Fonts->Build();
    io.FontDefault = fonts.assets.empty() ? nullptr : fonts.assets.front().font;
    // On the first build there is no earlier texture to release.
    if (fonts.uploaded) ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    fonts.uploaded = true;
    fonts.dirty = false;
}

} // namespace platform
