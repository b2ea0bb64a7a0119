// Preloaded into the console by the tests: sleep() notes the pause in the stand-in stack's
// call record and waits only until the stack has played its pending callbacks, so a start-up
// with two 5-second pauses takes milliseconds and still reads in the same order.
#include <dlfcn.h>

#include <cstdio>

namespace {

template <typename Fn>
Fn stack_symbol(const char* name) {
    void* lib = dlopen("libbluetooth_zenk.so", RTLD_LAZY | RTLD_NOLOAD);
    return lib ? reinterpret_cast<Fn>(dlsym(lib, name)) : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) unsigned int sleep(unsigned int seconds) {
    if (auto note = stack_symbol<void (*)(const char*)>("zenk_bt_note")) {
        char text[32];
        std::snprintf(text, sizeof text, "sleep %u", seconds);
        note(text);
    }
    if (auto wait_idle = stack_symbol<void (*)()>("zenk_bt_wait_idle")) wait_idle();
    return 0;
}
