// Every option of the command line and every conversion choice of the window, one row each. The
// CLI's parser and usage text, the window's settings file and the panels' boxes are made from
// these rows; tests check the manual page and README against them.
//
// Adding a conversion option: its field in conversion_settings.h, one row in option_table.cpp
// (its word, help line, settings key, widget and caption), its place in app/panels.cpp when the
// window shows it (one addChoice line), and what it does where the converter or the bundle builder
// reads it (their options, set in convertOptionsOf / buildOptionsOf).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pipeline/conversion_settings.h"

namespace pipeline {

enum class OptionType {
    flag,   // a word alone; sets its setting to flagValue
    choice, // one of values ("10|1|0.1")
    number, // an integer; its range is the command's to check
    file,   // a path
    text,   // any other value
};

// The programs and commands that take an option.
enum OptionCommand : unsigned {
    kConvertCommand = 1u,    // varnholt-cli convert
    kRenderCommand = 2u,     // varnholt-cli render
    kCliCommand = 4u,        // varnholt-cli without a command (--help, --version)
    kWindowCommandLine = 8u, // varnholt
};

// Where the window shows a choice, and with what.
enum class OptionPanel { none, main, input, output };
enum class OptionWidget {
    none,
    checkBox, // a flag: checked = "yes"; a choice of two: checked = its first value
    radio,    // a choice: one item per value
};

// One option. Rows are written with designated initializers; what a row leaves out is empty.
struct OptionRow {
    const char* name = nullptr;  // the row's id: "scale"
    const char* word = nullptr;  // "--scale"; nullptr for a choice the window alone offers
    const char* alias = nullptr; // "-j", or nullptr
    OptionType type = OptionType::flag;
    // choice: the values, '|' between them, as typed; number, file, text: the value's name in the
    // usage ("N", "FILE"); flag: nullptr.
    const char* values = nullptr;
    const char* defaultValue = nullptr; // as typed ("1", "projection"); nullptr: the usage shows none
    const char* help = nullptr;         // one line for --help
    unsigned commands = 0;              // OptionCommand bits
    // The window: the settings file's key, the widget that shows the choice and where, and the
    // message ids (po/*.po) of its caption (a radio button: one per value).
    const char* settingsKey = nullptr;
    OptionPanel panel = OptionPanel::none;
    OptionWidget widgetKind = OptionWidget::none;
    const char* widget = nullptr;
    std::vector<const char*> captions = {};
    // The conversion setting behind the option, as text ("yes"/"no" for a flag, a value's name for
    // a choice, the path for a file); null for what the command handles itself (-o, -j, ...).
    std::string (*get)(const ConversionSettings&) = nullptr;
    void (*put)(ConversionSettings&, std::string_view value) = nullptr;
    const char* flagValue = nullptr; // a flag: the value its word puts ("no" for --no-mirror)
};

// Every row, in the order of the usage text.
const std::vector<OptionRow>& optionTable();

// The row with this name; nullptr when there is none.
const OptionRow* findOption(std::string_view name);

// A choice's values, in order.
std::vector<std::string_view> optionValues(const OptionRow& row);

// The position of value among a choice's values, or -1.
int choiceIndex(const OptionRow& row, std::string_view value);

// Puts value into settings after checking it against the row's type: a choice takes one of its
// values ("--scale takes 10, 1 or 0.1, not 2" otherwise). A flag takes flagValue. False with
// error set to one line.
bool setOption(const OptionRow& row, std::string_view value, ConversionSettings& settings,
               std::string& error);

} // namespace pipeline
