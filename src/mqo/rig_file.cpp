/*
 * Gets a document's bones from its XML companion, whether that lies in an archive or in a folder.
 * For an archive, companionMembers first unpacks the .mqx members into memory, and loadRig then
 * picks the one the document names; without a member list, loadRig reads the file beside the
 * document. Both ways end in readMqxRig, which fills doc.rig. Failures do not reach the caller as
 * a return value: they become diagnostics through warn, and the rig stays empty.
 */
#include "mqo/rig_file.h"

#include "io/file_read.h"
#include "io/path_names.h"
#include "mqo/mqx_reader.h"

#include <zip.h>

#include <cerrno>
#include <memory>

namespace mqo {

namespace {

bool endsWithMqx(const std::string& name) {
    return io::lowerExtension(name) == "mqx";
}

// A name that stays in the document's folder: no separator, not "." or "..", no NUL.
bool plainFileName(const std::string& name) {
    // The explicit length 3 keeps the NUL in the set of forbidden characters; without it the
    // string would end before the NUL.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Inflates in pieces of 64 KiB and tests the limit before each append, so out never grows beyond
// kMaxMqxBytes, whatever size the archive declares. After a failure out may hold a partial member,
// which the caller drops.
bool readMember(zip_t* zip, zip_uint64_t index, std::string& out) {
    zip_file_t* file = zip_fopen_index(zip, index, 0);
    if (!file) return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        // The test for n < 0 must come first: cast to unsigned, an error code would become a huge
        // number or wrap the sum.
        if (n < 0 || out.size() + static_cast<uint64_t>(n) > kMaxMqxBytes) {
            ok = false;
            break;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    zip_fclose(file);
    return ok;
}

void warn(const MqoDocument& doc, const std::string& what, io::Diagnostics& diagnostics) {
    io::Diagnostic entry;
    entry.kind = io::kind::kRigUnreadable;
    entry.subject = doc.includeXml;
    entry.text =
        "bones and weights of " + doc.includeXml + " not read: " + what + "; the model converts without them";
    diagnostics.add(std::move(entry));
}

} // namespace

std::vector<ArchiveMember> companionMembers(std::string_view archive) {
    std::vector<ArchiveMember> members;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the bytes with the caller; libzip reads straight from archive,
    // which must stay alive until zip is discarded.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        // zip_open_from_source takes over the source only when it succeeds, so after a failed open
        // it still has to be freed here.
        if (source) zip_source_free(source);
        return members;
    }
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(zip, [](zip_t* z) { zip_discard(z); });
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name || !endsWithMqx(name)) continue;
        ArchiveMember member;
        member.name = name;
        // A member that is too large or damaged is left out without a message; loadRig later
        // reports it as not found, which is why that text mentions the size.
        if (readMember(zip, static_cast<zip_uint64_t>(i), member.bytes)) members.push_back(std::move(member));
    }
    return members;
}

// A null members means the document is a plain file. An empty list means an archive without usable
// companions, and that does give a warning.
void loadRig(MqoDocument& doc, const std::vector<ArchiveMember>* members, io::Diagnostics& diagnostics) {
    doc.rig = MqoRig();
    if (doc.includeXml.empty()) return;
    if (!plainFileName(doc.includeXml)) {
        warn(doc, "the name leads out of the document's folder", diagnostics);
        return;
    }
    std::string bytes;
    if (members) {
        // Members are matched by their file name, whatever folder the archive keeps them in.
        const std::string wanted = io::lowerAscii(doc.includeXml);
        const ArchiveMember* found = nullptr;
        for (const ArchiveMember& member : *members)
            if (io::lowerAscii(io::fileNameOf(member.name)) == wanted) found = &member;
        if (!found) {
            warn(doc,
                 "the archive holds no such file of at most " + std::to_string(kMaxMqxBytes >> 20) + " MiB",
                 diagnostics);
            return;
        }
        bytes = found->bytes;
    } else {
        io::ReadLimits limits;
        limits.maxBytes = kMaxMqxBytes;
        io::FileBytes file = io::readWholeFile(io::folderOf(doc.path) + doc.includeXml, limits);
        if (!file.ok()) {
            // The modeller names a companion for any plug-in's data, bones or not: one left
            // behind says nothing about bones, so only a file that is there and unreadable is told.
            if (file.errorNumber != ENOENT) warn(doc, file.error, diagnostics);
            return;
        }
        bytes = std::move(file.bytes);
    }
    std::string reason;
    if (!readMqxRig(bytes, doc.rig, reason)) warn(doc, reason, diagnostics);
}

} // namespace mqo
