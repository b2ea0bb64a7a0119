// Restriction look-up by kind name.
#include "framework/PolicyManager.h"

#include <mutex>

// A null message or a message without identity is looked up under the name message_kind_name gives
// a null handle; the tests show that name is "<Unknown>".
PolicyManager::PolicyManager() { m_restrictions.max_load_factor(1.0f); }

PolicyManager& PolicyManager::getInstance() {
    static PolicyManager instance;
    return instance;
}

std::shared_ptr<Restriction> PolicyManager::getMessageRestriction(std::shared_ptr<Message> msg) {
    std::lock_guard<zenkmutex::ZenkSharedMutex> guard(m_policy_lock);
    if (!m_restrictions.empty()) {
        auto it = m_restrictions.find(message_kind_name(msg ? msg->m_h : nullptr));
        if (it != m_restrictions.end()) return it->second;
    }
    // Each miss builds a new DefaultRestriction, so two look-ups never return the same object, and
    // an empty map skips the hash look-up.
    return std::make_shared<DefaultRestriction>();
}

void PolicyManager::setMessageRestriction(const std::string& kindName,
                                          std::shared_ptr<Restriction> restriction) {
    std::lock_guard<zenkmutex::ZenkSharedMutex> guard(m_policy_lock);
    // An empty pointer erases the entry, so the kind falls back to a fresh default on its next
    // look-up.
    if (restriction) {
        m_restrictions[kindName] = std::move(restriction);
    } else {
        m_restrictions.erase(kindName);
    }
}
