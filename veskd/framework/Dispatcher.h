// The one router of the framework: hands out kind identities by name, keeps the modules
// registered per kind and delivers messages onto module loopers or, for modules without a
// looper, through its own module on the main looper.
#pragma once

#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/Message.h"
#include "framework/Module.h"
#include "framework/ZenkMutex.h"

// The dispatcher's own module; its handlers run on the main looper and forward messages to
// the modules that have no looper.
class DispatcherModule : public Module {
  public:
    DispatcherModule();
    ~DispatcherModule() override;
    void handleMessage(std::shared_ptr<Message> msg) override;
    void handleMessageSync(std::shared_ptr<Message> msg) override;
};

class Dispatcher {
  public:
    using Status = Message::Callback::Status;

    static Dispatcher& getInstance();
    // False once the process-wide dispatcher has been destroyed (process exit).
    static bool isAlive();

    // A new copy of the kind's identity; it stays valid as long as the dispatcher.
    message_id_info* registerMessage(const std::string& name);
    void registerHandler(message_id_info* id, Module* module);
    void unRegisterHandler(Module* module);
    bool is_handle_valid(message_id_info* id);
    void dump_message_id(message_id_info* id);

    void dispatch(std::shared_ptr<Message> msg);
    void forwardMsgToModule(std::shared_ptr<Message> msg);
    void forwardMsgToModuleSync(std::shared_ptr<Message> msg);
    bool checkSuppressMap(std::shared_ptr<UnSolicitedMessage> msg);
    void informMessageDispatchFailure(std::shared_ptr<Message> msg, Status status);
    bool isAllMessageHandlerModulesWithLooper(std::shared_ptr<Message> msg);

    Module* getDispatcherModule() const { return m_dispatcher_module; }

    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

  private:
    Dispatcher();
    ~Dispatcher();

    struct SuppressEntry {
        int32_t count = 0;
        std::list<std::shared_ptr<UnSolicitedMessage>> held;
    };

    // Routing decision of dispatch(), taken under the dispatcher lock.
    struct Route {
        bool failed = false;
        Status status = Status::SUCCESS;
        Module* single = nullptr;  // the usual case of one looper module, without allocation
        std::vector<Module*> more;
        bool needsMainLooper = false;
    };
    Route route(const std::shared_ptr<Message>& msg);
    // is_handle_valid for callers that already hold the dispatcher lock.
    bool isValidLocked(const message_id_info* id);
    void addToRoute(Route& route, Module* module);

    Module* m_dispatcher_module = nullptr;
    zenkmutex::ZenkRecursiveMutex m_lock;
    std::unordered_map<message_id_info*, SuppressEntry, MessageIdHash, MessageIdEqual>
        m_suppress_map;
    std::vector<message_id_info> m_registry;
    // Every identity handed out, kept so that copies live exactly as long as the dispatcher.
    std::deque<std::unique_ptr<message_id_info>> m_issued;
};

// The identity of message class T, registered under `name` on the first call only.
template <typename T>
message_id_info* registered_message_id(const char* name) {
    static message_id_info* const id = Dispatcher::getInstance().registerMessage(name);
    return id;
}
