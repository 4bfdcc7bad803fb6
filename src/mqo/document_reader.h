// Reading a Metasequoia text document, chunk by chunk, from its decoded lines.
#pragma once

#include "io/line_source.h"
#include "mqo/document.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mqo {

// Why reading ended early, for callers that want to tell the user. The reader itself is lenient
// and reports nothing else.
struct ReadNotes {
    bool binaryVertices = false;   // stopped at an object whose vertices are in the BVertex form
    bool endedInsideChunk = false; // the text ran out inside a chunk; its unfinished record was dropped
    size_t stopLine = 0;           // 1-based line where reading stopped, for either of the above
    std::string objectName;        // the dropped object, when an object was being read
    // Materials whose name ran on into their attributes (materialNameRunsOn): index and 1-based line.
    std::vector<std::pair<size_t, size_t>> runOnMaterialNames;
};

// Large vertex and face lists are parsed on several threads (see io/parallel_for.h; joined
// before the list is used).
struct ReadOptions {
    unsigned maxThreads = 0; // 0: one per core; 1: only the calling thread
    // Told, after each object, the position in the text before which nothing is read again, so
    // that the text there can be given back while the rest is read.
    std::function<void(const char*)> readUpTo;
    // The binary data of BVertex chunks, cut out of the text before it was decoded
    // (cutBinaryBlocks), taken in order. Null: an object with BVertex data stops reading.
    const std::vector<std::string>* binaryBlocks = nullptr;
};

// Fills doc (path set by the caller) from lines. False only when the first line is missing or is
// not exactly "Metasequoia Document"; then doc is unchanged. Otherwise true, with everything read
// before the text ended, an "Eof" line came, or an object with BVertex data stopped reading (no
// blocks given, or its block is missing or of another size than its line announces).
bool readMqoDocument(MqoDocument& doc, io::LineSource& lines, ReadNotes* notes = nullptr,
                     const ReadOptions& options = {});

// The same over a whole decoded text.
bool readMqoDocument(MqoDocument& doc, std::string_view text, ReadNotes* notes = nullptr,
                     const ReadOptions& options = {});

} // namespace mqo
