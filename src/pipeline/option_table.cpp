/*
 * Declares every option once, as a row that joins its command-line word, settings key, widget and
 * help to the setting behind it. Values travel as text: a row's get turns the setting into text
 * and its put stores text back, so the command line and the panels can share the same rows.
 * setOption is the checked way in; it tests a value against the row's type before put sees it. The
 * helpers at the end look rows up and take the list of choices apart.
 */
#include "pipeline/option_table.h"

#include <algorithm>

namespace pipeline {

namespace {

// The text form of an on/off setting. The puts compare with "yes", so what a get returns can be
// handed back to the same row's put unchanged.
std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

// The settings behind the rows, as text. A choice's value is its name in the row's values.
constexpr const char* kScaleNames[] = {"10", "1", "0.1"};
// Indexed by SplitMode's number, so the order must follow the enum: simple 0, fan 1, projection 2.
// The same words stand in the split row's values; a name changed in one place alone would pass the
// check in setOption and then match nothing in put, or be refused before it got there.
constexpr const char* kSplitNames[] = {"simple", "fan", "projection"};

// The comparison is exact, which works because the scale row's put copies its number from kScales
// itself, 0.1 included. A scale set in another way that equals no entry is shown as "1".
std::string scaleName(double scale) {
    // kScales and kScaleNames are paired by index, 10.0 with "10" and 0.1 with "0.1", so a new
    // scale needs an entry at the same place in both, and in the row's values.
    for (size_t i = 0; i < std::size(kScales); ++i)
        if (kScales[i] == scale) return kScaleNames[i];
    return "1";
}

constexpr unsigned kConverts = kConvertCommand | kRenderCommand; // what changes the converted model

} // namespace

// The order of the rows matters to walkArguments, which takes the first row of the command that
// fits a word. Rows such as output, jobs and quiet have neither get nor put: their values live
// outside ConversionSettings, and the caller has to pick them up as they are seen.
const std::vector<OptionRow>& optionTable() {
    using T = OptionType;
    using P = OptionPanel;
    using W = OptionWidget;
    using S = ConversionSettings;
    using V = std::string_view;
    // Built on the first call and kept until the program ends, so pointers to rows, such as those
    // findOption returns, stay valid. A flag's flagValue is the text that its word stands for, not
    // whether the word was given: "--no-mirror" carries "no", and put then sets mirror to false.
    // The row is named for the setting, so its get still answers "yes" while the mirror is
    // applied.
    static const std::vector<OptionRow> rows = {
        {.name = "output",
         .word = "--output",
         .alias = "-o",
         .type = T::file,
         .values = "OUT",
         .help = "the bundle to write (one input only); for render, the picture",
         .commands = kConverts},
        {.name = "scale",
         .word = "--scale",
         .type = T::choice,
         .values = "10|1|0.1",
         .defaultValue = "1",
         .help = "multiplies every position",
         .commands = kConverts,
         .settingsKey = "scale",
         .panel = P::main,
         .widgetKind = W::radio,
         .widget = "rb_deci",
         .captions = {"10倍する", "1倍する", "0.1倍する"},
         .get = [](const S& s) { return scaleName(s.model.scale); },
         .put =
             [](S& s, V v) {
                 // The value "0.1" matches index 2 and stores kScales[2]. A value that matches no
                 // name leaves the scale unchanged.
                 for (size_t i = 0; i < std::size(kScales); ++i)
                     if (v == kScaleNames[i]) s.model.scale = kScales[i];
             }},
        {.name = "double-sided",
         .word = "--double-sided",
         .help = "adds reversed faces for double-sided materials",
         .commands = kConverts,
         .settingsKey = "double_sided_faces",
         .panel = P::input,
         .widgetKind = W::checkBox,
         .widget = "cb_dblface",
         .captions = {"両面素材は面追加にする"},
         .get = [](const S& s) { return yesNo(s.model.doubleSided); },
         .put = [](S& s, V v) { s.model.doubleSided = v == "yes"; },
         .flagValue = "yes"},
        {.name = "split",
         .word = "--split",
         .type = T::choice,
         .values = "simple|fan|projection",
         .defaultValue = "projection",
         .help = "how polygons with more than three corners become triangles",
         .commands = kConverts,
         .settingsKey = "face_split",
         .panel = P::input,
         .widgetKind = W::radio,
         .widget = "rb_cutting",
         .captions = {"単純(軽い)", "扇選択", "射影(重い)"},
         .get = [](const S& s) { return std::string(kSplitNames[std::clamp(int(s.model.split), 0, 2)]); },
         .put =
             [](S& s, V v) {
                 // The index of the matching name is the enum's number: "fan" is found at 1 and
                 // becomes SplitMode::fan. The bound 3 is the number of names and must grow with
                 // them.
                 for (int i = 0; i < 3; ++i)
                     if (v == kSplitNames[i]) s.model.split = SplitMode(i);
             }},
        {.name = "mirror",
         .word = "--no-mirror",
         .help = "converts only the stored half of objects with a mirror",
         .commands = kConverts,
         .settingsKey = "mirror",
         .panel = P::input,
         .widgetKind = W::checkBox,
         .widget = "cb_mirror",
         .captions = {"ミラーを適用"},
         .get = [](const S& s) { return yesNo(s.model.mirror); },
         .put = [](S& s, V v) { s.model.mirror = v == "yes"; },
         .flagValue = "no"},
        {.name = "pack-textures",
         .word = "--no-pack-textures",
         .help = "looks no texture named by another machine's C:\\ path up by its trailing folders in the "
                 "pack around the model",
         .commands = kConverts,
         .get = [](const S& s) { return yesNo(s.model.packTextures); },
         .put = [](S& s, V v) { s.model.packTextures = v == "yes"; },
         .flagValue = "no"},
        {.name = "skin",
         .word = "--no-skin",
         .help = "leaves out the bones and weights of the document's .mqx (no joints, no skins)",
         .commands = kConverts,
         .settingsKey = "skin",
         .panel = P::input,
         .widgetKind = W::checkBox,
         .widget = "cb_skin",
         .captions = {"ボーンとウェイトを適用"},
         .get = [](const S& s) { return yesNo(s.model.skin); },
         .put = [](S& s, V v) { s.model.skin = v == "yes"; },
         .flagValue = "no"},
        {.name = "default-material",
         .word = "--no-default-material",
         .help = "leaves out the faces of a document without materials (no white \"mat\")",
         .commands = kConverts,
         .settingsKey = "default_material",
         .panel = P::input,
         .widgetKind = W::checkBox,
         .widget = "cb_defmat",
         .captions = {"材質のない面を白で表示・出力"},
         .get = [](const S& s) { return yesNo(s.model.defaultMaterial); },
         .put = [](S& s, V v) { s.model.defaultMaterial = v == "yes"; },
         .flagValue = "no"},
        {.name = "smooth-by-facet",
         .word = "--smooth-all",
         .help = "smooths normals across every edge (default: only where faces meet under the object's facet "
                 "angle)",
         .commands = kConverts,
         .settingsKey = "smooth_by_facet",
         .panel = P::input,
         .widgetKind = W::checkBox,
         .widget = "cb_facet",
         .captions = {"スムージング角度を超える辺は角にする"},
         .get = [](const S& s) { return yesNo(s.model.smoothByFacet); },
         .put = [](S& s, V v) { s.model.smoothByFacet = v == "yes"; },
         .flagValue = "no"},
        {.name = "split-around-holes",
         .word = "--classic-split",
         .help = "splits faces whose outline runs round a hole as earlier releases did, filling the hole",
         .commands = kConverts,
         .settingsKey = "split_around_holes",
         .panel = P::input,
         .widgetKind = W::checkBox,
         .widget = "cb_holes",
         .captions = {"穴のある面は穴を空けて分割"},
         .get = [](const S& s) { return yesNo(s.model.splitAroundHoles); },
         .put = [](S& s, V v) { s.model.splitAroundHoles = v == "yes"; },
         .flagValue = "no"},
        {.name = "lathe",
         .word = "--no-lathe",
         .help = "keeps lathe objects as their profile lines (default: the surface they sweep, as the "
                 "modeller shows it)",
         .commands = kConverts,
         .get = [](const S& s) { return yesNo(s.model.lathe); },
         .put = [](S& s, V v) { s.model.lathe = v == "yes"; },
         .flagValue = "no"},
        {.name = "keep-hidden",
         .word = "--keep-hidden",
         .help = "converts the objects the document hides too (default: left out, as the modeller shows it)",
         .commands = kConverts,
         .settingsKey = "keep_hidden",
         .panel = P::input,
         .widgetKind = W::checkBox,
         .widget = "cb_hidden",
         .captions = {"非表示のオブジェクトも出力"},
         .get = [](const S& s) { return yesNo(s.model.keepHidden); },
         .put = [](S& s, V v) { s.model.keepHidden = v == "yes"; },
         .flagValue = "yes"},
        {.name = "classic",
         .word = "--classic",
         .help = "converts as earlier releases did, byte for byte: every newer default above off (options "
                 "after it change it again)",
         .commands = kConverts,
         .get =
             [](const S& s) {
                 // Classic is not stored anywhere, so it is worked out: the preset is applied to a
                 // copy, and if that changes nothing the settings are classic already. Fields the
                 // preset leaves alone, such as scale, are equal on both sides and cannot affect
                 // the answer. With the default settings skin is true but false in the copy, so
                 // the result is "no".
                 ConversionSettings classic = s;
                 setClassic(classic);
                 return yesNo(classic == s);
             },
         .put =
             [](S& s, V v) {
                 // Only "yes" acts. The preset overwrites fields without keeping their former
                 // values, so "no" has nothing to restore and leaves the settings as they are.
                 if (v == "yes") setClassic(s);
             },
         .flagValue = "yes"},
        {.name = "material",
         .word = "--no-material",
         .help = "writes no .material file",
         .commands = kConvertCommand,
         .settingsKey = "write_material",
         .panel = P::output,
         .widgetKind = W::checkBox,
         .widget = "cb_material",
         .captions = {".materialを出力"},
         .get = [](const S& s) { return yesNo(s.output.material); },
         .put = [](S& s, V v) { s.output.material = v == "yes"; },
         .flagValue = "no"},
        {.name = "animations",
         .word = "--animations",
         .help = "stores the animations of the JSON description beside the input (IN.json)",
         .commands = kConvertCommand,
         .settingsKey = "animations",
         .panel = P::output,
         .widgetKind = W::checkBox,
         .widget = "cb_anim",
         .captions = {"(アニメーション設定を反映)"},
         .get = [](const S& s) { return yesNo(s.output.animations); },
         .put = [](S& s, V v) { s.output.animations = v == "yes"; },
         .flagValue = "yes"},
        {.name = "textures",
         .word = "--textures",
         .type = T::choice,
         .values = "png|keep",
         .defaultValue = "png",
         .help = "png: textures the engine cannot reach are copied beside the .material as PNG; keep: names "
                 "as given",
         .commands = kConvertCommand,
         .settingsKey = "textures_png",
         .panel = P::output,
         .widgetKind = W::checkBox,
         .widget = "cb_texpng",
         .captions = {"テクスチャをPNGで出力"},
         .get = [](const S& s) { return std::string(s.output.texturesPng ? "png" : "keep"); },
         .put = [](S& s, V v) { s.output.texturesPng = v == "png"; }},
        {.name = "keep-material",
         .word = "--keep-material",
         .help = "leaves an existing .material as it is (the bundle alone is written)",
         .commands = kConvertCommand,
         .get = [](const S& s) { return yesNo(s.output.keepMaterial); },
         .put = [](S& s, V v) { s.output.keepMaterial = v == "yes"; },
         .flagValue = "yes"},
        {.name = "template",
         .word = "--template",
         .type = T::file,
         .values = "FILE",
         .help = "the text every .material starts with (default: the installed lit.material, or "
                 "template.material with --classic-material)",
         .commands = kConvertCommand,
         .get = [](const S& s) { return s.output.templatePath; },
         .put = [](S& s, V v) { s.output.templatePath = std::string(v); }},
        {.name = "classic-material",
         .word = "--classic-material",
         .help = "writes the unlit .material blocks, template and normals of earlier releases instead of "
                 "materials lit as modelled",
         .commands = kConvertCommand,
         .get = [](const S& s) { return yesNo(s.output.classicMaterial); },
         .put = [](S& s, V v) { s.output.classicMaterial = v == "yes"; },
         .flagValue = "yes"},
        {.name = "strict",
         .word = "--strict",
         .help = "fails an input that has any warning; nothing of it is written",
         .commands = kConvertCommand,
         .get = [](const S& s) { return yesNo(s.checks.strict); },
         .put = [](S& s, V v) { s.checks.strict = v == "yes"; },
         .flagValue = "yes"},
        {.name = "keep-partial",
         .word = "--keep-partial",
         .help = "converts a document that ends inside a chunk as far as it was read",
         .commands = kConvertCommand,
         .get = [](const S& s) { return yesNo(s.checks.keepPartial); },
         .put = [](S& s, V v) { s.checks.keepPartial = v == "yes"; },
         .flagValue = "yes"},
        {.name = "jobs",
         .word = "--jobs",
         .alias = "-j",
         .type = T::number,
         .values = "N",
         .defaultValue = "1",
         .help = "converts up to N inputs at once, 1 to 256",
         .commands = kConvertCommand},
        {.name = "quiet",
         .word = "--quiet",
         .alias = "-q",
         .help = "prints no warnings",
         .commands = kConvertCommand,
         .flagValue = "yes"},
        {.name = "report",
         .word = "--report",
         .type = T::file,
         .values = "FILE.json",
         .help = "writes the statistics and the problems of every input as JSON",
         .commands = kConvertCommand},
        {.name = "depfile",
         .word = "--depfile",
         .type = T::file,
         .values = "FILE",
         .help = "writes a Make/Ninja dependency file: each bundle and every file its conversion read",
         .commands = kConvertCommand},
        {.name = "size",
         .word = "--size",
         .alias = "-s",
         .type = T::number,
         .values = "N",
         .defaultValue = "256",
         .help = "the picture's width and height, 8 to 4096 pixels",
         .commands = kRenderCommand},
        {.name = "background",
         .word = "--background",
         .type = T::text,
         .values = "transparent|RRGGBB",
         .defaultValue = "transparent",
         .help = "the picture's background: transparent or a colour such as 303848",
         .commands = kRenderCommand},
        {.name = "engine-view",
         .word = "--engine-view",
         .help = "draws the model as the engine draws the written .material",
         .commands = kRenderCommand,
         .flagValue = "yes"},
        {.name = "camera",
         .word = "--camera",
         .type = T::choice,
         .values = "frame|document",
         .defaultValue = "frame",
         .help = "frame: the preview's angle, framed; document: the modeller's view (framed without one)",
         .commands = kRenderCommand},
        {.name = "view",
         .word = "--view",
         .type = T::text,
         .values = "ex,ey,ez,tx,ty,tz,fovy[,WxH]",
         .help = "the camera in the bundle's coordinates (eye, target, field of view) and the picture's size",
         .commands = kRenderCommand},
        {.name = "help",
         .word = "--help",
         .alias = "-h",
         .help = "prints the usage and exits",
         .commands = kCliCommand | kWindowCommandLine,
         .flagValue = "yes"},
        {.name = "version",
         .word = "--version",
         .alias = "-V",
         .help = "prints the version and exits",
         .commands = kCliCommand | kWindowCommandLine,
         .flagValue = "yes"},
    };
    return rows;
}

// Looks up by the row's name, not by its command-line word: "mirror" finds a row, "--no-mirror"
// does not. Gives nullptr when no row has the name.
const OptionRow* findOption(std::string_view name) {
    for (const OptionRow& row : optionTable())
        if (name == row.name) return &row;
    return nullptr;
}

// The returned views point into the row's own values text and copy nothing, so they last as long
// as that text does.
std::vector<std::string_view> optionValues(const OptionRow& row) {
    std::vector<std::string_view> values;
    // In rows of other types values is only a placeholder for the help, such as "N" or "FILE". The
    // background row's "transparent|RRGGBB" even holds a bar, yet it is a text option and must not
    // be split into choices.
    if (row.type != OptionType::choice || !row.values) return values;
    std::string_view rest = row.values;
    // Each pass takes the text before the bar and then drops it together with the bar. For
    // "10|1|0.1" the first bar is at 2, giving "10" and leaving "1|0.1"; the next is at 1, giving
    // "1" and leaving "0.1".
    for (size_t bar; (bar = rest.find('|')) != std::string_view::npos; rest.remove_prefix(bar + 1))
        values.push_back(rest.substr(0, bar));
    // The last choice has no bar after it, so the loop leaves it in rest. A list with a single
    // choice comes entirely from here.
    values.push_back(rest);
    return values;
}

// The match is exact, including case. The index follows the order in the row's values, so for the
// split row "projection" gives 2. A row that is not a choice has an empty list and gives -1 for
// any value.
int choiceIndex(const OptionRow& row, std::string_view value) {
    const std::vector<std::string_view> values = optionValues(row);
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return int(i);
    return -1;
}

// On refusal error is set and the settings are untouched; on success error is left as it was. Only
// choices and flags are checked here: file, text and number values go on to put as given, so the
// range that the help of "--jobs" or "--size" names is not tested at this point.
bool setOption(const OptionRow& row, std::string_view value, ConversionSettings& settings,
               std::string& error) {
    if (row.type == OptionType::choice && choiceIndex(row, value) < 0) {
        const std::vector<std::string_view> values = optionValues(row);
        // The message names the command-line word where the row has one. Before each value goes
        // nothing for the first, " or " for the last and ", " for those between, so a scale of 5
        // gives "--scale takes 10, 1 or 0.1, not 5", and two choices read "png or keep".
        error = std::string(row.word ? row.word : row.name) + " takes ";
        for (size_t i = 0; i < values.size(); ++i)
            error += std::string(i == 0                   ? ""
                                 : i + 1 == values.size() ? " or "
                                                          : ", ") +
                     std::string(values[i]);
        error += ", not " + std::string(value);
        return false;
    }
    // The puts of the on/off settings take anything but "yes" as off, so without this test a value
    // such as "on" would quietly turn the setting off. A flag's own flagValue from the walk
    // passes.
    if (row.type == OptionType::flag && value != "yes" && value != "no") {
        error = std::string(row.name) + " is yes or no, not " + std::string(value);
        return false;
    }
    // A row without put is accepted and still returns true, but nothing is stored; for "--jobs 4"
    // the caller must use the value itself.
    if (row.put) row.put(settings, value);
    return true;
}

} // namespace pipeline
