#include "io/save_journal.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/atomic_file.h"
#include "io/path_names.h"

namespace io {

namespace {

constexpr std::string_view kHeader = "varnholt save journal 1\n";
constexpr size_t kMaxJournalBytes = 1 << 20;

void putField(std::string& out, const std::string& value) {
    out += std::to_string(value.size());
    out += ':';
    out += value;
    out += '\n';
}

// Reads "<decimal>" up to the character stop.
bool takeNumber(std::string_view& text, char stop, uint64_t& value) {
    const size_t end = text.find(stop);
    if (end == std::string_view::npos || end == 0) return false;
    auto r = std::from_chars(text.data(), text.data() + end, value);
    if (r.ec != std::errc() || r.ptr != text.data() + end) return false;
    text.remove_prefix(end + 1);
    return true;
}

bool takeField(std::string_view& text, std::string& value) {
    uint64_t size = 0;
    if (!takeNumber(text, ':', size) || size + 1 > text.size() || text[size] != '\n') return false;
    value.assign(text.substr(0, size));
    text.remove_prefix(size + 1);
    return true;
}

bool identityOf(const std::string& path, uint64_t& device, uint64_t& inode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

bool isIdentity(const std::string& path, const JournalEntry& e) {
    uint64_t device = 0, inode = 0;
    return identityOf(path, device, inode) && device == e.device && inode == e.inode;
}

void syncFolder(const std::string& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

std::string namesOf(const Journal& journal) {
    std::string names;
    for (const JournalEntry& e : journal.entries)
        names += (names.empty() ? "" : ", ") + localFileNameOf(e.target);
    return names;
}

// Reads the journal at path, open as fd.
bool readJournal(int fd, Journal& journal) {
    std::string text;
    char block[16384];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(block, size_t(n));
        if (text.size() > kMaxJournalBytes) return false;
    }
    return parseJournal(text, journal);
}

// Completes or undoes the set of journal; true when nothing of it is left to do.
bool settle(const Journal& journal, std::string& line) {
    bool complete = true; // every entry renamed, or its new content still under its temporary name
    for (const JournalEntry& e : journal.entries)
        if (!isIdentity(e.target, e) && !isIdentity(e.temporary, e)) complete = false;
    bool ok = true;
    std::set<std::string> folders;
    for (const JournalEntry& e : journal.entries) {
        folders.insert(directoryOf(e.target));
        if (complete) {
            if (isIdentity(e.target, e)) {
                if (isIdentity(e.temporary, e)) ::unlink(e.temporary.c_str());
            } else if (::rename(e.temporary.c_str(), e.target.c_str()) != 0) {
                ok = false;
            }
        } else {
            if (isIdentity(e.target, e)) {
                const bool restored = !e.backup.empty() && ::rename(e.backup.c_str(), e.target.c_str()) == 0;
                if (!restored && e.existed) {
                    ok = false; // the old file cannot be put back; its backup, if any, stays
                    continue;
                }
                if (!restored) ::unlink(e.target.c_str());
            }
            if (isIdentity(e.temporary, e)) ::unlink(e.temporary.c_str());
        }
    }
    for (const std::string& folder : folders) syncFolder(folder);
    if (!ok) return false;
    for (const JournalEntry& e : journal.entries) {
        if (!e.backup.empty()) ::unlink(e.backup.c_str());
        ::unlink(e.temporary.c_str()); // no-op once renamed
    }
    line =
        (complete ? "completed an interrupted save of " : "undid an interrupted save of ") + namesOf(journal);
    return true;
}

} // namespace

std::string journalText(const Journal& journal) {
    std::string out(kHeader);
    out += "copies " + std::to_string(journal.copies.size()) + "\n";
    for (const std::string& copy : journal.copies) putField(out, copy);
    out += "entries " + std::to_string(journal.entries.size()) + "\n";
    for (const JournalEntry& e : journal.entries) {
        putField(out, e.target);
        putField(out, e.temporary);
        putField(out, e.backup);
        out += std::string(e.existed ? "1" : "0") + " " + std::to_string(e.device) + " " +
               std::to_string(e.inode) + "\n";
    }
    out += "end\n";
    return out;
}

bool parseJournal(std::string_view text, Journal& journal) {
    journal = {};
    if (text.substr(0, kHeader.size()) != kHeader) return false;
    text.remove_prefix(kHeader.size());
    auto word = [&text](std::string_view w) {
        if (text.substr(0, w.size()) != w) return false;
        text.remove_prefix(w.size());
        return true;
    };
    uint64_t count = 0;
    if (!word("copies ") || !takeNumber(text, '\n', count) || count > 4096) return false;
    journal.copies.resize(count);
    for (std::string& copy : journal.copies)
        if (!takeField(text, copy)) return false;
    if (!word("entries ") || !takeNumber(text, '\n', count) || count > 65536) return false;
    journal.entries.resize(count);
    for (JournalEntry& e : journal.entries) {
        uint64_t existed = 0;
        if (!takeField(text, e.target) || !takeField(text, e.temporary) || !takeField(text, e.backup) ||
            !takeNumber(text, ' ', existed) || existed > 1 || !takeNumber(text, ' ', e.device) ||
            !takeNumber(text, '\n', e.inode))
            return false;
        e.existed = existed == 1;
        if (e.target.empty() || e.temporary.empty()) return false;
    }
    return text == "end\n";
}

bool isJournalName(std::string_view name, long* pid) {
    if (name.substr(0, 10) != ".varnholt-") return false;
    name.remove_prefix(10);
    long value = 0;
    auto r = std::from_chars(name.data(), name.data() + name.size(), value);
    if (r.ec != std::errc() || value <= 0 || r.ptr == name.data() || *r.ptr != '-') return false;
    name.remove_prefix(size_t(r.ptr - name.data()) + 1);
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits == 0 || name.substr(digits) != ".journal") return false;
    if (pid) *pid = value;
    return true;
}

std::vector<std::string> recoverInterruptedSaves(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(d))
            if (isJournalName(entry->d_name)) names.emplace_back(entry->d_name);
        ::closedir(d);
    }
    std::vector<std::string> lines;
    for (const std::string& name : names) {
        const std::string path = (folder == "/" ? "" : folder) + "/" + name;
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // A process that still runs holds its journal locked.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        Journal journal;
        std::string line;
        if (readJournal(fd, journal) && settle(journal, line)) {
            std::set<std::string> folders;
            for (const std::string& copy : journal.copies) {
                if (copy != path) ::unlink(copy.c_str());
                folders.insert(directoryOf(copy));
            }
            ::unlink(path.c_str());
            for (const std::string& f : folders) syncFolder(f);
            lines.push_back(line);
        }
        ::close(fd);
    }
    return lines;
}

std::set<long> processesWithJournals(const std::string& folder) {
    std::set<long> pids;
    if (DIR* d = ::opendir(folder.c_str())) {
        long pid = 0;
        while (const dirent* entry = ::readdir(d))
            if (isJournalName(entry->d_name, &pid)) pids.insert(pid);
        ::closedir(d);
    }
    return pids;
}

} // namespace io
