// Running a built program as a user would (fork and exec, no shell), with its own environment,
// an optional SIGTERM after a while, and a kill as a hang guard.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace testrun {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

struct Run {
    std::vector<std::string> argv;
    std::vector<std::string> set;   // NAME=VALUE added to the environment
    std::vector<std::string> unset; // names removed from it
    int stopAfterMs = 0;            // > 0: SIGTERM after this long, as a desktop session ending would
    int timeoutMs = 60000;          // killed after this long (a hang guard)
    uint64_t addressSpace = 0;      // > 0: the child's RLIMIT_AS (a guard against runaway memory)
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program (no shell) with stdout and stderr captured through files in scratch.
inline Outcome run(const Run& r, const fs::path& scratch) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool drop = false;
        for (const std::string& u : r.unset) drop = drop || u == name;
        for (const std::string& s : r.set) drop = drop || s.substr(0, s.find('=')) == name;
        if (!drop) env.push_back(entry);
    }
    env.insert(env.end(), r.set.begin(), r.set.end());
    const fs::path outPath = scratch / "stdout.txt", errPath = scratch / "stderr.txt";
    pid_t pid = ::fork();
    if (pid == 0) {
        int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (r.addressSpace > 0) {
            struct rlimit limit = {r.addressSpace, r.addressSpace};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        std::vector<char*> args, envp;
        for (const std::string& a : r.argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        for (const std::string& e : env)
            if (e.rfind("PATH=", 0) == 0) ::setenv("PATH", e.c_str() + 5, 1); // execvpe looks up here
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    bool stopped = false;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (r.stopAfterMs > 0 && !stopped && ms >= r.stopAfterMs) {
            ::kill(pid, SIGTERM);
            stopped = true;
        }
        if (ms >= r.timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    o.out = slurp(outPath);
    o.err = slurp(errPath);
    return o;
}

} // namespace testrun
