#include "mqo/mqo_file.h"

#include "io/file_read.h"
#include "io/text_decode.h"
#include "io/utf.h"
#include "mqo/binary_blocks.h"
#include "mqo/document_reader.h"
#include "mqo/rig_file.h"

#include <zip.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace mqo {

namespace {

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && std::string_view(s).substr(s.size() - tail.size()) == tail;
}

// The first line of a text for a message: at most 60 characters, control characters shown as
// spaces, never cut inside a UTF-8 sequence.
std::string firstLineForMessage(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string out;
    size_t chars = 0;
    for (size_t i = 0; i < line.size() && chars < 60; ++chars) {
        size_t n = std::max<size_t>(1, io::validUtf8SequenceLength(line, i));
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (n == 1 && (c < 0x20 || c == 0x7F))
            out.push_back(' ');
        else
            out.append(line.substr(i, n));
        i += n;
    }
    if (chars == 60 && out.size() < line.size()) out += "...";
    return out;
}

// Whether the head of a file may start a document or archive: the full check needs the whole
// decoded first line, but a head without any of these is surely neither, so an endless or huge
// stream of something else (a device, a misnamed file) is not read on.
bool headMayBeDocument(std::string_view head) {
    if (head.substr(0, 4) == std::string_view("PK\x03\x04", 4)) return true;
    if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") return true; // UTF-16
    return head.find("Metasequoia") != std::string_view::npos;
}

// The most inflated from an archive member: a document compresses by a factor of a few tens at
// most, so a member that inflates by far more than that is refused before it fills the memory.
uint64_t memberCap(size_t archiveBytes) {
    return std::min<uint64_t>(
        kMaxDocumentBytes, std::max<uint64_t>(uint64_t(64) << 20, uint64_t(archiveBytes) * kMaxInflateRatio));
}

// Extracts the first member whose name ends in ".mqo" (any letter case). False with a reason
// when the archive cannot be read, holds no such member, or the member inflates past memberCap.
bool extractFirstMqo(std::string_view archive, std::string& out, std::string& reason) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!source) {
        reason = std::string("cannot read the archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return false;
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!zip) {
        reason = std::string("not a readable .mqoz archive: ") + zip_error_strerror(&error);
        zip_source_free(source);
        zip_error_fini(&error);
        return false;
    }
    zip_error_fini(&error);
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(zip, [](zip_t* z) { zip_discard(z); });

    zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name || !endsWith(lowerAscii(name), ".mqo")) continue;
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!file) {
            reason = std::string("cannot read member ") + name + ": " + zip_strerror(zip);
            return false;
        }
        // The size in the directory is only a hint (it may be damaged or a lie): read until the end,
        // reserving no more than the cap allows.
        const uint64_t cap = memberCap(archive.size());
        zip_stat_t st;
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            out.reserve(static_cast<size_t>(std::min<uint64_t>(st.size, cap)) + 1);
        char buffer[1 << 16];
        for (;;) {
            zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                reason = std::string("cannot read member ") + name + ": " + zip_file_strerror(file);
                zip_fclose(file);
                return false;
            }
            if (n == 0) break;
            if (out.size() + static_cast<uint64_t>(n) > cap) {
                reason = std::string("the member ") + name + " inflates to more than " +
                         io::byteCountText(cap) + ", the most read from an archive of " +
                         std::to_string(archive.size()) + " bytes";
                zip_fclose(file);
                return false;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        zip_fclose(file);
        return true;
    }
    reason = "the archive holds no .mqo document";
    return false;
}

} // namespace

namespace {

bool looksLikeZip(std::string_view bytes) {
    return bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4);
}

// Reads the decoded text into doc. released, when given, is told how far the text is read, so
// that the bytes behind can be given back while a large document is still being read.
LoadResult readDecoded(const io::DecodedText& text, MqoDocument& doc,
                       const std::function<void(const char*)>& released,
                       const std::vector<std::string>& binaryBlocks) {
    LoadResult result;
    ReadNotes notes;
    ReadOptions options;
    options.readUpTo = released;
    options.binaryBlocks = &binaryBlocks;
    if (!readMqoDocument(doc, text.text(), &notes, options)) {
        result.status = LoadStatus::badHeader;
        result.reason = "not a Metasequoia document (first line: " + firstLineForMessage(text.text()) + ")";
        return result;
    }
    for (const auto& [index, line] : notes.runOnMaterialNames) {
        io::Diagnostic entry;
        entry.kind = io::kind::kMaterialNameRunsOn;
        entry.material = doc.materials[index].name;
        entry.line = static_cast<int64_t>(line);
        entry.text = "the material's name runs on into its attributes (shader, col, tex...), which are lost: "
                     "its closing quote is not a straight \" (a typographic one?)";
        result.diagnostics.add(std::move(entry));
    }
    if (notes.binaryVertices || notes.endedInsideChunk) {
        io::Diagnostic entry;
        entry.object = notes.objectName;
        entry.line = static_cast<int64_t>(notes.stopLine);
        if (notes.binaryVertices) {
            entry.kind = io::kind::kReadingStopped;
            entry.text = "reading stopped at an object whose binary vertex data (BVertex) is cut short or "
                         "not of the size it announces; it and everything after it were left out";
        } else {
            entry.kind = io::kind::kEndsInsideChunk;
            entry.text = "the document ends inside a chunk; the unfinished part was left out";
        }
        result.diagnostics.add(std::move(entry));
    }
    return result;
}

// A document's text decoded, its binary blocks cut out first (decoding would change them).
io::DecodedText decodeDocument(std::string bytes, std::vector<std::string>& blocks) {
    std::string cut;
    if (cutBinaryBlocks(bytes, cut, blocks)) return io::decodeText(std::move(cut));
    return io::decodeText(std::move(bytes));
}

// The archive's first document, decoded; false with the reason in result when there is none.
bool decodeArchive(std::string_view bytes, io::DecodedText& text, std::vector<std::string>& blocks,
                   LoadResult& result) {
    std::string member;
    if (!extractFirstMqo(bytes, member, result.reason)) {
        result.status = LoadStatus::badHeader;
        return false;
    }
    text = decodeDocument(std::move(member), blocks);
    return true;
}

} // namespace

LoadResult loadMqoBytes(std::string bytes, const std::string& name, MqoDocument& doc) {
    LoadResult result;
    io::DecodedText text;
    std::vector<std::string> blocks;
    std::vector<ArchiveMember> members;
    const bool archive = endsWith(lowerAscii(name), ".mqoz") || looksLikeZip(bytes);
    if (archive) {
        if (!decodeArchive(bytes, text, blocks, result)) return result;
        members = companionMembers(bytes);
    } else {
        text = decodeDocument(std::move(bytes), blocks);
    }
    result = readDecoded(text, doc, {}, blocks);
    // Bytes from memory have no folder: only an archive's own companion is read.
    if (result.status == LoadStatus::ok && archive) loadRig(doc, &members, result.diagnostics);
    return result;
}

LoadResult loadMqoFile(const std::string& path, MqoDocument& doc) {
    doc.path = path;
    io::ReadLimits limits;
    limits.maxBytes = kMaxDocumentBytes;
    limits.headLooksRight = headMayBeDocument;
    io::FileContent file = io::readFileContent(path, limits);
    if (!file.ok()) {
        LoadResult result;
        result.status = LoadStatus::cannotOpen;
        result.reason = file.error;
        return result;
    }
    LoadResult result;
    io::DecodedText text;
    std::vector<std::string> blocks;
    std::string cut;
    std::vector<ArchiveMember> members;
    const bool archive = endsWith(lowerAscii(path), ".mqoz") || looksLikeZip(file.bytes());
    if (archive) {
        if (!decodeArchive(file.bytes(), text, blocks, result)) return result;
        members = companionMembers(file.bytes());
        file = {};
    } else if (cutBinaryBlocks(file.bytes(), cut, blocks)) {
        text = io::decodeText(std::move(cut));
        file = {};
    } else {
        text = io::decodeTextView(file.bytes());
        // Text that had to be decoded is a copy: the file's bytes are not needed any more.
        if (!text.isBorrowed) file = {};
    }
    // The file's pages behind the reading go back as it moves on, so that reading a large
    // document holds little more than the document itself.
    result = readDecoded(
        text, doc, [&file](const char* upTo) { file.releaseBefore(upTo); }, blocks);
    if (result.status == LoadStatus::ok) loadRig(doc, archive ? &members : nullptr, result.diagnostics);
    return result;
}

} // namespace mqo
