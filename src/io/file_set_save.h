// Saving several files that belong together (a bundle, its .material, its textures), all in one
// folder, so that a failure at any step, a kill or a power loss, changes none of the files that
// were there or leaves the complete new set:
//  1. everything that can be checked is checked: each path names a file (not a folder or a
//     device) in a writable folder, within the file system's name length, no two paths name the
//     same file, and all are in one folder;
//  2. each file is written to a temporary file in its target's folder and synced; the temporary
//     has no name while it is written (O_TMPFILE) where the file system allows it, so a process
//     killed at that point leaves nothing behind;
//  3. the temporaries get names, the old files hard-linked backups, and a journal naming them all
//     is written and synced beside them (sets of more than one file); then, with the folder
//     locked (io/folder_lock.h), interrupted saves there are settled (io/save_journal.h) and the
//     targets checked to be the files the backups copied (else the backups and the journal are
//     made again);
//  4. the files are renamed into place one after the other with SIGINT, SIGTERM, SIGHUP and
//     SIGQUIT held back; when one rename fails, or such a signal arrives before the last one, the
//     renames already done are undone from the backups. Then the lock goes, and the journal and
//     the backups.
// A process killed between 3 and 4 leaves its journal; the next save into that folder completes
// that set, unless a target changed since. Temporaries are named ".varnholt-<pid>-<n>.tmp" /
// ".bak"; a later save clears the ones in its folder whose process no longer runs and that no
// journal still needs. Reading files settles nothing: only a save acts on what it finds.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace io {

// Where a file's content is written piece by piece. Writes after a failure do nothing.
class FileSink {
  public:
    FileSink(int fd, const std::function<bool()>* stopRequested) : fd_(fd), stopRequested_(stopRequested) {}
    bool write(const void* data, size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Lets the producer give up with its own reason.
    void fail(std::string reason);
    bool ok() const { return failed_.empty(); }
    const std::string& reason() const { return failed_; }
    bool flush();

  private:
    int fd_;
    const std::function<bool()>* stopRequested_;
    std::string buffer_;
    std::string failed_;
    uint64_t written_ = 0; // bytes handed to the file so far
};

struct FileToSave {
    std::string path;
    std::string_view bytes;                 // the content, used when produce is empty
    std::function<bool(FileSink&)> produce; // or a writer of the content; false fails the save
    // Permission bits the file may have at most: a copy of a file is never readable by more
    // people than the file it copies.
    unsigned permissionsAtMost = 07777;
};

// The points of a save a test can stop it at (SaveSetOptions::onStep).
enum class SaveStep {
    written,   // temporary `index` is complete and synced
    prepared,  // every temporary has its name, every old file its backup
    journaled, // the journal is on disk
    renamed,   // file `index` is in place
    committed, // every file is in place and the renames are on disk
    finished,  // the journal and the backups are gone
};

// The folders the saves of one run have settled: a run (a batch of conversions) settles each
// folder once, before its first save there, not once per file it writes. Shared by its jobs.
struct SettledFolders {
    std::mutex mutex;
    std::set<std::string> folders; // with links resolved
};

struct SaveSetOptions {
    // Polled while writing and between the renames; true abandons the save (nothing changes).
    // Empty: a pending SIGINT, SIGTERM, SIGHUP or SIGQUIT of the calling thread counts.
    std::function<bool()> stopRequested;
    // Called at each step (tests use it to interrupt a save there).
    std::function<void(SaveStep, size_t index)> onStep;
    // Named temporaries even where unnamed ones work (tests use it to exercise that path).
    bool namedTemporaries = false;
    // The run's record of settled folders; none: every save settles its folder.
    SettledFolders* settled = nullptr;
};

struct SaveSetResult {
    bool ok = true;
    std::string path;   // the file the failure is about, when !ok
    std::string reason; // one line when !ok
    // Interrupted saves found in the set's folder and settled first, and journals found there and
    // left alone, one line each.
    std::vector<std::string> recovered;

    static SaveSetResult failed(std::string path, std::string reason) {
        SaveSetResult r;
        r.ok = false;
        r.path = std::move(path);
        r.reason = std::move(reason);
        return r;
    }
};

SaveSetResult saveFileSet(const std::vector<FileToSave>& files, const SaveSetOptions& options = {});

// Settles what saves of dead processes left in folder, with the folder locked: completes or undoes
// each interrupted set, reports journals it leaves alone (one line each, as
// io::settleLockedFolder), then removes stray temporaries and backups. saveFileSet does this for
// its folder.
std::vector<std::string> settleFolder(const std::string& folder);

} // namespace io
