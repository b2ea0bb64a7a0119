#pragma once

#include <future>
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
    // is answered at once, a stop once its routine has run on a pool worker.
    void handleSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot, Routine start,
                    Routine stop);

  private:
    void startSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot, Routine start);
    void stopSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot, Routine stop);
    // Runs on a pool worker: the stop routine, the answer, then the slot is free again.
    void finishStop(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot, Routine stop);
};

// Answers a log message with a status and an empty response.
void answerLogMessage(const std::shared_ptr<DefaultSolicitedMessage>& msg, int status);
