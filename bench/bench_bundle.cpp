// Bundle writing speed and the whole command-line conversion of the generated 1M-face document.
//   BM_EncodeBundle / BM_WriteBundle: output bytes per second of the writer (in memory, and saved
//     atomically with fsync).
//   BM_ReadDocument: reading the document alone, the yardstick.
//   BM_ConvertEndToEnd: what `varnholt-cli convert` does for one input (read, convert, build,
//     write bundle and material file); counter "x_read" = its time / the reading time of this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "convert/converted_model.h"
#include "gpb/bundle_builder.h"
#include "gpb/bundle_writer.h"
#include "gpb/material_file.h"
#include "mqo/mqo_file.h"

#include "big_document.h"

namespace fs = std::filesystem;

namespace {

// Every benchmark here works on one document of this size: two load its file, and the two writer
// benchmarks take the bundle built from it.
constexpr int kFaces = 1000000;

const std::string& bigDocumentPath() {
    static const std::string path = bench::bigDocumentFile(kFaces);
    return path;
}

const gpb::GpbBundle& bigBundle() {
    // Built on the first call only and then shared. The writer benchmarks call this before their
    // timed loops, so reading and converting never count in their figures.
    static const gpb::GpbBundle bundle = [] {
        mqo::MqoDocument doc;
        mqo::loadMqoFile(bigDocumentPath(), doc);
        convert::ConvertedModel model;
        convert::convertDocument(model, 1.0, doc, convert::ConvertOptions{.splitMode = 2},
                                 convert::loadTexturePathOnly);
        gpb::GpbBundle b;
        gpb::buildBundle(model, b, {});
        return b;
    }();
    return bundle;
}

fs::path outputDir() {
    fs::path dir = fs::temp_directory_path() / "varnholt_bench";
    fs::create_directories(dir);
    return dir;
}

// Mean seconds of one read, left by BM_ReadDocument for BM_ConvertEndToEnd. Benchmarks run in the
// order they are registered, so the reading one has to stay registered first; it remains 0 when a
// filter leaves that one out.
double secondsReading = 0;

void BM_ReadDocument(benchmark::State& state) {
    const std::string& path = bigDocumentPath();
    double total = 0;
    for (auto _ : state) {
        // Timed by hand beside the library's own timing, because another benchmark needs the mean.
        // The sum is taken before doc goes out of scope, so freeing the document is not in it.
        auto t0 = std::chrono::steady_clock::now();
        mqo::MqoDocument doc;
        mqo::LoadResult r = mqo::loadMqoFile(path, doc);
        benchmark::DoNotOptimize(r);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    secondsReading = total / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(path)));
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertEndToEnd(benchmark::State& state) {
    const std::string& path = bigDocumentPath();
    std::string out = (outputDir() / "big.gpb").string();
    std::string templatePath = (outputDir() / "template.material").string();
    // Written before the loop, so that the timed part covers only the conversion's own work.
    if (FILE* f = std::fopen(templatePath.c_str(), "w")) {
        std::fputs("material Colored\n{\n}\nmaterial Textured\n{\n}\n", f);
        std::fclose(f);
    }
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        mqo::MqoDocument doc;
        mqo::loadMqoFile(path, doc);
        convert::ConvertedModel model;
        convert::convertDocument(model, 1.0, doc, convert::ConvertOptions{.splitMode = 2},
                                 convert::loadTexturePathOnly);
        // Emptied before the bundle is built, as the model is before the writing, so the stages do
        // not pile up in memory; both releases count in the measured time.
        doc = {};
        gpb::GpbBundle bundle;
        gpb::buildBundle(model, bundle, {});
        model.clear();
        if (!gpb::writeBundle(bundle, out).ok ||
            !gpb::writeMaterialFile(bundle, templatePath, gpb::materialPathFor(out)).ok)
            state.SkipWithError("cannot write");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // For example, 6 s over 3 iterations is 2 s each, and with a read of 0.5 s the counter shows
    // 4. Without a reading time there is no counter rather than a division by zero.
    if (secondsReading > 0) state.counters["x_read"] = seconds / double(state.iterations()) / secondsReading;
}
BENCHMARK(BM_ConvertEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EncodeBundle(benchmark::State& state) {
    // A copy made outside the timed loop; the shared bundle stays as it was built.
    gpb::GpbBundle bundle = bigBundle();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string data = gpb::encodeBundle(bundle);
        bytes = data.size();
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_EncodeBundle)->Unit(benchmark::kMillisecond);

void BM_WriteBundle(benchmark::State& state) {
    gpb::GpbBundle bundle = bigBundle();
    std::string out = (outputDir() / "write.gpb").string();
    for (auto _ : state)
        if (!gpb::writeBundle(bundle, out).ok) state.SkipWithError("cannot write");
    // Each iteration writes to the same path, so the size of the last file stands for all of them.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(out)));
}
BENCHMARK(BM_WriteBundle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
