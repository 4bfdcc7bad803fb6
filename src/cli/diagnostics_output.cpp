/*
 * Turns what a conversion found into text for two readers: lines for the terminal and JSON for
 * other programs. Both start from the same diagnostics, but the terminal lines are grouped by kind
 * while the report keeps each entry apart. The statistics are counted from the bundle in memory
 * and stored in the report entry, which the JSON is later built from.
 */
#include "cli/diagnostics_output.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "io/display_text.h"
#include "io/utf.h"

namespace cli {

std::string diagnosticLines(const std::string& file, const io::Diagnostics& diagnostics, bool quiet) {
    if (quiet) return {};
    std::string out;
    for (const io::DiagnosticGroup& group : io::groupByKind(diagnostics)) {
        // This kind is listed entry by entry, in the order found and without a severity word; the
        // continue keeps the group's summary line from following.
        if (group.first.kind == io::kind::kChildNotFound) {
            for (const io::Diagnostic& entry : diagnostics.entries)
                if (entry.kind == group.first.kind)
                    out += io::escapeControlCharacters("varnholt-cli: " + file + ": " + entry.text) + '\n';
            continue;
        }
        out += io::escapeControlCharacters(
            "varnholt-cli: " + file + (group.severity == io::Severity::warning ? ": warning: " : ": note: ") +
            io::describeGroup(group));
        out += '\n';
    }
    return out;
}

BundleStatistics bundleStatistics(const gpb::GpbBundle& bundle, size_t objects) {
    BundleStatistics s;
    s.objects = objects;
    s.materials = bundle.materials.size();
    for (const gpb::GpbMesh& mesh : bundle.meshes) {
        s.vertices += mesh.vertices.size();
        // Three indices make a triangle, so a part with 12 indices adds 4.
        for (const gpb::GpbMeshPart& part : mesh.parts) s.triangles += part.indices.size() / 3;
        for (const gpb::GpbVertex& vertex : mesh.vertices) {
            const double v[3] = {double(vertex[0]), double(vertex[1]), double(vertex[2])};
            // The first vertex sets both corners. Starting from zero would pull the origin into
            // the box: x values 2 and 5 must give 2 to 5, not 0 to 5. With no vertex at all,
            // hasBounds stays false.
            if (!s.hasBounds) {
                s.boundsMin = s.boundsMax = gpb::Vec3d{v[0], v[1], v[2]};
                s.hasBounds = true;
            }
            s.boundsMin = gpb::Vec3d{std::min(s.boundsMin.x, v[0]), std::min(s.boundsMin.y, v[1]),
                                     std::min(s.boundsMin.z, v[2])};
            s.boundsMax = gpb::Vec3d{std::max(s.boundsMax.x, v[0]), std::max(s.boundsMax.y, v[1]),
                                     std::max(s.boundsMax.z, v[2])};
        }
    }
    return s;
}

namespace {

// A path that is not UTF-8 reads with replacement characters in JSON, which name no file: its
// bytes go beside it as hex, so a pipeline can open exactly that file.
void addPath(nlohmann::json& file, const char* key, const std::string& path) {
    file[key] = path;
    if (io::replaceInvalidUtf8Bytes(path) == path) return;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(path.size() * 2);
    for (unsigned char c : path) {
        // The high four bits come first, so byte 0xE9 becomes "e9". The loop variable must be
        // unsigned, or the shift could give a negative index.
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    file[std::string(key) + "_bytes"] = std::move(hex);
}

} // namespace

std::string reportJson(const std::vector<ReportEntry>& entries) {
    using nlohmann::json;
    json files = json::array();
    for (const ReportEntry& e : entries) {
        json file = json::object();
        addPath(file, "input", e.input);
        addPath(file, "output", e.output);
        file["ok"] = e.ok;
        if (!e.error.empty()) file["error"] = e.error;
        // An input can be converted and still fail, for example through warnings with --strict, so
        // an entry may hold both an error and statistics.
        if (e.converted) {
            const BundleStatistics& s = e.statistics;
            json stats = {{"objects", s.objects},
                          {"vertices", s.vertices},
                          {"triangles", s.triangles},
                          {"materials", s.materials}};
            // A model without vertices gets null, which a reader can tell from a box of zero size
            // at the origin.
            if (s.hasBounds)
                stats["bounds"] = {{"min", {s.boundsMin.x, s.boundsMin.y, s.boundsMin.z}},
                                   {"max", {s.boundsMax.x, s.boundsMax.y, s.boundsMax.z}}};
            else
                stats["bounds"] = nullptr;
            file["statistics"] = std::move(stats);
        }
        json list = json::array();
        for (const io::Diagnostic& d : e.diagnostics.entries) {
            json item = {{"kind", d.kind},
                         {"severity", d.severity == io::Severity::warning ? "warning" : "info"},
                         {"text", d.text},
                         {"count", d.count}};
            if (!d.object.empty()) item["object"] = d.object;
            if (!d.material.empty()) item["material"] = d.material;
            // Face 0 is a real face, so only a negative number means none; for line and column, 0
            // already means none.
            if (d.face >= 0) item["face"] = d.face;
            if (d.line > 0) item["line"] = d.line;
            if (d.column > 0) item["column"] = d.column;
            list.push_back(std::move(item));
        }
        file["diagnostics"] = std::move(list);
        files.push_back(std::move(file));
    }
    // With the replace handler, invalid UTF-8 in a name or text becomes replacement characters;
    // the library's default handler would throw and lose the whole report.
    return json{{"files", std::move(files)}}.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

} // namespace cli
