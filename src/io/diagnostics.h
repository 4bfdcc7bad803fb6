// Problems found while reading, converting and saving one document: one list per job, each entry
// with a kind, where it was found and one short line of text. Producers that can meet the same
// problem many times (faces, say) add one entry per object with a count rather than one per
// occurrence, so a list stays small whatever the input. Shown grouped by kind: the first example
// and how many there were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace io {

enum class Severity { info, warning };

// The kinds, as stable short names (they appear in reports read by other programs).
namespace kind {
inline constexpr const char* kReadingStopped = "reading-stopped";    // binary vertex data
inline constexpr const char* kEndsInsideChunk = "ends-inside-chunk"; // the document is cut short
inline constexpr const char* kTextureNotFound = "texture-not-found";
inline constexpr const char* kTextureUnreadable = "texture-unreadable";  // found, but not decoded
inline constexpr const char* kTextureOverBudget = "texture-over-budget"; // decoded textures too big
inline constexpr const char* kTextureFormat = "texture-format";          // the engine cannot load it
inline constexpr const char* kTextureAbsolutePath = "texture-absolute-path";
inline constexpr const char* kTextureNotWritten = "texture-not-written";
inline constexpr const char* kTextureNotBeside = "texture-not-beside";         // the engine will not find it
inline constexpr const char* kTextureCopyRenamed = "texture-copy-renamed";     // info: wood_2.png
inline constexpr const char* kTextureOutsideFolder = "texture-outside-folder"; // reached through a link
inline constexpr const char* kTextureNameUnusable = "texture-name-unusable";   // control characters
inline constexpr const char* kTextureFoundInPack = "texture-found-in-pack";    // info: another machine's path
inline constexpr const char* kFaceCornerOutOfRange = "face-corner-out-of-range";
inline constexpr const char* kFaceMaterialOutOfRange = "face-material-out-of-range";
inline constexpr const char* kFaceTooFewCorners = "face-too-few-corners";
inline constexpr const char* kVertexOverflow = "vertex-coordinate-overflow"; // beyond a 32-bit float
inline constexpr const char* kIdRenamed = "id-renamed";
inline constexpr const char* kIdCut = "id-cut";
inline constexpr const char* kMaterialRenamed = "material-renamed";
inline constexpr const char* kMaterialNameRunsOn = "material-name-runs-on"; // its attributes were lost
inline constexpr const char* kChannelSkipped = "animation-channel-skipped";
inline constexpr const char* kAnimationKeyOrder = "animation-key-order"; // kept: the engine plays them
inline constexpr const char* kAnimationMissing = "animation-description-missing";
inline constexpr const char* kAnimationUnreadable = "animation-description-unreadable";
inline constexpr const char* kAnimationInvalid = "animation-description-invalid";
inline constexpr const char* kIndices32 = "indices-32-bit";                     // info
inline constexpr const char* kDefaultMaterial = "default-material";             // info: the document had none
inline constexpr const char* kHiddenObjectsLeftOut = "hidden-objects-left-out"; // info: visible 0
inline constexpr const char* kRigUnreadable = "rig-unreadable";   // the bones file: converted without bones
inline constexpr const char* kSkinInfluences = "skin-influences"; // more than four bones on a vertex
inline constexpr const char* kSkinWeightUnmatched = "skin-weight-unmatched"; // a weight for no vertex
inline constexpr const char* kSkinUnweighted = "skin-unweighted";  // vertices of a skin without weights
inline constexpr const char* kSkinJointLimit = "skin-joint-limit"; // more joints than the shaders hold
// Information: what of the materials the bundle cannot carry (convert/material_report.h).
inline constexpr const char* kMaterialReflection = "material-reflection";
inline constexpr const char* kMaterialRefraction = "material-refraction";
inline constexpr const char* kMaterialShaderParameters = "material-shader-parameters";
inline constexpr const char* kMaterialAlphaPlane = "material-alpha-plane";
inline constexpr const char* kMaterialBump = "material-bump";
inline constexpr const char* kMaterialHighlight = "material-highlight";
// A child id that names no node: its text is the writer's line, "Not found<id>" of a node's child
// or "Not found,<id>" of the scene's, shown as it is, one line per entry.
inline constexpr const char* kChildNotFound = "child-not-found";

// Every kind above, for code that must have something for each (the window's wordings).
inline constexpr const char* kAll[] = {
    kReadingStopped,
    kEndsInsideChunk,
    kTextureNotFound,
    kTextureUnreadable,
    kTextureOverBudget,
    kTextureFormat,
    kTextureAbsolutePath,
    kTextureNotWritten,
    kTextureNotBeside,
    kTextureCopyRenamed,
    kTextureOutsideFolder,
    kTextureNameUnusable,
    kTextureFoundInPack,
    kFaceCornerOutOfRange,
    kFaceMaterialOutOfRange,
    kFaceTooFewCorners,
    kVertexOverflow,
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
    kDefaultMaterial,
    kHiddenObjectsLeftOut,
    kRigUnreadable,
    kSkinInfluences,
    kSkinWeightUnmatched,
    kSkinUnweighted,
    kSkinJointLimit,
    kMaterialReflection,
    kMaterialRefraction,
    kMaterialShaderParameters,
    kMaterialAlphaPlane,
    kMaterialBump,
    kMaterialHighlight,
    kChildNotFound,
};
} // namespace kind

struct Diagnostic {
    std::string kind; // one of io::kind, or another short stable name
    Severity severity = Severity::warning;
    std::string text;     // one short English line, without the file name
    std::string subject;  // what it is about when that is a name: a texture, an id, a file
    std::string object;   // where: the object's name, "" when it is not about one
    std::string material; // the material's name, "" when it is not about one
    int64_t face = -1;    // 0-based face number within the object, -1 when none
    int64_t line = 0;     // 1-based line of the document (or of the JSON text), 0 when none
    int64_t column = 0;   // 1-based column with line, 0 when none
    uint64_t count = 1;   // how many occurrences this entry stands for; the entry describes the first
};

struct Diagnostics {
    std::vector<Diagnostic> entries; // in the order found

    void add(Diagnostic entry) { entries.push_back(std::move(entry)); }
    void warning(std::string kindName, std::string text);
    void info(std::string kindName, std::string text);
    void append(const Diagnostics& other) {
        entries.insert(entries.end(), other.entries.begin(), other.entries.end());
    }
    bool empty() const { return entries.empty(); }
    bool hasWarnings() const;
};

// All entries of one kind: the first one found and the sum of their counts.
struct DiagnosticGroup {
    Diagnostic first;
    uint64_t count = 0;
    Severity severity = Severity::info; // the highest in the group
};

// Groups by kind, in the order each kind was first found.
std::vector<DiagnosticGroup> groupByKind(const Diagnostics& diagnostics);

// "object "wing", material "metal", face 12, line 40"; "" when the entry says nowhere.
std::string describePlace(const Diagnostic& entry);

// One line for a group: the first entry's text, its place in parentheses, and "(N in all)" when
// the group stands for more than one occurrence.
std::string describeGroup(const DiagnosticGroup& group);

} // namespace io
