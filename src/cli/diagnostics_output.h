// How the command line tells what it found: diagnostics as stderr lines grouped by kind, and the
// --report file for asset pipelines.
#pragma once

#include <string>
#include <vector>

#include "gpb/bundle.h"
#include "io/atomic_file.h"
#include "io/diagnostics.h"

namespace cli {

// "varnholt-cli: FILE: warning: TEXT (N in all; first at PLACE)\n" per kind of warning, "note:"
// for information; one line per kind whatever the number of entries. The writer's "Not found<id>"
// lines are fixed lines of their own: "varnholt-cli: FILE: TEXT\n" for each entry. Control
// characters (from names in the document) are escaped. quiet leaves out everything.
std::string diagnosticLines(const std::string& file, const io::Diagnostics& diagnostics, bool quiet);

// What a bundle holds, for the report.
struct BundleStatistics {
    size_t objects = 0, vertices = 0, triangles = 0, materials = 0;
    bool hasBounds = false;
    gpb::Vec3d boundsMin, boundsMax;
};

BundleStatistics bundleStatistics(const gpb::GpbBundle& bundle, size_t objects);

// One converted (or refused) input in the report.
struct ReportEntry {
    std::string input, output;
    bool ok = false;
    bool converted = false; // statistics are only meaningful then
    BundleStatistics statistics;
    io::Diagnostics diagnostics;
    std::string error; // why the input failed, "" when it did not
};

// The report as JSON text: {"files": [{"input", "output", "ok", "error", "statistics": {...},
// "diagnostics": [{"kind", "severity", "text", "object", "material", "face", "line", "column",
// "count"}...]}...]}. Strings that are not valid UTF-8 are written with replacement characters;
// an input or output path that is not also has "input_bytes" / "output_bytes": its bytes in
// lowercase hex, two digits a byte.
std::string reportJson(const std::vector<ReportEntry>& entries);

} // namespace cli
