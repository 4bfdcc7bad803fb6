// Waiting in a test for a state another thread or process brings about: polls the condition
// until it holds, for at most a minute (far beyond what any machine needs, so a loaded or small
// machine passes too, and a state that never comes fails instead of hanging).
#pragma once

#include <chrono>
#include <thread>

namespace testwait {

template <class Condition>
bool waitUntil(Condition done, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace testwait
