// fmservice [LIBRARY]: loads the FM HAL (by default the one staged beside it), initialises it and
// sends each command line of standard input (bytes in hex) to it; prints every event. "kill" makes
// the client die, "close" closes the HAL, "wait MS" pauses.
#include <fm_service/service_host.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

bool parseHex(const std::string& line, std::vector<uint8_t>& out) {
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        if (word.size() > 2 ||
            word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return false;
        }
        out.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
    fm_service::ServiceHost host;
    std::string error;
    if (!host.load(argc > 1 ? argv[1] : fm_service::ServiceHost::stagedBesideProgram(), &error)) {
        std::fprintf(stderr, "cannot load the FM HAL:\n%s", error.c_str());
        return 1;
    }
    auto print = [](const fm_service::Event& e) {
        std::printf("event %s\n", fm_service::toHex(e.bytes).c_str());
        std::fflush(stdout);
    };
    host.client()->onEvent(print);
    host.initialize();
    const auto status = host.client()->waitForInit(std::chrono::seconds(5));
    std::printf("initialized %d\n", status ? static_cast<int>(*status) : -1);
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line == "kill") {
            host.killClient();
            host.client()->onEvent(print);
        } else if (line == "close") {
            host.close();
        } else if (line.rfind("wait ", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(line.substr(5))));
        } else {
            std::vector<uint8_t> packet;
            if (!parseHex(line, packet)) {
                std::fprintf(stderr, "not a packet: %s\n", line.c_str());
                continue;
            }
            host.send(packet);
        }
    }
    return 0;
}
