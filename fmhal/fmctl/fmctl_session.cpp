// The fmctl session loop.
#include "fmctl_session.h"

#include <fm_service/service_host.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <vector>

#include "fmctl_commands.h"
#include "fmctl_events.h"

namespace fmctl {

namespace {

// Prints events as they come and lets the session wait for a command's answer.
class Printer {
  public:
    // out_ must outlive the Printer, and all output to it should go through print and line so
    // lines are never interleaved.
    explicit Printer(std::ostream& out) : out_(out) {}

    // Called from the host's onEvent callback; printing and recording under one lock means a
    // waiter never sees an event that is not yet printed.
    void print(const fm_service::Event& event) {
        std::lock_guard<std::mutex> guard(lock_);
        out_ << describeEvent(event.bytes) << std::endl;
        // Every event is recorded, answers or not, so events() counts line up with indices here;
        // an empty event gets code 0.
        seen_.push_back({answeredOpcode(event.bytes), answerStatus(event.bytes),
                         static_cast<uint8_t>(event.bytes.empty() ? 0 : event.bytes[0])});
        changed_.notify_all();
    }

    void line(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock_);
        out_ << text << std::endl;
    }

    // The session takes this count before sending, so an answer that arrives before waitForAnswer
    // starts is still found by scanning from that point.
    uint64_t events() {
        std::lock_guard<std::mutex> guard(lock_);
        return seen_.size();
    }

    // Waits for the answer to `opcode` among the events after event number `after`; then,
    // when it succeeded and `follow` is set, for an event with that code among them too (the
    // radio's report may come before or after the answer). The answer's status, or nothing.
    std::optional<uint8_t> waitForAnswer(uint16_t opcode, uint8_t follow, uint64_t after,
                                         std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> guard(lock_);
        std::optional<uint8_t> status;
        // The predicate rescans from after on each wake-up and takes the first matching answer;
        // wait_for returns false only if no answer came within the timeout.
        const bool answered = changed_.wait_for(guard, timeout, [&] {
            for (size_t i = after; !status && i < seen_.size(); ++i) {
                if (seen_[i].answered == opcode) status = seen_[i].status;
            }
            return status.has_value();
        });
        if (!answered) return std::nullopt;
        // The follow event is awaited only after a successful answer, and its own timeout result
        // is ignored: the status is returned either way, so the call can last up to twice the
        // timeout.
        if (follow != 0 && *status == 0) {
            changed_.wait_for(guard, timeout, [&] {
                for (size_t i = after; i < seen_.size(); ++i) {
                    if (seen_[i].code == follow) return true;
                }
                return false;
            });
        }
        return status;
    }

  private:
    // What the session needs to know of each event printed.
    struct Seen {
        std::optional<uint16_t> answered;
        uint8_t status;
        uint8_t code;
    };

    std::ostream& out_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Seen> seen_;
};

}  // namespace

int runSession(std::istream& in, std::ostream& out, std::ostream& err,
               const SessionOptions& options) {
    fm_service::ServiceHost host;
    // An empty option falls back to the library staged beside the program.
    std::string library = options.hal_library.empty()
                              ? fm_service::ServiceHost::stagedBesideProgram()
                              : options.hal_library;
    std::string error;
    if (!host.load(library, &error)) {
        err << "fmctl: cannot load the FM HAL\n" << error;
        return 2;
    }
    Printer printer(out);
    // The event handler is set before initialize, so events from initialisation on reach the
    // printer.
    host.client()->onEvent([&printer](const fm_service::Event& e) { printer.print(e); });
    host.initialize();
    const auto status =
        host.client()->waitForInit(std::chrono::milliseconds(options.answer_timeout_ms));
    // No status within the timeout counts the same as a failed one: the HAL is closed and 2
    // returned.
    if (!status || *status != fm_service::Status::SUCCESS) {
        err << "fmctl: the FM HAL did not initialise\n";
        host.close();
        return 2;
    }
    printer.line("ready");

    // Set to 1 by any bad line or missing answer, but the loop goes on with the next line.
    int result = 0;
    Settings settings;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with # are skipped.
        if (line.empty() || line[0] == '#') continue;
        if (line == "quit") break;
        if (line == "help") {
            out << usage();
            continue;
        }
        auto command = parseCommand(line, settings, error);
        if (!command) {
            err << "fmctl: " << error << "\n" << usage();
            result = 1;
            continue;
        }
        printer.line("> " + line);
        const auto before = printer.events();
        host.send(command->packet);
        // A nonzero status still counts as an answer; only silence within the timeout makes the
        // result 1.
        if (!printer.waitForAnswer(command->answer_opcode, command->follow_event, before,
                                   std::chrono::milliseconds(options.answer_timeout_ms))) {
            err << "fmctl: no answer to " << line << "\n";
            result = 1;
        }
    }
    // Reached at quit or end of input, so the HAL is closed either way.
    host.close();
    return result;
}

}  // namespace fmctl
