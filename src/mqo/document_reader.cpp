#include "mqo/document_reader.h"

#include "io/huge_pages.h"
#include "io/parallel_for.h"
#include "mqo/binary_blocks.h"
#include "mqo/line_grammar.h"
#include "mqo/text_rules.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace mqo {

namespace {

bool contains(std::string_view s, std::string_view t) {
    return s.find(t) != std::string_view::npos;
}
bool startsWith(std::string_view s, std::string_view t) {
    return s.substr(0, t.size()) == t;
}

// Whether line holds the brace c outside double quotes: a quoted name or path ("a}b.png") may
// hold braces, which open and close nothing. A quote left open runs to the end of its line.
bool hasBrace(std::string_view line, char c) {
    const size_t at = line.find(c);
    if (at == std::string_view::npos) return false;
    const size_t quote = line.find('"');
    if (quote > at) return true;
    bool quoted = false;
    for (size_t i = quote; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == c && !quoted)
            return true;
    }
    return false;
}

size_t countLineFeeds(std::string_view text);

// Every chunk reader returns true for "stop": the lines ran out inside the chunk, or an object
// holds BVertex data. Nothing more is read after a stop.
struct Reader {
    io::LineSource& src;
    unsigned maxThreads = 0;
    bool binaryVertices = false;
    size_t lastLineStart = 0;
    const std::vector<std::string>* blocks = nullptr;
    size_t nextBlock = 0;
    std::vector<std::pair<size_t, size_t>> runOnMaterialNames; // see ReadNotes
    // The text before countedTo may be given back (ReadOptions::readUpTo) and is not read again:
    // its line feeds were counted first, for the line numbers of notes.
    size_t countedTo = 0;
    size_t lineFeedsBefore = 0;

    bool next(std::string_view& line) {
        lastLineStart = src.pos;
        return src.next(line);
    }
    // 1-based number of the line holding the text position pos (at or after countedTo).
    size_t lineNumberAt(size_t pos) const {
        return lineFeedsBefore + countLineFeeds(src.text.substr(countedTo, pos - countedTo)) + 1;
    }
    void countLinesUpTo(size_t pos) {
        lineFeedsBefore += countLineFeeds(src.text.substr(countedTo, pos - countedTo));
        countedTo = pos;
    }
};

// skipChunk: counts braces from depth 1; a line with "{" only opens.
bool skipChunk(Reader& r) {
    int64_t depth = 1;
    std::string_view line;
    for (;;) {
        if (!r.next(line)) return true;
        if (hasBrace(line, '{')) {
            ++depth;
        } else if (hasBrace(line, '}')) {
            if (--depth <= 0) return false;
        }
    }
}

bool readThumbnailChunk(Reader& r, MqoDocument& doc) {
    MqoThumbnail thumb;
    std::string_view line;
    for (;;) {
        if (!r.next(line)) return true;
        if (hasBrace(line, '}')) {
            doc.thumbnail = std::move(thumb);
            return false;
        }
        thumb.lines.emplace_back(line);
    }
}

// The dirlights list: one light for the whole list, written by every light block, appended when
// the list closes.
bool readLightList(Reader& r, MqoScene& scene) {
    MqoLight light;
    std::string_view line;
    for (;;) {
        if (!r.next(line)) return true;
        line = trimLine(line);
        if (hasBrace(line, '}')) {
            scene.dirlights.push_back(light);
            return false;
        }
        if (!hasBrace(line, '{')) continue;
        for (;;) {
            if (!r.next(line)) return true;
            line = trimLine(line);
            if (hasBrace(line, '}')) break;
            auto t = splitTokens(line, ' ');
            if (t.size() < 4) continue;
            if (t[0] == "dir") {
                light.dir = Vec3d{parseFloat64(t[1]), parseFloat64(t[2]), parseFloat64(t[3])};
            } else if (t[0] == "color") {
                light.color = ColorRgba{parseFloat64(t[1]), parseFloat64(t[2]), parseFloat64(t[3]), 1.0};
            }
        }
    }
}

bool readSceneChunk(Reader& r, MqoScene& scene) {
    std::string_view line;
    for (;;) {
        if (!r.next(line)) return true;
        line = trimLine(line);
        if (hasBrace(line, '}')) return false;
        auto t = splitTokens(line, ' ');
        if (t.size() < 2) continue;
        if (t[0] == "dirlights") {
            if (readLightList(r, scene)) return true;
        } else if (t[0] == "head") {
            scene.head = parseFloat64(t[1]);
        } else if (t[0] == "pich") {
            scene.pich = parseFloat64(t[1]);
        } else if (t[0] == "bank") {
            scene.bank = parseFloat64(t[1]);
        } else if ((t[0] == "pos" || t[0] == "lookat") && t.size() >= 4) {
            (t[0] == "pos" ? scene.pos : scene.lookat) =
                Vec3d{parseFloat64(t[1]), parseFloat64(t[2]), parseFloat64(t[3])};
        } else if (t[0] == "ortho") {
            scene.ortho = parseInt32(t[1]);
        } else if (t[0] == "zoom2") {
            scene.zoom2 = parseFloat64(t[1]);
        } else if (t[0] == "amb" && t.size() >= 4) {
            scene.amb = ColorRgba{parseFloat64(t[1]), parseFloat64(t[2]), parseFloat64(t[3]), 1.0};
        }
    }
}

bool takeListBody(Reader& r, std::string_view& body);
template <class T, class Parse>
void parseList(std::string_view body, std::vector<T>& list, unsigned maxThreads, Parse parse);

// Every line up to the first one with a "}" outside quotes is a material, an empty one included; when no
// line closes the chunk, all the remaining lines are materials and reading stops.
bool readMaterialChunk(Reader& r, MqoDocument& doc) {
    std::string_view body;
    bool closed = takeListBody(r, body);
    const size_t first = doc.materials.size();
    parseList(body, doc.materials, r.maxThreads,
              [](std::string_view line, MqoMaterial& m) { m = parseMaterialLine(line); });
    // One material per line, so the line of each is counted from the body's first.
    size_t bodyLine = 0;
    for (size_t i = first; i < doc.materials.size(); ++i) {
        if (!materialNameRunsOn(doc.materials[i].name)) continue;
        if (bodyLine == 0) bodyLine = r.lineNumberAt(size_t(body.data() - r.src.text.data()));
        r.runOnMaterialNames.emplace_back(i, bodyLine + (i - first));
    }
    return !closed;
}

// Entry body of a MaterialEx2 entry; the entry is appended however it ends.
bool readMaterialEx2Entry(Reader& r, MqoDocument& doc, MqoMaterialEx2& entry) {
    std::string_view line;
    for (;;) {
        if (!r.next(line)) {
            doc.materialEx2.push_back(std::move(entry));
            return true;
        }
        line = trimLine(line);
        if (startsWith(line, "}")) {
            doc.materialEx2.push_back(std::move(entry));
            return false;
        }
        if (startsWith(line, "shadertype")) {
            auto t = splitTokens(line, '"');
            if (t.size() >= 3) entry.shadertype = std::string(t[1]);
        } else if (startsWith(line, "shadername")) {
            auto t = splitTokens(line, '"');
            if (t.size() >= 3) entry.shadername = std::string(t[1]);
        } else if (startsWith(line, "shaderparam")) {
            for (;;) {
                if (!r.next(line)) {
                    doc.materialEx2.push_back(std::move(entry));
                    return true;
                }
                line = trimLine(line);
                if (startsWith(line, "}")) break;
                bool toon = startsWith(line, "Toon");
                if (toon || startsWith(line, "Edge")) {
                    auto t = splitTokens(line, ' ');
                    if (t.size() >= 3) (toon ? entry.Toon : entry.Edge) = parseInt32(t[2]);
                }
            }
        } else if (startsWith(line, "shadermappingparam")) {
            if (skipChunk(r)) {
                doc.materialEx2.push_back(std::move(entry));
                return true;
            }
        }
    }
}

bool readMaterialEx2Chunk(Reader& r, MqoDocument& doc) {
    std::string_view line;
    for (;;) {
        if (!r.next(line)) return true;
        line = trimLine(line);
        if (startsWith(line, "}")) return false;
        if (!startsWith(line, "material")) continue;
        auto t = splitTokens(line, ' ');
        if (t.size() < 2) continue;
        MqoMaterialEx2 entry;
        entry.material = parseInt32(t[1]);
        if (readMaterialEx2Entry(r, doc, entry)) return true;
    }
}

// A vertex, face or material list runs up to the first line with a "}" outside quotes. Its lines are found
// with one search, counted, and parsed straight into a list of the right size (in parallel when
// large), which keeps a big document's memory to what it holds. False (stop) when no line closes
// the list; body then holds every remaining line.
bool takeListBody(Reader& r, std::string_view& body) {
    io::LineSource& src = r.src;
    std::string_view rest = src.text.substr(src.pos);
    size_t closingStart = 0;
    for (size_t from = 0;;) {
        const size_t brace = rest.find('}', from);
        if (brace == std::string_view::npos) {
            body = rest;
            src.pos = src.text.size();
            return false;
        }
        const size_t nl = rest.rfind('\n', brace);
        closingStart = nl == std::string_view::npos ? 0 : nl + 1;
        const size_t lineEnd = std::min(rest.find('\n', brace), rest.size());
        if (hasBrace(rest.substr(closingStart, lineEnd - closingStart), '}')) break;
        from = lineEnd; // every brace of that line is quoted
    }
    body = rest.substr(0, closingStart);
    src.pos += closingStart;
    std::string_view closing;
    r.next(closing);
    return true;
}

// Line feeds counted sixteen bytes at a time where SSE2 is there: one count per byte lane, summed
// before a lane can pass 255.
size_t countLineFeeds(std::string_view body) {
    size_t n = 0;
    const char* p = body.data();
    const char* end = p + body.size();
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (int i = 0; i < 255 && end - p >= 16; ++i, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf)); // a match is -1
        }
        const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
        n += static_cast<size_t>(_mm_cvtsi128_si32(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
    }
#endif
    for (; p != end; ++p) n += *p == '\n';
    return n;
}

size_t countLines(std::string_view body) {
    return countLineFeeds(body) + (!body.empty() && body.back() != '\n'); // a last line without LF
}

// Fills [out, end) from the lines of body, never past end: the lines were counted in an earlier
// pass, and the bound holds whatever the text does.
template <class T, class Parse> void parseLinesInto(std::string_view body, T* out, T* end, Parse parse) {
    io::LineSource s(body);
    std::string_view line;
    while (out != end && s.next(line)) parse(trimLine(line), *out++);
}

// Parses the lines of body (each ending in LF) into new elements at the end of list, the pieces
// of a large body in parallel. An exception (memory exhausted) reaches the caller.
template <class T, class Parse>
void parseList(std::string_view body, std::vector<T>& list, unsigned maxThreads, Parse parse) {
    constexpr size_t minPartBytes = size_t(256) << 10;
    const io::Parallelism parallelism{maxThreads};
    size_t parts = io::workerLimit(parallelism);
    parts = std::max<size_t>(1, std::min(parts, body.size() / minPartBytes));

    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (size_t i = 1; i <= parts && start < body.size(); ++i) {
        size_t end = body.size();
        if (i < parts) {
            end = body.find('\n', std::max(start, body.size() * i / parts));
            end = end == std::string_view::npos ? body.size() : end + 1;
        }
        pieces.push_back(body.substr(start, end - start));
        start = end;
    }
    std::vector<size_t> offsets;
    size_t total = list.size();
    for (auto piece : pieces) {
        offsets.push_back(total);
        total += countLines(piece);
    }
    io::reserveLarge(list, total);
    // The new elements' pages are cleared by the system on all the cores, not on this one as the
    // resize below touches them.
    if (pieces.size() > 1)
        io::prefaultInParallel(list.data() + list.size(), (total - list.size()) * sizeof(T), maxThreads);
    list.resize(total);
    io::parallelFor(
        pieces.size(),
        [&](size_t i, unsigned) {
            T* end = list.data() + (i + 1 < offsets.size() ? offsets[i + 1] : total);
            parseLinesInto(pieces[i], list.data() + offsets[i], end, parse);
        },
        parallelism);
}

void parseVertexLine(std::string_view line, Vec3d& v) {
    double c[3] = {0.0, 0.0, 0.0}; // components missing from a short line are 0
    size_t i = 0;
    forEachNumber<double>(line, [&](double x) {
        if (i < 3) c[i] = x;
        ++i;
    });
    v = Vec3d{c[0], c[1], c[2]};
}

// A BVertex chunk: "Vector N [size]" and N x 3 little-endian float32 (x, y, z) in its block; other
// lines with a block (vertex attributes) and sub-chunks are passed over. Stop when a block is
// missing or its size differs from what its line announces: the data cannot be trusted then.
bool readBinaryVertexChunk(Reader& r, MqoObject& obj) {
    static_assert(std::endian::native == std::endian::little, "the blocks are read as they are");
    const size_t chunkLine = r.lastLineStart;
    // Stopped here, the note names the chunk's first line: the data it announces is not all there.
    auto stop = [&r, chunkLine] {
        r.binaryVertices = true;
        r.lastLineStart = chunkLine;
        return true;
    };
    std::string_view line;
    for (;;) {
        if (!r.next(line)) return stop();
        line = trimLine(line);
        if (!line.empty() && line.front() == '}') return false;
        size_t size = 0;
        if (announcedBinarySize(line, size)) {
            if (r.nextBlock >= r.blocks->size() || (*r.blocks)[r.nextBlock].size() != size) return stop();
            const std::string& bytes = (*r.blocks)[r.nextBlock++];
            auto t = splitTokens(line, ' ');
            if (t[0] != "Vector" || t.size() < 3) continue;
            const int64_t announced = std::max<int64_t>(0, parseInt32(t[1]));
            const size_t count = std::min<size_t>(size_t(announced), bytes.size() / 12);
            io::reserveLarge(obj.vertices, obj.vertices.size() + count);
            for (size_t i = 0; i < count; ++i) {
                float c[3];
                std::memcpy(c, bytes.data() + i * 12, 12);
                obj.vertices.push_back(Vec3d{c[0], c[1], c[2]});
            }
            obj.binaryVertices = true;
        } else if (hasBrace(line, '{')) {
            if (skipChunk(r)) return true;
        }
    }
}

// vertexattr: skipped as skipChunk skips, keeping the numbers of its "uid" list (one a line, in
// the vertices' order).
bool readVertexAttrChunk(Reader& r, MqoObject& obj) {
    int64_t depth = 1;
    bool inUidList = false;
    std::string_view line;
    for (;;) {
        if (!r.next(line)) return true;
        if (hasBrace(line, '{')) {
            ++depth;
            if (depth == 2) inUidList = startsWith(trimLine(line), "uid");
        } else if (hasBrace(line, '}')) {
            if (--depth <= 0) return false;
            if (depth == 1) inUidList = false;
        } else if (inUidList && depth == 2) {
            line = trimLine(line);
            if (!line.empty()) obj.vertexUids.push_back(parseInt32(line));
        }
    }
}

bool readObjectChunk(Reader& r, MqoObject& obj) {
    std::string_view line;
    for (;;) {
        if (!r.next(line)) return true;
        line = trimLine(line);
        if (hasBrace(line, '}')) return false;
        if (contains(line, "BVertex ")) {
            if (!r.blocks) {
                r.binaryVertices = true;
                return true;
            }
            if (readBinaryVertexChunk(r, obj)) return true;
            continue;
        }
        if (line.empty()) continue;
        auto t = splitTokens(line, ' ');
        const size_t n = t.size();
        std::string_view key = t[0];
        auto vec3 = [&] { return Vec3d{parseFloat64(t[1]), parseFloat64(t[2]), parseFloat64(t[3])}; };
        if (key == "uid") {
            if (n >= 2) obj.uid = parseInt32(t[1]);
        } else if (key == "depth") {
            if (n >= 2) obj.depth = parseInt32(t[1]);
        } else if (key == "folding") {
            if (n >= 2) obj.folding = parseInt32(t[1]);
        } else if (key == "scale") {
            if (n >= 4) obj.scale = vec3();
        } else if (key == "rotation") {
            if (n >= 4) obj.rotation = vec3();
        } else if (key == "translation") {
            if (n >= 4) obj.translation = vec3();
        } else if (key == "visible") {
            if (n >= 2) obj.visible = parseInt32(t[1]);
        } else if (key == "locking") {
            if (n >= 2) obj.locking = parseInt32(t[1]);
        } else if (key == "shading") {
            if (n >= 2) obj.shading = parseInt32(t[1]);
        } else if (key == "facet") {
            if (n >= 2) obj.facet = parseFloat64(t[1]);
        } else if (key == "color") {
            if (n >= 4) {
                Vec3d c = vec3();
                obj.color = ColorRgba{c.x, c.y, c.z, 1.0};
            }
        } else if (key == "color_type") {
            if (n >= 2) obj.color_type = parseInt32(t[1]);
        } else if (key == "mirror") {
            if (n >= 2) obj.mirror = parseInt32(t[1]);
        } else if (key == "lathe") {
            if (n >= 2) obj.lathe = parseInt32(t[1]);
        } else if (key == "lathe_axis") {
            if (n >= 2) obj.latheAxis = parseInt32(t[1]);
        } else if (key == "lathe_seg") {
            if (n >= 2) obj.latheSeg = parseInt32(t[1]);
        } else if (key == "mirror_axis") {
            if (n >= 2) obj.mirror_axis = parseInt32(t[1]);
        } else if (key == "mirror_dis") {
            if (n >= 2) obj.mirror_dis = parseFloat64(t[1]);
        } else if (key == "vertex") {
            std::string_view body;
            if (!takeListBody(r, body)) return true;
            parseList(body, obj.vertices, r.maxThreads, parseVertexLine);
        } else if (key == "vertexattr") {
            if (readVertexAttrChunk(r, obj)) return true;
        } else if (key == "face") {
            std::string_view body;
            if (!takeListBody(r, body)) return true;
            parseList(body, obj.faces, r.maxThreads, parseFaceLineInto);
        } else if (hasBrace(line, '{')) {
            if (skipChunk(r)) return true;
        }
    }
}

} // namespace

bool readMqoDocument(MqoDocument& doc, io::LineSource& lines, ReadNotes* notes, const ReadOptions& options) {
    Reader r{lines, options.maxThreads, false, 0, options.binaryBlocks, 0, {}, 0, 0};
    std::string_view line;
    if (!r.next(line) || line != "Metasequoia Document") return false;
    r.next(line); // the format line is never tested

    bool stop = false;
    std::string droppedObject;
    while (!stop && r.next(line)) {
        if (startsWith(line, "Eof")) break;
        if (startsWith(line, "Thumbnail")) {
            stop = readThumbnailChunk(r, doc);
        } else if (startsWith(line, "Scene")) {
            doc.scene.hasCamera = true;
            stop = readSceneChunk(r, doc.scene);
        } else if (startsWith(line, "BackImage")) {
            stop = skipChunk(r);
        } else if (startsWith(line, "Material ")) {
            stop = readMaterialChunk(r, doc);
        } else if (startsWith(line, "MaterialEx")) { // MaterialEx2 or MaterialEx
            stop = readMaterialEx2Chunk(r, doc);
        } else if (startsWith(line, "Object")) {
            MqoObject obj;
            auto t = splitTokens(line, '"');
            if (t.size() >= 3) obj.name = std::string(t[1]);
            stop = readObjectChunk(r, obj);
            if (stop)
                droppedObject = std::move(obj.name);
            else
                doc.objects.push_back(std::move(obj));
            if (options.readUpTo && !stop) {
                r.countLinesUpTo(lines.pos);
                options.readUpTo(lines.text.data() + lines.pos);
            }
        } else if (startsWith(line, "IncludeXml") && !hasBrace(line, '{')) {
            auto t = splitTokens(line, '"');
            if (t.size() >= 3) doc.includeXml = std::string(t[1]);
        } else if (startsWith(line, "Blob")) {
            stop = skipChunk(r);
        } else if (hasBrace(line, '{')) {
            stop = skipChunk(r);
        }
    }

    // End pass: attach each MaterialEx2 entry to its material; the last entry for an index wins.
    for (const MqoMaterialEx2& e : doc.materialEx2) {
        if (e.material >= 0 && static_cast<size_t>(e.material) < doc.materials.size())
            doc.materials[static_cast<size_t>(e.material)].ex2 = e;
    }

    if (notes) notes->runOnMaterialNames = std::move(r.runOnMaterialNames);
    if (notes && stop) {
        notes->binaryVertices = r.binaryVertices;
        notes->endedInsideChunk = !r.binaryVertices;
        if (r.binaryVertices) {
            notes->stopLine = r.lineNumberAt(r.lastLineStart);
        } else {
            std::string_view t = lines.text;
            notes->stopLine = r.lineNumberAt(t.size()) - (!t.empty() && t.back() == '\n' ? 1 : 0);
        }
        notes->objectName = droppedObject;
    }
    return true;
}

bool readMqoDocument(MqoDocument& doc, std::string_view text, ReadNotes* notes, const ReadOptions& options) {
    io::LineSource lines(text);
    return readMqoDocument(doc, lines, notes, options);
}

} // namespace mqo
