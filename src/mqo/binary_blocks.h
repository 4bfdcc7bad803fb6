// Binary data inside a document. A line of a BVertex chunk that ends in "[size]" is followed by
// that many raw bytes (little-endian numbers), which text decoding would change: they are cut out
// of the file's bytes before the text is decoded and kept apart, in order. The reader takes them
// in the same order as it meets the lines that announce them (decoding moves every offset).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mqo {

// The blocks of every BVertex chunk in bytes, in order; text gets bytes without them (the lines
// that announce them stay). False, leaving both untouched, when bytes hold no such block. A
// block announced larger than what is left of the file is not cut: the reader then stops there.
bool cutBinaryBlocks(std::string_view bytes, std::string& text, std::vector<std::string>& blocks);

// The size a line ending in "[digits]" announces; false when it does not end so.
bool announcedBinarySize(std::string_view line, size_t& size);

} // namespace mqo
