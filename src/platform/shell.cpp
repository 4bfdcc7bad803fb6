/*
 * Starts a program directly from an argument list and leaves a detached thread to wait for it,
 * which passes the result back through the shared ChildExit. Opening a file is one such start,
 * made through whichever spawner the caller hands in.
 */
#include "platform/shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform {

bool spawnProcess(const std::vector<std::string>& argv, const std::shared_ptr<ChildExit>& exit) {
    if (argv.empty() || argv[0].empty()) return false;
    std::vector<char*> args;
    // The pointers refer to the strings in argv, and the list must end in a null pointer.
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // xdg-open may live as long as the application it starts; wait for it off the frame loop.
    std::thread([pid, exit] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (exit) {
            // A child killed by signal 9 reports 137. The status is stored before ended, so a
            // reader that sees ended also sees the final status.
            exit->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            exit->ended = true;
        }
    }).detach();
    return true;
}

bool openWithAssociatedApp(const std::string& path, const Spawner& spawn,
                           const std::shared_ptr<ChildExit>& exit) {
    std::string arg = path;
    if (!arg.empty() && arg[0] == '-') arg = "./" + arg;
    return spawn({"xdg-open", arg}, exit);
}

} // namespace platform
