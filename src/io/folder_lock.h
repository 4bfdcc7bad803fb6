// The lock every save into a folder holds while it checks that its backups still copy the files
// there and renames its files into place, and every settling of interrupted saves there holds
// while it acts: an flock on the folder itself. Two saves of the same files (two runs, the window
// and a run, two jobs of one run) so never interleave their renames, and a settling never acts
// on a folder a save is changing.
// Each holder opens the folder itself, so threads of one process exclude each other too; the
// kernel lets go of a killed holder's lock.
#pragma once

#include <functional>
#include <string>

namespace io {

struct FolderLock {
    int fd = -1; // the folder, open; the *at calls of the holder name files relative to it

    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();
};

// Takes the lock on folder, waiting while another holder has it; false with the reason when the
// folder cannot be opened or stop (when given) says to give up while waiting. A file system
// without flock gives an open folder and no lock: there is nothing to wait for there; a folder
// that cannot be listed gives no lock and no folder (fd -1).
bool lockFolder(const std::string& folder, FolderLock& lock, const std::function<bool()>& stop,
                std::string& reason);

// Lets go of the lock before the holder's end.
void unlockFolder(FolderLock& lock);

} // namespace io
