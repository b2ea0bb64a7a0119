// Dispatch restrictions: asked before a message is delivered and told when its transaction
// ended in a failed delivery. The default one allows everything.
#pragma once

#include <memory>
#include <string>

#include "framework/Message.h"

class Restriction {
  public:
    Restriction() = default;
    virtual ~Restriction() = 0;

    virtual bool isDispatchAllowed(std::shared_ptr<Message> msg) = 0;
    virtual void onMessageCallbackCompletion(std::shared_ptr<Message> msg) = 0;
    // Hook for a holding restriction to drop what it keeps back.
    virtual void abandonPendingMessages() {}
    virtual std::string to_string() = 0;

  protected:
    std::string m_name;
};

class DefaultRestriction : public Restriction {
  public:
    DefaultRestriction();
    bool isDispatchAllowed(std::shared_ptr<Message> msg) override;
    void onMessageCallbackCompletion(std::shared_ptr<Message> msg) override;
    std::string to_string() override;
};
