#pragma once

// State shared by the three messaging libraries.
#include <tamu/tamu_control.h>

#include <mutex>

namespace tamu_standin {

struct State {
    std::mutex lock;
    bool service = true;
    int init_result = 0;
    bool init_handle = true;
    int send_result = 0;
    int release_result = 0;
    int32_t count = 1;
    std::vector<BandEntry> entries{{8, 3}};
    std::vector<std::string> calls;
    int live = 0;
    int clients_made = 0;
};

State& state();

}  // namespace tamu_standin
