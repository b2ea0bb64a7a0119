// bleprobe: interactive console for testing the Bluetooth stack's LE functions.
#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "console.h"
#include "probe_log.h"
#include "stack_loader.h"

namespace {

constexpr uid_t kBluetoothUid = 1002;
constexpr gid_t kBluetoothGid = 1002;
// net_bt, inet, net_bt_admin, system, misc, sdcard_rw, net_admin, vpn
constexpr gid_t kGroups[] = {3002, 3003, 3001, 1000, 9998, 1015, 3005, 1016};
// CAP_SETGID, CAP_NET_BIND_SERVICE, CAP_NET_ADMIN, CAP_NET_RAW, CAP_SYS_RAWIO, CAP_SYS_NICE
constexpr uint32_t kCapsLow = 0x00823440;
constexpr uint32_t kCapsHigh = 0x8;  // CAP_WAKE_ALARM
constexpr size_t kLineSize = 2048;
constexpr unsigned kEnablePauseSeconds = 5;

// Runs as Android's bluetooth user with the capabilities and groups the stack needs.
// The results are not checked: on a host without these rights the console goes on as is.
void set_aid_and_cap() {
    probe_log("set_aid_and_cap : pid %d, uid %d gid %d", getpid(), getuid(), getgid());
    prctl(PR_SET_KEEPCAPS, 1, 0, 0, 0);
    if (setuid(kBluetoothUid) != 0) {
    }
    if (setgid(kBluetoothGid) != 0) {
    }
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[2] = {};
    data[0].effective = data[0].permitted = kCapsLow;
    data[1].effective = data[1].permitted = kCapsHigh;
    syscall(SYS_capset, &header, data);
    setgroups(sizeof kGroups / sizeof kGroups[0], kGroups);
}

void input_loop() {
    char line[kLineSize];
    for (;;) {
        std::memset(line, 0, sizeof line);
        printf(">");
        fflush(stdout);
        // End of input ends the console as quit does.
        if (!fgets(line, sizeof line, stdin)) {
            do_quit("");
            break;
        }
        if (line[0] != '\0') {
            line[std::strlen(line) - 1] = '\0';
            process_cmd(line);
        }
        if (quit_requested) break;
    }
}

}  // namespace

int main() {
    // Callback lines show up as they come, also when the output is not a terminal.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    set_aid_and_cap();
    probe_log("\n:::::::::::::::::::::::::::::::::::::::::::::::::::");
    probe_log(":: bleprobe test app starting");

    if (!HAL_load()) {
        perror("HAL failed to initialize, exit\n");
        unlink("/data/.bleprobe_pid");
        return 0;
    }
    probe_init();
    sleep(kEnablePauseSeconds);
    probe_enable();
    sleep(kEnablePauseSeconds);
    probe_fetch_interfaces();

    input_loop();

    probe_log("Unloading HAL lib");
    sBtInterface = nullptr;
    probe_log("HAL library unloaded (%s)", strerror(0));
    probe_log(":: bleprobe test app terminating");
    return 0;
}
