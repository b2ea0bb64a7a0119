// Throughput of the kernel-log copier and speed of the space manager's measurement pass,
// each beside a baseline tool run on the same data in the same iteration.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>

#include "HandleAndroidLog/kernel_log_copier.h"
#include "tests/temp_tree.h"
#include "util/file_watcher.h"

// posix_spawnp hands this environment to the baseline tools, so they run with the benchmark's own
// variables.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program with its standard output sent to `outPath`; returns the seconds it took.
double timeProgram(const char* const* argv, const std::string& outPath) {
    // The file action opens outPath, created or truncated, as the child's standard output, so the
    // tool's output lands there and not on the terminal.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The clock starts before the spawn, so process creation is counted in the baseline.
    auto start = Clock::now();
    pid_t pid = -1;
    // A spawn failure returns -1, as a signal death or nonzero exit does at the end, and callers
    // stop the benchmark on any negative result.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ) !=
        0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = secondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// A kernel log of `bytes` bytes in lines shaped like the kernel's records.
std::string makeKernelLog(const TempTree& tree, size_t bytes) {
    std::string path = tree.path() + "kmsg";
    std::string text;
    text.reserve(bytes + 200);
    // Lines are appended whole until the text reaches bytes, so the file ends on a line feed and
    // overshoots by less than one line, which the 200 reserved extra bytes cover.
    for (unsigned long i = 0; text.size() < bytes; ++i) {
        text += "6," + std::to_string(i) + "," + std::to_string(i * 977) +
                ",-;usb 1-1: new high-speed USB device number " + std::to_string(i % 128) +
                " using xhci_hcd\n";
    }
    writeFile(path, text);
    return path;
}

void BM_KernelLogCopierBesideCat(benchmark::State& state) {
    TempTree tree;
    // range(0) counts MiB: Arg(256) gives 256 << 20 = 268435456 bytes.
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    const std::string source = makeKernelLog(tree, bytes);
    const std::string copyOut = tree.path() + "copy";
    const std::string catOut = tree.path() + "cat";
    const char* const catArgv[] = {"cat", source.c_str(), nullptr};
    double copierSeconds = 0;
    double catSeconds = 0;
    for (auto _ : state) {
        int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        int out = open(copyOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::atomic<bool> running{true};
        auto start = Clock::now();
        // With UINT64_MAX as the roll limit the file never rolls, so copying a regular file runs
        // until read returns 0 and ends as Idle.
        KernelLogCopier copier(in, running, UINT64_MAX);
        KernelLogCopier::End end = copier.copyInto(out);
        double seconds = secondsSince(start);
        close(in);
        close(out);
        if (end != KernelLogCopier::End::Idle || copier.written() < bytes) {
            state.SkipWithError("the copy ended early");
            return;
        }
        // Only the copier's time becomes the iteration time; cat's time is summed separately for
        // the ratio.
        state.SetIterationTime(seconds);
        copierSeconds += seconds;
        double cat = timeProgram(catArgv, catOut);
        if (cat < 0) {
            state.SkipWithError("cat failed");
            return;
        }
        catSeconds += cat;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    // MiB over all iterations: 256 MiB times 10 iterations gives 2560.
    const double mib =
        static_cast<double>(bytes) / (1 << 20) * static_cast<double>(state.iterations());
    state.counters["copier_MiBps"] = mib / copierSeconds;
    state.counters["cat_MiBps"] = mib / catSeconds;
    // Target: at least 0.8.
    state.counters["throughput_vs_cat"] = catSeconds / copierSeconds;
}
BENCHMARK(BM_KernelLogCopierBesideCat)->Arg(256)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 folders of 1000 small files each.
const TempTree& hundredThousandFiles() {
    // Static locals build the tree once, on the first call, and keep it for every later run; the
    // lambda runs only during that first initialisation.
    static TempTree tree;
    static bool made = [] {
        for (int d = 0; d < 100; ++d) {
            std::string folder = tree.path() + "AndroidLog/d" + std::to_string(d) + "/";
            for (int f = 0; f < 1000; ++f) {
                if (!writeFile(folder + "log" + std::to_string(f) + ".txt", "x")) return false;
            }
        }
        return true;
    }();
    (void)made;
    return tree;
}

void BM_SpaceMeasureBesideDu(benchmark::State& state) {
    const TempTree& tree = hundredThousandFiles();
    // du -sb reports the tree's apparent size in bytes; its output is sent to /dev/null because
    // only its time counts.
    const char* const duArgv[] = {"du", "-sb", tree.path().c_str(), nullptr};
    double measureSeconds = 0;
    double duSeconds = 0;
    int64_t size = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        size = FileWatcher::measureTree(tree.path().c_str());
        double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        measureSeconds += seconds;
        double du = timeProgram(duArgv, "/dev/null");
        // A negative size from measureTree counts as a failure, checked only after du has also
        // run.
        if (du < 0 || size < 0) {
            state.SkipWithError("measuring failed");
            return;
        }
        duSeconds += du;
    }
    // Only the last iteration's size is reported; nothing in the loop changes the tree, so every
    // pass measures the same size.
    state.counters["tree_bytes"] = static_cast<double>(size);
    // Target: at most 1.2.
    state.counters["time_vs_du"] = measureSeconds / duSeconds;
}
// A fixed five iterations, each walking all 100000 files with both measureTree and du.
BENCHMARK(BM_SpaceMeasureBesideDu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// Supplies main, which parses the benchmark flags and runs the registered benchmarks.
BENCHMARK_MAIN();
