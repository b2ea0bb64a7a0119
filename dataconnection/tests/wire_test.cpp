// The wire of the three interfaces, pinned to the values the interface package defines:
// descriptors in the interface token, each method's code and direction, the request words
// after the token, and the stubs' replies.
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnection.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnectionIndication.h>
#include <aidl/vendor/zenk/hardware/data/connectionaidl/BpDataConnectionResponse.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_remote.h"
#include "test_impls.h"

namespace {

using namespace dataconnection_test;
using ndk::ScopedAStatus;
using ndk::SharedRefBase;
using words = std::vector<int32_t>;

// Joins two word lists, so a request can be built from pieces such as a prefix and
// allocation_body.
words operator+(words a, const words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The interface token's descriptor, as the library's own stubs have their requests start.
std::string token_descriptor(AIBinder* binder) {
    ndk::ScopedAParcel in;
    EXPECT_EQ(AIBinder_prepareTransaction(binder, in.getR()), STATUS_OK);
    // The prepared parcel is positioned after what prepareTransaction wrote; rewinding lets the
    // token be read from its start.
    AParcel_setDataPosition(in.get(), 0);
    int32_t word = 0;
    for (int i = 0; i < 3; ++i) AParcel_readInt32(in.get(), &word);  // policy, source, header
    std::string descriptor;
    // The allocator is handed a length that counts the terminator; zero or less leaves the text
    // empty and returns false, which fails the read.
    AParcel_readString(in.get(), &descriptor, [](void* data, int32_t length, char** buffer) {
        auto* text = static_cast<std::string*>(data);
        text->resize(length > 0 ? size_t(length) : 0);
        *buffer = text->data();
        return length > 0;
    });
    // Drops the terminator that the allocator's length counted.
    if (!descriptor.empty()) descriptor.pop_back();
    return descriptor;
}

TEST(Wire, DescriptorsAndHash) {
    const struct {
        ndk::SpAIBinder binder;
        const char* library_descriptor;
        std::string expected;
    } cases[] = {
        {SharedRefBase::make<test_service>()->asBinder(), dc::IDataConnection::descriptor,
         "vendor.zenk.hardware.data.connectionaidl.IDataConnection"},
        {SharedRefBase::make<recording_indication>()->asBinder(),
         dc::IDataConnectionIndication::descriptor,
         "vendor.zenk.hardware.data.connectionaidl.IDataConnectionIndication"},
        {SharedRefBase::make<recording_response>()->asBinder(),
         dc::IDataConnectionResponse::descriptor,
         "vendor.zenk.hardware.data.connectionaidl.IDataConnectionResponse"},
    };
    // Checks both what goes on the wire and the library's constant, so a mismatch shows which side
    // differs.
    for (const auto& c : cases) {
        EXPECT_EQ(token_descriptor(c.binder.get()), c.expected);
        EXPECT_EQ(c.library_descriptor, c.expected);
    }
    EXPECT_EQ(std::string(dc::BearerInfo::descriptor),
              "vendor.zenk.hardware.data.connectionaidl.BearerInfo");
    EXPECT_EQ(std::string(dc::AllocatedBearers::descriptor),
              "vendor.zenk.hardware.data.connectionaidl.AllocatedBearers");
    // All three interfaces share one hash, the same one the two-process tests expect from the
    // service.
    for (const std::string& hash : {dc::IDataConnection::hash, dc::IDataConnectionIndication::hash,
                                    dc::IDataConnectionResponse::hash})
        EXPECT_EQ(hash, "6d925058a8c280dd831fb437edb536759d46ce4a");
}

// One allocation with id 5, name "x" and, when `bearer`, one bearer {1, 2, 3}, as the wire
// carries it after its presence marker: size, id, string, bearer count, bearers.
words allocation_body(bool bearer) {
    // The leading size counts bytes, itself included: five words make 20 and ten make 40. With a
    // bearer come the count 1, that element's presence marker 1, and the bearer's own size 16 for
    // its four words.
    return bearer ? words{40, 5, 1, 0x78, 1, 1, 16, 1, 2, 3} : words{20, 5, 1, 0x78, 0};
}
// The value that allocation_body(bearer) encodes, for comparing the decoded side.
dc::AllocatedBearers allocation(bool bearer) {
    return bearer ? dc::AllocatedBearers{5, "x", {{1, 2, 3}}} : dc::AllocatedBearers{5, "x", {}};
}

// One proxy method's expected traffic, checked against the codes and requests the remote records.
struct proxy_case {
    const char* method;
    const char* descriptor;
    // Calls the method on a proxy over the binder; returns the result as text.
    std::function<std::string(const ndk::SpAIBinder&)> call;
    transaction_code_t code;
    bool one_way;
    words request;  // after the interface token
    words reply;    // what the remote answers, status header first
    std::string result;
};

std::string text_of(const ScopedAStatus& status, const std::string& result) {
    return status.isOk() ? result : status.getDescription();
}

template <typename Bp>
std::shared_ptr<Bp> proxy(const ndk::SpAIBinder& binder) {
    return SharedRefBase::make<Bp>(binder);
}

TEST(Wire, EveryProxyMethodSendsItsCodeDirectionAndArguments) {
    const auto response = SharedRefBase::make<recording_response>();
    const auto indication = SharedRefBase::make<recording_indication>();
    // The status header 0, then the words string_words gives for the hash.
    const words hash_reply = words{0} + string_words("6d925058a8c280dd831fb437edb536759d46ce4a");
    // Codes 1 to 4 belong to the service's methods, codes 1 and 2 to the response's and code 1 to
    // the indication's. A binder argument appears as {1, 0} here, while the stub test sends {0, 0}
    // and it is noted as null. Each callback request begins with its error reason where it has
    // one.
    const proxy_case cases[] = {
        {"getAllBearerAllocations",
         data_connection_descriptor,
         [&](const ndk::SpAIBinder& b) {
             dc::StatusCode code{};
             auto s = proxy<dc::BpDataConnection>(b)->getAllBearerAllocations(response, &code);
             return text_of(s, std::to_string(int(code)));
         },
         1,
         false,
         {1, 0},
         {0, 3},
         "3"},
        {"getBearerAllocation",
         data_connection_descriptor,
         [&](const ndk::SpAIBinder& b) {
             dc::StatusCode code{};
             // The cid 7 comes first in the request, before the response binder's words.
             auto s = proxy<dc::BpDataConnection>(b)->getBearerAllocation(7, response, &code);
             return text_of(s, std::to_string(int(code)));
         },
         2,
         false,
         {7, 1, 0},
         {0, 2},
         "2"},
        {"getConfig",
         data_connection_descriptor,
         [&](const ndk::SpAIBinder& b) {
             std::string value;
             auto s = proxy<dc::BpDataConnection>(b)->getConfig("ab", "c", &value);
             // A string goes as its length in characters, then the characters packed two to a word
             // with a terminator: "ab" takes length 2 and two more words, "c" length 1 and one
             // word; the reply carries "xyz" as length 3 and two words.
             return text_of(s, value);
         },
         3,
         false,
         {2, 0x00620061, 0, 1, 0x63},
         {0, 3, 0x00790078, 0x7a},
         "xyz"},
        {"registerForAllBearerAllocationUpdates",
         data_connection_descriptor,
         [&](const ndk::SpAIBinder& b) {
             dc::StatusCode code{};
             auto s = proxy<dc::BpDataConnection>(b)->registerForAllBearerAllocationUpdates(
                 indication, &code);
             return text_of(s, std::to_string(int(code)));
         },
         4,
         false,
         {1, 0},
         {0, 1},
         "1"},
        {"onAllBearerAllocationsResponse",
         response_descriptor,
         [&](const ndk::SpAIBinder& b) {
             // Request: reason 2, one element, its marker 1, then the body with a bearer.
             auto s = proxy<dc::BpDataConnectionResponse>(b)->onAllBearerAllocationsResponse(
                 dc::ErrorReason(2), {allocation(true)});
             return text_of(s, "sent");
         },
         1,
         true,
         words{2, 1, 1} + allocation_body(true),
         {},
         "sent"},
        {"onBearerAllocationResponse",
         response_descriptor,
         [&](const ndk::SpAIBinder& b) {
             // A single parcelable argument is also preceded by the marker 1, after reason 1.
             auto s = proxy<dc::BpDataConnectionResponse>(b)->onBearerAllocationResponse(
                 dc::ErrorReason(1), allocation(false));
             return text_of(s, "sent");
         },
         2,
         true,
         words{1, 1} + allocation_body(false),
         {},
         "sent"},
        {"onBearerAllocationUpdate",
         indication_descriptor,
         [&](const ndk::SpAIBinder& b) {
             // Two elements, each behind its own marker 1, in the order passed.
             auto s = proxy<dc::BpDataConnectionIndication>(b)->onBearerAllocationUpdate(
                 {allocation(false), allocation(true)});
             return text_of(s, "sent");
         },
         1,
         true,
         words{2, 1} + allocation_body(false) + words{1} + allocation_body(true),
         {},
         "sent"},
    };
    // The version and hash of each interface.
    std::vector<proxy_case> all(std::begin(cases), std::end(cases));
    // Each interface gets its own version and hash case with the same two codes; the replies carry
    // 9 and the hash, so the result shows the value is read back from the remote.
    for (const char* descriptor :
         {data_connection_descriptor, indication_descriptor, response_descriptor}) {
        all.push_back({"getInterfaceVersion",
                       descriptor,
                       [&](const ndk::SpAIBinder& b) {
                           // The same proxy type serves all three descriptors, and a fresh proxy
                           // is made for each call.
                           auto remote = proxy<dc::BpDataConnection>(b);
                           int32_t version = 0;
                           auto s = remote->getInterfaceVersion(&version);
                           return text_of(s, std::to_string(version));
                       },
                       0xffffff,
                       false,
                       {},
                       {0, 9},
                       "9"});
        all.push_back({"getInterfaceHash",
                       descriptor,
                       [&](const ndk::SpAIBinder& b) {
                           auto remote = proxy<dc::BpDataConnectionResponse>(b);
                           std::string hash;
                           auto s = remote->getInterfaceHash(&hash);
                           return text_of(s, hash);
                       },
                       0xfffffe,
                       false,
                       {},
                       hash_reply,
                       "6d925058a8c280dd831fb437edb536759d46ce4a"});
    }
    for (const proxy_case& c : all) {
        SCOPED_TRACE(std::string(c.descriptor) + " " + c.method);
        // The remote writes its reply and, for a one-way call, refuses it as well: a one-way
        // call hears nothing of that, a two-way call would.
        fake_remote remote{[&](transaction_code_t, AParcel* out) {
                               for (int32_t word : c.reply) AParcel_writeInt32(out, word);
                               return c.one_way ? STATUS_PERMISSION_DENIED : STATUS_OK;
                           },
                           {},
                           {}};
        // A fresh remote per case, so codes and requests hold exactly this one call.
        EXPECT_EQ(c.call(fake_binder(c.descriptor, &remote)), c.result);
        EXPECT_EQ(remote.codes, std::vector<transaction_code_t>{c.code});
        EXPECT_EQ(remote.requests, std::vector<words>{c.request});
    }
}

// Notes the calls that reach it and answers each with StatusCode 2, or the text "k=d" for
// getConfig("k", "d").
class noting_service : public dc::BnDataConnection {
  public:
    // A binder argument is noted only as null or not; the stub test sends null ones.
    ScopedAStatus getAllBearerAllocations(const std::shared_ptr<dc::IDataConnectionResponse>& r,
                                          dc::StatusCode* result) override {
        return note("getAllBearerAllocations" + binder_text(r), result);
    }
    ScopedAStatus getBearerAllocation(int32_t cid,
                                      const std::shared_ptr<dc::IDataConnectionResponse>& r,
                                      dc::StatusCode* result) override {
        return note("getBearerAllocation " + std::to_string(cid) + binder_text(r), result);
    }
    ScopedAStatus getConfig(const std::string& key, const std::string& default_value,
                            std::string* result) override {
        notes.push_back("getConfig " + key + " " + default_value);
        *result = key + "=" + default_value;
        return ScopedAStatus::ok();
    }
    ScopedAStatus registerForAllBearerAllocationUpdates(
        const std::shared_ptr<dc::IDataConnectionIndication>& i, dc::StatusCode* result) override {
        return note("registerForAllBearerAllocationUpdates" + binder_text(i), result);
    }
    std::vector<std::string> notes;

  private:
    template <typename I>
    static std::string binder_text(const std::shared_ptr<I>& binder) {
        return binder == nullptr ? " null" : " binder";
    }
    // Each method except getConfig answers StatusCode 2, which the stub's reply carries as {0, 2}.
    ScopedAStatus note(std::string call, dc::StatusCode* result) {
        notes.push_back(std::move(call));
        *result = dc::StatusCode(2);
        return ScopedAStatus::ok();
    }
};

// Drives the generated stub directly with hand-built requests. Each reply is a status word and
// then the results, and each case checks which method saw the call. Code 5 has no method: it gets
// STATUS_UNKNOWN_TRANSACTION, no reply words and no notes.
TEST(Wire, TheServiceStubUnpacksEveryCodeAndAnswers) {
    const words hash_reply = words{0} + string_words("6d925058a8c280dd831fb437edb536759d46ce4a");
    // getConfig's reply is status 0 and then "k=d" with length 3; the version reply gives 1.
    const struct {
        transaction_code_t code;
        words request;
        binder_status_t status;
        words reply;
        std::vector<std::string> notes;
    } cases[] = {
        {1, {0, 0}, STATUS_OK, {0, 2}, {"getAllBearerAllocations null"}},
        {2, {9, 0, 0}, STATUS_OK, {0, 2}, {"getBearerAllocation 9 null"}},
        {3, {1, 0x6b, 1, 0x64}, STATUS_OK, {0, 3, 0x003d006b, 0x64}, {"getConfig k d"}},
        {4, {0, 0}, STATUS_OK, {0, 2}, {"registerForAllBearerAllocationUpdates null"}},
        {0xffffff, {}, STATUS_OK, {0, 1}, {}},
        {0xfffffe, {}, STATUS_OK, hash_reply, {}},
        {5, {}, STATUS_UNKNOWN_TRANSACTION, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // A new service per case keeps the notes to that one call.
        auto service = SharedRefBase::make<noting_service>();
        ndk::SpAIBinder binder = service->asBinder();
        ndk::ScopedAParcel in, out;
        ASSERT_EQ(AIBinder_prepareTransaction(binder.get(), in.getR()), STATUS_OK);
        for (int32_t word : c.request) AParcel_writeInt32(in.get(), word);
        // The binder is local, and the notes are compared right after this returns.
        ASSERT_EQ(AIBinder_transact(binder.get(), c.code, in.getR(), out.getR(), 0), c.status);
        words reply;
        int32_t word = 0;
        // Reads words until a read fails, which ends the reply; the null check covers an out
        // parcel that was never set.
        while (out.get() != nullptr && AParcel_readInt32(out.get(), &word) == STATUS_OK)
            reply.push_back(word);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(service->notes, c.notes);
    }
}

// The calls are one-way, so each case waits for the log to reach its count rather than reading it
// at once.
TEST(Wire, TheCallbackStubsUnpackTheirArguments) {
    auto response = SharedRefBase::make<recording_response>();
    auto indication = SharedRefBase::make<recording_indication>();
    const ndk::SpAIBinder response_binder = response->asBinder(),
                          indication_binder = indication->asBinder();
    const struct {
        AIBinder* binder;
        transaction_code_t code;
        words request;
        event_log* log;
        response_event expected;
    } cases[] = {
        {response_binder.get(),
         1,
         words{3, 1, 1} + allocation_body(true),
         &response->events,
         {"onAllBearerAllocationsResponse", dc::ErrorReason(3), {allocation(true)}}},
        {response_binder.get(),
         2,
         words{1, 1} + allocation_body(false),
         &response->events,
         {"onBearerAllocationResponse", dc::ErrorReason(1), {allocation(false)}}},
        {indication_binder.get(),
         1,
         words{1, 1} + allocation_body(true),
         &indication->events,
         {"onBearerAllocationUpdate", dc::ErrorReason(0), {allocation(true)}}},
    };
    // seen[0] counts the response log's events and seen[1] the indication log's; the two response
    // cases wait for 1 and then 2, the indication case for 1.
    size_t seen[2] = {0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.method);
        ndk::ScopedAParcel in, out;
        ASSERT_EQ(AIBinder_prepareTransaction(c.binder, in.getR()), STATUS_OK);
        for (int32_t word : c.request) AParcel_writeInt32(in.get(), word);
        ASSERT_EQ(AIBinder_transact(c.binder, c.code, in.getR(), out.getR(), FLAG_ONEWAY),
                  STATUS_OK);
        // The comparison gives the index: true, for the indication log, is 1.
        size_t& count = seen[c.log == &indication->events];
        const std::vector<response_event> events = c.log->wait_for(++count);
        ASSERT_EQ(events.size(), count);
        EXPECT_EQ(events.back().method, c.expected.method);
        EXPECT_EQ(events.back().error, c.expected.error);
        EXPECT_EQ(events.back().allocations, c.expected.allocations);
    }
}

}  // namespace
