// The conversion options `convert` and `render` share, parsed in one place into the settings of
// pipeline/conversion_settings.h. A new option: its field there, its words here.
#pragma once

#include <string>
#include <vector>

#include "pipeline/conversion_settings.h"

namespace cli {

enum class OptionParse { notMine, taken, failed };

// The options that change the converted model: --scale, --double-sided, --split, --no-mirror.
// words[i] is the option; a value is taken from words[i + 1] (i then points at it).
OptionParse parseModelOption(const std::vector<std::string>& words, size_t& i,
                             pipeline::ModelSettings& settings, std::string& error);

// The options that change what is written and whether: --animations, --no-material,
// --keep-material, --textures,
// --template, --strict, --keep-partial.
OptionParse parseOutputOption(const std::vector<std::string>& words, size_t& i,
                              pipeline::ConversionSettings& settings, std::string& error);

} // namespace cli
