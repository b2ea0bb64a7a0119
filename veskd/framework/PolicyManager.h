// Looks up the dispatch restriction of a message kind.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "framework/Message.h"
#include "framework/Restriction.h"
#include "framework/ZenkMutex.h"

class PolicyManager {
  public:
    static PolicyManager& getInstance();

    // The kind's own restriction, or a fresh DefaultRestriction when it has none.
    std::shared_ptr<Restriction> getMessageRestriction(std::shared_ptr<Message> msg);
    // Gives a kind (by name) its own restriction; an empty pointer removes it.
    void setMessageRestriction(const std::string& kindName,
                               std::shared_ptr<Restriction> restriction);

    PolicyManager(const PolicyManager&) = delete;
    PolicyManager& operator=(const PolicyManager&) = delete;

  private:
    PolicyManager();

    zenkmutex::ZenkSharedMutex m_policy_lock;
    std::unordered_map<std::string, std::shared_ptr<Restriction>> m_restrictions;
};
