// The dispatcher's module on the main looper.
#include "framework/Dispatcher.h"
#include "framework/FrameworkLog.h"
#include "framework/PelorMainLooper.h"

// The dispatcher's module runs on a PelorMainLooper, whose queue puts a message ahead of others
// when every module that handles it has its own looper.
DispatcherModule::DispatcherModule() {
    m_name = "DispatcherModule";
    m_looper = std::make_unique<PelorMainLooper>();
}

// Stops and joins the looper thread here; the base destructor's shutDown then finds no looper left
// to stop.
DispatcherModule::~DispatcherModule() { destroyLooper(); }

// Runs on the looper thread and hands the message back to the dispatcher singleton to pass on.
void DispatcherModule::handleMessage(std::shared_ptr<Message> msg) {
    FW_LOGD("[DispatcherModule]: Handling msg = %s", message_kind_name(msg ? msg->m_h : nullptr));
    Dispatcher::getInstance().forwardMsgToModule(std::move(msg));
}

// Runs on the caller's thread.
void DispatcherModule::handleMessageSync(std::shared_ptr<Message> msg) {
    FW_LOGD("[DispatcherModule]: Handling SYNC msg = %s",
            message_kind_name(msg ? msg->m_h : nullptr));
    Dispatcher::getInstance().forwardMsgToModuleSync(std::move(msg));
}
