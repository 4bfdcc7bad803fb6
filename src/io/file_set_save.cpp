#include "io/file_set_save.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "io/atomic_file.h"
#include "io/folder_lock.h"
#include "io/path_names.h"
#include "io/save_journal.h"

namespace io {

namespace {

constexpr size_t kSinkBuffer = 1 << 20;

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGQUIT);
    return set;
}

bool terminationPending() {
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) != 0) return false;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        if (sigismember(&pending, s) == 1) return true;
    return false;
}

// Holds back the termination signals of this thread while it lives; a signal that arrived in the
// meantime is delivered when it ends, once the files are consistent again.
class SignalHold {
  public:
    void hold() {
        if (held_) return;
        sigset_t set = terminationSignals();
        held_ = ::pthread_sigmask(SIG_BLOCK, &set, &previous_) == 0;
    }
    ~SignalHold() {
        if (held_) ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    bool held_ = false;
    sigset_t previous_;
};

std::atomic<unsigned> gTemporaryCounter{0};

// A fresh name of ours in folder.
std::string temporaryName(const std::string& folder, const char* suffix) {
    return folder + "/.varnholt-" + std::to_string(::getpid()) + "-" +
           std::to_string(gTemporaryCounter.fetch_add(1)) + suffix;
}

struct Pending {
    std::string path, folder;
    std::string absoluteFolder; // the folder with links resolved: the one folder of the set
    int fd = -1;
    std::string tempPath; // the temporary's name, once it has one
    bool existed = false;
    FileIdentity before;    // the old file, when it existed
    std::string backupPath; // a hard link to the old file, while the renames may be undone
    bool renamed = false;
};

// The journal files of a set, locked while this process lives.
struct SetJournal {
    std::vector<std::string> paths;
    std::vector<int> fds;

    void remove() {
        for (const std::string& path : paths) ::unlink(path.c_str());
        for (int fd : fds) ::close(fd);
        paths.clear();
        fds.clear();
    }
};

void syncFolder(const std::string& folder) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Undoes the renames done so far and removes every temporary, then the journal.
void abandon(std::vector<Pending>& files, SetJournal& journal) {
    for (Pending& f : files) {
        if (f.renamed) {
            if (!f.backupPath.empty()) {
                if (::rename(f.backupPath.c_str(), f.path.c_str()) == 0) f.backupPath.clear();
            } else if (!f.existed) {
                ::unlink(f.path.c_str());
            }
            f.renamed = false;
        }
        if (f.fd >= 0) ::close(f.fd);
        f.fd = -1;
        if (!f.tempPath.empty()) ::unlink(f.tempPath.c_str());
        f.tempPath.clear();
        if (!f.backupPath.empty()) ::unlink(f.backupPath.c_str());
        f.backupPath.clear();
    }
    journal.remove();
}

// Writes the journal of files (already synced temporaries and backups) into folder, synced, and
// keeps it locked.
bool writeJournal(const std::vector<Pending>& files, const std::string& folder, SetJournal& out,
                  std::string& reason) {
    Journal journal;
    const std::string name = temporaryName(folder, ".journal");
    const std::string temporary = name.substr(0, name.size() - 8) + ".tmp";
    for (const Pending& f : files) {
        JournalEntry e;
        e.target = localFileNameOf(f.path);
        e.temporary = localFileNameOf(f.tempPath);
        e.backup = f.backupPath.empty() ? std::string() : localFileNameOf(f.backupPath);
        e.existed = f.existed;
        e.before = f.before;
        struct stat st {};
        if (::lstat(f.tempPath.c_str(), &st) != 0) {
            reason = errnoText(errno);
            return false;
        }
        e.after = identityOf(st);
        journal.entries.push_back(std::move(e));
    }
    const std::string text = journalText(journal);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = errnoText(errno);
        return false;
    }
    out.fds.push_back(fd);
    if (::flock(fd, LOCK_EX) != 0 || !writeAll(fd, text.data(), text.size(), reason) || ::fsync(fd) != 0 ||
        ::rename(temporary.c_str(), name.c_str()) != 0) {
        if (reason.empty()) reason = errnoText(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    out.paths.push_back(name);
    syncFolder(folder);
    return true;
}

// True while every target is the file its backup copied (or still absent).
bool sameFilesAsCopied(const std::vector<Pending>& files) {
    for (const Pending& f : files) {
        struct stat st {};
        const bool exists = ::lstat(f.path.c_str(), &st) == 0;
        if (exists != f.existed || (exists && identityOf(st) != f.before)) return false;
    }
    return true;
}

void discardCopies(std::vector<Pending>& files, SetJournal& journal) {
    for (Pending& f : files) {
        if (!f.backupPath.empty()) ::unlink(f.backupPath.c_str());
        f.backupPath.clear();
    }
    journal.remove();
}

// True the first time a save of the run reaches folder (resolved), when the run keeps a record.
bool firstSaveInto(SettledFolders* settled, const std::string& folder) {
    if (!settled) return true;
    std::lock_guard<std::mutex> guard(settled->mutex);
    return settled->folders.insert(folder).second;
}

// Gives the unnamed temporary of f a name in its folder.
bool nameTemporary(Pending& f, std::string& reason) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryName(f.folder, ".tmp");
        if (::linkat(f.fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
            f.tempPath = name;
            return true;
        }
        int e = errno;
        if (e != EEXIST) {
            // AT_EMPTY_PATH needs a capability; the /proc link works for anyone.
            std::string self = "/proc/self/fd/" + std::to_string(f.fd);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                f.tempPath = name;
                return true;
            }
            e = errno;
        }
        if (e != EEXIST) {
            reason = errnoText(e);
            return false;
        }
    }
    reason = "no free temporary file name";
    return false;
}

} // namespace

void FileSink::fail(std::string reason) {
    if (failed_.empty()) failed_ = reason.empty() ? std::string("unknown error") : std::move(reason);
}

bool FileSink::flush() {
    if (!ok()) return false;
    if (stopRequested_ && *stopRequested_ ? (*stopRequested_)() : terminationPending()) {
        fail("stopped by a signal");
        return false;
    }
    std::string reason;
    if (!writeAll(fd_, buffer_.data(), buffer_.size(), reason)) {
        fail(reason);
        return false;
    }
    // The disk starts on what is written while the rest is produced, so the fsync that ends the
    // file has less left to wait for. Only a hint.
    ::sync_file_range(fd_, static_cast<off64_t>(written_), static_cast<off64_t>(buffer_.size()),
                      SYNC_FILE_RANGE_WRITE);
    written_ += buffer_.size();
    buffer_.clear();
    return true;
}

bool FileSink::write(const void* data, size_t size) {
    if (!ok()) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (buffer_.capacity() < kSinkBuffer) buffer_.reserve(kSinkBuffer);
        size_t room = kSinkBuffer - buffer_.size();
        size_t n = size < room ? size : room;
        buffer_.append(bytes, n);
        bytes += n;
        size -= n;
        if (buffer_.size() == kSinkBuffer && !flush()) return false;
    }
    return true;
}

std::vector<std::string> settleFolder(const std::string& folder) {
    FolderLock lock;
    std::string reason;
    if (!lockFolder(folder, lock, {}, reason)) return {};
    return settleLockedFolder(lock.fd, folder);
}

SaveSetResult saveFileSet(const std::vector<FileToSave>& list, const SaveSetOptions& options) {
    auto stopped = [&] { return options.stopRequested ? options.stopRequested() : terminationPending(); };
    auto step = [&](SaveStep s, size_t index) {
        if (options.onStep) options.onStep(s, index);
    };
    std::vector<Pending> files(list.size());
    SaveSetResult result;
    SetJournal journal;
    auto failure = [&](const std::string& path, std::string reason) {
        abandon(files, journal);
        return SaveSetResult{false, path, std::move(reason), std::move(result.recovered)};
    };

    if (list.empty()) return result;
    // Held from the backups of the old files to the end (the undoing of a failed save too).
    FolderLock lock;

    // 1. Checks that need no writing.
    std::set<std::pair<dev_t, ino_t>> existing;
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        Pending& f = files[i];
        f.path = list[i].path;
        const std::string name = localFileNameOf(f.path);
        if (name.empty() || name == "." || name == "..") return failure(f.path, "no file name");
        f.folder = directoryOf(f.path);
        struct stat st {};
        if (::stat(f.folder.c_str(), &st) != 0) return failure(f.path, errnoText(errno));
        if (!S_ISDIR(st.st_mode)) return failure(f.path, errnoText(ENOTDIR));
        long nameMax = ::pathconf(f.folder.c_str(), _PC_NAME_MAX);
        if (nameMax > 0 && name.size() > static_cast<size_t>(nameMax))
            return failure(f.path, "the file name is " + std::to_string(name.size()) +
                                       " bytes long; this folder takes names of at most " +
                                       std::to_string(nameMax) + " bytes");
        if (::stat(f.path.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return failure(f.path, errnoText(EISDIR));
            if (!S_ISREG(st.st_mode)) return failure(f.path, "not a regular file");
            if (!existing.insert({st.st_dev, st.st_ino}).second)
                return failure(f.path, "the same file is to be saved twice");
            f.existed = true;
        }
        if (::access(f.folder.c_str(), W_OK | X_OK) != 0) return failure(f.path, errnoText(errno));
        char real[PATH_MAX];
        if (!::realpath(f.folder.c_str(), real)) return failure(f.path, errnoText(errno));
        f.absoluteFolder = std::strcmp(real, "/") == 0 ? std::string() : std::string(real);
        std::string key = f.absoluteFolder + "/" + name;
        if (!names.insert(key).second) return failure(f.path, "the same file is to be saved twice");
        // The journal names the files of one folder, by their names there.
        if (f.absoluteFolder != files[0].absoluteFolder)
            return failure(f.path, "the files of one save must be in one folder");
    }
    const std::string& folder = files[0].folder;

    // 2. The temporaries. Named ones exist only while the termination signals are held back, so
    // that no signal can leave one behind.
    SignalHold hold;
    for (size_t i = 0; i < files.size(); ++i) {
        Pending& f = files[i];
        if (!options.namedTemporaries)
            f.fd = ::open(f.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (f.fd < 0) {
            hold.hold();
            for (int attempt = 0; attempt < 100 && f.fd < 0; ++attempt) {
                std::string name = temporaryName(f.folder, ".tmp");
                f.fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (f.fd >= 0)
                    f.tempPath = name;
                else if (errno != EEXIST)
                    return failure(f.path, errnoText(errno));
            }
            if (f.fd < 0) return failure(f.path, "no free temporary file name");
        }
        struct stat st {};
        if (f.existed && ::stat(f.path.c_str(), &st) == 0) ::fchmod(f.fd, st.st_mode & 07777);
        if (list[i].permissionsAtMost != 07777 && ::fstat(f.fd, &st) == 0 &&
            (st.st_mode & 07777 & ~list[i].permissionsAtMost) != 0 &&
            ::fchmod(f.fd, st.st_mode & 07777 & list[i].permissionsAtMost) != 0)
            return failure(f.path, errnoText(errno));

        FileSink sink(f.fd, &options.stopRequested);
        if (list[i].produce) {
            if (!list[i].produce(sink) && sink.ok()) sink.fail("the content could not be produced");
        } else {
            sink.write(list[i].bytes);
        }
        sink.flush();
        if (!sink.ok()) return failure(f.path, sink.reason());
        if (::fsync(f.fd) != 0) return failure(f.path, errnoText(errno));
        step(SaveStep::written, i);
    }

    // 3. Names, copies of the old files, the journal; then the folder's lock, under which
    // interrupted saves there are settled and the old files checked to be the ones copied.
    hold.hold();
    if (stopped()) return failure(files[0].path, "stopped by a signal");
    for (Pending& f : files) {
        std::string reason;
        if (f.tempPath.empty() && !nameTemporary(f, reason)) return failure(f.path, reason);
        int rc = ::close(f.fd);
        f.fd = -1;
        if (rc != 0) return failure(f.path, errnoText(errno));
    }
    // The copies and the journal are made without the lock, so that saves into one folder sync
    // their files side by side; only the renames wait for each other.
    auto prepare = [&](bool tell, std::string& reason) {
        for (Pending& f : files) {
            struct stat st {};
            f.existed = ::lstat(f.path.c_str(), &st) == 0;
            if (!f.existed) continue;
            f.before = identityOf(st);
            // Without hard links (some file systems) this file cannot be put back; the save goes on.
            std::string backup = temporaryName(f.folder, ".bak");
            if (::link(f.path.c_str(), backup.c_str()) == 0) f.backupPath = backup;
        }
        syncFolder(folder);
        if (tell) step(SaveStep::prepared, 0);
        // One file needs no journal: its rename alone replaces it whole.
        if (files.size() == 1) return true;
        if (!writeJournal(files, folder, journal, reason)) return false;
        if (tell) step(SaveStep::journaled, 0);
        return true;
    };
    if (std::string reason; !prepare(true, reason)) return failure(files[0].path, reason);
    if (std::string reason; !lockFolder(folder, lock, stopped, reason)) return failure(files[0].path, reason);
    // A save cut short there is settled first (it may put files back); a run settles a folder
    // once, before its first save there.
    if (firstSaveInto(options.settled, files[0].absoluteFolder))
        for (std::string& line : settleLockedFolder(lock.fd, folder))
            result.recovered.push_back(std::move(line));
    // Another save (or the settling) may have replaced a file since it was copied: the copies and
    // the journal are made again from what is there now.
    if (!sameFilesAsCopied(files)) {
        discardCopies(files, journal);
        if (std::string reason; !prepare(false, reason)) return failure(files[0].path, reason);
    }

    // 4. The renames.
    for (size_t i = 0; i < files.size(); ++i) {
        Pending& f = files[i];
        if (::rename(f.tempPath.c_str(), f.path.c_str()) != 0) return failure(f.path, errnoText(errno));
        f.tempPath.clear();
        f.renamed = true;
        step(SaveStep::renamed, i);
        if (i + 1 < files.size() && stopped()) return failure(f.path, "stopped by a signal");
    }
    // Another save of these files may go on; a kill from here leaves files it will find changed.
    unlockFolder(lock);
    // The renames are durable before the journal that could finish them goes.
    syncFolder(folder);
    step(SaveStep::committed, 0);
    for (Pending& f : files) {
        if (!f.backupPath.empty()) ::unlink(f.backupPath.c_str());
        f.backupPath.clear();
    }
    journal.remove();
    syncFolder(folder);
    step(SaveStep::finished, 0);
    return result;
}

} // namespace io
