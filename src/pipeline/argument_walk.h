// The one walk over a command line's words, for varnholt-cli's commands and the window program:
// options as optionTable() declares them, and operands (file names).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pipeline/option_table.h"

namespace pipeline {

// Called for each option in the order given: a flag with its flagValue, any other with the word
// after it (or, for a one-letter alias, the rest of its word: "-j4"). False with error set stops
// the walk.
using OptionSeen = std::function<bool(const OptionRow& row, const std::string& value, std::string& error)>;

// Walks words (argv after the program and command). Words starting with '-' are the options of
// the rows whose commands include command, until "--"; every other word, "-" alone and every word
// after "--" is an operand, appended to operands. False with error set to one line ("unknown
// option --x", "option --scale needs a value", or the callback's).
bool walkArguments(const std::vector<std::string>& words, unsigned command, const OptionSeen& seen,
                   std::vector<std::string>& operands, std::string& error);

// Whether error is the walk's "unknown option" line.
bool isUnknownOptionError(const std::string& error);

} // namespace pipeline
