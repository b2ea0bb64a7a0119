#pragma once

#include <memory>
#include <string>

#include "framework/Dispatcher.h"
#include "framework/Message.h"

// Base of the log messages: one class per log type, named after its registered kind. The
// constructor's int is accepted for the senders' sake and not used: every message starts
// as a START until its sender says otherwise.
template <typename Derived>
class LogMessage : public DefaultSolicitedMessage {
  public:
    explicit LogMessage(int /*unused*/) : DefaultSolicitedMessage(messageId()) {
        m_msg_name = Derived::kName;
    }

    // The kind's identity, registered with the dispatcher on first use.
    static message_id_info* messageId() { return registered_message_id<Derived>(Derived::kName); }

    std::string dump() override { return Derived::kName; }
};

#define VESK_LOG_MESSAGE(ClassName)                            \
    class ClassName : public LogMessage<ClassName> {           \
      public:                                                  \
        static constexpr const char* kName = #ClassName;       \
        explicit ClassName(int unused) : LogMessage(unused) {} \
    }
