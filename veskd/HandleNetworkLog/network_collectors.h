#pragma once

#include <atomic>

// Packet capture collector: the capture tool runs as a child writing one capture file.
extern const char* const tcp_dump;
extern std::atomic<int> pid_tcpdump;

int start_tcpdump();
int stop_tcpdump();
