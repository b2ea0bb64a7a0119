// The fmctl session loop.
#include "fmctl_session.h"

#include <fm_service/service_host.h>
#include <limits.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>

#include "fmctl_commands.h"
#include "fmctl_events.h"

namespace fmctl {

namespace {

constexpr const char* kStagedHal = "/../lib64/hw/vendor.zenk.hardware.fm@1.0-impl.so";

// The HAL staged beside this program (bin/../lib64/hw), when there is one.
std::string stagedHal() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return "";
    std::string dir(exe, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    const std::string path = dir + kStagedHal;
    return access(path.c_str(), R_OK) == 0 ? path : "";
}

// Prints events as they come and lets the session wait for a command's answer.
class Printer {
  public:
    explicit Printer(std::ostream& out) : out_(out) {}

    void print(const fm_service::Event& event) {
        std::lock_guard<std::mutex> guard(lock_);
        out_ << describeEvent(event.bytes) << std::endl;
        if (auto op = answeredOpcode(event.bytes)) {
            last_answered_ = *op;
            last_status_ = answerStatus(event.bytes);
        }
        last_code_ = event.bytes.empty() ? 0 : event.bytes[0];
        ++events_;
        changed_.notify_all();
    }

    void line(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock_);
        out_ << text << std::endl;
    }

    uint64_t events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }

    // Waits for the answer to `opcode` after event number `after`; then, when it succeeded
    // and `follow` is set, for an event with that code. The answer's status, or nothing.
    std::optional<uint8_t> waitForAnswer(uint16_t opcode, uint8_t follow, uint64_t after,
                                         std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> guard(lock_);
        uint64_t seen = after;
        std::optional<uint8_t> status;
        const bool answered = changed_.wait_for(guard, timeout, [&] {
            for (; !status && seen < events_; ++seen) {
                if (last_answered_ == opcode) status = last_status_;
            }
            return status.has_value();
        });
        if (!answered) return std::nullopt;
        if (follow != 0 && *status == 0) {
            changed_.wait_for(guard, timeout, [&] { return last_code_ == follow; });
        }
        return status;
    }

  private:
    std::ostream& out_;
    std::mutex lock_;
    std::condition_variable changed_;
    uint64_t events_ = 0;
    uint16_t last_answered_ = 0;
    uint8_t last_status_ = 0;
    uint8_t last_code_ = 0;
};

}  // namespace

int runSession(std::istream& in, std::ostream& out, std::ostream& err,
               const SessionOptions& options) {
    fm_service::ServiceHost host;
    std::string library = options.hal_library.empty() ? stagedHal() : options.hal_library;
    std::string error;
    if (!host.load(library, &error)) {
        err << "fmctl: cannot load the FM HAL\n" << error;
        return 2;
    }
    Printer printer(out);
    host.client()->onEvent([&printer](const fm_service::Event& e) { printer.print(e); });
    host.initialize();
    const auto status =
        host.client()->waitForInit(std::chrono::milliseconds(options.answer_timeout_ms));
    if (!status || *status != fm_service::Status::SUCCESS) {
        err << "fmctl: the FM HAL did not initialise\n";
        host.close();
        return 2;
    }
    printer.line("ready");

    int result = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line == "quit") break;
        if (line == "help") {
            out << usage();
            continue;
        }
        auto command = parseCommand(line, error);
        if (!command) {
            err << "fmctl: " << error << "\n" << usage();
            result = 1;
            continue;
        }
        printer.line("> " + line);
        const auto before = printer.events();
        host.send(command->packet);
        if (!printer.waitForAnswer(command->answer_opcode, command->follow_event, before,
                                   std::chrono::milliseconds(options.answer_timeout_ms))) {
            err << "fmctl: no answer to " << line << "\n";
            result = 1;
        }
    }
    host.close();
    return result;
}

}  // namespace fmctl
