#pragma once
// Handing a file to the desktop: `xdg-open PATH` started directly (posix_spawnp), never through a
// shell, so no character of the path can change what is run.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// How a started program ended, written by the thread that waits for it; read from any thread.
struct ChildExit {
    std::atomic<bool> ended{false};
    std::atomic<int> status{-1}; // exit status, or 128 + the signal that ended it
};

// Starts argv[0] (looked up in PATH) with the given arguments and does not wait for it; when
// `exit` is given, it is filled in once the program has ended. Returns true when the program was
// started. Tests replace it to record the call.
using Spawner =
    std::function<bool(const std::vector<std::string>& argv, const std::shared_ptr<ChildExit>& exit)>;

// The real spawner: posix_spawnp with the inherited environment; the child is reaped in the
// background so no zombie is left behind.
bool spawnProcess(const std::vector<std::string>& argv, const std::shared_ptr<ChildExit>& exit = nullptr);

// Opens `path` with the desktop's associated application: spawns {"xdg-open", path}, the path as
// one argument ("./" is put in front of a relative path starting with '-' so it cannot be taken
// for an option). Returns what the spawner returns.
bool openWithAssociatedApp(const std::string& path, const Spawner& spawn = spawnProcess,
                           const std::shared_ptr<ChildExit>& exit = nullptr);

} // namespace platform
