/*
 * Turns a journal into text and back, and cleans up a folder after saves that were cut short.
 * settleLockedFolder first lists the folder's names, then takes each journal through open, lock,
 * parseJournal, distrust and settle; a journal that fails a step is left in place, and its pid
 * goes into a set that protects that process's temporaries from the sweep at the end. The decision
 * rests on FileIdentity: a rename or hard link keeps inode, size and modification time, so a file
 * is recognised under whichever name it has now. The caller must hold the folder's lock
 * throughout.
 */
#include "io/save_journal.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace io {

namespace {

// parseJournal refuses a text that starts otherwise, so this line and the layout written by
// journalText belong together.
constexpr std::string_view kHeader = "varnholt save journal 2\n";
constexpr size_t kMaxJournalBytes = 1 << 20;

// The byte count goes first, so a name may itself hold a colon or a line feed: "a.x" becomes
// "3:a.x", an absent backup "0:".
void putField(std::string& out, const std::string& value) {
    out += std::to_string(value.size());
    out += ':';
    out += value;
    out += '\n';
}

// The space before each number also separates the identity from whatever was written before it.
void putIdentity(std::string& out, const FileIdentity& id) {
    out += ' ' + std::to_string(id.device) + ' ' + std::to_string(id.inode) + ' ' + std::to_string(id.size) +
           ' ' + std::to_string(id.mtimeNs);
}

// Reads "<decimal>" up to the character stop.
template <typename Number> bool takeNumber(std::string_view& text, char stop, Number& value) {
    // The number must fill the whole stretch up to stop: "12x:" fails, as do an empty stretch and
    // a value too large for Number. text moves on only after success.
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

// The stop differs because the first identity of an entry is followed by a space and the second
// ends the line.
bool takeIdentity(std::string_view& text, char stop, FileIdentity& id) {
    return takeNumber(text, ' ', id.device) && takeNumber(text, ' ', id.inode) &&
           takeNumber(text, ' ', id.size) && takeNumber(text, stop, id.mtimeNs);
}

// The root already is a slash, so "/" and "a" give "/a" rather than "//a".
std::string pathIn(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
}

// A link is reported as a link, not as what it points to, which distrust relies on. On failure
// errno is left for stateOf to read.
bool statAt(int dir, const std::string& name, struct stat& st) {
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// name is a regular file with the identity id.
bool isAt(int dir, const std::string& name, const FileIdentity& id) {
    struct stat st {};
    return statAt(dir, name, st) && S_ISREG(st.st_mode) && identityOf(st) == id;
}

// A NUL is refused because the system calls get c_str(), which would end there and name a
// different file than the one checked.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Why the journal of process pid is not one of ours to act on, or "" when it is plausibly ours.
std::string distrust(int dir, const Journal& journal, long pid) {
    // Shared by all entries, so a name used twice is found even when one entry has it as target
    // and another as backup.
    std::set<std::string> named;
    for (const JournalEntry& e : journal.entries) {
        if (!isPlainName(e.target) || !isPlainName(e.temporary) ||
            (!e.backup.empty() && !isPlainName(e.backup)))
            return "names files outside its folder";
        long owner = 0;
        const bool ownTemporary = isTemporaryName(e.temporary, ".tmp", &owner) && owner == pid;
        // A backup makes sense only for a target that existed; settle would otherwise have an old
        // file to restore for a name that was empty.
        const bool ownBackup =
            e.backup.empty() || (isTemporaryName(e.backup, ".bak", &owner) && owner == pid && e.existed);
        if (!ownTemporary || !ownBackup || e.target.starts_with(".varnholt-"))
            return "names files that are not its process's own";
        for (const std::string* name : {&e.target, &e.temporary, &e.backup})
            if (!name->empty() && !named.insert(*name).second) return "names one file twice";
    }
    // A missing file is no reason for distrust: a temporary is gone once it has been renamed to
    // its target.
    for (const std::string& name : named) {
        struct stat st {};
        if (!statAt(dir, name, st)) continue;
        if (S_ISLNK(st.st_mode)) return "names a link";
        if (!S_ISREG(st.st_mode)) return "names something other than a file";
    }
    return {};
}

enum class Now { old, fresh, changed };

// What the target of e holds now: the old file (or, for a new file, nothing), the new one, or a
// third file that is the user's.
Now stateOf(int dir, const JournalEntry& e) {
    struct stat st {};
    // A missing target counts as old only if there was none before the save. If it existed and is
    // gone now, someone removed it since, and that is kept like any other change.
    if (!statAt(dir, e.target, st)) return errno == ENOENT && !e.existed ? Now::old : Now::changed;
    if (!S_ISREG(st.st_mode)) return Now::changed;
    const FileIdentity id = identityOf(st);
    // The rename carried the temporary's identity over to the target, so equality with after means
    // this entry's rename was done.
    if (id == e.after) return Now::fresh;
    if (e.existed && id == e.before) return Now::old;
    return Now::changed;
}

std::string listOf(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Completes or undoes the set of journal; true when nothing of it is left to do, with line saying
// what was done.
bool settle(int dir, const Journal& journal, std::string& line) {
    // The first loop only looks, since the choice between completing and undoing depends on the
    // whole set. With A fresh and B old, B's temporary present means B is renamed too; B's
    // temporary missing means A is put back.
    std::vector<Now> now;
    std::vector<std::string> targets, kept;
    bool complete = true; // every target new, or old with its new content still there to rename
    for (const JournalEntry& e : journal.entries) {
        now.push_back(stateOf(dir, e));
        targets.push_back(e.target);
        if (now.back() == Now::changed) {
            complete = false;
            kept.push_back(e.target);
        } else if (now.back() == Now::old && !isAt(dir, e.temporary, e.after)) {
            complete = false;
        }
    }
    // When completing, fresh entries need nothing; when undoing, old and changed ones are left
    // alone.
    bool ok = true;
    for (size_t i = 0; i < journal.entries.size(); ++i) {
        const JournalEntry& e = journal.entries[i];
        if (complete) {
            if (now[i] == Now::old && ::renameat(dir, e.temporary.c_str(), dir, e.target.c_str()) != 0)
                ok = false;
        } else if (now[i] == Now::fresh) {
            if (!e.existed)
                ::unlinkat(dir, e.target.c_str(), 0);
            else if (e.backup.empty() || !isAt(dir, e.backup, e.before) ||
                     ::renameat(dir, e.backup.c_str(), dir, e.target.c_str()) != 0)
                ok = false; // the old file cannot be put back; its backup, if any, stays
        }
    }
    ::fsync(dir);
    // Must come before the unlinks: a backup may be the last copy of the old content. A later run
    // reaches the same choice, because a target already put back is old without its temporary,
    // which again rules out completing.
    if (!ok) return false;
    for (const JournalEntry& e : journal.entries) {
        ::unlinkat(dir, e.temporary.c_str(), 0); // already checked to be a file of its own, if there
        if (!e.backup.empty()) ::unlinkat(dir, e.backup.c_str(), 0);
    }
    if (complete)
        line = "completed an interrupted save of " + listOf(targets);
    else if (kept.empty())
        line = "undid an interrupted save of " + listOf(targets);
    else
        line = "dropped an interrupted save of " + listOf(targets) + ": " + listOf(kept) +
               (kept.size() == 1 ? " changed since and is kept as it is"
                                 : " changed since and are kept as they are");
    return true;
}

// The size is checked after each block, so a huge file is given up soon after the limit instead of
// being read whole.
bool readAll(int fd, std::string& text) {
    char block[16384];
    for (;;) {
        ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        text.append(block, size_t(n));
        if (text.size() > kMaxJournalBytes) return false;
    }
}

struct FoundName {
    std::string name;
    long pid = 0;
};

} // namespace

// Seconds are widened before the multiplication: 1 s and 5 ns give 1000000005.
FileIdentity identityOf(const struct stat& st) {
    return {uint64_t(st.st_dev), uint64_t(st.st_ino), uint64_t(st.st_size),
            int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// After the header and the count, each entry is three fields and one line with the existed digit
// and eight numbers. parseJournal reads them in this same order, so the two must change together.
std::string journalText(const Journal& journal) {
    std::string out(kHeader);
    out += "entries " + std::to_string(journal.entries.size()) + "\n";
    for (const JournalEntry& e : journal.entries) {
        putField(out, e.target);
        putField(out, e.temporary);
        putField(out, e.backup);
        out += e.existed ? "1" : "0";
        putIdentity(out, e.before);
        putIdentity(out, e.after);
        out += '\n';
    }
    out += "end\n";
    return out;
}

bool parseJournal(std::string_view text, Journal& journal) {
    // Starts from an empty journal; after a false return it may hold some of the entries and must
    // not be used.
    journal = {};
    if (text.substr(0, kHeader.size()) != kHeader) return false;
    text.remove_prefix(kHeader.size());
    if (text.substr(0, 8) != "entries ") return false;
    text.remove_prefix(8);
    uint64_t count = 0;
    // The count is limited before resize, so a damaged number cannot ask for a huge list.
    if (!takeNumber(text, '\n', count) || count > 65536) return false;
    journal.entries.resize(count);
    for (JournalEntry& e : journal.entries) {
        unsigned existed = 0;
        if (!takeField(text, e.target) || !takeField(text, e.temporary) || !takeField(text, e.backup) ||
            !takeNumber(text, ' ', existed) || existed > 1 || !takeIdentity(text, ' ', e.before) ||
            !takeIdentity(text, '\n', e.after))
            return false;
        e.existed = existed == 1;
    }
    // Nothing may be missing or follow: a text cut off before this last line is refused even if
    // its entries read well.
    return text == "end\n";
}

bool isTemporaryName(std::string_view name, std::string_view suffix, long* pid) {
    if (!name.starts_with(".varnholt-")) return false;
    // The length of ".varnholt-". From ".varnholt-41-7.tmp" this leaves "41-7.tmp", which gives
    // pid 41.
    name.remove_prefix(10);
    long value = 0;
    auto r = std::from_chars(name.data(), name.data() + name.size(), value);
    if (r.ec != std::errc() || value <= 0 || r.ptr == name.data() + name.size() || *r.ptr != '-')
        return false;
    name.remove_prefix(size_t(r.ptr - name.data()) + 1);
    size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // The rest must equal the suffix exactly, so ".tmp2" does not pass for ".tmp".
    if (digits == 0 || name.substr(digits) != suffix) return false;
    if (pid) *pid = value;
    return true;
}

bool isJournalName(std::string_view name, long* pid) {
    return isTemporaryName(name, ".journal", pid);
}

std::vector<std::string> settleLockedFolder(int dir, const std::string& folder) {
    // Names are collected before anything is renamed or removed, so the listing is not read while
    // this function changes the folder.
    std::vector<FoundName> journals, temporaries;
    // closedir closes the descriptor it was given, so it gets a duplicate and the caller's dir
    // stays open.
    if (int listing = ::dup(dir); listing >= 0) {
        if (DIR* d = ::fdopendir(listing)) {
            long pid = 0;
            while (const dirent* entry = ::readdir(d)) {
                if (entry->d_name[0] != '.') continue;
                if (isJournalName(entry->d_name, &pid))
                    journals.push_back({entry->d_name, pid});
                else if (isTemporaryName(entry->d_name, ".tmp", &pid) ||
                         isTemporaryName(entry->d_name, ".bak", &pid))
                    temporaries.push_back({entry->d_name, pid});
            }
            ::closedir(d);
        } else {
            ::close(listing);
        }
    }
    std::vector<std::string> lines;
    std::set<long> keep; // processes whose temporaries a journal left here may still need
    for (const FoundName& found : journals) {
        const std::string path = pathIn(folder, found.name);
        // Reporting and protecting go together: a journal that is not acted on also keeps the
        // temporaries and backups carrying its pid.
        auto ignore = [&](const std::string& why) {
            lines.push_back("ignored a journal that " + why + ": " + path);
            keep.insert(found.pid);
        };
        // O_NOFOLLOW turns a link into ELOOP, and O_NONBLOCK keeps the open from waiting on a pipe
        // that has no writer.
        int fd = ::openat(dir, found.name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ELOOP)
                ignore("is a link");
            else if (errno != ENOENT) // gone: its save ended while the folder was read
                ignore("cannot be read");
            continue;
        }
        struct stat st {};
        Journal journal;
        std::string text, line;
        // Asks about the descriptor, not the name, so the answer holds for the very file that is
        // read below.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ignore("is not a regular file");
        } else if (st.st_uid != ::geteuid()) {
            ignore("belongs to another user");
        } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            keep.insert(found.pid); // a process that still runs holds its journal locked
        } else if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            // Removed by its process, which has finished its save, while the folder was read.
        } else if (!readAll(fd, text) || !parseJournal(text, journal)) {
            ignore("cannot be read");
        } else if (std::string why = distrust(dir, journal, found.pid); !why.empty()) {
            ignore(why);
        } else if (settle(dir, journal, line)) {
            ::unlinkat(dir, found.name.c_str(), 0);
            ::fsync(dir);
            // The journal went last, after settle had finished, so a run cut short before that
            // finds it again and can repeat the work.
            lines.push_back(line);
        } else {
            keep.insert(found.pid); // what is left to do needs its backups; a later run tries again
        }
        ::close(fd);
    }
    // Runs after the journals because keep is complete only then.
    for (const FoundName& found : temporaries) {
        // This process may have a save of its own under way, so its temporaries are passed over.
        if (found.pid == ::getpid() || keep.count(found.pid)) continue;
        // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH says it does
        // not; a refusal for lack of permission means it is there, and its files stay.
        if (::kill(static_cast<pid_t>(found.pid), 0) == 0 || errno != ESRCH) continue;
        ::unlinkat(dir, found.name.c_str(), 0);
    }
    return lines;
}

} // namespace io
