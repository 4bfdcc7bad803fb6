// The parts of a path: file name, folder and extension. Both "/" and "\" end a folder name where
// noted, since documents written on Windows name files with "\"; the paths of this system's files
// that are opened, made or renamed are split at "/" only ("\" is a character of a Linux name).
#pragma once

#include <string>

namespace io {

// After the last "/" or "\" (the whole path when there is none): a name written in a document, or
// a file's short name in a message.
std::string fileNameOf(const std::string& path);

// After the last "/" (the whole path when there is none): the name of the file in
// directoryOf(path).
std::string localFileNameOf(const std::string& path);

// Up to and including the last "/" ("" when there is none), to put a name after.
std::string folderOf(const std::string& path);

// The directory a file is in, to open or stat: the path up to the last "/" without it, "/" for a
// file at the root, "." for a bare name.
std::string directoryOf(const std::string& path);

// The lower-cased text after the last "." of the file name (after the last "/" or "\"), "" when
// there is none.
std::string lowerExtension(const std::string& path);

// The path without the extension of its file name (after the last "/"): the text from the name's
// last "." on, unless that "." starts the name (".hidden" has no extension).
std::string withoutExtension(const std::string& path);

// ASCII letters lowered; other bytes (UTF-8 sequences too) kept.
std::string lowerAscii(std::string text);

} // namespace io
