// A binder of a test class carrying an interface's descriptor, standing for a remote of
// another version: it records the codes and request words it gets and answers through
// `answer`.
#pragma once

#include <android/binder_auto_utils.h>
#include <android/binder_ibinder.h>

#include <functional>
#include <vector>

namespace dataconnection_test {

// The interface descriptors, as the wire carries them.
constexpr char data_connection_descriptor[] =
    "vendor.zenk.hardware.data.connectionaidl.IDataConnection";
constexpr char indication_descriptor[] =
    "vendor.zenk.hardware.data.connectionaidl.IDataConnectionIndication";
constexpr char response_descriptor[] =
    "vendor.zenk.hardware.data.connectionaidl.IDataConnectionResponse";
constexpr char interface_hash[] = "6d925058a8c280dd831fb437edb536759d46ce4a";

struct fake_remote {
    std::function<binder_status_t(transaction_code_t, AParcel*)> answer;
    std::vector<transaction_code_t> codes;
    // The words of each request after its interface token (a binder reads as presence 1 and
    // its index).
    std::vector<std::vector<int32_t>> requests;
};

ndk::SpAIBinder fake_binder(const char* descriptor, fake_remote* remote);

// A remote answering every code with `status` and nothing more.
fake_remote answering(binder_status_t status);

// The words of a string in a parcel: its length in UTF-16 units, the units two to a word
// (ASCII only here), a zero unit, padding.
std::vector<int32_t> string_words(const char* ascii);

}  // namespace dataconnection_test
