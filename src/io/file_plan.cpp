/*
 * Keeps a table of files read and a table of files written, both keyed by file identity, so that
 * clashing outputs are found before they are written. addToPlan checks a whole list of files and
 * then adds it, while claimInPlan tests and takes a single output. Both work out their keys before
 * locking, so the lock is not held during those stat calls.
 */
#include "io/file_plan.h"

#include "io/path_names.h"

#include <sys/stat.h>

namespace io {

namespace {

std::string replaces(const PlannedFile& write, const PlannedFile& other, bool otherIsRead) {
    return write.role + " " + write.path + (otherIsRead ? " would replace " : " would be the same file as ") +
           other.role + " " + other.path +
           (!other.owner.empty() && other.owner != write.owner ? " of " + other.owner : "");
}

} // namespace

std::optional<FileKey> fileKeyOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return FileKey{uint64_t(st.st_dev), uint64_t(st.st_ino), {}};
    // A link to nothing: writing replaces the link itself, which is what its own name says.
    const std::string name = localFileNameOf(path);
    // A path without a usable last name cannot stand for a new file, and its folder must exist to
    // supply the device and inode.
    if (name.empty() || name == "." || name == ".." || ::stat(directoryOf(path).c_str(), &st) != 0)
        return std::nullopt;
    return FileKey{uint64_t(st.st_dev), uint64_t(st.st_ino), name};
}

bool sameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string addToPlan(FilePlan& plan, const std::vector<PlannedFile>& reads,
                      const std::vector<PlannedFile>& writes) {
    std::vector<std::pair<FileKey, const PlannedFile*>> readKeys, writeKeys;
    // A file without a key takes no part in the checks and is not added.
    for (const PlannedFile& f : reads)
        if (std::optional<FileKey> key = fileKeyOf(f.path)) readKeys.emplace_back(*key, &f);
    for (const PlannedFile& f : writes)
        if (std::optional<FileKey> key = fileKeyOf(f.path)) writeKeys.emplace_back(*key, &f);
    std::lock_guard lock(plan.mutex);
    for (size_t i = 0; i < writeKeys.size(); ++i) {
        const auto& [key, file] = writeKeys[i];
        if (auto r = plan.reads.find(key); r != plan.reads.end()) return replaces(*file, r->second, true);
        for (const auto& [readKey, read] : readKeys)
            if (readKey == key) return replaces(*file, *read, true);
        // The same output planned again under the same role is the one already there.
        if (auto w = plan.writes.find(key);
            w != plan.writes.end() && (w->second.role != file->role || w->second.owner != file->owner))
            return replaces(*file, w->second, false);
        // Within one call even equal role and owner clash, since earlier writes are compared by
        // key alone.
        for (size_t j = 0; j < i; ++j)
            if (writeKeys[j].first == key) return replaces(*file, *writeKeys[j].second, false);
    }
    for (const auto& [key, read] : readKeys)
        if (auto w = plan.writes.find(key); w != plan.writes.end()) return replaces(w->second, *read, true);
    // Nothing is added until every check has passed, so a refusal leaves the plan unchanged.
    // emplace keeps the entry already there when a key repeats.
    for (const auto& [key, read] : readKeys) plan.reads.emplace(key, *read);
    for (const auto& [key, write] : writeKeys) plan.writes.emplace(key, *write);
    return "";
}

bool claimInPlan(FilePlan& plan, const PlannedFile& write) {
    std::optional<FileKey> key = fileKeyOf(write.path);
    if (!key) return false;
    std::lock_guard lock(plan.mutex);
    // Test and insert happen under one lock, so two jobs cannot both claim the same file. Unlike
    // addToPlan, a write already planned under the same role is refused.
    if (plan.reads.count(*key) || plan.writes.count(*key)) return false;
    plan.writes.emplace(*key, write);
    return true;
}

} // namespace io
