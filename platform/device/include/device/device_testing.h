#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Helpers for tests that run inside the emulated device (see platform/device/README.md).
namespace device {

// True when the process runs inside a device started by device-run.
bool insideDevice();
// Host path of the device root, for messages; empty outside a device.
std::string deviceRoot();

// Every tool call recorded so far, in order; each entry is the argv, argv[0] being the
// absolute path the tool was run as.
std::vector<std::vector<std::string>> readCalls();
void clearCalls();

// Makes `text` readable from /dev/kmsg, byte for byte. Blocks while the pipe is full.
void feedKernelLog(const std::string& text);

// Sets a property in the device's store, read-only ("ro.") keys included; throws
// std::runtime_error when the store refuses the key or value.
void setDeviceProperty(const std::string& key, const std::string& value);
void clearDeviceProperty(const std::string& key);

// Polls `condition` until it holds or `timeout` has passed; returns its last result.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// Live (not yet exited) processes whose process group is `pgid`.
std::vector<pid_t> processesInGroup(pid_t pgid);

}  // namespace device
