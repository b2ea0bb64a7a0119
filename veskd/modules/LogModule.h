#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>

#include "framework/Message.h"
#include "framework/Module.h"

// Common part of the four log modules: they keep the record of which collector runs in
// which slot and hand every start and stop routine to the thread pool, never running one
// on their looper thread.
class LogModule : public Module {
  public:
    using Routine = int (*)();
    // Tells whether a looping collector has raised its running flag.
    using RunningProbe = bool (*)();

    // True while `slot` has a collector counted as running (until its stop has finished).
    bool slotRunning(int slot);

    // Shuts the module down before this part's members go away: a handler still running
    // never sees them destroyed, and no message runs on the half-destroyed module. A module
    // destroyed while messages may still come shuts down in its own destructor already:
    // once this one begins, the looper thread's calls race with the change of the object's
    // dynamic type.
    ~LogModule() override;

  protected:
    // Names the module and gives it its own looper thread.
    explicit LogModule(std::string name);

    // Enters the handler of message class M into the handler table.
    template <typename M, typename Owner>
    void addHandler(void (Owner::*handler)(std::shared_ptr<M>)) {
        Owner* self = static_cast<Owner*>(this);
        m_msg_handler[M::messageId()] = [self, handler](std::shared_ptr<Message> msg) {
            (self->*handler)(std::static_pointer_cast<M>(msg));
        };
    }

    // Starts or stops the collector in `slot` as the message asks and answers it: a start
    // is answered at once, a stop once its routine has run on a pool worker. Starts and
    // stops of one slot are strictly ordered: a start while the slot is taken (started, or
    // its stop still running) and a stop while another stop is running answer FAILURE and
    // do nothing; the slot is free again only when its stop has finished and its start
    // routine has returned. A looping start
    // routine never returns while it collects; `looping` then tells when it has settled, so
    // that a stop does not overtake it.
    void handleSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot, Routine start,
                    Routine stop, RunningProbe looping = nullptr);

  private:
    // How far the start routine of a slot has got; shared with the stop tasks of that slot.
    struct StartProgress {
        std::atomic<bool> returned{false};
        RunningProbe looping = nullptr;
        bool stopping = false;  // a stop has claimed the slot; under m_running_tasks_lock
        bool settled() const { return returned.load() || (looping && looping()); }
    };

    void startSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot, Routine start,
                   RunningProbe looping);
    void stopSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot, Routine stop);
    // Waits however long it takes for `done`, reporting a start that takes over 10 s to
    // `what` ("settle", "end").
    void waitForStart(const std::shared_ptr<DefaultSolicitedMessage>& msg,
                      const std::function<bool()>& done, const char* what);
    // Runs on a pool worker: waits for the start to settle, runs the stop routine, waits
    // for the start routine to return, frees the slot, then answers.
    void finishStop(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot, Routine stop,
                    const std::shared_ptr<StartProgress>& progress);

    std::map<int, std::shared_ptr<StartProgress>> m_start_progress;  // under m_running_tasks_lock
};

// Answers a log message with a status and an empty response.
void answerLogMessage(const std::shared_ptr<DefaultSolicitedMessage>& msg, int status);
