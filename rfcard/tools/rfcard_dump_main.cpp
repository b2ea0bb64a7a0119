// rfcard-dump MODULE: loads an RF card module through the framework's loader and lists, as
// plain text, everything its accessors reach.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "card_dump.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr,
                     "usage: rfcard-dump MODULE\n"
                     "Lists the tables an RF card module hands to the modem's RF software.\n");
        return 2;
    }
    std::string error;
    std::unique_ptr<rfa_module> module = rfa_module::load(argv[1], error);
    if (module == nullptr) {
        std::fprintf(stderr, "rfcard-dump: %s\n", error.c_str());
        return 1;
    }
    std::cout << "module " << argv[1] << "\n";
    if (!dump_card(*module, std::cout)) {
        std::fprintf(stderr, "rfcard-dump: %s: no card object\n", argv[1]);
        return 1;
    }
    return std::cout.flush() ? 0 : 1;
}
