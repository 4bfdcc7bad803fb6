// The clause grammars of face lines and Material chunk lines. Each clause is found by a leftmost
// search of its name followed by "(" and its content up to ")", independently of the others, so
// clause order does not matter, a repeated clause counts with its first occurrence, and a name
// also matches as the tail of a longer name (the V clause inside "UV(", col inside "spc_col(").
#pragma once

#include "mqo/document.h"

#include <optional>
#include <string_view>

namespace mqo {

// What may stand between the parentheses.
enum class ClauseContent {
    digits,      // one or more of 0-9
    anyButParen, // one or more characters other than ")"
    quoted,      // a double quote, any characters other than a double quote, a double quote
};

// The content of the leftmost match of `open` (the clause name with its "(") followed by the
// content and ")"; for quoted content the text between the quotes. None when nothing matches.
std::optional<std::string_view> findClause(std::string_view line, std::string_view open, ClauseContent kind);

// One line of an object's face chunk (V, M, UV, CRS clauses). Never fails.
MqoFace parseFaceLine(std::string_view line);
// The same into a default-constructed face (saves a move in bulk reading).
void parseFaceLineInto(std::string_view line, MqoFace& face);

// One line of the Material chunk (name, shader, dbls, col, spc_col, amb_col, dif, amb, emi, spc,
// power, reflect, refract, tex, aplane, bump). Never fails.
MqoMaterial parseMaterialLine(std::string_view line);

// True when a material's name holds what looks like its own attributes (" shader(", " col(",
// " tex(" ...): the quote meant to close the name was not a straight one (a typographic
// quote, say), so the name ran on to the next straight quote and took the attributes with it.
bool materialNameRunsOn(std::string_view name);

} // namespace mqo
