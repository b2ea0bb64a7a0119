#include "HandleAndroidLog/android_collectors.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "HandleAndroidLog/kernel_log_copier.h"
#include "util/collector_support.h"
#include "util/file_watcher.h"
#include "util/format.h"
#include "util/log.h"
#include "util/root_folder.h"
#include "util/run_command.h"
#include "util/vesk_paths.h"
#include "util/vesk_time.h"

const char* const logcat_arg = "/system/bin/logcat -b all -r 51200 -n 50 -f {0}{1}logcat{2}.txt";
const char* const logcat_arg_not_clear =
    "/system/bin/logcat -b all -r 51200 -n 50 -f {0}{1}logcat{2}.txt";
const char* const dmesg_arg = "{0}{1}dmesg{2}.txt{3}";
const char* const tombstones_arg = "cp -r /data/tombstones/ {0}{1}";
const char* const anr_arg = "cp -r /data/anr/ {0}{1}";
const char* const bugreport_arg = "/system/bin/bugreport > {0}{1}bugreport{2}.txt";
const char* const bugreportz_arg = "/system/bin/bugreportz -s > {0}{1}bugreport{2}.zip";

std::atomic<int> pid_logcat{-1};
std::atomic<bool> g_dmesg_running{false};
std::atomic<bool> g_tombstone_running{false};
std::atomic<bool> g_anr_running{false};

namespace {

// The release from which bug reports are zipped.
constexpr int kZippedBugreportRelease = 11;
// Pause before reading again when the kernel log yields nothing.
constexpr auto kIdlePause = std::chrono::milliseconds(100);

std::atomic<uint64_t> g_dmesg_roll_bytes{kDmesgRollBytes};

std::string logcatCommand(const char* tpl) {
    return util::Format(tpl, quoted_root().c_str(), g_fold_logcat, quoted_time().c_str());
}

// Copies `dir` into the root's `fold` after every change while `running` holds.
int watchAndCopy(std::atomic<bool>& running, const char* tpl, const char* fold, const char* dir) {
    running.store(true);
    std::string cmd = util::Format(tpl, quoted_root().c_str(), fold);
    std::function<int()> copy = [cmd] {
        RunCommand::system(cmd.c_str());
        return 0;
    };
    return FileWatcher::watch(dir, copy, running);
}

// Copies into one output file. While nothing has arrived for it the same file is kept,
// so a source that keeps yielding nothing cannot leave a trail of empty files.
KernelLogCopier::End copyOneFile(KernelLogCopier& copier, int out) {
    copier.startFile();
    for (;;) {
        KernelLogCopier::End end = copier.copyInto(out);
        if (end != KernelLogCopier::End::Idle || copier.written() > 0) return end;
        std::this_thread::sleep_for(kIdlePause);
        if (!g_dmesg_running.load()) return KernelLogCopier::End::Stopped;
    }
}

}  // namespace

void set_dmesg_roll_limit_for_testing(uint64_t bytes) {
    g_dmesg_roll_bytes.store(bytes == 0 ? kDmesgRollBytes : bytes);
}

int start_logcat() {
    std::string cmd = logcatCommand(logcat_arg);
    RunCommand::system("/system/bin/logcat -b all -c");
    start_process(pid_logcat, cmd);
    VLOGD(kTagAndroid, "start_logcat pid_logcat %d", pid_logcat.load());
    return 0;
}

int stop_logcat() { return RunCommand::stopProcess(pid_logcat); }

int start_logcat_not_clear() {
    return start_process(pid_logcat, logcatCommand(logcat_arg_not_clear));
}

int stop_logcat_not_clear() { return stop_logcat(); }

int start_dmesg() {
    g_dmesg_running.store(true);
    std::string ts = vesk_gettime();
    int source = open(kKernelLogDevice, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (source < 0) {
        VLOGE(kTagAndroid, "fail to open %s", kKernelLogDevice);
        // Nothing collects: a later start must not find the kernel log counted as running.
        g_dmesg_running.store(false);
        return 1;
    }
    KernelLogCopier copier(source, g_dmesg_running, g_dmesg_roll_bytes.load());
    for (int n = 0; g_dmesg_running.load(); ++n) {
        // Each file goes under the root of its own time: a root changed meanwhile takes the
        // next file.
        const std::string root = vesk_root();
        const std::string relative = util::Format(dmesg_arg, "", g_fold_dmesg, ts.c_str(), n);
        const std::string name = root + relative;
        VLOGD(kTagAndroid, "start dmesg %s", name.c_str());
        // A link planted under that name, or in place of a folder on the way, is refused:
        // its target is not truncated.
        int out = createFileBeneathRoot(root, relative);
        if (out < 0) {
            VLOGE(kTagAndroid, "fail to open %s", name.c_str());
            close(source);
            g_dmesg_running.store(false);
            return 1;
        }
        KernelLogCopier::End end = copyOneFile(copier, out);
        close(out);
        if (end == KernelLogCopier::End::WriteFailed) {
            VLOGE(kTagAndroid, "error catch_dmesg failed");
            g_dmesg_running.store(false);
        }
    }
    close(source);
    return 0;
}

int stop_dmesg() {
    g_dmesg_running.store(false);
    return 0;
}

int start_tombstone() {
    return watchAndCopy(g_tombstone_running, tombstones_arg, g_fold_tomestone, kTombstoneDir);
}

int stop_tombstone() {
    g_tombstone_running.store(false);
    return 0;
}

int start_anr() { return watchAndCopy(g_anr_running, anr_arg, g_fold_anr, kAnrDir); }

int stop_anr() {
    g_anr_running.store(false);
    return 0;
}

int start_bugreport() { return 0; }

int stop_bugreport() {
    const char* tpl =
        g_android_version.load() < kZippedBugreportRelease ? bugreport_arg : bugreportz_arg;
    std::string cmd =
        util::Format(tpl, quoted_root().c_str(), g_fold_bugreport, quoted_time().c_str());
    RunCommand::system(cmd.c_str());
    return 0;
}
