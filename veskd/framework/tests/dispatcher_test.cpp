// Registry, routing and failure reports of the dispatcher, and the restriction look-up.
#include "framework/Dispatcher.h"

#include <gtest/gtest.h>

#include "framework/PolicyManager.h"
#include "test_support.h"

namespace fwtest {
namespace {

using Status = Message::Callback::Status;

// Each test gets its own LogCapture and Journal, but the dispatcher is the process-wide instance.
// That is why kind and module names differ between tests: registrations from one test stay in
// place for the next.
class DispatcherTest : public ::testing::Test {
  protected:
    Dispatcher& dispatcher = Dispatcher::getInstance();
    LogCapture logs;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();

    // Dispatches the message and answers what its callback received.
    Answer dispatchAndWait(std::shared_ptr<TestMessage> msg) {
        // Any callback the message carries is replaced by one recording into a fresh Answer. A
        // missed wait counts as a test failure, but the answer is still returned.
        auto answer = std::make_shared<Answer>();
        msg->m_callback = recordingCallback(answer);
        msg->dispatch();
        EXPECT_TRUE(waitAnswered(answer));
        return answerOf(answer);
    }
};

TEST_F(DispatcherTest, RegisteringANameTwiceGivesTheSameIndex) {
    // Each registration returns its own handle object, but the same name maps to the same index.
    // "<Invalid>" maps to index 0.
    message_id_info* first = dispatcher.registerMessage("KindTwice");
    message_id_info* second = dispatcher.registerMessage("KindTwice");
    EXPECT_NE(first, second);
    EXPECT_EQ(first->idx, second->idx);
    EXPECT_EQ(first->m_name, second->m_name);
    EXPECT_TRUE(dispatcher.is_handle_valid(first));
    EXPECT_TRUE(dispatcher.is_handle_valid(second));
    EXPECT_EQ(dispatcher.registerMessage("<Invalid>")->idx, 0u);
}

TEST_F(DispatcherTest, InvalidIdentitiesAreRefusedWithStatus3) {
    message_id_info* real = dispatcher.registerMessage("KindForInvalid");
    auto copyWith = [&](auto change) {
        auto* id = new message_id_info(*real);
        change(*id);
        return id;
    };
    std::vector<std::unique_ptr<message_id_info>> invalid;
    // Four forged handles: index 0, no name, an empty name, and index 1 << 20 (1048576), which the
    // test expects to lie beyond any registered index.
    invalid.emplace_back(copyWith([](message_id_info& id) { id.idx = 0; }));
    invalid.emplace_back(copyWith([](message_id_info& id) { id.m_name.reset(); }));
    invalid.emplace_back(
        copyWith([](message_id_info& id) { id.m_name = std::make_shared<std::string>(); }));
    invalid.emplace_back(copyWith([](message_id_info& id) { id.idx = 1u << 20; }));
    for (auto& id : invalid) {
        EXPECT_FALSE(dispatcher.is_handle_valid(id.get()));
        auto msg = makeMessage("KindForInvalid");
        msg->m_h = id.get();
        const Answer answer = dispatchAndWait(msg);
        EXPECT_EQ(answer.status, Message::Callback::NO_HANDLER_FOUND);
        EXPECT_TRUE(answer.emptyResponse);
    }
    EXPECT_FALSE(dispatcher.is_handle_valid(nullptr));
    // The log names the kind the handle carries. The zero-index and large-index copies keep
    // "KindForInvalid" (2 lines), the nameless copy shows "<Invalid>", and the empty name leaves
    // the line ending after "msg = ".
    EXPECT_EQ(logs.count("[dispatch function1]: No handler registered for msg = KindForInvalid"),
              2u);
    EXPECT_EQ(logs.count("[dispatch function1]: No handler registered for msg = <Invalid>"), 1u);
    EXPECT_EQ(logs.count("[dispatch function1]: No handler registered for msg = "), 1u);
}

TEST_F(DispatcherTest, RegisterHandlerKeepsOneEntryAndRefusesBadInput) {
    TestModule module{"TwiceModule", {"KindTwiceRegistered"}, true, journal};
    // The module already serves the kind, so registering it again is only logged and leaves one
    // entry.
    dispatcher.registerHandler(dispatcher.registerMessage("KindTwiceRegistered"), &module);
    EXPECT_EQ(logs.count("module already present in the list at position: 1"), 1u);

    dispatcher.registerHandler(dispatcher.registerMessage("KindTwiceRegistered"), nullptr);
    EXPECT_EQ(logs.count("Module is null"), 1u);
    dispatcher.registerHandler(nullptr, &module);
    EXPECT_EQ(logs.count("Invalid handle passed"), 2u);

    // One module, so a message without next hop is delivered exactly once.
    EXPECT_EQ(dispatchAndWait(makeMessage("KindTwiceRegistered")).status,
              Message::Callback::SUCCESS);
    EXPECT_EQ(journal->entries().size(), 1u);
}

TEST_F(DispatcherTest, RoutesByKindToTheModulesOwnLooperThread) {
    TestModule android{"RouteAndroidModule", {"KindRouteA", "KindRouteB"}, true, journal};
    TestModule modem{"RouteModemModule", {"KindRouteC"}, true, journal};
    const struct {
        const char* kind;
        const char* module;
    } routes[] = {{"KindRouteA", "RouteAndroidModule"},
                  {"KindRouteC", "RouteModemModule"},
                  {"KindRouteB", "RouteAndroidModule"}};
    for (const auto& route : routes) {
        auto msg = makeMessage(route.kind);
        msg->m_log_type = route.kind;
        // Each message must log a forward to the module that serves its kind.
        EXPECT_EQ(dispatchAndWait(msg).status, Message::Callback::SUCCESS);
        EXPECT_EQ(logs.count(std::string("[dispatch function]: Forwarding msg = ") + route.kind +
                             " to module = " + route.module),
                  1u);
    }
    const auto seen = journal->entries();
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].module, routes[i].module);
        EXPECT_EQ(seen[i].subject, routes[i].kind);
        // Each delivery runs on a looper thread, never on the test thread.
        EXPECT_NE(seen[i].thread, std::this_thread::get_id());
        // The kernel keeps 15 characters of "<module>-Looper".
        EXPECT_EQ(seen[i].threadName, (std::string(routes[i].module) + "-Looper").substr(0, 15));
    }
    // Kinds A and B share their module's looper thread, while kind C runs on the other module's
    // thread.
    EXPECT_EQ(seen[0].thread, seen[2].thread);
    EXPECT_NE(seen[0].thread, seen[1].thread);
    // The main looper stays out of it.
    EXPECT_EQ(logs.count("[DispatcherModule]: Handling msg = KindRouteA"), 0u);
}

TEST_F(DispatcherTest, KindWithoutModulesReports3IncludingAfterUnregistering) {
    dispatcher.registerMessage("KindNobody");
    EXPECT_EQ(dispatchAndWait(makeMessage("KindNobody")).status,
              Message::Callback::NO_HANDLER_FOUND);
    // A registered kind with no module logs under "dispatch function0", while invalid identities
    // log under "dispatch function1".
    EXPECT_EQ(logs.count("[dispatch function0]: No handler registered for msg = KindNobody"), 1u);

    TestModule module{"LeavingModule", {"KindLeaving"}, true, journal};
    EXPECT_EQ(dispatchAndWait(makeMessage("KindLeaving")).status, Message::Callback::SUCCESS);
    // After unregistering, the kind has no module again. The journal keeps only the delivery made
    // before that.
    dispatcher.unRegisterHandler(&module);
    EXPECT_EQ(logs.count("[Dispatcher]: unregister module = LeavingModule"), 1u);
    EXPECT_EQ(dispatchAndWait(makeMessage("KindLeaving")).status,
              Message::Callback::NO_HANDLER_FOUND);
    EXPECT_EQ(journal->entries().size(), 1u);
}

TEST_F(DispatcherTest, SeveralModulesNeedANextHopUnlessBroadcast) {
    TestModule first{"HopFirstModule", {"KindShared"}, true, journal};
    TestModule second{"HopSecondModule", {"KindShared"}, true, journal};

    // With two modules and no next hop, the message is refused with NOT_ALLOWED and reaches
    // neither module.
    EXPECT_EQ(dispatchAndWait(makeMessage("KindShared")).status, Message::Callback::NOT_ALLOWED);
    EXPECT_EQ(logs.count("[dispatch function]: next_hop_module is nullptr for msg = KindShared!!"),
              1u);
    EXPECT_EQ(logs.count("[dispatch function]: Broadcast not allowed for non-broadcast type "
                         "msg = KindShared"),
              1u);
    EXPECT_TRUE(journal->entries().empty());

    auto addressed = makeMessage("KindShared");
    // Naming a next hop that serves the kind delivers the message to that module alone.
    addressed->next_hop_module = &second;
    EXPECT_EQ(dispatchAndWait(addressed).status, Message::Callback::SUCCESS);
    ASSERT_EQ(journal->entries().size(), 1u);
    EXPECT_EQ(journal->entries()[0].module, "HopSecondModule");

    // A next hop that does not serve the kind is answered "no such destination".
    TestModule other{"HopOtherModule", {"KindOther"}, true, journal};
    auto misaddressed = makeMessage("KindShared");
    misaddressed->next_hop_module = &other;
    EXPECT_EQ(dispatchAndWait(misaddressed).status, Message::Callback::NO_HANDLER_FOUND);
    EXPECT_EQ(journal->entries().size(), 1u);

    // UNSOLICITED makes the message a broadcast with no answer to wait on. The test waits for the
    // journal instead: 1 earlier entry plus 2 for the broadcast.
    auto broadcast = makeMessage("KindShared", nullptr, Message::UNSOLICITED);
    broadcast->dispatch();
    ASSERT_TRUE(journal->waitForCount(3));
    // The two modules may be reached in either order, so whichever of entries 1 and 2 is not the
    // first module must be the second.
    EXPECT_EQ(journal->entries()[1].module == "HopFirstModule" ? journal->entries()[2].module
                                                               : journal->entries()[1].module,
              "HopSecondModule");
}

TEST_F(DispatcherTest, ModulesWithoutLooperAreServedOnTheMainLooper) {
    // The last constructor argument false gives the module no looper of its own.
    TestModule module{"PlainModule", {"KindPlain"}, false, journal};
    EXPECT_FALSE(module.hasValidLooper());
    auto msg = makeMessage("KindPlain");
    EXPECT_EQ(dispatchAndWait(msg).status, Message::Callback::SUCCESS);
    ASSERT_TRUE(waitExecuted(msg));
    ASSERT_EQ(journal->entries().size(), 1u);
    EXPECT_NE(journal->entries()[0].thread, std::this_thread::get_id());
    // The main looper thread's name, "DispatcherModule", is cut to 15 characters by the kernel.
    EXPECT_EQ(journal->entries()[0].threadName, "DispatcherModul");
    EXPECT_EQ(msg->next_hop_module, dispatcher.getDispatcherModule());
    EXPECT_EQ(logs.count("[DispatcherModule]: Handling msg = KindPlain"), 1u);
    EXPECT_EQ(logs.count("[DispatcherModule]: Forwarding msg = KindPlain to module = PlainModule"),
              1u);
    // The message passes through the main queue as a NORMAL entry, because its only module has no
    // looper of its own.
    EXPECT_EQ(logs.countMatching("[DispatcherModule-MessageQueue]: enqueuing priority(NORMAL) "
                                 "message ",
                                 " Id: KindPlain"),
              1u);
}

TEST_F(DispatcherTest, ForwardOperationsReportTheirOwnFailures) {
    // Both modules lack a looper, so KindFwdShared has two handlers and no next hop.
    TestModule first{"FwdFirstModule", {"KindFwdShared"}, false, journal};
    TestModule second{"FwdSecondModule", {"KindFwdShared"}, false, journal};
    dispatcher.registerMessage("KindFwdNobody");
    struct Case {
        const char* kind;
        bool sync;
        Status status;
        std::string line;
    };
    // The sync and async no-handler lines differ in one word ("register" against "registered"),
    // while both NOT_ALLOWED cases log the same line.
    const Case cases[] = {
        {"KindFwdNobody", false, Message::Callback::NO_HANDLER_FOUND,
         "[DispatcherModule]: No handler registered for msg = KindFwdNobody"},
        {"KindFwdNobody", true, Message::Callback::NO_HANDLER_FOUND,
         "[DispatcherModule]: No handler register for msg = KindFwdNobody"},
        {"KindFwdShared", false, Message::Callback::NOT_ALLOWED,
         "[DispatcherModule]: Broadcast not allowed for non-broadcast type msg = KindFwdShared"},
        {"KindFwdShared", true, Message::Callback::NOT_ALLOWED,
         "[DispatcherModule]: Broadcast not allowed for non-broadcast type msg = KindFwdShared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Counts are compared with their value before each case, because the two NOT_ALLOWED cases
        // log the same line.
        const size_t before = logs.count(c.line);
        auto answer = std::make_shared<Answer>();
        auto msg = makeMessage(c.kind, answer);
        if (c.sync) {
            dispatcher.forwardMsgToModuleSync(msg);
        } else {
            dispatcher.forwardMsgToModule(msg);
        }
        // Read with no wait: each forward operation must answer exactly once before it returns.
        EXPECT_EQ(answerOf(answer).calls, 1);
        EXPECT_EQ(answerOf(answer).status, c.status);
        EXPECT_EQ(logs.count(c.line), before + 1);
    }
    // Broadcast kinds reach every module synchronously on the calling thread.
    dispatcher.forwardMsgToModuleSync(makeMessage("KindFwdShared", nullptr, Message::UNSOLICITED));
    // Two entries, one per module, both written on the test thread.
    ASSERT_EQ(journal->entries().size(), 2u);
    for (const auto& entry : journal->entries()) {
        EXPECT_EQ(entry.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(logs.count("[DispatcherModule]: Forwarding SYNC msg = KindFwdShared to module = "
                         "FwdSecondModule"),
              1u);
}

// Holds every message back and remembers completions.
class HoldingRestriction : public Restriction {
  public:
    // allow starts false, so every message is held until the test sets it.
    bool allow = false;
    int completions = 0;
    bool isDispatchAllowed(std::shared_ptr<Message>) override { return allow; }
    void onMessageCallbackCompletion(std::shared_ptr<Message>) override { completions++; }
    std::string to_string() override { return "HoldingRestriction"; }
};

TEST_F(DispatcherTest, RestrictionsDecideAndHearOfFailures) {
    auto& policy = PolicyManager::getInstance();
    auto plain = makeMessage("KindRestricted");
    auto first = policy.getMessageRestriction(plain);
    auto second = policy.getMessageRestriction(plain);
    EXPECT_EQ(first->to_string(), "DefaultRestriction");
    // Each miss builds its own default, so the two look-ups return different objects.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isDispatchAllowed(plain));
    // The allow check logs once per call under the restriction's name.
    EXPECT_EQ(logs.count("[DefaultRestriction]: dispatch allowed"), 1u);

    auto holding = std::make_shared<HoldingRestriction>();
    policy.setMessageRestriction("KindRestricted", holding);
    TestModule module{"RestrictedModule", {"KindRestricted"}, true, journal};
    auto answer = std::make_shared<Answer>();
    auto held = makeMessage("KindRestricted", answer);
    held->dispatch();
    // Refused: neither delivered nor answered, synchronously in dispatch.
    EXPECT_EQ(answerOf(answer).calls, 0);
    EXPECT_EQ(held->getState(), Message::CREATED);

    // Lookup by kind name, "<Unknown>" for a message without identity.
    auto anonymous = makeMessage("KindRestricted");
    anonymous->m_h = nullptr;
    EXPECT_EQ(policy.getMessageRestriction(anonymous)->to_string(), "DefaultRestriction");
    policy.setMessageRestriction("<Unknown>", holding);
    EXPECT_EQ(policy.getMessageRestriction(anonymous), holding);
    // Cleared again, so later look-ups for messages without identity fall back to the default.
    policy.setMessageRestriction("<Unknown>", nullptr);

    // A failed delivery closes the transaction with the kind's restriction.
    holding->allow = true;
    // With dispatch now allowed and the module gone, the message passes the restriction but finds
    // no module. That failure is what the restriction is told of.
    dispatcher.unRegisterHandler(&module);
    EXPECT_EQ(dispatchAndWait(makeMessage("KindRestricted")).status,
              Message::Callback::NO_HANDLER_FOUND);
    EXPECT_EQ(holding->completions, 1);
    // Reset so the process-wide policy does not hold KindRestricted messages in later tests.
    policy.setMessageRestriction("KindRestricted", nullptr);
    // Neither the held message nor the failed one reached a module.
    EXPECT_TRUE(journal->entries().empty());
}

}  // namespace
}  // namespace fwtest
