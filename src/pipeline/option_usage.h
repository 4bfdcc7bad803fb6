// The option parts of the programs' usage texts, made from optionTable().
#pragma once

#include <string>

namespace pipeline {

// lead followed by "[-o OUT] [--scale 10|1|0.1] [--double-sided] ..." for the rows whose commands
// include command, wrapped to lines of at most width characters;
// lines after the first start with indent spaces. Ends with a newline.
std::string optionSynopsis(const std::string& lead, unsigned command, size_t indent, size_t width);

// One entry per row whose commands include every bit of all and none of none, in the table's
// order: "  -o, --output OUT      the bundle to write ... (default 1)", the help wrapped under
// itself within width.
std::string optionList(unsigned all, unsigned none, size_t width);

} // namespace pipeline
