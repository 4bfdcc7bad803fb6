// Every fixed text the program draws, in one table, so the font atlas holds their characters
// before the first panel is measured.
#pragma once

namespace app {

inline constexpr const char* kWindowTitle = "試験運用版 Varnholt β3";
inline constexpr const char* kWaitingText = "Please wait a minutes...";

inline constexpr const char* kMsgShown = "表示しました";
inline constexpr const char* kMsgFailed = "失敗しました";
inline constexpr const char* kMsgOpenFailed = "オープンに失敗しました";
inline constexpr const char* kMsgLoadFailed = "ロードに失敗しました";
inline constexpr const char* kMsgWritten = "出力しました";
inline constexpr const char* kMsgShownWithWarnings = "表示しました(警告があります)";
inline constexpr const char* kMsgWrittenWithWarnings = "出力しました(警告があります)";

// Work in the background: the progress panel's title, its cancel button and the stage names.
inline constexpr const char* kWorkPanelTitle = "処理中";
inline constexpr const char* kCancelCaption = "キャンセル (Esc)";
inline constexpr const char* kStageReading = "読み込み中";
inline constexpr const char* kStageConverting = "変換中";
inline constexpr const char* kStageUploading = "GPUへ転送中";
inline constexpr const char* kStageWriting = "書き出し中";

// The status strip, the log and the listing window.
inline constexpr const char* kLogButton = "ログ";
inline constexpr const char* kLogTitle = "ログ (開いてからの結果と警告)";
inline constexpr const char* kListingButton = "一覧";
inline constexpr const char* kListingTitle = "一覧";
inline constexpr const char* kFailureCount = "失敗";
// The question before a save replaces files (a GTK dialog: its characters need no atlas).
inline constexpr const char* kReplaceTitle = "上書きの確認";
inline constexpr const char* kReplaceText = "次のファイルはすでにあります。置き換えますか?";
inline constexpr const char* kReplaceAll = "すべて置き換える";
inline constexpr const char* kReplaceKeepMaterial = ".materialは残す(gpbのみ保存)";
inline constexpr const char* kReplaceCancel = "キャンセル";
// Printed after a save that kept the existing .material: "robot.material: 元のまま残しました".
inline constexpr const char* kKeptMaterialLine = "元のまま残しました";

inline constexpr const char* kAllUiTexts[] = {
    kLogButton,
    kLogTitle,
    kListingButton,
    kListingTitle,
    kFailureCount,
    "×",
    kWindowTitle,
    kWaitingText,
    kMsgShown,
    kMsgFailed,
    kMsgOpenFailed,
    kMsgLoadFailed,
    kMsgWritten,
    kMsgShownWithWarnings,
    kMsgWrittenWithWarnings,
    "警告",
    "情報",
    kWorkPanelTitle,
    kCancelCaption,
    kStageReading,
    kStageConverting,
    kStageUploading,
    kStageWriting,
    kKeptMaterialLine,
    "設定",
    "fps",
    "カウンタ",
    "入力設定",
    "プレビュー設定",
    "出力設定",
    "10倍する",
    "1倍する",
    "0.1倍する",
    "開く",
    "クリア",
    "gpb出力",
    "両面素材は面追加にする",
    "面分割",
    "単純(軽い)",
    "扇選択",
    "射影(重い)",
    "周辺照明",
    "グリッド表示",
    "背景色",
    "ワイヤーフレーム表示",
    "回転",
    "エンジンと同じ表示",
    ".materialを出力",
    "(アニメーション設定を反映)",
    "ミラーを適用",
    "材質のない面を白で表示・出力",
    "テクスチャをPNGで出力",
    "名前をつけて保存",
    "gpbファイル(*.gpb)",
    "開けるファイル(*.mqo, *.mqoz, *.gpb)",
    "Metasequoiaファイル(*.mqo)",
    "圧縮Metasequoiaファイル(*.mqoz)",
    "すべてのファイル",
    "…",
};

} // namespace app
