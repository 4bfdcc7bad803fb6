#include "app/diagnostic_lines.h"

#include "io/path_names.h"

#include <cstring>

namespace app {

namespace {

struct Wording {
    const char* kind;
    const char* before; // text before the subject ("" when the line names none)
    const char* after;
};

const Wording kWordings[] = {
    {io::kind::kReadingStopped, "",
     "バイナリ頂点データ(BVertex)のオブジェクトで読み込みを止めました。以降は含まれません"},
    {io::kind::kEndsInsideChunk, "",
     "ファイルがチャンクの途中で終わっています(壊れています)。読めた所までを表示します"},
    {io::kind::kTextureNotFound, "テクスチャ ",
     " が見つかりません(白で表示します。ゲーム側で用意しないとエンジンが止まります)"},
    {io::kind::kTextureUnreadable, "テクスチャ ", " を読み込めません(白で表示します)"},
    {io::kind::kTextureOverBudget, "テクスチャ ",
     " はメモリの上限を超えるため読み込みません(白で表示します)"},
    {io::kind::kTextureFormat, "テクスチャ ",
     " はエンジンが読めない形式です(.png .pvr .ddsのみ。PNGで出力できます)"},
    {io::kind::kTextureAbsolutePath, "テクスチャ ", " は絶対パスです。.materialにはファイル名だけが入ります"},
    {io::kind::kTextureNotWritten, "テクスチャ ", " をPNGにできませんでした"},
    {io::kind::kTextureNotBeside, "テクスチャ ",
     " が.materialの横にありません。エンジンはゲームのフォルダと.materialの横を探します"
     "(「テクスチャをPNGで出力」で横に書き出せます)"},
    {io::kind::kMaterialNameRunsOn, "",
     "材質名が属性(shader, col, tex...)まで続いています。名前を閉じる引用符が半角の\"ではありません"},
    {io::kind::kTextureCopyRenamed, "テクスチャを ", " として出力しました(同じ名前の別のファイルは残します)"},
    {io::kind::kFaceCornerOutOfRange, "", "無い頂点を使う面を除外しました"},
    {io::kind::kFaceMaterialOutOfRange, "", "無い材質の面を除外しました"},
    {io::kind::kFaceTooFewCorners, "", "頂点が3つ未満の面を除外しました"},
    {io::kind::kVertexOverflow, "", "座標が大きすぎる頂点とそれを使う面を除外しました"},
    {io::kind::kIdRenamed, "IDを ", " にしました(名前が重複または空)"},
    {io::kind::kIdCut, "IDを ", " に短くしました"},
    {io::kind::kMaterialRenamed, "材質名を ", " にしました(エンジンが探せない名前または重複)"},
    {io::kind::kAnimationMissing, "アニメーション設定 ", " がありません"},
    {io::kind::kAnimationUnreadable, "アニメーション設定 ", " を読めません"},
    {io::kind::kAnimationInvalid, "アニメーション設定 ", " が正しくありません"},
    {io::kind::kAnimationKeyOrder, "",
     "アニメーションのキーの時刻が重複しているか、順番どおりではありません"},
    {io::kind::kIndices32, "", "頂点が65536を超えるメッシュは32ビットのインデックスを使います"},
    {io::kind::kDefaultMaterial, "", "材質が無いため、面に既定の白い材質を使います"},
};

// Kinds whose entries are fixed lines of their own, shown as they are worded, one line per entry
// and without the file name: the writer's "Not found<id>" lines and the skipped channels.
const char* const kShownAsWorded[] = {io::kind::kChildNotFound, io::kind::kChannelSkipped};

bool shownAsWorded(const std::string& kind) {
    for (const char* k : kShownAsWorded)
        if (kind == k) return true;
    return false;
}

std::string placeJa(const io::Diagnostic& d) {
    std::string out;
    auto part = [&out](const std::string& text) {
        if (!out.empty()) out += "、";
        out += text;
    };
    if (!d.object.empty()) part("オブジェクト「" + d.object + "」");
    if (!d.material.empty()) part("材質「" + d.material + "」");
    if (d.face >= 0) part("面 " + std::to_string(d.face));
    if (d.line > 0) part("行 " + std::to_string(d.line));
    if (d.column > 0) part("桁 " + std::to_string(d.column));
    return out;
}

} // namespace

std::vector<std::string> diagnosticLinesJa(const std::string& fileName, const io::Diagnostics& diagnostics) {
    std::vector<std::string> lines;
    for (const io::DiagnosticGroup& group : io::groupByKind(diagnostics)) {
        const io::Diagnostic& first = group.first;
        if (shownAsWorded(first.kind)) {
            for (const io::Diagnostic& entry : diagnostics.entries)
                if (entry.kind == first.kind) lines.push_back(entry.text);
            continue;
        }
        std::string line = fileName + (group.severity == io::Severity::warning ? ": 警告: " : ": 情報: ");
        const Wording* wording = nullptr;
        for (const Wording& w : kWordings)
            if (first.kind == w.kind) wording = &w;
        if (!wording)
            line += first.text;
        else if (*wording->before)
            line += std::string(wording->before) + io::fileNameOf(first.subject) + wording->after;
        else
            line += wording->after;
        const std::string place = placeJa(first);
        if (group.count > 1)
            line +=
                "(" + std::to_string(group.count) + "件" + (place.empty() ? "" : "、最初: " + place) + ")";
        else if (!place.empty())
            line += "(" + place + ")";
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace app
