/*
 * Guards the reading of a .gpb file: readBundleFileBytes hands io::readWholeFile a size cap and a
 * check of the file's head, then decides from the outcome whether the caller gets the bytes or an
 * error.
 */
#include "gpb/bundle_file.h"

#include <cerrno>
#include <cstring>

namespace gpb {

namespace {

constexpr char kIdentifier[9] = {'\xAB', 'G', 'P', 'B', '\xBB', '\r', '\n', '\x1A', '\n'};

} // namespace

bool hasBundleIdentifier(std::string_view bytes) {
    return bytes.size() >= sizeof kIdentifier &&
           std::memcmp(bytes.data(), kIdentifier, sizeof kIdentifier) == 0;
}

io::FileBytes readBundleFileBytes(const std::string& path) {
    io::ReadLimits limits;
    limits.maxBytes = kMaxBundleFileBytes;
    limits.headBytes = kBundleHeadBytes;
    bool foreign = false;
    limits.headLooksRight = [&foreign](std::string_view head) {
        // Kept outside the lambda because a foreign file can still come back ok(); the size test
        // below then tells a refused head from a small file read whole.
        foreign = !hasBundleIdentifier(head);
        return !foreign;
    };
    io::FileBytes file = io::readWholeFile(path, limits);
    if (file.ok() && foreign && file.bytes.size() >= kBundleHeadBytes) {
        // Stopped at the head: whatever this is, it is no bundle, and the rest is not read.
        io::FileBytes refused;
        refused.errorNumber = EINVAL;
        refused.error = "no gameplay bundle identifier at byte 0 (not read past its first " +
                        io::byteCountText(kBundleHeadBytes) + ")";
        return refused;
    }
    return file;
}

} // namespace gpb
