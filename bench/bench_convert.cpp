// Conversion speed on the generated 1M-face document, per splitting mode, with reading the same
// document as the yardstick (counter "x_read" = conversion time / reading time, measured in this
// run), and the projection split of single 1000-corner faces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/converted_model.h"
#include "convert/face_split.h"
#include "mqo/mqo_file.h"

#include "big_document.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFaces = 1000000;

const std::string& bigDocumentPath() {
    static const std::string path = bench::bigDocumentFile(kFaces);
    return path;
}

const mqo::MqoDocument& bigDocument() {
    static const mqo::MqoDocument doc = [] {
        mqo::MqoDocument d;
        if (mqo::loadMqoFile(bigDocumentPath(), d).status != mqo::LoadStatus::ok) {
            std::fprintf(stderr, "cannot read %s\n", bigDocumentPath().c_str());
            std::exit(1);
        }
        return d;
    }();
    return doc;
}

double gReadSeconds = 0.0; // mean time of one read, from BM_ReadDocument

void BM_ReadDocument(benchmark::State& state) {
    const std::string& path = bigDocumentPath();
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        mqo::MqoDocument doc;
        mqo::loadMqoFile(path, doc);
        benchmark::DoNotOptimize(doc.objects.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    gReadSeconds = total / static_cast<double>(state.iterations());
    state.counters["faces/s"] = benchmark::Counter(kFaces, benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(path)));
}

void BM_Convert(benchmark::State& state) {
    const mqo::MqoDocument& doc = bigDocument();
    const convert::ConvertOptions options = {.splitMode = int32_t(state.range(0)), .addFaceForDouble = true};
    double total = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        convert::ConvertedModel model;
        convert::convertDocument(model, 1.0, doc, options, convert::loadTexturePathOnly);
        benchmark::DoNotOptimize(model.parts.data());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["faces/s"] = benchmark::Counter(kFaces, benchmark::Counter::kIsIterationInvariantRate);
    if (gReadSeconds > 0.0)
        state.counters["x_read"] = total / static_cast<double>(state.iterations()) / gReadSeconds;
}

// One planar face of 1000 corners in a tilted plane. Star: radii alternate (every other corner
// reflex), so every ear test looks at the remaining corners. Convex: fanned on the first pass.
std::vector<mqo::Vec3d> bigFace(bool star) {
    std::vector<mqo::Vec3d> corners;
    const int n = 1000;
    for (int k = 0; k < n; ++k) {
        const double angle = 6.283185307179586 * k / n;
        const double r = star && (k % 2) ? 0.8 : 1.0;
        const double u = r * std::cos(angle), v = r * std::sin(angle);
        corners.push_back(mqo::Vec3d{u * 0.8 + v * 0.1, u * 0.3 - v * 0.2, u * 0.5 + v * 0.97});
    }
    return corners;
}

void BM_ProjectionSplit1000(benchmark::State& state) {
    const std::vector<mqo::Vec3d> corners = bigFace(state.range(0) != 0);
    convert::SplitScratch scratch;
    std::vector<convert::Triangle> out;
    for (auto _ : state) {
        out.clear();
        convert::splitPolygon(corners.data(), static_cast<int32_t>(corners.size()), 2, out, scratch);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(state.range(0) ? "star" : "convex");
}

BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Convert)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_ProjectionSplit1000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
