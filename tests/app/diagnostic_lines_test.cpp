#include "app/diagnostic_lines.h"

#include <gtest/gtest.h>

// Every kind of problem has its own Japanese wording in the window: none falls back to the
// English text the command line prints. Skipped channels are shown by their own described line.
TEST(DiagnosticLines, EveryKindHasItsWindowWording) {
    using namespace io::kind;
    // Every kind of io/diagnostics.h (add a new one here with its wording).
    const char* const all[] = {
        kReadingStopped,
        kEndsInsideChunk,
        kTextureNotFound,
        kTextureUnreadable,
        kTextureFormat,
        kTextureAbsolutePath,
        kTextureNotWritten,
        kTextureNotBeside,
        kTextureCopyRenamed,
        kFaceCornerOutOfRange,
        kFaceMaterialOutOfRange,
        kFaceTooFewCorners,
        kIdRenamed,
        kIdCut,
        kMaterialRenamed,
        kMaterialNameRunsOn,
        kChannelSkipped,
        kAnimationKeyOrder,
        kAnimationMissing,
        kAnimationUnreadable,
        kAnimationInvalid,
        kIndices32,
    };
    for (const char* kind : all) {
        if (std::string(kind) == io::kind::kChannelSkipped) continue;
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
        EXPECT_EQ(lines[0].find("English fallback"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].rfind("m.mqo: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("オブジェクト「obj」"), std::string::npos) << lines[0];
    }
}
