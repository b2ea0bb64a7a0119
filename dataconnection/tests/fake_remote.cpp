/*
 * Builds local binders whose transactions go to a fake_remote: each call records its code and
 * every 32-bit word left in the request, then lets the remote's answer fill the reply. A binder
 * class is defined once per descriptor and cached for the life of the process. string_words gives
 * the words a parcel holds for an ASCII string.
 */
#include "fake_remote.h"

#include <cstring>
#include <map>
#include <string>

namespace dataconnection_test {

namespace {

binder_status_t fake_transact(AIBinder* binder, transaction_code_t code, const AParcel* in,
                              AParcel* out) {
    auto* remote = static_cast<fake_remote*>(AIBinder_getUserData(binder));
    remote->codes.push_back(code);
    std::vector<int32_t> words;
    int32_t word = 0;
    while (AParcel_readInt32(in, &word) == STATUS_OK) words.push_back(word);
    remote->requests.push_back(words);
    return remote->answer(code, out);
}

}  // namespace

ndk::SpAIBinder fake_binder(const char* descriptor, fake_remote* remote) {
    // Classes live as long as the process.
    static auto* classes = new std::map<std::string, AIBinder_Class*>;
    AIBinder_Class*& clazz = (*classes)[descriptor];
    if (clazz == nullptr)
        clazz = AIBinder_Class_define(
            descriptor, [](void* args) { return args; }, [](void*) {}, fake_transact);
    return ndk::SpAIBinder(AIBinder_new(clazz, remote));
}

fake_remote answering(binder_status_t status) {
    return {[status](transaction_code_t, AParcel*) { return status; }, {}, {}};
}

std::vector<int32_t> string_words(const char* ascii) {
    const size_t length = std::strlen(ascii);
    std::vector<int32_t> words{int32_t(length)};
    // Units and the terminating zero unit, two to a word, low unit first.
    for (size_t i = 0; i <= length; i += 2) {
        const uint32_t low = uint8_t(ascii[i]);
        // For "abc" (length 3) the words are 3, then 'a' | 'b' << 16, then 'c' with the zero unit
        // as the high half; for "ab" the zero unit takes a whole word of its own.
        const uint32_t high = i + 1 < length ? uint8_t(ascii[i + 1]) : 0;
        words.push_back(int32_t(low | high << 16));
    }
    return words;
}

}  // namespace dataconnection_test
