#include "pipeline/option_table.h"

#include <algorithm>

namespace pipeline {

namespace {

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

// The settings behind the rows, as text. A choice's value is its name in the row's values.
constexpr const char* kScaleNames[] = {"10", "1", "0.1"};
constexpr const char* kSplitNames[] = {"simple", "fan", "projection"};

std::string scaleName(double scale) {
    for (size_t i = 0; i < std::size(kScales); ++i)
        if (kScales[i] == scale) return kScaleNames[i];
    return "1";
}

constexpr unsigned kConverts = kConvertCommand | kRenderCommand; // what changes the converted model

} // namespace

const std::vector<OptionRow>& optionTable() {
    using T = OptionType;
    using P = OptionPanel;
    using S = ConversionSettings;
    using V = std::string_view;
    static const std::vector<OptionRow> rows = {
        {"output", "--output", "-o", T::file, "OUT", nullptr,
         "the bundle to write (one input only); for render, the picture", kConverts, nullptr, P::none,
         nullptr, nullptr, nullptr, nullptr, nullptr},
        {"scale", "--scale", nullptr, T::choice, "10|1|0.1", "1", "multiplies every position", kConverts,
         "scale", P::main, "rb_deci", "10倍する|1倍する|0.1倍する",
         [](const S& s) { return scaleName(s.model.scale); },
         [](S& s, V v) {
             for (size_t i = 0; i < std::size(kScales); ++i)
                 if (v == kScaleNames[i]) s.model.scale = kScales[i];
         },
         nullptr},
        {"double-sided", "--double-sided", nullptr, T::flag, nullptr, nullptr,
         "adds reversed faces for double-sided materials", kConverts, "double_sided_faces", P::input,
         "cb_dblface", "両面素材は面追加にする", [](const S& s) { return yesNo(s.model.doubleSided); },
         [](S& s, V v) { s.model.doubleSided = v == "yes"; }, "yes"},
        {"split", "--split", nullptr, T::choice, "simple|fan|projection", "projection",
         "how polygons with more than three corners become triangles", kConverts, "face_split", P::input,
         "rb_cutting", "単純(軽い)|扇選択|射影(重い)",
         [](const S& s) { return std::string(kSplitNames[std::clamp(int(s.model.split), 0, 2)]); },
         [](S& s, V v) {
             for (int i = 0; i < 3; ++i)
                 if (v == kSplitNames[i]) s.model.split = SplitMode(i);
         },
         nullptr},
        {"mirror", "--no-mirror", nullptr, T::flag, nullptr, nullptr,
         "converts only the stored half of objects with a mirror", kConverts, "mirror", P::input, "cb_mirror",
         "ミラーを適用", [](const S& s) { return yesNo(s.model.mirror); },
         [](S& s, V v) { s.model.mirror = v == "yes"; }, "no"},
        {"default-material", "--no-default-material", nullptr, T::flag, nullptr, nullptr,
         "leaves out the faces of a document without materials (no white \"mat\")", kConverts,
         "default_material", P::input, "cb_defmat", "材質のない面を白で表示・出力",
         [](const S& s) { return yesNo(s.model.defaultMaterial); },
         [](S& s, V v) { s.model.defaultMaterial = v == "yes"; }, "no"},
        {"animations", "--animations", nullptr, T::flag, nullptr, nullptr,
         "stores the animations of the JSON description beside the input (IN.json)", kConvertCommand,
         "animations", P::output, "cb_anim", "(アニメーション設定を反映)",
         [](const S& s) { return yesNo(s.output.animations); },
         [](S& s, V v) { s.output.animations = v == "yes"; }, "yes"},
        {"material", "--no-material", nullptr, T::flag, nullptr, nullptr, "writes no .material file",
         kConvertCommand, "write_material", P::output, "cb_material", ".materialを出力",
         [](const S& s) { return yesNo(s.output.material); },
         [](S& s, V v) { s.output.material = v == "yes"; }, "no"},
        {"keep-material", "--keep-material", nullptr, T::flag, nullptr, nullptr,
         "leaves an existing .material as it is (the bundle alone is written)", kConvertCommand, nullptr,
         P::none, nullptr, nullptr, [](const S& s) { return yesNo(s.output.keepMaterial); },
         [](S& s, V v) { s.output.keepMaterial = v == "yes"; }, "yes"},
        {"template", "--template", nullptr, T::file, "FILE", nullptr,
         "the text every .material starts with (default: the installed template.material)", kConvertCommand,
         nullptr, P::none, nullptr, nullptr, [](const S& s) { return s.output.templatePath; },
         [](S& s, V v) { s.output.templatePath = std::string(v); }, nullptr},
        {"textures", "--textures", nullptr, T::choice, "png|keep", "png",
         "png: textures the engine cannot reach are copied beside the .material as PNG; keep: names as given",
         kConvertCommand, "textures_png", P::output, "cb_texpng", "テクスチャをPNGで出力",
         [](const S& s) { return std::string(s.output.texturesPng ? "png" : "keep"); },
         [](S& s, V v) { s.output.texturesPng = v == "png"; }, nullptr},
        {"strict", "--strict", nullptr, T::flag, nullptr, nullptr,
         "fails an input that has any warning; nothing of it is written", kConvertCommand, nullptr, P::none,
         nullptr, nullptr, [](const S& s) { return yesNo(s.checks.strict); },
         [](S& s, V v) { s.checks.strict = v == "yes"; }, "yes"},
        {"keep-partial", "--keep-partial", nullptr, T::flag, nullptr, nullptr,
         "converts a document that ends inside a chunk as far as it was read", kConvertCommand, nullptr,
         P::none, nullptr, nullptr, [](const S& s) { return yesNo(s.checks.keepPartial); },
         [](S& s, V v) { s.checks.keepPartial = v == "yes"; }, "yes"},
        {"jobs", "--jobs", "-j", T::number, "N", "1", "converts up to N inputs at once, 1 to 256",
         kConvertCommand, nullptr, P::none, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"quiet", "--quiet", "-q", T::flag, nullptr, nullptr, "prints no warnings", kConvertCommand, nullptr,
         P::none, nullptr, nullptr, nullptr, nullptr, "yes"},
        {"report", "--report", nullptr, T::file, "FILE.json", nullptr,
         "writes the statistics and the problems of every input as JSON", kConvertCommand, nullptr, P::none,
         nullptr, nullptr, nullptr, nullptr, nullptr},
        {"size", "--size", "-s", T::number, "N", "256", "the picture's width and height, 8 to 4096 pixels",
         kRenderCommand, nullptr, P::none, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"background", "--background", nullptr, T::text, "transparent|RRGGBB", "transparent",
         "the picture's background: transparent or a colour such as 303848", kRenderCommand, nullptr, P::none,
         nullptr, nullptr, nullptr, nullptr, nullptr},
        {"engine-view", "--engine-view", nullptr, T::flag, nullptr, nullptr,
         "draws the model as the engine draws the written .material (unlit)", kRenderCommand, nullptr,
         P::none, nullptr, nullptr, nullptr, nullptr, "yes"},
        {"view", "--view", nullptr, T::text, "ex,ey,ez,tx,ty,tz,fovy[,WxH]", nullptr,
         "the camera in the bundle's coordinates (eye, target, field of view) and the picture's size",
         kRenderCommand, nullptr, P::none, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"help", "--help", "-h", T::flag, nullptr, nullptr, "prints the usage and exits",
         kCliCommand | kWindowCommandLine, nullptr, P::none, nullptr, nullptr, nullptr, nullptr, "yes"},
        {"version", "--version", "-V", T::flag, nullptr, nullptr, "prints the version and exits",
         kCliCommand | kWindowCommandLine, nullptr, P::none, nullptr, nullptr, nullptr, nullptr, "yes"},
    };
    return rows;
}

const OptionRow* findOption(std::string_view name) {
    for (const OptionRow& row : optionTable())
        if (name == row.name) return &row;
    return nullptr;
}

std::vector<std::string_view> optionValues(const OptionRow& row) {
    std::vector<std::string_view> values;
    if (row.type != OptionType::choice || !row.values) return values;
    std::string_view rest = row.values;
    for (size_t bar; (bar = rest.find('|')) != std::string_view::npos; rest.remove_prefix(bar + 1))
        values.push_back(rest.substr(0, bar));
    values.push_back(rest);
    return values;
}

int choiceIndex(const OptionRow& row, std::string_view value) {
    const std::vector<std::string_view> values = optionValues(row);
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return int(i);
    return -1;
}

bool setOption(const OptionRow& row, std::string_view value, ConversionSettings& settings,
               std::string& error) {
    if (row.type == OptionType::choice && choiceIndex(row, value) < 0) {
        const std::vector<std::string_view> values = optionValues(row);
        error = std::string(row.word ? row.word : row.name) + " takes ";
        for (size_t i = 0; i < values.size(); ++i)
            error += std::string(i == 0                   ? ""
                                 : i + 1 == values.size() ? " or "
                                                          : ", ") +
                     std::string(values[i]);
        error += ", not " + std::string(value);
        return false;
    }
    if (row.type == OptionType::flag && value != "yes" && value != "no") {
        error = std::string(row.name) + " is yes or no, not " + std::string(value);
        return false;
    }
    if (row.put) row.put(settings, value);
    return true;
}

} // namespace pipeline
