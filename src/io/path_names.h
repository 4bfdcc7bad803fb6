// The parts of a path: file name, folder and extension. Both "/" and "\" end a folder name where
// noted, since documents written on Windows name files with "\".
#pragma once

#include <string>

namespace io {

// After the last "/" or "\" (the whole path when there is none).
std::string fileNameOf(const std::string& path);

// Up to and including the last "/" ("" when there is none).
std::string folderOf(const std::string& path);

// The lower-cased text after the last "." of the file name (after the last "/" or "\"), "" when
// there is none.
std::string lowerExtension(const std::string& path);

// ASCII letters lowered; other bytes (UTF-8 sequences too) kept.
std::string lowerAscii(std::string text);

} // namespace io
