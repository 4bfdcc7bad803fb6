// Every fixed text the window shows, in one place. Each one is a message id of the window's
// catalogues (po/ja.po and po/en.po): the window shows tr(catalogue, id), so a text added here
// (or anywhere in the window's code) needs an entry in both catalogues; the catalogue test
// (tests/app/message_catalogue_test.cpp) names what is missing. Texts with "%s" are formats
// filled with trf(). The font atlas holds the characters of both catalogues (catalogueTexts).
#pragma once

namespace app {

inline constexpr const char* kWindowTitle = "試験運用版 Varnholt β3";
inline constexpr const char* kWaitingText = "Please wait a minutes...";

// Outcomes of opens and saves.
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
inline constexpr const char* kLogButtonWithFailures = "ログ (失敗 %s)";
inline constexpr const char* kListingTitleFormat = "一覧: %s  (%s)"; // the bundle's name, its lines
inline constexpr const char* kDismissCaption = "×";
// The question before a save replaces files (a GTK dialog: its characters need no atlas).
inline constexpr const char* kReplaceTitle = "上書きの確認";
inline constexpr const char* kReplaceText = "次のファイルはすでにあります。置き換えますか?";
inline constexpr const char* kReplaceAll = "すべて置き換える";
inline constexpr const char* kReplaceKeepMaterial = ".materialは残す(gpbのみ保存)";
inline constexpr const char* kReplaceCancel = "キャンセル";
// Printed after a save that kept the existing .material: "robot.material: 元のまま残しました".
inline constexpr const char* kKeptMaterialLine = "元のまま残しました";

// The four panels (the conversion choices' captions are in pipeline/option_table.cpp).
inline constexpr const char* kMainPanelTitle = "設定";
inline constexpr const char* kFpsCaption = "fps";
inline constexpr const char* kCounterCaption = "カウンタ";
inline constexpr const char* kInputPanelTitle = "入力設定";
inline constexpr const char* kPreviewPanelTitle = "プレビュー設定";
inline constexpr const char* kOutputPanelTitle = "出力設定";
inline constexpr const char* kOpenCaption = "開く";
inline constexpr const char* kClearCaption = "クリア";
inline constexpr const char* kSaveCaption = "gpb出力";
inline constexpr const char* kSplitCaption = "面分割";
inline constexpr const char* kAmbientCaption = "周辺照明";
inline constexpr const char* kGridCaption = "グリッド表示";
inline constexpr const char* kBackgroundCaption = "背景色";
inline constexpr const char* kWireframeCaption = "ワイヤーフレーム表示";
inline constexpr const char* kTurntableCaption = "回転";
inline constexpr const char* kEngineLookCaption = "エンジンと同じ表示";

// The animation player's panel.
inline constexpr const char* kPlayerTitle = "アニメーション";
inline constexpr const char* kPlayCaption = "再生";
inline constexpr const char* kPauseCaption = "一時停止";
inline constexpr const char* kLoopCaption = "ループ";
inline constexpr const char* kNoId = "(IDなし)"; // an animation or node without a name

// The open and save dialogs: every kind the window opens first (the default), then one filter per
// kind (its caption in pipeline/model_formats.cpp) and every file; a save offers .gpb.
inline constexpr const char* kOpenDialogTitle = "開く";
inline constexpr const char* kSaveDialogTitle = "名前をつけて保存";
inline constexpr const char* kFilterOpenable = "開けるファイル(%s)"; // "*.mqo, *.mqoz, *.gpb"
inline constexpr const char* kFilterAll = "すべてのファイル";
// The file choosers' buttons ("_" marks the access key).
inline constexpr const char* kDialogCancel = "キャンセル(_C)";
inline constexpr const char* kDialogOpen = "開く(_O)";
inline constexpr const char* kDialogSave = "保存(_S)";

// The help window, when readme.txt cannot be read.
inline constexpr const char* kHelpUnreadable = "ヘルプファイル %s を読めません: %s";

// The list of the model in the window title (formats).
inline constexpr const char* kModelTitleFormat = "%s - %s: オブジェクト %s、頂点 %s、三角形 %s、材質 %s";
inline constexpr const char* kBundleTitleFormat = "%s - %s: ノード %s、頂点 %s、三角形 %s、材質 %s";

// The outline of an opened bundle.
inline constexpr const char* kOutlineTitle = "アウトライン: %s";
inline constexpr const char* kOutlineNodes = "ノード (%s)";
inline constexpr const char* kOutlineMaterials = "マテリアル (%s)";
inline constexpr const char* kOutlineNoMaterialFile =
    "マテリアル (%s): バンドルの横に.materialがないため灰色で表示します";
inline constexpr const char* kOutlineMaterialFileUnread =
    "マテリアル (%s): バンドルの横の.materialを読めないため灰色で表示します(%s)";
inline constexpr const char* kOutlineAnimations = "アニメーション (%s)";
inline constexpr const char* kOutlineReadStopped = "読み込みが止まりました: %s";
inline constexpr const char* kOutlineJoint = "  [ジョイント]";
inline constexpr const char* kOutlineCamera = "  [カメラ]";
inline constexpr const char* kOutlineLight = "  [ライト]";
inline constexpr const char* kOutlineSkin = "  [スキン: ジョイント %s]";
inline constexpr const char* kOutlineMesh = "メッシュ %s: 頂点 %s";
inline constexpr const char* kOutlinePart = "パート %s: インデックス %s (%s)、材質 %s";
inline constexpr const char* kOutlineBits = "%sビット";
inline constexpr const char* kOutlineNone = "(なし)";
inline constexpr const char* kOutlineColour = "  色 %s";
inline constexpr const char* kOutlineTexture = "  テクスチャ %s";
inline constexpr const char* kOutlineAnimation = "%s: チャンネル %s、%s秒";
inline constexpr const char* kOutlineChannel = "%s  %s: キー %s";
inline constexpr const char* kOutlineKeyTimes = "、%s-%s ミリ秒";
inline constexpr const char* kOutlineNotPlayed = " (再生されません)";

// Every text above, for the catalogue test.
inline constexpr const char* kAllUiTexts[] = {
    kWindowTitle,
    kWaitingText,
    kMsgShown,
    kMsgFailed,
    kMsgOpenFailed,
    kMsgLoadFailed,
    kMsgWritten,
    kMsgShownWithWarnings,
    kMsgWrittenWithWarnings,
    kWorkPanelTitle,
    kCancelCaption,
    kStageReading,
    kStageConverting,
    kStageUploading,
    kStageWriting,
    kLogButton,
    kLogTitle,
    kListingButton,
    kLogButtonWithFailures,
    kListingTitleFormat,
    kDismissCaption,
    kReplaceTitle,
    kReplaceText,
    kReplaceAll,
    kReplaceKeepMaterial,
    kReplaceCancel,
    kKeptMaterialLine,
    kMainPanelTitle,
    kFpsCaption,
    kCounterCaption,
    kInputPanelTitle,
    kPreviewPanelTitle,
    kOutputPanelTitle,
    kOpenCaption,
    kClearCaption,
    kSaveCaption,
    kSplitCaption,
    kAmbientCaption,
    kGridCaption,
    kBackgroundCaption,
    kWireframeCaption,
    kTurntableCaption,
    kEngineLookCaption,
    kPlayerTitle,
    kPlayCaption,
    kPauseCaption,
    kLoopCaption,
    kNoId,
    kOpenDialogTitle,
    kSaveDialogTitle,
    kFilterOpenable,
    kFilterAll,
    kDialogCancel,
    kDialogOpen,
    kDialogSave,
    kHelpUnreadable,
    kModelTitleFormat,
    kBundleTitleFormat,
    kOutlineTitle,
    kOutlineNodes,
    kOutlineMaterials,
    kOutlineNoMaterialFile,
    kOutlineMaterialFileUnread,
    kOutlineAnimations,
    kOutlineReadStopped,
    kOutlineJoint,
    kOutlineCamera,
    kOutlineLight,
    kOutlineSkin,
    kOutlineMesh,
    kOutlinePart,
    kOutlineBits,
    kOutlineNone,
    kOutlineColour,
    kOutlineTexture,
    kOutlineAnimation,
    kOutlineChannel,
    kOutlineKeyTimes,
    kOutlineNotPlayed,
};

} // namespace app
