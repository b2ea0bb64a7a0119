#pragma once

#include <atomic>

// Modem diagnostic log collector: the logging tool runs as a child writing into the
// root's modem folder.
extern const char* const zorim;
extern std::atomic<int> pid_zorim;

int start_zorim();
int stop_zorim();
