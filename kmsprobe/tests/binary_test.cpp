// Runs the real program and checks its exact output and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device_open.h"
#include "memfile.h"
#include "options.h"

namespace {

struct run_result {
    std::string out, err;
    int status;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the built binary with args in a child process. The child's stdout and stderr go to files in
// a fresh temporary directory, and its stdin is empty. The status is the exit code, or -1 if the
// child did not exit normally.
run_result run(std::vector<std::string> args) {
    char dir_template[] = "/tmp/kmsprobe_test_XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string out = dir + "/out", err = dir + "/err";
    const pid_t pid = fork();
    // Exit status 127 marks a child that could not redirect its streams or exec the binary.
    if (pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr) ||
            !std::freopen("/dev/null", "r", stdin))
            _exit(127);
        std::vector<char*> argv;
        // argv[0] is the binary's path; the strings stay alive in args until execv runs.
        args.insert(args.begin(), KMSPROBE_BINARY);
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The files are read only after waitpid returns, so the child's output is complete.
    run_result r{slurp(out), slurp(err), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    unlink(out.c_str());
    unlink(err.c_str());
    rmdir(dir.c_str());
    return r;
}

// The expected usage text, produced by the same usage function the program calls.
std::string usage_text() {
    memfile text;
    usage(text.get(), KMSPROBE_BINARY);
    return text.str();
}

// parse_options rejects each of these command lines. The program then prints usage on stderr,
// preceded by the listed message where there is one, writes nothing on stdout, and exits 0.
TEST(Binary, RejectedArgumentsPrintUsageAndExitZero) {
    const struct {
        std::vector<std::string> args;
        std::string err_prefix;
    } cases[] = {
        {{"-x"}, ""},
        {{"-s"}, ""},
        {{"-s", "31"}, ""},
        {{"-P", "40@41:640x480*0"}, ""},
        {{"-w", "31:DPMS"}, ""},
        {{"-s", "31:1920x1080@ABCD"}, "unknown format ABCD\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const run_result r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err_prefix + usage_text());
    }
}

// Any /dev/dri entry counts as having DRM devices, so the device-failure tests below run only
// where that path is absent.
bool has_drm_device() {
    struct stat st;
    return stat("/dev/dri", &st) == 0;
}

TEST(Binary, NoDeviceFound) {
    if (has_drm_device()) GTEST_SKIP() << "this machine has DRM devices";
    std::string tried;
    // Without a device name, the program tries each known module and writes these progress lines
    // to stdout with no newline between them.
    for (size_t i = 0; i < util_open_module_count; ++i)
        tried += std::string("trying to open device '") + util_open_modules[i] + "'...failed";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"-v", "-D", "pci:0000:00:02.0"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const run_result r = run(args);
        // kmsprobe_main returns -1, which the parent sees as exit status 255.
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, tried);
        EXPECT_EQ(r.err, "no device found\n");
    }
}

TEST(Binary, NamedModuleThatDoesNotOpen) {
    if (has_drm_device()) GTEST_SKIP() << "this machine has DRM devices";
    const run_result r = run({"-M", "vkms", "-e"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    // Only the prefix is checked, because the reason text after it depends on the system.
    EXPECT_EQ(r.err.rfind("failed to open device 'vkms': ", 0), 0u) << r.err;
}

TEST(Binary, ModuleNamesInOrder) {
    // Pins the exact order in which modules are tried.
    const std::vector<std::string> expected = {
        "i915",     "amdgpu",      "radeon",      "nouveau",   "vmwgfx",     "omapdrm",
        "exynos",   "tilcdc",      "zmx",         "sti",       "tegra",      "imx-drm",
        "rockchip", "atmel-hlcdc", "fsl-dcu-drm", "vc4",       "virtio_gpu", "mediatek",
        "meson",    "pl111",       "stm",         "sun4i-drm", "armada-drm"};
    EXPECT_EQ(
        std::vector<std::string>(util_open_modules, util_open_modules + util_open_module_count),
        expected);
}

}  // namespace
