// Registry of message kinds and the routing of dispatched messages.
#include "framework/Dispatcher.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "framework/FrameworkLog.h"
#include "framework/PolicyManager.h"

namespace {
// Set by the constructor and cleared by the destructor; it is atomic, so isAlive can be read from
// any thread without the dispatcher lock.
std::atomic<bool> g_dispatcher_alive{false};
using DispatcherGuard = std::lock_guard<zenkmutex::ZenkRecursiveMutex>;
}  // namespace

Dispatcher::Dispatcher() {
    // Keeps the suppress map at no more than one entry per bucket on average.
    m_suppress_map.max_load_factor(1.0f);
    m_dispatcher_module = new DispatcherModule();
    m_dispatcher_module->init();
    g_dispatcher_alive = true;
    // The first registration takes index 0, which isValidLocked always rejects, so no handle for
    // the placeholder is ever valid.
    registerMessage("<Invalid>");
}

Dispatcher::~Dispatcher() {
    // Cleared before the module is deleted, so isAlive already reports false while teardown is
    // under way.
    g_dispatcher_alive = false;
    delete m_dispatcher_module;
}

Dispatcher& Dispatcher::getInstance() {
    // A function-local static, initialised once even when first called from several threads at the
    // same time.
    static Dispatcher instance;
    return instance;
}

bool Dispatcher::isAlive() { return g_dispatcher_alive.load(); }

// Looks names up linearly, with unnamed entries compared as "<Invalid>". A new name's idx equals
// its position in m_registry. Every call, even for a name already known, returns a fresh heap copy
// that is kept in m_issued. A later push_back may move the vector's elements, so handles never
// point into it; routing always goes back through m_registry[idx].
message_id_info* Dispatcher::registerMessage(const std::string& name) {
    DispatcherGuard guard(m_lock);
    auto it = std::find_if(m_registry.begin(), m_registry.end(), [&name](const auto& entry) {
        return (entry.m_name ? *entry.m_name : std::string("<Invalid>")) == name;
    });
    if (it == m_registry.end()) {
        message_id_info entry;
        entry.m_name = std::make_shared<std::string>(name);
        entry.idx = m_registry.size();
        m_registry.push_back(std::move(entry));
        it = m_registry.end() - 1;
    }
    FW_LOGD("%s: Registered message %s. message_id: %p (%zu)", "registerMessage", name.c_str(),
            static_cast<void*>(&*it), it->idx);
    m_issued.push_back(std::make_unique<message_id_info>(*it));
    return m_issued.back().get();
}

bool Dispatcher::is_handle_valid(message_id_info* id) {
    DispatcherGuard guard(m_lock);
    return isValidLocked(id);
}

// Valid means: not null, named, non-empty, idx from 1 to size-1, and the entry at that index has
// the same idx. For example, with three entries idx 3 is rejected.
bool Dispatcher::isValidLocked(const message_id_info* id) {
    bool valid = id != nullptr && id->m_name && !id->m_name->empty() && id->idx != 0 &&
                 id->idx < m_registry.size();
    if (valid) {
        const message_id_info& internal = m_registry[id->idx];
        FW_LOGD("%s: internal.m_name %s. message_id: %p, internal: %p", "is_handle_valid",
                message_kind_name(&internal), static_cast<const void*>(id),
                static_cast<const void*>(&internal));
        valid = internal.idx == id->idx;
    }
    if (!valid) FW_LOGD("%s: message_id: %p", "is_handle_valid", static_cast<const void*>(id));
    return valid;
}

// Ignores a null module, an invalid handle or a module already on the kind's list, so a module
// appears at most once per kind.
void Dispatcher::registerHandler(message_id_info* id, Module* module) {
    DispatcherGuard guard(m_lock);
    if (module == nullptr || !isValidLocked(id)) {
        if (module == nullptr) FW_LOGD("Module is null");
        FW_LOGD("Invalid handle passed");
        return;
    }
    auto& modules = m_registry[id->idx].module_list;
    auto it = std::find(modules.begin(), modules.end(), module);
    if (it != modules.end()) {
        FW_LOGD("module already present in the list at position: %zu",
                static_cast<size_t>(it - modules.begin()) + 1);
        return;
    }
    modules.push_back(module);
}

// Removes the module from the list of every kind it was registered for; a null module removes any
// null entries.
void Dispatcher::unRegisterHandler(Module* module) {
    DispatcherGuard guard(m_lock);
    FW_LOGD("[Dispatcher]: unregister module = %s",
            module ? module->to_string().c_str() : "<null>");
    for (auto& entry : m_registry) {
        auto& modules = entry.module_list;
        modules.erase(std::remove(modules.begin(), modules.end(), module), modules.end());
    }
}

void Dispatcher::dump_message_id(message_id_info* id) {
    // Returns before taking the lock when debug logging is off.
    if (!Log::enabled(Log::Priority::Debug)) return;
    DispatcherGuard guard(m_lock);
    if (!isValidLocked(id)) return;
    const message_id_info& internal = m_registry[id->idx];
    std::string names;
    for (Module* module : internal.module_list) {
        names += (module ? module->to_string() : std::string()) + ", ";
    }
    FW_LOGD("%s: hdl->m_name %s. message_id: %p internal: %p registered modules = %s",
            "dump_message_id", message_kind_name(id), static_cast<void*>(id),
            static_cast<const void*>(&internal), names.c_str());
}

// A module without a valid looper is not added to the route; one flag sends the message once
// through the dispatcher module on the main looper, however many such modules there are. Every
// module added gets holdArrival, which dispatch matches with releaseArrival after delivery.
void Dispatcher::addToRoute(Route& r, Module* module) {
    if (!module->hasValidLooper()) {
        r.needsMainLooper = true;
        return;
    }
    module->holdArrival();
    if (r.single == nullptr) {
        r.single = module;
    } else {
        r.more.push_back(module);
    }
}

// Must be called with m_lock held. A null next hop becomes the dispatcher module, which means any
// registered module. Sending to more than one module is allowed only for UNSOLICITED messages: a
// request for a kind with two modules and no next hop fails with NOT_ALLOWED.
Dispatcher::Route Dispatcher::route(const std::shared_ptr<Message>& msg) {
    Route r;
    const char* kind = message_kind_name(msg->m_h);
    if (!isValidLocked(msg->m_h)) {
        FW_LOGD("[dispatch function1]: No handler registered for msg = %s", kind);
        r.failed = true;
        r.status = Status::NO_HANDLER_FOUND;
        return r;
    }
    const auto& modules = m_registry[msg->m_h->idx].module_list;
    FW_LOGD("msg->m_h->idx %zu %zu", msg->m_h->idx, modules.size());
    if (modules.empty()) {
        FW_LOGD("[dispatch function0]: No handler registered for msg = %s", kind);
        r.failed = true;
        r.status = Status::NO_HANDLER_FOUND;
        return r;
    }
    Module* hop = msg->next_hop_module;
    if (hop == nullptr) {
        FW_LOGD("[dispatch function]: next_hop_module is nullptr for msg = %s!!", kind);
        hop = m_dispatcher_module;
    }
    const bool anyModule = hop == m_dispatcher_module;
    if (anyModule && modules.size() != 1 && msg->getMessageType() != Message::UNSOLICITED) {
        FW_LOGD("[dispatch function]: Broadcast not allowed for non-broadcast type msg = %s", kind);
        r.failed = true;
        r.status = Status::NOT_ALLOWED;
        return r;
    }
    for (Module* module : modules) {
        // With a named next hop, only that module is taken from the kind's list.
        if (module != nullptr && (anyModule || module == hop)) addToRoute(r, module);
    }
    // Reached when a named next hop is not on this kind's list, so nothing was routed and nothing
    // waits for the main looper.
    if (r.single == nullptr && !r.needsMainLooper) {
        // The next hop does not serve this kind: answered, not left waiting for ever.
        FW_LOGD("[dispatch function]: next hop %s has no handler for msg = %s",
                hop->to_string().c_str(), kind);
        r.failed = true;
        r.status = Status::NO_HANDLER_FOUND;
    }
    return r;
}

void Dispatcher::dispatch(std::shared_ptr<Message> msg) {
    if (!msg) return;
    // The policy check comes before any routing; a refused message is dropped without a failure
    // callback.
    auto restriction = PolicyManager::getInstance().getMessageRestriction(msg);
    if (!restriction->isDispatchAllowed(msg)) return;
    Route r;
    {
        DispatcherGuard guard(m_lock);
        // Only the routing decision is taken under the lock; delivery and failure reports below
        // run after it is released.
        r = route(msg);
    }
    if (r.failed) {
        informMessageDispatchFailure(msg, r.status);
        return;
    }
    auto forward = [&msg](Module* module) {
        FW_LOGD("[dispatch function]: Forwarding msg = %s to module = %s",
                message_kind_name(msg->m_h), module->to_string().c_str());
        module->onMessageArrival(msg);
        module->releaseArrival();
    };
    if (r.single != nullptr) forward(r.single);
    for (Module* module : r.more) forward(module);
    // Modules without a looper get the message afterwards, once, through the dispatcher module.
    if (r.needsMainLooper) m_dispatcher_module->dispatch(msg);
}

// The other half of dispatch(): it delivers only to the looper-less modules that route() left out,
// using the same rules for a next hop and for broadcasts. Failures here are reported while the
// recursive lock is still held, so a call back into the dispatcher on this thread does not block.
void Dispatcher::forwardMsgToModule(std::shared_ptr<Message> msg) {
    if (!msg) return;
    const char* kind = message_kind_name(msg->m_h);
    std::vector<Module*> targets;
    {
        DispatcherGuard guard(m_lock);
        if (!isValidLocked(msg->m_h)) {
            FW_LOGD("[DispatcherModule]: No handler registered for msg = %s", kind);
            informMessageDispatchFailure(msg, Status::NO_HANDLER_FOUND);
            return;
        }
        Module* hop = msg->next_hop_module;
        if (hop == nullptr) {
            FW_LOGD("[DispatcherModule]: next_hop_module is nullptr for msg = %s!!", kind);
            hop = m_dispatcher_module;
        }
        const auto& modules = m_registry[msg->m_h->idx].module_list;
        if (modules.empty()) {
            FW_LOGD("[DispatcherModule]: No handler registered for msg = %s", kind);
            informMessageDispatchFailure(msg, Status::NO_HANDLER_FOUND);
            return;
        }
        const bool anyModule = hop == m_dispatcher_module;
        if (modules.size() != 1 && anyModule && msg->getMessageType() != Message::UNSOLICITED) {
            FW_LOGD("[DispatcherModule]: Broadcast not allowed for non-broadcast type msg = %s",
                    kind);
            informMessageDispatchFailure(msg, Status::NOT_ALLOWED);
            return;
        }
        for (Module* module : modules) {
            if (module != nullptr && (anyModule || module == hop) && !module->hasValidLooper()) {
                // The hold is taken under the lock, so the module cannot be released before
                // delivery ends.
                module->holdArrival();
                targets.push_back(module);
            }
        }
    }
    for (Module* module : targets) {
        FW_LOGD("[DispatcherModule]: Forwarding msg = %s to module = %s", kind,
                module->to_string().c_str());
        module->onMessageArrival(msg);
        module->releaseArrival();
    }
}

// Ignores next_hop_module and delivers to every registered module. The list is copied so that
// delivery can run outside the lock. An UNSOLICITED message may be held in the suppress map
// instead of being delivered.
void Dispatcher::forwardMsgToModuleSync(std::shared_ptr<Message> msg) {
    if (!msg) return;
    const char* kind = message_kind_name(msg->m_h);
    std::vector<Module*> modules;
    {
        DispatcherGuard guard(m_lock);
        if (!isValidLocked(msg->m_h) || m_registry[msg->m_h->idx].module_list.empty()) {
            FW_LOGD("[DispatcherModule]: No handler register for msg = %s", kind);
            informMessageDispatchFailure(msg, Status::NO_HANDLER_FOUND);
            return;
        }
        const bool broadcast = msg->getMessageType() == Message::UNSOLICITED;
        modules = m_registry[msg->m_h->idx].module_list;
        if (modules.size() != 1 && !broadcast) {
            FW_LOGD("[DispatcherModule]: Broadcast not allowed for non-broadcast type msg = %s",
                    kind);
            informMessageDispatchFailure(msg, Status::NOT_ALLOWED);
            return;
        }
        // checkSuppressMap takes m_lock again, which the recursive mutex allows. A message that is
        // not an UnSolicitedMessage casts to null and is never held.
        if (broadcast && checkSuppressMap(std::dynamic_pointer_cast<UnSolicitedMessage>(msg))) {
            return;
        }
        for (Module* module : modules) {
            // Holds are taken on every module before the lock is released and each is released
            // right after that module's dispatchSync.
            if (module != nullptr) module->holdArrival();
        }
    }
    for (Module* module : modules) {
        if (module == nullptr) continue;
        FW_LOGD("[DispatcherModule]: Forwarding SYNC msg = %s to module = %s", kind,
                module->to_string().c_str());
        module->dispatchSync(msg);
        module->releaseArrival();
    }
}

// A message is held when its kind has a positive count in the suppress map; the held list keeps it
// alive until it is taken out.
bool Dispatcher::checkSuppressMap(std::shared_ptr<UnSolicitedMessage> msg) {
    if (!msg) return false;
    DispatcherGuard guard(m_lock);
    auto it = m_suppress_map.find(msg->m_h);
    if (it == m_suppress_map.end() || it->second.count <= 0) return false;
    it->second.held.push_back(std::move(msg));
    return true;
}

void Dispatcher::informMessageDispatchFailure(std::shared_ptr<Message> msg, Status status) {
    // The message's own failure callback runs first, then the restriction is told that the
    // callback is complete.
    msg->informDispatchFailure(msg, status);
    PolicyManager::getInstance().getMessageRestriction(msg)->onMessageCallbackCompletion(msg);
}

bool Dispatcher::isAllMessageHandlerModulesWithLooper(std::shared_ptr<Message> msg) {
    if (!msg) return false;
    // Registrations may change on other threads, so the registry is read under the lock.
    DispatcherGuard guard(m_lock);
    if (!isValidLocked(msg->m_h)) return false;
    const auto& modules = m_registry[msg->m_h->idx].module_list;
    if (modules.empty()) return false;
    // A null entry does not make the answer false; an empty list or an invalid handle does.
    return std::all_of(modules.begin(), modules.end(), [](Module* module) {
        return module == nullptr || module->hasValidLooper();
    });
}
