// What a run reads and writes, known before it writes anything: the model, the template, the
// animation description and the textures it reads; the bundle, the .material, the PNG textures,
// the report or the picture it writes. An output that is one of the inputs, or another output of
// the same run (or of another input of the same batch), is refused before anything is written.
//
// Files are compared by what they are, not by how they are spelled: device and inode after
// following links, and for a file that does not exist yet, its folder's device and inode with
// its name. So "a.mqo", "./a.mqo", "../x/a.mqo", a link to a.mqo and a hard link of it are all
// one file.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace io {

struct FileKey {
    uint64_t device = 0, inode = 0;
    std::string name; // set only for a file that does not exist (device and inode are its folder's)
    auto operator<=>(const FileKey&) const = default;
};

// The key of path; nullopt when neither the file nor its folder exists (nothing can be written
// there and nothing is read from there).
std::optional<FileKey> fileKeyOf(const std::string& path);

// True when a and b are one existing file.
bool sameExistingFile(const std::string& a, const std::string& b);

struct PlannedFile {
    std::string path;
    std::string role;       // for messages: "the model", "the report", "the bundle"
    std::string owner = {}; // the input of a batch it belongs to, "" for the run as a whole
};

// The files of one run, or of every input of a batch. Shared by the jobs of a batch: every
// function below takes its lock.
struct FilePlan {
    std::mutex mutex;
    std::map<FileKey, PlannedFile> reads;
    std::map<FileKey, PlannedFile> writes;
};

// Adds reads and writes to plan when none of the writes is a file already in the plan (read or
// written) or another of these files, and none of the reads is a file the plan writes. Returns ""
// and adds them all, or returns one line naming the two files and adds nothing:
// "the report m.mqo would replace the model m.mqo"; the other file's owner is named when it is
// another's ("the bundle b.gpb would be the same file as the .material b.gpb of a.mqo"). A write already in
// the plan under the same role is that same output planned again (a run plans its outputs up front, the save
// checks them again).
std::string addToPlan(FilePlan& plan, const std::vector<PlannedFile>& reads,
                      const std::vector<PlannedFile>& writes);

// The same for one output whose name the run chooses (a PNG texture): adds it and returns true
// when it is free in the plan.
bool claimInPlan(FilePlan& plan, const PlannedFile& write);

} // namespace io
