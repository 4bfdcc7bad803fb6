// Command-line arguments of varnholt-cli.
#pragma once

#include <string>
#include <vector>

#include "pipeline/conversion_settings.h"

namespace cli {

struct ConvertArgs {
    std::vector<std::string> inputs;
    std::string output;                    // only with one input; "" = each input with ".gpb"
    pipeline::ConversionSettings settings; // every conversion and output choice
    int jobs = 1;
    bool quiet = false;      // no warning or note lines
    std::string reportPath;  // "" = no report; else statistics and diagnostics as JSON
    std::string depfilePath; // "" = none; else the Make/Ninja rules of what each bundle was made from
};

// Parses the words after "convert". False with error set to one line on a usage error.
bool parseConvertArgs(const std::vector<std::string>& words, ConvertArgs& args, std::string& error);

// The bundle path for an input: its extension replaced by ".gpb" (appended when it has none).
std::string defaultOutputFor(const std::string& input);

// The usage text of --help: the commands, then every option of the option table.
std::string usageText();

} // namespace cli
