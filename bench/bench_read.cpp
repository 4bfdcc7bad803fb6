// Reading speed of a large document, bytes -> MqoDocument, against a yardstick measured in the
// same run: a reader done the literal way (getline, a wide string per line, std::wregex clause
// patterns, wcstod/wcstol) on a ~12 MB file, and a plain line count. Also the peak memory of one
// read. Documents are made by genbig.py and cached in $TMPDIR/varnholt-bench.
#include "io/file_read.h"
#include "io/text_decode.h"
#include "io/utf.h"
#include "mqo/document_reader.h"

#include "big_document.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string benchFile(int faces) {
    return bench::bigDocumentFile(faces);
}

// The reference points at a static string, so it stays valid for the whole process. Each slot
// keeps the first document put into it, so callers must use one face count on each side of
// 1000000; here these are 1000000 and 100000.
const std::string& bytesOf(int faces) {
    static std::string big, small;
    std::string& s = faces >= 1000000 ? big : small;
    // The file is read only while the slot is empty. The benchmarks call this before their loops,
    // which keeps disk time out of the measurement.
    if (s.empty()) s = io::readWholeFile(benchFile(faces)).bytes;
    return s;
}

// ---- the literal reader ----------------------------------------------------------------------

std::wstring widen(const std::string& s) {
    std::wstring w;
    w.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length, and the mask on the next line keeps its payload
        // bits. For E3 81 82, n is 3, E3 & 0F gives 3, then 81 makes it C1 and 82 makes it 3042.
        // The input is taken to be well-formed UTF-8.
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
        // The bound on i + k stops a sequence cut off by the end of the string from reading past
        // it.
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
        // One code point per element relies on a 32-bit wchar_t, as on Linux.
        w.push_back(static_cast<wchar_t>(cp));
        i += n;
    }
    return w;
}

std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) io::appendUtf8(s, static_cast<char32_t>(c));
    return s;
}

std::wstring trimW(const std::wstring& s) {
    size_t a = 0, b = s.size();
    // Strips spaces, control characters, DEL and the range 80 to 9F. Both loops stop where a meets
    // b, so a blank line becomes an empty string.
    auto t = [](wchar_t c) { return c <= 0x20 || (c >= 0x7F && c <= 0x9F); };
    while (a < b && t(s[a])) ++a;
    while (b > a && t(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Neighbouring separators yield empty pieces, so "1  2" with two spaces gives "1", "" and "2". An
// empty string gives no pieces at all, which callers test with empty().
std::vector<std::wstring> splitW(const std::wstring& s, wchar_t sep) {
    std::vector<std::wstring> out;
    if (s.empty()) return out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::wstring::npos ? std::wstring::npos : p - start));
        if (p == std::wstring::npos) return out;
        start = p + 1;
    }
}

int32_t toInt(const std::wstring& s) {
    // Base 0 lets the prefix choose the radix: 0x10 reads as 16 and 010 as 8. Text that does not
    // start with a number gives 0.
    return static_cast<int32_t>(std::wcstol(s.c_str(), nullptr, 0));
}
double toFloat(const std::wstring& s) {
    return std::wcstod(s.c_str(), nullptr);
}

struct LiteralPatterns {
    // Group 1 captures what stands inside the parentheses or quotes. The V pattern also matches
    // the tail of "UV(", and a search returns the leftmost match, so the V clause has to stand
    // before the UV clause in a face line.
    std::wregex v{LR"(V\(([^\)]+)\))"}, m{LR"(M\((\d+)\))"}, uid{LR"(UID\((\d+)\))"},
        uv{LR"(UV\(([^\)]+)\))"}, crs{LR"(CRS\(([^\)]+)\))"}, count{LR"(^(\d+))"}, name{L"^\"([^\"]*)\""},
        col{LR"(col\(([^\)]+)\))"}, dif{LR"(dif\(([^\)]+)\))"}, tex{L"tex\\(\"([^\"]*)\"\\)"};
};

// Each clause is searched for from the start of the line, and a missing clause leaves its field as
// MqoFace initialises it.
mqo::MqoFace literalFace(const std::wstring& line, const LiteralPatterns& p) {
    mqo::MqoFace f;
    std::wsmatch m;
    std::regex_search(line, m, p.count);
    if (std::regex_search(line, m, p.v))
        for (auto& t : splitW(m[1].str(), L' ')) f.indices.push_back(toInt(t));
    if (std::regex_search(line, m, p.m)) f.material = toInt(m[1].str());
    std::regex_search(line, m, p.uid);
    if (std::regex_search(line, m, p.uv)) {
        auto t = splitW(m[1].str(), L' ');
        // The condition takes complete pairs only: 8 numbers give 4 pairs, while 7 give 3 and the
        // last number is dropped.
        for (size_t i = 0; 2 * i + 1 < t.size(); ++i)
            f.uv.push_back(
                {static_cast<float>(toFloat(t[2 * i])), static_cast<float>(toFloat(t[2 * i + 1]))});
    }
    if (std::regex_search(line, m, p.crs))
        for (auto& t : splitW(m[1].str(), L' ')) f.crs.push_back(toFloat(t));
    return f;
}

// Header, materials and objects with their vertex and face lists; other chunks are skipped by
// counting braces. Enough of the format to read the generated documents the literal way.
mqo::MqoDocument literalRead(const std::string& bytes, const LiteralPatterns& p) {
    mqo::MqoDocument doc;
    std::istringstream in(bytes);
    std::string raw;
    // Returns false at the end of the input and leaves w as it was. One trailing carriage return
    // is removed, so files with CRLF line ends compare equal to the literals below.
    auto next = [&](std::wstring& w) {
        if (!std::getline(in, raw)) return false;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        w = widen(raw);
        return true;
    };
    std::wstring line;
    // The first line must match exactly, otherwise the result is an empty document. The second
    // line is read and dropped.
    if (!next(line) || line != L"Metasequoia Document") return doc;
    next(line);
    // Depth starts at 1 because the caller has already consumed the line with the opening brace. A
    // nested "{" raises it to 2, and the two closing lines bring it to 1 and then 0. A line
    // holding both braces counts as an opening one.
    auto skip = [&] {
        int depth = 1;
        while (next(line)) {
            if (line.find(L'{') != std::wstring::npos)
                ++depth;
            else if (line.find(L'}') != std::wstring::npos && --depth <= 0)
                return;
        }
    };
    while (next(line)) {
        // rfind with position 0 can match only at the start of the line, so it is a prefix test
        // that does not scan the rest.
        if (line.rfind(L"Eof", 0) == 0) break;
        if (line.rfind(L"Material ", 0) == 0) {
            // The condition also trims the line in place, so the body sees it without its
            // indentation. One line makes one material, up to the first line with a closing brace.
            while (next(line) && (line = trimW(line)).find(L'}') == std::wstring::npos) {
                mqo::MqoMaterial mat;
                std::wsmatch m;
                if (std::regex_search(line, m, p.name)) mat.name = narrow(m[1].str());
                if (std::regex_search(line, m, p.col)) {
                    auto t = splitW(m[1].str(), L' ');
                    if (t.size() >= 4) mat.col = {toFloat(t[0]), toFloat(t[1]), toFloat(t[2]), toFloat(t[3])};
                }
                if (std::regex_search(line, m, p.dif)) mat.dif = toFloat(m[1].str());
                if (std::regex_search(line, m, p.tex)) mat.tex = narrow(m[1].str());
                doc.materials.push_back(std::move(mat));
            }
        } else if (line.rfind(L"Object", 0) == 0) {
            mqo::MqoObject obj;
            // The inner loops share this line variable and consume their own closing brace. The
            // brace tested below is therefore the object's own.
            while (next(line)) {
                line = trimW(line);
                if (line.find(L'}') != std::wstring::npos) break;
                auto t = splitW(line, L' ');
                // A blank line splits into nothing, so it must be passed over before t[0] is read.
                if (t.empty()) continue;
                if (t[0] == L"vertex") {
                    while (next(line) && (line = trimW(line)).find(L'}') == std::wstring::npos) {
                        auto v = splitW(line, L' ');
                        // Missing coordinates become empty strings, which toFloat turns into 0,
                        // and extra ones are cut: "1 2" gives 1, 2, 0.
                        v.resize(3);
                        obj.vertices.push_back({toFloat(v[0]), toFloat(v[1]), toFloat(v[2])});
                    }
                } else if (t[0] == L"face") {
                    while (next(line) && (line = trimW(line)).find(L'}') == std::wstring::npos)
                        obj.faces.push_back(literalFace(line, p));
                } else if (t[0] == L"depth" && t.size() >= 2) {
                    obj.depth = toInt(t[1]);
                } else if (line.find(L'{') != std::wstring::npos) {
                    // An unhandled chunk inside the object is consumed whole; otherwise its
                    // closing brace would end the object early.
                    skip();
                }
            }
            doc.objects.push_back(std::move(obj));
        } else if (line.find(L'{') != std::wstring::npos) {
            skip();
        }
    }
    return doc;
}

// ---- measurements ----------------------------------------------------------------------------

double cpuSeconds() {
    rusage u{};
    // RUSAGE_SELF adds up the threads of the process, so a parallel read can use more CPU-seconds
    // than wall seconds.
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Best wall-clock rate, and the rate per CPU-second of the same run (the machine is shared, so
// wall time also holds time the process waited for a core).
struct Best {
    double mbPerSecond = 0.0, mbPerCpuSecond = 0.0;
    std::chrono::steady_clock::time_point t0;
    double c0 = 0.0;
    void start() {
        // The CPU clock is read first here and last in stop(), so the wall interval excludes the
        // cost of the getrusage calls.
        c0 = cpuSeconds();
        t0 = std::chrono::steady_clock::now();
    }
    void stop(size_t bytes) {
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double cpu = cpuSeconds() - c0;
        const double mb = double(bytes) / 1e6;
        // Both rates are replaced together, and only by a faster wall time, so they describe the
        // same run. For 12 MB in 0.5 s with 4 CPU-seconds they are 24 and 3.
        if (wall > 0 && mb / wall > mbPerSecond) {
            mbPerSecond = mb / wall;
            mbPerCpuSecond = cpu > 0 ? mb / cpu : 0.0;
        }
    }
};
// Filled by the benchmarks and printed by main afterwards. A benchmark left out by a filter keeps
// its rates at 0.
Best fastOneThread, fastAllThreads, literal, lineCount;

void readBench(benchmark::State& state, unsigned threads, Best& best) {
    const std::string& bytes = bytesOf(1000000);
    size_t faces = 0;
    for (auto _ : state) {
        // Copying the input and freeing the document happen with the library's timer paused; best
        // brackets just the decoding and reading.
        state.PauseTiming();
        std::string copy = bytes; // decodeText takes the bytes over, as a file read hands them
        auto doc = std::make_unique<mqo::MqoDocument>();
        state.ResumeTiming();
        best.start();
        io::DecodedText text = io::decodeText(std::move(copy));
        mqo::ReadOptions options;
        options.maxThreads = threads;
        mqo::readMqoDocument(*doc, text.text(), nullptr, options);
        best.stop(bytes.size());
        state.PauseTiming();
        // Reset in each iteration so the counter reports the faces of one document, not a running
        // sum.
        faces = 0;
        for (auto& o : doc->objects) faces += o.faces.size();
        doc.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_ReadDocumentOneThread(benchmark::State& state) {
    readBench(state, 1, fastOneThread);
}
void BM_ReadDocumentAllCores(benchmark::State& state) {
    readBench(state, 0, fastAllThreads);
}

void BM_ReadLiteralReference(benchmark::State& state) {
    const std::string& bytes = bytesOf(100000);
    // Compiled once before the loop, so building the regexes is not counted as reading time.
    LiteralPatterns patterns;
    size_t faces = 0;
    for (auto _ : state) {
        literal.start();
        mqo::MqoDocument doc = literalRead(bytes, patterns);
        // Stopped before doc goes out of scope, so freeing the document is not part of this rate.
        literal.stop(bytes.size());
        faces = 0;
        for (auto& o : doc.objects) faces += o.faces.size();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_CountLines(benchmark::State& state) {
    const std::string& bytes = bytesOf(1000000);
    for (auto _ : state) {
        lineCount.start();
        // The count is not used otherwise, and without DoNotOptimize the compiler could drop the
        // work being timed.
        benchmark::DoNotOptimize(std::count(bytes.begin(), bytes.end(), '\n'));
        lineCount.stop(bytes.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_ReadDocumentOneThread)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
// By default the library's CPU time covers just the calling thread, so real time is needed to rate
// work spread over several threads.
BENCHMARK(BM_ReadDocumentAllCores)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ReadLiteralReference)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CountLines)->Unit(benchmark::kMillisecond);

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux this is in KiB and is a high-water mark that never falls, so the difference between
    // two calls shows only growth beyond the earlier peak.
    return u.ru_maxrss;
}

// Peak memory of one read, measured before anything else grows the process: the input bytes are
// resident first, then one file read -> decode -> document runs.
void measurePeakMemory() {
    std::string path = benchFile(1000000);
    long before = maxRssKb();
    io::FileBytes file = io::readWholeFile(path);
    // Taken now because the bytes are moved into decodeText below.
    size_t size = file.bytes.size();
    long withBytes = maxRssKb();
    Best cold;
    cold.start();
    io::DecodedText text = io::decodeText(std::move(file.bytes));
    auto doc = std::make_unique<mqo::MqoDocument>();
    mqo::readMqoDocument(*doc, text.text());
    cold.stop(size);
    long after = maxRssKb();
    size_t faces = 0, vertices = 0;
    for (auto& o : doc->objects) faces += o.faces.size(), vertices += o.vertices.size();
    // Counts the elements only, not spare vector capacity or memory the elements allocate
    // themselves.
    size_t docBytes = faces * sizeof(mqo::MqoFace) + vertices * sizeof(mqo::Vec3d);
    std::printf("peak memory: file %.1f MB; reading it whole +%.1f MB; decode + read +%.1f MB (%.2fx file); "
                "whole load peak %.2fx file; document arrays %.1f MB (%zu faces x %zu B, %zu vertices)\n",
                double(size) / 1e6, double(withBytes - before) * 1024.0 / 1e6,
                double(after - withBytes) * 1024.0 / 1e6, double(after - withBytes) * 1024.0 / double(size),
                double(after - before) * 1024.0 / double(size), double(docBytes) / 1e6, faces,
                sizeof(mqo::MqoFace), vertices);
    std::printf("cold read (fresh memory, all cores): %.0f MB/s wall, %.0f MB per CPU-second\n",
                cold.mbPerSecond, cold.mbPerCpuSecond);
}

} // namespace

int main(int argc, char** argv) {
    // Has to run before the mallopt calls, so this read meets the allocator's default settings,
    // and before the benchmarks raise the peak.
    measurePeakMemory();
    // From here on freed blocks stay with the process, so repeated reads measure the reader rather
    // than the first-touch page faults of fresh memory (slow on this virtual machine, and paid
    // once per process by a real user).
    // (32 MiB is the largest block glibc lets come from the heap; each object's lists are smaller.)
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // Free memory at the top of the heap goes back to the system only beyond 1 GiB.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto line = [](const char* what, const Best& b) {
        std::printf("%-28s %8.1f MB/s wall, %8.1f MB per CPU-second\n", what, b.mbPerSecond,
                    b.mbPerCpuSecond);
    };
    line("read, one thread:", fastOneThread);
    line("read, all cores:", fastAllThreads);
    line("literal reference (12 MB):", literal);
    line("line count:", lineCount);
    // Rates are compared rather than times, because the two readers work on files of different
    // size. The check avoids dividing by zero when the literal benchmark did not run.
    if (literal.mbPerSecond > 0)
        std::printf("ratio to the literal reference: %.0fx one thread, %.0fx all cores (wall); %.0fx per "
                    "CPU-second one thread\n",
                    fastOneThread.mbPerSecond / literal.mbPerSecond,
                    fastAllThreads.mbPerSecond / literal.mbPerSecond,
                    literal.mbPerCpuSecond > 0 ? fastOneThread.mbPerCpuSecond / literal.mbPerCpuSecond : 0.0);
    return 0;
}
