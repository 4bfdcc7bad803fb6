// The journal of a file-set save (see io/file_set_save.h): written and synced after every new file
// is complete on disk and before the first rename, removed after the last one. A process killed
// (or a machine that lost power) between the two leaves it behind; the next save into that folder,
// or the next run that reads from it, finishes that set or puts the old files back, so no mixed set
// survives.
//
// The journal is named ".varnholt-<pid>-<n>.journal"; its process holds an exclusive flock on it
// while it lives, which is how a later run tells a dead process's journal from a live one's. A set
// that spans several folders has a copy in each of them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace io {

struct JournalEntry {
    std::string target;    // the file being replaced or created
    std::string temporary; // the new content, complete and synced, under its temporary name
    std::string backup;    // a hard link to the old file ("" when there was none or no link could be made)
    bool existed = false;  // the target was there before the save
    uint64_t device = 0, inode = 0; // of the temporary: the target has this identity once renamed
};

struct Journal {
    std::vector<JournalEntry> entries;
    std::vector<std::string> copies; // every journal file of the set, one per folder
};

std::string journalText(const Journal& journal);
bool parseJournal(std::string_view text, Journal& journal);

// True for ".varnholt-<pid>-<n>.journal"; pid gets the number.
bool isJournalName(std::string_view name, long* pid = nullptr);

// Finds the journals in folder whose process is gone and, for each, completes its set when every
// new file is still there (renaming those not yet renamed), else puts the old files back from
// their backups; then removes the set's temporaries, backups and journals. Returns one line per
// set handled ("completed an interrupted save of a.gpb, a.material"). Journals of live processes
// and journals that cannot be read are left alone.
std::vector<std::string> recoverInterruptedSaves(const std::string& folder);

// The processes whose journals are in folder (after recovery: those still running, or whose set
// could not be settled). A clean-up of stale temporaries keeps every file of theirs.
std::set<long> processesWithJournals(const std::string& folder);

} // namespace io
