// A test service in a process of its own, found through the service manager. Over the socket
// sessions it gets a service directory of its own, which every process started after it
// inherits.
#pragma once

#include <android/binder_auto_utils.h>
#include <sys/types.h>

#include <string>

namespace dataconnection_test {

class service_process {
  public:
    service_process() = default;
    service_process(const service_process&) = delete;
    service_process& operator=(const service_process&) = delete;
    ~service_process();

    // Starts `program`, which registers itself as `instance`, and waits (20 seconds at most)
    // until the service manager finds it; a null binder when it did not start.
    ndk::SpAIBinder start(const char* program, const std::string& instance);
    // Sends `signal_number` to the service and waits until it has ended.
    void stop(int signal_number);

  private:
    pid_t pid_ = 0;
    std::string dir_;
    std::string instance_;
};

}  // namespace dataconnection_test
