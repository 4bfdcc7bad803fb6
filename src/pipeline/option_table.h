// Every option of the command line and every conversion choice of the window, one row each. The
// CLI's parser and usage text, the window's settings file and the panels' boxes are made from
// these rows; tests check the manual page and README against them.
//
// Adding a conversion option: its field in conversion_settings.h, one row in option_table.cpp
// (its word, help line, settings key, widget and caption), and what it does where the converter or
// the bundle builder reads it.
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

// Where the window shows a choice.
enum class OptionPanel { none, main, input, output };

struct OptionRow {
    const char* name;  // the row's id: "scale"
    const char* word;  // "--scale"; nullptr for a choice the window alone offers
    const char* alias; // "-j", or nullptr
    OptionType type;
    // choice: the values, '|' between them, as typed; number, file, text: the value's name in the
    // usage ("N", "FILE"); flag: nullptr.
    const char* values;
    const char* defaultValue; // as typed ("1", "projection"), or nullptr when the usage shows none
    const char* help;         // one line for --help
    unsigned commands;        // OptionCommand bits
    // The window: the settings file's key, the panel and widget that show the choice, and the
    // message id (po/*.po) of its caption; a radio button's captions are '|'-separated.
    const char* settingsKey;
    OptionPanel panel;
    const char* widget;
    const char* caption;
    // The conversion setting behind the option, as text ("yes"/"no" for a flag, a value's name for
    // a choice, the path for a file); null for what the command handles itself (-o, -j, ...).
    std::string (*get)(const ConversionSettings&);
    void (*put)(ConversionSettings&, std::string_view value);
    const char* flagValue; // a flag: the value its word puts ("no" for --no-mirror)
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
