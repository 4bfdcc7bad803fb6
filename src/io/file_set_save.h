// Saving several files that belong together (a bundle, its .material, its textures) so that a
// failure at any step changes none of the files that were there:
//  1. everything that can be checked is checked first: each path names a file (not a folder or a
//     device) in a writable folder, within the file system's name length, and no two paths name
//     the same file;
//  2. each file is written to a temporary file in its target's folder and synced; the temporary
//     has no name while it is written (O_TMPFILE) where the file system allows it, so a process
//     killed at that point leaves nothing behind;
//  3. the files are renamed into place one after the other with SIGINT, SIGTERM, SIGHUP and
//     SIGQUIT held back; when one rename fails, or such a signal arrives before the last one, the
//     renames already done are undone from hard-linked copies of the old files.
// Temporaries are named ".varnholt-<pid>-<n>.tmp" / ".bak"; a later save clears the ones in its
// folders whose process no longer runs (left by a process killed with SIGKILL or a power loss).
#pragma once

#include <cstddef>
#include <functional>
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
};

struct FileToSave {
    std::string path;
    std::string_view bytes;                 // the content, used when produce is empty
    std::function<bool(FileSink&)> produce; // or a writer of the content; false fails the save
};

struct SaveSetOptions {
    // Polled while writing and between the renames; true abandons the save (nothing changes).
    // Empty: a pending SIGINT, SIGTERM, SIGHUP or SIGQUIT of the calling thread counts.
    std::function<bool()> stopRequested;
    // Called after the rename of file i (tests use it to interrupt a save between renames).
    std::function<void(size_t)> afterRename;
    // Named temporaries even where unnamed ones work (tests use it to exercise that path).
    bool namedTemporaries = false;
};

struct SaveSetResult {
    bool ok = true;
    std::string path;   // the file the failure is about, when !ok
    std::string reason; // one line when !ok
};

SaveSetResult saveFileSet(const std::vector<FileToSave>& files, const SaveSetOptions& options = {});

} // namespace io
