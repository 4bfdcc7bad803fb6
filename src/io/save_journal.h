// The journal of a file-set save (see io/file_set_save.h): written and synced after every new file
// is complete on disk and before the first rename, removed after the last one. A process killed
// (or a machine that lost power) between the two leaves it behind; the next save into that folder
// finishes that set or puts the old files back, so no mixed set survives.
//
// The journal is named ".varnholt-<pid>-<n>.journal" and lies in the folder of the files it names,
// by their names in that folder; its temporaries and backups carry its pid in the same way. Its
// process holds an exclusive flock on it while it lives, which is how a later run tells a dead
// process's journal from a live one's.
//
// Anything that finds such a file may have been put there by someone else (a model pack unpacked
// from an archive keeps dot files): a journal is acted on only when it is plausibly ours, and a
// stale one never replaces a file that changed after its save was cut short.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace io {

// Which file a name held: the same device and inode with the same size and modification time is
// the same file with the same content, as far as a later run can tell.
struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const struct stat& st);

struct JournalEntry {
    std::string target;    // names in the journal's folder: the file being replaced or created,
    std::string temporary; // the new content, complete and synced, under its temporary name,
    std::string backup;    // a hard link to the old file ("" when there was none or no link could be made)
    bool existed = false;  // the target was there before the save
    FileIdentity before;   // the old file, when it existed
    FileIdentity after;    // the temporary: the target has this identity once renamed
};

struct Journal {
    std::vector<JournalEntry> entries;
};

std::string journalText(const Journal& journal);
bool parseJournal(std::string_view text, Journal& journal);

// True for ".varnholt-<pid>-<n>.journal"; pid gets the number.
bool isJournalName(std::string_view name, long* pid = nullptr);

// True for ".varnholt-<pid>-<n><suffix>" (suffix ".tmp", ".bak", ...); pid gets the number.
bool isTemporaryName(std::string_view name, std::string_view suffix, long* pid = nullptr);

// Settles folder, open as dir and locked (io/folder_lock.h), in one pass over its names:
//  - each journal of a process that is gone, and plausibly ours, is acted on: its set is completed
//    when every target is still its old file or already the new one and every new file not yet
//    renamed is still there; otherwise the renames done are undone from the backups, and a target
//    that is neither old nor new (the user's since) is kept as it is. Then its temporaries,
//    backups and the journal go;
//  - a journal that is not plausibly ours (a link, another user's, unreadable, naming files
//    outside its folder, links, or temporaries of another process) is left alone with every file
//    of its process;
//  - temporaries of processes that are gone and left no journal there are removed.
// Returns one line for each journal acted on or left alone (the live ones excepted).
std::vector<std::string> settleLockedFolder(int dir, const std::string& folder);

} // namespace io
