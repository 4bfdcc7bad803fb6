// The command line's figures, medians of a few runs each, every one beside its yardstick:
//   convert of the generated 1M-face document against a memchr line count of the same file in the
//     same run (their ratio), and its peak memory against the file size; then where its time goes,
//     phase by phase, each phase run in this process with the library calls the command makes;
//   building a bundle of many materials x many objects: peak memory against the bundle's size;
//   render (the thumbnailer, 256 px) of every corpus model: the slowest and its peak memory, and
//     where the slowest one's time goes, phase by phase, from the command's own timing.
// Each figure is one function below; another row is one more function called from main. Every
// goal gets a line saying whether it is met, or by how much it is missed.
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "big_document.h"
#include "convert/converted_model.h"
#include "convert/default_material.h"
#include "gpb/bundle_builder.h"
#include "io/file_read.h"
#include "io/huge_pages.h"
#include "io/text_decode.h"
#include "mqo/document_reader.h"
#include "pipeline/bundle_output.h"
#include "pipeline/model_formats.h"
#include "pipeline/output_plan.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Lines of the file, counted with memchr over 1 MiB reads.
size_t countLines(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::vector<char> buffer(size_t(1) << 20);
    size_t lines = 0;
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        const char* p = buffer.data();
        const char* end = p + n;
        while (const void* q = std::memchr(p, '\n', size_t(end - p))) {
            ++lines;
            p = static_cast<const char*>(q) + 1;
        }
    }
    ::close(fd);
    return lines;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// "met", or how many times over its target a figure is (every target here is an upper bound).
void goalLine(const char* goal, double value, double target) {
    if (value <= target)
        std::printf("  goal %-28s met (%.2f)\n", goal, value);
    else
        std::printf("  goal %-28s missed by %.2f x (%.2f)\n", goal, value / target, value);
}

struct Run {
    double seconds = 0.0;
    double cpuSeconds = 0.0;
    long peakKiB = 0;
    int status = -1;
};

// errors: where the command's stderr goes.
Run runCommand(const std::vector<std::string>& args, const char* errors = "/dev/null") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    const auto start = Clock::now();
    pid_t pid;
    posix_spawn_file_actions_t quiet; // its warnings (a texture not found) are not the subject here
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) < 0) return run;
    run.seconds = seconds(start);
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

fs::path binDir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

fs::path scratchDir() {
    const fs::path dir = fs::temp_directory_path() / "varnholt-bench";
    fs::create_directories(dir);
    return dir;
}

void removeOutput(const fs::path& out) {
    fs::remove(out);
    fs::remove(fs::path(out).replace_extension(".material"));
}

// The phases of one `convert`, each timed on its own in this process with the calls the command
// makes (src/cli/convert_command.cpp): wall and processor seconds per phase. "the reader, one
// thread" is not a phase of the command: it shows what reading costs before any sharing out.
struct Phase {
    const char* name;
    bool ofTheCommand = true; // counted in the sum the command's own time is compared with
    std::vector<double> wall, cpu;
};

class PhaseClock {
  public:
    explicit PhaseClock(Phase& phase) : phase_(phase) {}
    ~PhaseClock() {
        phase_.wall.push_back(seconds(start_));
        phase_.cpu.push_back(processCpuSeconds() - cpuStart_);
    }

  private:
    Phase& phase_;
    Clock::time_point start_ = Clock::now();
    double cpuStart_ = processCpuSeconds();
};

enum PhaseIndex { kStartExit, kReadOneThread, kRead, kConvert, kBuild, kWrite, kFree, kPhaseCount };

bool timePhases(const std::string& document, const fs::path& out, std::vector<Phase>& phases) {
    {
        PhaseClock clock(phases[kStartExit]);
        if (runCommand({(binDir() / "varnholt-cli").string(), "--version"}).status != 0) return false;
    }
    {
        PhaseClock clock(phases[kReadOneThread]);
        io::FileContent file = io::readFileContent(document, {});
        const io::DecodedText text = io::decodeTextView(file.bytes());
        mqo::MqoDocument doc;
        mqo::ReadOptions oneThread;
        oneThread.maxThreads = 1;
        if (!mqo::readMqoDocument(doc, text.text(), nullptr, oneThread)) return false;
    }
    pipeline::ConversionSettings settings;
    io::Diagnostics diagnostics;
    mqo::MqoDocument doc;
    {
        PhaseClock clock(phases[kRead]);
        if (pipeline::readModelFile(document, doc).status != mqo::LoadStatus::ok) return false;
    }
    convert::ConvertedModel model;
    {
        PhaseClock clock(phases[kConvert]); // the document is freed as it is converted
        convert::addDefaultMaterial(doc, &diagnostics);
        convert::convertDocument(model, settings.model.scale, std::move(doc),
                                 pipeline::convertOptionsOf(settings.model), convert::loadTexturePathOnly,
                                 &diagnostics);
        doc = {};
    }
    io::FilePlan plan;
    pipeline::OutputTarget target = pipeline::targetFor(document, out.string(), settings.output);
    if (!pipeline::planOutputs(plan, target, settings.output).empty()) return false;
    auto built = std::make_unique<pipeline::BuiltOutput>();
    {
        PhaseClock clock(phases[kBuild]);
        std::string problem;
        if (!pipeline::buildBundleOf(std::move(model), settings, *built, diagnostics, problem)) return false;
        pipeline::addTextureCopies(model, settings.output, target, &plan, *built, diagnostics);
        model.clear();
    }
    {
        PhaseClock clock(phases[kWrite]);
        if (!pipeline::commitOutput(*built, target, &plan, {}, diagnostics).ok) return false;
    }
    {
        PhaseClock clock(phases[kFree]);
        built.reset();
    }
    return true;
}

// timePhases in a child process of its own, as the command runs in a fresh one: what the phases
// leave behind (memory kept by malloc, its raised mmap threshold) would make the next runs cheaper
// and would count in the peak memory of every command spawned after them (a spawned child's peak
// starts from its parent's size).
bool timePhasesApart(const std::string& document, const fs::path& out, std::vector<Phase>& phases) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(fds[0]);
        mallopt(M_ARENA_MAX, 1); // as varnholt-cli runs
        mallopt(M_MMAP_THRESHOLD, (2 << 20) - 4096);
        std::vector<Phase> timed = phases;
        for (Phase& phase : timed) phase.wall.clear(), phase.cpu.clear();
        const bool ok = timePhases(document, out, timed);
        std::vector<double> figures;
        for (const Phase& phase : timed)
            if (ok && phase.wall.size() == 1) figures.insert(figures.end(), {phase.wall[0], phase.cpu[0]});
        const ssize_t bytes = ssize_t(figures.size() * sizeof(double));
        _exit(ok && ::write(fds[1], figures.data(), size_t(bytes)) == bytes ? 0 : 1);
    }
    ::close(fds[1]);
    std::vector<double> figures(phases.size() * 2);
    const size_t want = figures.size() * sizeof(double);
    size_t got = 0;
    for (ssize_t n;
         got < want && (n = ::read(fds[0], reinterpret_cast<char*>(figures.data()) + got, want - got)) > 0;)
        got += size_t(n);
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != want)
        return false;
    for (size_t i = 0; i < phases.size(); ++i) {
        phases[i].wall.push_back(figures[2 * i]);
        phases[i].cpu.push_back(figures[2 * i + 1]);
    }
    return true;
}

// Where the command's time goes, phase by phase against the line count; then what that says about
// the ratio's target.
void printPhases(const std::vector<Phase>& phases, double lineCount, double command, double commandCpu,
                 double target) {
    std::printf("  where the time goes (each phase alone, in a fresh process as the command runs; wall s, "
                "cpu s, x the line count):\n");
    double sum = 0.0, sumCpu = 0.0;
    const Phase* largest = nullptr;
    for (const Phase& phase : phases) {
        const double wall = median(phase.wall), cpu = median(phase.cpu);
        std::printf("    %-24s %7.3f s  %7.3f s cpu  %6.1f x%s\n", phase.name, wall, cpu,
                    lineCount > 0 ? wall / lineCount : 0.0, phase.ofTheCommand ? "" : "   (not in the sum)");
        if (!phase.ofTheCommand) continue;
        sum += wall;
        sumCpu += cpu;
        if (!largest || wall > median(largest->wall)) largest = &phase;
    }
    std::printf("    %-24s %7.3f s  %7.3f s cpu  %6.1f x   (the command: %.3f s)\n", "sum of the phases", sum,
                sumCpu, lineCount > 0 ? sum / lineCount : 0.0, command);
    if (lineCount <= 0 || !largest) return;
    const double budget = target * lineCount;
    if (command <= budget) return;
    std::printf(
        "  why: the target allows %.3f s; the largest phase, %s, takes %.3f s (%.1f x the line count)",
        budget, largest->name, median(largest->wall), median(largest->wall) / lineCount);
    const double oneThread = median(phases[kReadOneThread].wall);
    if (oneThread > budget)
        std::printf(", and the reader alone on one thread is already %.1f x", oneThread / lineCount);
    std::printf("\n");
    // The floor no sharing out can go below: the processor time it needs, spread evenly on every core.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("       its %.3f s of processor time, spread evenly on the %u cores, would still take %.3f s "
                "(%.1f x the line count)\n",
                commandCpu, cores, commandCpu / cores, commandCpu / cores / lineCount);
}

bool cliVersusLineCount(int runs) {
    const std::string document = bench::bigDocumentFile(1000000);
    const fs::path out = scratchDir() / "cli-out.gpb";
    countLines(document); // the file in the page cache for both
    std::vector<double> yardstick, yardstickCpu, cli, cpu, peak;
    std::vector<Phase> phases;
    for (const char* name :
         {"process start + exit", "the reader, one thread", "read", "convert", "build", "write", "free"})
        phases.push_back(Phase{name, phases.size() != kReadOneThread, {}, {}});
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        const double cpuStart = processCpuSeconds();
        const size_t lines = countLines(document);
        yardstick.push_back(seconds(start));
        yardstickCpu.push_back(processCpuSeconds() - cpuStart);
        if (lines == 0) return false;
        Run r = runCommand({(binDir() / "varnholt-cli").string(), "convert", "-o", out.string(), document});
        if (r.status != 0) {
            std::fprintf(stderr, "varnholt-cli convert failed (%d)\n", r.status);
            return false;
        }
        cli.push_back(r.seconds);
        cpu.push_back(r.cpuSeconds);
        peak.push_back(double(r.peakKiB) * 1024.0);
        removeOutput(out);
        if (!timePhasesApart(document, out, phases)) {
            std::fprintf(stderr, "the phases of convert failed\n");
            return false;
        }
        removeOutput(out); // every run writes a new bundle, none replaces one
    }
    const double fileBytes = double(fs::file_size(document));
    const double y = median(yardstick), c = median(cli);
    std::printf("cli convert, 1M faces (%.0f MB), medians of %d runs:\n", fileBytes / 1e6, runs);
    std::printf("  memchr line count  %8.3f s\n", y);
    std::printf("  varnholt-cli       %8.3f s wall, %.3f s cpu\n", c, median(cpu));
    std::printf("  ratio              %8.1f x   (target <= 12)\n", y > 0 ? c / y : 0.0);
    // On a busy machine the wall times say more about the other processes than about these two;
    // the processor time each needed does not.
    const double yc = median(yardstickCpu);
    std::printf("  cpu time ratio     %8.1f x   (%.3f s against %.3f s; the wall ratio on a busy machine)\n",
                yc > 0 ? median(cpu) / yc : 0.0, median(cpu), yc);
    std::printf("  peak memory        %8.0f MB = %.2f x the file   (target <= 1.5)\n", median(peak) / 1e6,
                median(peak) / fileBytes);
    goalLine("ratio <= 12 x", y > 0 ? c / y : 0.0, 12.0);
    goalLine("peak memory <= 1.5 x", median(peak) / fileBytes, 1.5);
    printPhases(phases, y, c, median(cpu), 12.0);
    removeOutput(out);
    return true;
}

// A document of `materials` materials and `objects` objects of one quad each: every mesh of the
// bundle has a part per material and every node names every material, so the bundle is mostly
// those lists.
std::string manyMaterialsDocument(int materials, int objects) {
    const fs::path path =
        scratchDir() / ("many-" + std::to_string(materials) + "x" + std::to_string(objects) + ".mqo");
    if (fs::exists(path)) return path.string();
    std::ofstream f(path.string() + ".part", std::ios::binary);
    f << "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\nMaterial " << materials << " {\r\n";
    for (int m = 0; m < materials; ++m)
        f << "\t\"material" << m
          << "\" shader(3) col(0.800 0.800 0.800 1.000) dif(0.800) amb(0.600) emi(0.000) "
             "spc(0.000) power(5.00)\r\n";
    f << "}\r\n";
    for (int o = 0; o < objects; ++o) {
        f << "Object \"object" << o << "\" {\r\n\tshading 1\r\n\tvertex 4 {\r\n";
        f << "\t\t0 0 " << o << "\r\n\t\t1 0 " << o << "\r\n\t\t1 1 " << o << "\r\n\t\t0 1 " << o << "\r\n";
        f << "\t}\r\n\tface 1 {\r\n\t\t4 V(0 1 2 3) M(" << o % materials
          << ") UV(0 0 1 0 1 1 0 1)\r\n\t}\r\n}\r\n";
    }
    f << "Eof\r\n";
    f.close();
    fs::rename(path.string() + ".part", path);
    return path.string();
}

bool bundleBuildingMemory(int runs) {
    const std::string document = manyMaterialsDocument(1000, 1000);
    const fs::path out = scratchDir() / "many-out.gpb";
    std::vector<double> peak;
    for (int i = 0; i < runs; ++i) {
        Run r = runCommand({(binDir() / "varnholt-cli").string(), "convert", "-o", out.string(), document});
        if (r.status != 0) {
            std::fprintf(stderr, "varnholt-cli convert failed (%d)\n", r.status);
            return false;
        }
        peak.push_back(double(r.peakKiB) * 1024.0);
    }
    const double bundleBytes = double(fs::file_size(out));
    std::printf("bundle building, 1000 materials x 1000 objects, medians of %d runs:\n", runs);
    std::printf("  bundle             %8.1f MB\n", bundleBytes / 1e6);
    std::printf("  peak memory        %8.1f MB = %.2f x the bundle   (target <= 1.5)\n", median(peak) / 1e6,
                median(peak) / bundleBytes);
    goalLine("peak memory <= 1.5 x", median(peak) / bundleBytes, 1.5);
    removeOutput(out);
    return true;
}

std::vector<std::string> corpusModels() {
    std::vector<std::string> files;
    const fs::path corpus = fs::path(VARNHOLT_TOOLS_DIR).parent_path() / "corpus";
    for (const char* sub : {"mqo", "mqoz"}) {
        if (!fs::is_directory(corpus / sub)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(corpus / sub)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".mqo" || ext == ".mqoz"))
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One render of model with VARNHOLT_RENDER_TIMES=1: its phase lines, indented.
void printRenderPhases(const std::string& model, const fs::path& out) {
    const fs::path errors = scratchDir() / "render-times.txt";
    setenv("VARNHOLT_RENDER_TIMES", "1", 1);
    Run r = runCommand({(binDir() / "varnholt-cli").string(), "render", model, "-o", out.string()},
                       errors.c_str());
    unsetenv("VARNHOLT_RENDER_TIMES");
    std::ifstream in(errors);
    const std::string prefix = "render time: ";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            std::printf("    %s\n", line.c_str() + prefix.size());
    if (r.status != 0) std::printf("    (the timed run failed: %d)\n", r.status);
    fs::remove(errors);
}

bool renderCorpus(int runs) {
    const std::vector<std::string> models = corpusModels();
    if (models.empty()) {
        std::printf("render: no corpus beside the tools, skipped\n");
        return true;
    }
    const fs::path out = scratchDir() / "render.png";
    double worstSeconds = 0.0, worstCpu = 0.0, worstPeak = 0.0, mostCpu = 0.0;
    std::string slowest, largest, busiest;
    int failed = 0;
    for (const std::string& model : models) {
        std::vector<double> times, cpu, peaks;
        for (int i = 0; i < runs; ++i) {
            Run r = runCommand({(binDir() / "varnholt-cli").string(), "render", model, "-o", out.string()});
            if (r.status != 0) {
                ++failed;
                break;
            }
            times.push_back(r.seconds);
            cpu.push_back(r.cpuSeconds);
            peaks.push_back(double(r.peakKiB) * 1024.0);
        }
        if (times.empty()) continue;
        if (median(times) > worstSeconds)
            worstSeconds = median(times), worstCpu = median(cpu), slowest = model;
        if (median(cpu) > mostCpu) mostCpu = median(cpu), busiest = model;
        if (median(peaks) > worstPeak) worstPeak = median(peaks), largest = model;
    }
    auto name = [](const std::string& path) { return fs::path(path).filename().string(); };
    double load[1] = {0.0};
    getloadavg(load, 1);
    std::printf("render, 256 px, %zu corpus models, medians of %d runs each (load %.1f on %ld cores):\n",
                models.size(), runs, load[0], sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("  slowest            %8.3f s   (%s, %.3f s cpu; target <= 0.5)\n", worstSeconds,
                name(slowest).c_str(), worstCpu);
    std::printf("  most cpu           %8.3f s   (%s)\n", mostCpu, name(busiest).c_str());
    std::printf("  largest peak       %8.1f MB  (%s)\n", worstPeak / 1e6, name(largest).c_str());
    goalLine("slowest <= 0.5 s", worstSeconds, 0.5);
    if (load[0] > double(sysconf(_SC_NPROCESSORS_ONLN)))
        std::printf(
            "  (a busy machine: the wall times wait for the other processes, the cpu times do not)\n");
    if (failed) std::printf("  %d models could not be rendered (no OpenGL?)\n", failed);
    // Where the slowest model's time goes: the model is read, converted and its textures decoded
    // on one thread while the other starts OpenGL and warms up the shaders; the wall time is the
    // longer of the two, then the drawing. On a busy machine wall times stretch; cpu does not.
    if (!slowest.empty()) {
        std::printf("  phases of %s (one run):\n", name(slowest).c_str());
        printRenderPhases(slowest, out);
    }
    fs::remove(out);
    return true;
}

} // namespace

// Arguments that do not start with "-" pick rows by name (convert, bundle, render); none: every row.
int main(int argc, char** argv) {
    io::restartWithHugePageMalloc(argv); // as varnholt-cli runs, for the phases timed in this program
    const int runs = std::max(1, std::atoi(std::getenv("BENCH_REPS") ? std::getenv("BENCH_REPS") : "3"));
    std::vector<std::string> picked;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-') picked.push_back(argv[i]);
    auto wanted = [&picked](const char* row) {
        return picked.empty() || std::find(picked.begin(), picked.end(), row) != picked.end();
    };
    bool ok = true;
    if (wanted("convert")) ok = cliVersusLineCount(runs) && ok;
    if (wanted("bundle")) ok = bundleBuildingMemory(runs) && ok;
    if (wanted("render")) ok = renderCorpus(runs) && ok;
    return ok ? 0 : 1;
}
