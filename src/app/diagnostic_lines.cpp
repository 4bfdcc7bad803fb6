/*
 * Condenses a list of diagnostics into the lines of the window's text area. Entries are grouped by
 * kind; the kind picks a wording from a table, and the wording is filled with the subject's file
 * name, the number of entries and the place of the first one. Kinds without a wording fall back on
 * the diagnostic's own text, and a few kinds bypass all this and are copied entry by entry. Each
 * text passes through the message catalogue except those copied entries.
 */
#include "app/diagnostic_lines.h"

#include "io/path_names.h"

#include <cstring>

namespace app {

namespace {

// The window's wording of each kind; "%s" is the subject's file name, where the line names one.
struct Wording {
    const char* kind;
    // Handed to trf together with the catalogue, so a translation has to be found by this exact
    // text; changing a wording here means changing its translations too.
    const char* format;
};

// The order of the rows has no effect on the output, since they are searched by kind. A kind left
// out is still reported, with its diagnostic's own text.
const Wording kWordings[] = {
    {io::kind::kReadingStopped,
     "バイナリ頂点データ(BVertex)のオブジェクトで読み込みを止めました。以降は含まれません"},
    {io::kind::kEndsInsideChunk,
     "ファイルがチャンクの途中で終わっています(壊れています)。読めた所までを表示します"},
    {io::kind::kTextureNotFound,
     "テクスチャ %s が見つかりません(白で表示します。ゲーム側で用意しないとエンジンが止まります)"},
    {io::kind::kTextureUnreadable, "テクスチャ %s を読み込めません(白で表示します)"},
    {io::kind::kTextureOverBudget, "テクスチャ %s はメモリの上限を超えるため読み込みません(白で表示します)"},
    {io::kind::kTextureFormat,
     "テクスチャ %s はエンジンが読めない形式です(.png .pvr .ddsのみ。PNGで出力できます)"},
    {io::kind::kTextureAbsolutePath, "テクスチャ %s は絶対パスです。.materialにはファイル名だけが入ります"},
    {io::kind::kTextureNotWritten, "テクスチャ %s をPNGにできませんでした"},
    {io::kind::kTextureNotBeside, "テクスチャ %s "
                                  "が.materialの横にありません。エンジンはゲームのフォルダと."
                                  "materialの横を探します(「テクスチャをPNGで出力」で横に書き出せます)"},
    {io::kind::kMaterialNameRunsOn,
     "材質名が属性(shader, col, tex...)まで続いています。名前を閉じる引用符が半角の\"ではありません"},
    {io::kind::kTextureCopyRenamed, "テクスチャを %s として出力しました(同じ名前の別のファイルは残します)"},
    {io::kind::kTextureOutsideFolder, "テクスチャ %s はモデルのフォルダの外のファイルへのリンクです"},
    {io::kind::kTextureFoundInPack,
     "テクスチャ %s は別のPCのパスのため、モデルの周りの同じフォルダ構成の場所から読みました"},
    {io::kind::kTextureNameUnusable, "テクスチャ名 %s に制御文字があり、エンジンは使えません"},
    {io::kind::kFaceCornerOutOfRange, "無い頂点を使う面を除外しました"},
    {io::kind::kFaceMaterialOutOfRange, "無い材質の面を除外しました"},
    {io::kind::kFaceTooFewCorners, "頂点が3つ未満の面を除外しました"},
    {io::kind::kVertexOverflow, "座標が大きすぎる頂点とそれを使う面を除外しました"},
    {io::kind::kIdRenamed, "IDを %s にしました(名前が重複または空)"},
    {io::kind::kIdCut, "IDを %s に短くしました"},
    {io::kind::kMaterialRenamed, "材質名を %s にしました(エンジンが探せない名前または重複)"},
    {io::kind::kAnimationMissing, "アニメーション設定 %s がありません"},
    {io::kind::kAnimationUnreadable, "アニメーション設定 %s を読めません"},
    {io::kind::kAnimationInvalid, "アニメーション設定 %s が正しくありません"},
    {io::kind::kAnimationKeyOrder, "アニメーションのキーの時刻が重複しているか、順番どおりではありません"},
    {io::kind::kIndices32, "頂点が65536を超えるメッシュは32ビットのインデックスを使います"},
    {io::kind::kDefaultMaterial, "材質が無いため、面に既定の白い材質を使います"},
    {io::kind::kHiddenObjectsLeftOut,
     "非表示のオブジェクトを除外しました(「非表示のオブジェクトも出力」で残せます)"},
    {io::kind::kSkinJointLimit, "ボーンがエンジンのシェーダーで扱える数を超えています"},
    {io::kind::kSkinUnweighted, "ウェイトの無い頂点は最初のボーンに従います"},
    {io::kind::kSkinWeightUnmatched, "無い頂点やオブジェクトへのウェイトを無視しました"},
    {io::kind::kSkinInfluences, "5つ以上のボーンのウェイトを持つ頂点は、大きい4つを残して合計100%にしました"},
    {io::kind::kMaterialReflection,
     "材質の映り込み(reflect)はエンジンの標準シェーダーに無いため出力しません"},
    {io::kind::kMaterialRefraction, "材質の屈折(refract)はエンジンの標準シェーダーに無いため出力しません"},
    {io::kind::kMaterialShaderParameters, "MaterialEx2のシェーダー設定は出力しません"},
    {io::kind::kMaterialAlphaPlane, "アルファプレーン(aplane)の透明度は出力しません"},
    {io::kind::kMaterialBump, "バンプマップは出力しません"},
    {io::kind::kMaterialHighlight, "ハイライトの強さと色はエンジンでは白・最大の強さになります"},
    {io::kind::kRigUnreadable, "ボーンとウェイトのファイル %s を読めません。ボーン無しで変換します"},
};

// Kinds whose entries are fixed lines of their own, shown as they are worded, one line per entry
// and without the file name: the writer's "Not found<id>" lines and the skipped channels.
const char* const kShownAsWorded[] = {io::kind::kChildNotFound, io::kind::kChannelSkipped};

bool shownAsWorded(const std::string& kind) {
    // Compares the characters, not the pointers, because kind is a std::string.
    for (const char* k : kShownAsWorded)
        if (kind == k) return true;
    return false;
}

// Joins whatever is known of the place and returns "" when nothing is. Object "body" with face 12
// and no line gives "オブジェクト「body」、面 12".
std::string placeOf(const io::Diagnostic& d, const MessageCatalogue& texts) {
    std::string out;
    auto part = [&out, &texts](const char* format, const std::string& text) {
        // The separator goes before every part but the first, which is the one that finds out
        // still empty.
        if (!out.empty()) out += tr(texts, "、");
        out += trf(texts, format, {text});
    };
    if (!d.object.empty()) part("オブジェクト「%s」", d.object);
    if (!d.material.empty()) part("材質「%s」", d.material);
    // Faces count from 0, so 0 is a real face and a negative number means none; for line and
    // column 0 already means unknown.
    if (d.face >= 0) part("面 %s", std::to_string(d.face));
    if (d.line > 0) part("行 %s", std::to_string(d.line));
    if (d.column > 0) part("桁 %s", std::to_string(d.column));
    return out;
}

} // namespace

// Three entries of the kind for faces with too few corners, all warnings in a.mqo and the first at
// object "body", face 12, become one line: "a.mqo: 警告: 頂点が3つ未満の面を除外しました(3件、最初: オブジェクト「body」、面
// 12)".
std::vector<std::string> diagnosticLines(const std::string& fileName, const io::Diagnostics& diagnostics,
                                         const MessageCatalogue& texts) {
    std::vector<std::string> lines;
    for (const io::DiagnosticGroup& group : io::groupByKind(diagnostics)) {
        const io::Diagnostic& first = group.first;
        if (shownAsWorded(first.kind)) {
            // The group is used only for its kind here; the full list is walked again to reach
            // every entry, so they come out together at the place of the group.
            for (const io::Diagnostic& entry : diagnostics.entries)
                if (entry.kind == first.kind) lines.push_back(entry.text);
            continue;
        }
        const Wording* wording = nullptr;
        for (const Wording& w : kWordings)
            if (first.kind == w.kind) wording = &w;
        // Only the file name of the subject is shown, without its folder. Wordings that have no
        // "%s" are given it as well.
        std::string what = wording ? trf(texts, wording->format, {io::fileNameOf(first.subject)})
                                   : translateReason(texts, first.text);
        const std::string place = placeOf(first, texts);
        const std::string count = std::to_string(group.count);
        // The place belongs to the first entry alone, hence the "最初" as soon as there are several.
        // A single entry shows its place without a count, and one with no place shows just the
        // wording.
        if (group.count > 1)
            what = place.empty() ? trf(texts, "%s(%s件)", {what, count})
                                 : trf(texts, "%s(%s件、最初: %s)", {what, count, place});
        else if (!place.empty())
            what = trf(texts, "%s(%s)", {what, place});
        // Every severity other than warning is labelled as information.
        lines.push_back(trf(texts, group.severity == io::Severity::warning ? "%s: 警告: %s" : "%s: 情報: %s",
                            {fileName, what}));
    }
    return lines;
}

} // namespace app
