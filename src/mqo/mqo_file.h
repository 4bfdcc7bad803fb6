// Loading a .mqo document, or the first .mqo member of a .mqoz archive, from disk.
#pragma once

#include "io/diagnostics.h"
#include "mqo/document.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mqo {

enum class LoadStatus { ok, cannotOpen, badHeader };

struct LoadResult {
    LoadStatus status = LoadStatus::ok;
    std::string
        reason; // one line: the system's errno text, or "not a Metasequoia document (first line: ...)"
    // What was left out while reading: reading stopped at an object with binary vertex data
    // (kind::kReadingStopped) or the text ended inside a chunk (kind::kEndsInsideChunk).
    io::Diagnostics diagnostics;
};

// The most read of a document file, and the most inflated from an archive member (which is also
// held to kMaxInflateRatio times the archive's size, or 64 MiB when that is more).
constexpr uint64_t kMaxDocumentBytes = uint64_t(1) << 30;
constexpr uint64_t kMaxInflateRatio = 100;

// Reads a .mqo or .mqoz (first .mqo member) file into doc; sets doc.path = path first.
// cannotOpen: the file could not be read (reason is the system's text for errno).
// badHeader: the content is no Metasequoia document (no header, or an archive without a
// readable .mqo member); doc then holds only its path.
LoadResult loadMqoFile(const std::string& path, MqoDocument& doc);

// The same from bytes already in memory; name decides nothing except the archive check by
// extension and is not stored.
LoadResult loadMqoBytes(std::string bytes, const std::string& name, MqoDocument& doc);

} // namespace mqo
