#include "io/folder_lock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "io/atomic_file.h"

namespace io {

FolderLock::~FolderLock() {
    if (fd >= 0) ::close(fd); // closing lets go of the lock
}

void unlockFolder(FolderLock& lock) {
    if (lock.fd >= 0) ::close(lock.fd);
    lock.fd = -1;
}

bool lockFolder(const std::string& folder, FolderLock& lock, const std::function<bool()>& stop,
                std::string& reason) {
    lock.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.fd < 0) {
        // A folder we may write into but not list (-wx) takes saves as before, unlocked: nothing
        // in it can be found to settle either.
        if (errno == EACCES) return true;
        reason = errnoText(errno);
        return false;
    }
    // Polled rather than blocking, so a holder that hangs (a stopped process) cannot keep a
    // run from answering its stop signal; the wait grows to 20 ms between tries.
    long waitNs = 200'000;
    for (;;) {
        if (::flock(lock.fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true; // no locks on this file system
        if (stop && stop()) {
            reason = "stopped by a signal";
            return false;
        }
        timespec pause{0, waitNs};
        ::nanosleep(&pause, nullptr);
        if (waitNs < 20'000'000) waitNs *= 2;
    }
}

} // namespace io
