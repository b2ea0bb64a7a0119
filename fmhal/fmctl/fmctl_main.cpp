// fmctl [--hal LIBRARY]: an FM radio client on the FM HAL. Reads command words from standard
// input, one per line, and prints every event the radio sends.
#include <cstring>
#include <iostream>

#include "fmctl_commands.h"
#include "fmctl_session.h"

int main(int argc, char** argv) {
    fmctl::SessionOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hal") == 0 && i + 1 < argc) {
            options.hal_library = argv[++i];
        } else {
            std::cerr << "usage: fmctl [--hal LIBRARY] < commands\n" << fmctl::usage();
            return 2;
        }
    }
    return fmctl::runSession(std::cin, std::cout, std::cerr, options);
}
