// Messages, callbacks and the module-level handling paths.
#include "framework/Message.h"

#include <gtest/gtest.h>

#include "framework/Dispatcher.h"
#include "test_support.h"

namespace fwtest {
namespace {

using Status = Message::Callback::Status;

TEST(MessageTest, NumbersSeenByClientsAndDefaults) {
    // These numbers are fixed: the values 0, 2, 3 and 5 for the statuses and 0 and 1 for the
    // actions must not change.
    EXPECT_EQ(static_cast<int>(Message::Callback::SUCCESS), 0);
    EXPECT_EQ(static_cast<int>(Message::Callback::FAILURE), 2);
    EXPECT_EQ(static_cast<int>(Message::Callback::NO_HANDLER_FOUND), 3);
    EXPECT_EQ(static_cast<int>(Message::Callback::NOT_ALLOWED), 5);
    EXPECT_EQ(static_cast<int>(DefaultSolicitedMessage::STOP), 0);
    EXPECT_EQ(static_cast<int>(DefaultSolicitedMessage::START), 1);

    // makeMessage without an answer leaves m_callback null; the other fields show the defaults of
    // a new message.
    auto msg = makeMessage("MsgDefaults");
    EXPECT_EQ(msg->m_action, DefaultSolicitedMessage::START);
    EXPECT_EQ(msg->getState(), Message::CREATED);
    EXPECT_TRUE(msg->m_log_type.empty());
    EXPECT_EQ(msg->next_hop_module, nullptr);
    EXPECT_EQ(msg->m_callback, nullptr);
    // message_kind_name returns the registered name, "<Unknown>" for a null pointer, and
    // "<Invalid>" for a default-constructed info.
    EXPECT_EQ(message_kind_name(msg->m_h), std::string("MsgDefaults"));
    EXPECT_STREQ(message_kind_name(nullptr), "<Unknown>");
    message_id_info nameless;
    EXPECT_STREQ(message_kind_name(&nameless), "<Invalid>");
}

TEST(MessageTest, IsSameMessageOnlyForTheSameObject) {
    auto first = makeMessage("MsgSame");
    auto second = makeMessage("MsgSame");
    // Sameness is object identity: another message of the same kind, or null, does not match.
    EXPECT_TRUE(first->isSameMessage(first));
    EXPECT_FALSE(first->isSameMessage(second));
    EXPECT_FALSE(first->isSameMessage(nullptr));
}

TEST(MessageTest, CallbackClonesKeepTheFunction) {
    int untyped = 0;
    Message::Callback base(
        [&](std::shared_ptr<Message>, Status status, std::shared_ptr<void>) { untyped = status; });
    std::unique_ptr<Message::Callback> baseCopy(base.clone());
    baseCopy->handleAsyncResponse(nullptr, Message::Callback::NOT_ALLOWED, nullptr);
    EXPECT_EQ(untyped, 5);
    // A callback built without a function must simply return when given a response.
    Message::Callback().handleAsyncResponse(nullptr, Message::Callback::SUCCESS, nullptr);

    std::string typedSeen;
    // The typed callback receives the response as std::string, so the clone must keep both the
    // function and its type.
    GenericCallback<std::string> typed(
        [&](std::shared_ptr<Message>, Status, std::shared_ptr<std::string> response) {
            typedSeen = *response;
        });
    std::unique_ptr<Message::Callback> typedCopy(typed.clone());
    typedCopy->handleAsyncResponse(nullptr, Message::Callback::SUCCESS,
                                   std::make_shared<std::string>("payload"));
    EXPECT_EQ(typedSeen, "payload");

    // Without a typed function the response goes to onResponse.
    struct Override : GenericCallback<std::string> {
        // Stays at -1 unless onResponse runs.
        int seen = -1;
        void onResponse(std::shared_ptr<Message>, Status status, std::shared_ptr<void>) override {
            seen = status;
        }
    } fallback;
    // With no typed function given, FAILURE reaches onResponse and is seen as 2.
    fallback.handleAsyncResponse(nullptr, Message::Callback::FAILURE, nullptr);
    EXPECT_EQ(fallback.seen, 2);
}

TEST(MessageTest, SendResponseAnswersOnlyLiveMessages) {
    LogCapture logs;
    auto answer = std::make_shared<Answer>();
    auto live = makeMessage("MsgRespond", answer);
    // A live message calls its callback once with the status and also keeps the response in
    // m_response.
    live->sendResponse(live, Message::Callback::FAILURE, std::make_shared<std::string>("r"));
    EXPECT_EQ(answerOf(answer).calls, 1);
    EXPECT_EQ(answerOf(answer).status, Message::Callback::FAILURE);
    ASSERT_NE(live->m_response, nullptr);
    EXPECT_EQ(*live->m_response, "r");

    // CANCELLED and TIMED_OUT are treated alike, and the log says "cancelled" for both, so the
    // line is counted twice.
    for (auto state : {Message::CANCELLED, Message::TIMED_OUT}) {
        SCOPED_TRACE(state);
        auto expiredAnswer = std::make_shared<Answer>();
        auto expired = makeMessage("MsgRespond", expiredAnswer);
        // expire sets the given state, which isExpired then reports.
        expired->expire(state);
        EXPECT_TRUE(expired->isExpired());
        expired->sendResponse(expired, Message::Callback::SUCCESS,
                              std::make_shared<std::string>("r"));
        EXPECT_EQ(answerOf(expiredAnswer).calls, 0);
        // An expired message neither calls back nor stores the response, and its state is left as
        // it was.
        EXPECT_EQ(expired->m_response, nullptr);
        EXPECT_EQ(expired->getState(), state);
    }
    EXPECT_EQ(logs.count("[SolicitedAsyncMessage]: Callback is not invoked, msg is already "
                         "cancelled = TestMessage",
                         "vesk_android"),
              2u);
}

TEST(MessageTest, InformDispatchFailureReportsWithoutChangingState) {
    auto answer = std::make_shared<Answer>();
    auto msg = makeMessage("MsgFailure", answer);
    // The callback may use the message's own state operations on the reporting thread.
    msg->m_callback = std::make_unique<Message::Callback>(
        [answer](std::shared_ptr<Message> self, Status status, std::shared_ptr<void> response) {
            answer->calls++;
            answer->status = status;
            answer->emptyResponse = response == nullptr;
            EXPECT_FALSE(self->isExpired());
        });
    msg->informDispatchFailure(msg, Message::Callback::NOT_ALLOWED);
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->status, Message::Callback::NOT_ALLOWED);
    // The failure report always carries a null response.
    EXPECT_TRUE(answer->emptyResponse);
    // Reporting the failure leaves the state at CREATED.
    EXPECT_EQ(msg->getState(), Message::CREATED);
}

TEST(MessageTest, DispatchNeedsSharedOwnership) {
    TestMessage onStack(Dispatcher::getInstance().registerMessage("MsgStack"), Message::SOLICITED);
    // dispatch needs shared_from_this, which throws std::bad_weak_ptr for an object no shared_ptr
    // owns.
    EXPECT_THROW(onStack.dispatch(), std::bad_weak_ptr);
}

// Module-level handling, called directly on the test thread (the module has no looper).
class ModuleHandlingTest : public ::testing::Test {
  protected:
    LogCapture logs;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    // With false the module has no looper, so its handling methods run directly on the test
    // thread.
    TestModule module{"HandlingModule", {"MsgHandled"}, false, journal};
};

TEST_F(ModuleHandlingTest, InitRegistersEveryKind) {
    // init logs one registration line per served kind.
    EXPECT_EQ(logs.count("[HandlingModule]: Register msg=MsgHandled handler with dispatcher."), 1u);
}

TEST_F(ModuleHandlingTest, UnknownKindsAreDroppedWithTheirName) {
    auto unknown = makeMessage("MsgNotServed");
    auto anonymous = makeMessage("MsgHandled");
    // Clearing m_h makes the kind nameless, and the drop line then prints "<Unknown>" as
    // message_kind_name(nullptr) does.
    anonymous->m_h = nullptr;
    module.handleMessage(unknown);
    // The sync path drops unknown kinds with the same log line as the async one.
    module.handleMessageSync(anonymous);
    EXPECT_EQ(logs.count("[HandlingModule]: No known handler found for MsgNotServed"), 1u);
    EXPECT_EQ(logs.count("[HandlingModule]: No known handler found for <Unknown>"), 1u);
    EXPECT_TRUE(journal->entries().empty());
}

TEST_F(ModuleHandlingTest, ExpiredMessagesAreNotHandled) {
    for (auto state : {Message::CANCELLED, Message::TIMED_OUT}) {
        auto answer = std::make_shared<Answer>();
        auto msg = makeMessage("MsgHandled", answer);
        msg->expire(state);
        module.handleMessage(msg);
        EXPECT_EQ(msg->getState(), state);
        EXPECT_EQ(answerOf(answer).calls, 0);
    }
    EXPECT_TRUE(journal->entries().empty());
    // Both expired states give the "cancelled" line, so it appears twice.
    EXPECT_EQ(logs.count("[HandlingModule]: Handler can not be invoked, msg is already "
                         "cancelled = MsgHandled"),
              2u);
}

TEST_F(ModuleHandlingTest, HandlerRunPrintsIdAndMarksState) {
    const std::string noCallback =
        "[HandlingModule]: No callback present, finishing the transaction for msg = MsgHandled";
    struct Case {
        Message::MessageType type;
        size_t noCallbackLines;
    };
    // Only a SOLICITED message without a callback logs the finishing line; an UNSOLICITED one logs
    // nothing extra.
    for (const Case& c : {Case{Message::SOLICITED, 1}, Case{Message::UNSOLICITED, 0}}) {
        SCOPED_TRACE(c.type);
        // Counting before each case measures that case's lines alone.
        const size_t before = logs.count(noCallback);
        auto msg = makeMessage("MsgHandled", nullptr, c.type);
        testing::internal::CaptureStdout();
        module.handleMessage(msg);
        const std::string out = testing::internal::GetCapturedStdout();
        // handleMessage prints "msg id" followed by the kind's index to stdout, then marks the
        // message EXECUTED.
        EXPECT_EQ(out, "msg id " + std::to_string(msg->m_h->idx) + "\n");
        EXPECT_EQ(msg->getState(), Message::EXECUTED);
        EXPECT_EQ(logs.count(noCallback) - before, c.noCallbackLines);
    }
    ASSERT_EQ(journal->entries().size(), 2u);
    // With no looper, the handler ran on the calling thread.
    EXPECT_EQ(journal->entries()[0].thread, std::this_thread::get_id());
}

TEST_F(ModuleHandlingTest, SyncHandlingSkipsExpiryAndStdout) {
    auto msg = makeMessage("MsgHandled");
    msg->expire(Message::CANCELLED);
    testing::internal::CaptureStdout();
    // dispatchSync handles even a cancelled message, prints nothing and sets EXECUTED; its log
    // line has two spaces before the kind.
    module.dispatchSync(msg);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(journal->entries().size(), 1u);
    EXPECT_EQ(msg->getState(), Message::EXECUTED);
    EXPECT_EQ(logs.count("[HandlingModule]: Executing handler synchronously for  MsgHandled"), 1u);
}

TEST_F(ModuleHandlingTest, ModuleDispatchAddressesItselfUnlessAHopIsSet) {
    TestModule other{"OtherHandlingModule", {}, false, journal};
    auto preset = makeMessage("MsgHandled");
    preset->next_hop_module = &other;
    module.dispatch(preset);
    // A hop set before dispatch is kept.
    EXPECT_EQ(preset->next_hop_module, &other);

    auto open = makeMessage("MsgHandled");
    module.dispatch(open);
    // With no hop set, dispatch addresses the module itself.
    EXPECT_EQ(open->next_hop_module, &module);
    // Without a looper the message travels through the main looper back to this module.
    ASSERT_TRUE(waitExecuted(open));
    ASSERT_EQ(journal->entries().size(), 1u);
    EXPECT_EQ(journal->entries()[0].module, "HandlingModule");
}

}  // namespace
}  // namespace fwtest
