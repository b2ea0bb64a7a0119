// device-standin ROLE PATH ARGS...: the program behind every tool stand-in of the device. The
// small script installed at PATH runs it with its role; the call is recorded first, then
// the role's behaviour runs (or the real program it wraps is executed).
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "call_record.h"
#include "standin.h"

namespace {

using device::standin::Args;

struct Role {
    const char* name;
    int (*run)(const Args&);
    // Wrapped program, executed with `execName` as its argv[0] when `run` is null.
    const char* execPath;
    const char* execName;
};

constexpr Role kRoles[] = {
    {"logcat", device::standin::runLogcat, nullptr, nullptr},
    {"bugreport", device::standin::runBugreport, nullptr, nullptr},
    {"bugreportz", device::standin::runBugreportz, nullptr, nullptr},
    {"tcpdump", device::standin::runTcpdump, nullptr, nullptr},
    {"mudrak", device::standin::runMudrak, nullptr, nullptr},
    {"sh", nullptr, "/bin/sh", "sh"},
    {"sed", nullptr, "/bin/sed", "sed"},
    {"setprop", nullptr, "/system/libexec/device/setprop", "setprop"},
    {"getprop", nullptr, "/system/libexec/device/getprop", "getprop"},
};

int execWrapped(const Role& role, char** args, int count) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(role.execName));
    argv.insert(argv.end(), args, args + count);
    argv.push_back(nullptr);
    execv(role.execPath, argv.data());
    perror(role.execPath);
    return 127;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: device-standin ROLE PATH [ARGS...]\n");
        return 2;
    }
    const Role* role = nullptr;
    for (const auto& candidate : kRoles) {
        if (strcmp(candidate.name, argv[1]) == 0) role = &candidate;
    }
    if (!role) {
        fprintf(stderr, "device-standin: unknown role '%s'\n", argv[1]);
        return 2;
    }
    if (!device::records::appendCall(device::records::kCallLogPath,
                                     std::vector<std::string>(argv + 2, argv + argc))) {
        perror("device-standin: cannot record the call");
    }
    if (!role->run) return execWrapped(*role, argv + 3, argc - 3);
    return role->run(Args(argv + 3, argv + argc));
}
