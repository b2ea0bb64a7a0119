// The system-call boundary: open, ioctl, read and close of /dev/radio0 reach the modelled
// driver; everything else goes to the C library's own functions.
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/eventfd.h>
#include <sys/types.h>

#include <atomic>

#include "driver.h"

namespace {

// Looks up the definition of `name` that comes after this library in link order (RTLD_NEXT) and
// caches it. Threads that find the cache empty at the same time each do the lookup and store what
// they found, so the first call costs a dlsym and later calls only a load.
template <typename Fn>
Fn next(std::atomic<Fn>& cache, const char* name) {
    Fn fn = cache.load(std::memory_order_acquire);
    if (fn == nullptr) {
        fn = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
        cache.store(fn, std::memory_order_release);
    }
    return fn;
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using IoctlFn = int (*)(int, unsigned long, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using CloseFn = int (*)(int);

// Each wrapped symbol has its own cache slot, filled on first use by next. The 64-bit and openat
// variants resolve their own libc symbols rather than sharing one.
std::atomic<OpenFn> g_open{nullptr};
std::atomic<OpenFn> g_open64{nullptr};
std::atomic<OpenAtFn> g_openat{nullptr};
std::atomic<OpenAtFn> g_openat64{nullptr};
std::atomic<IoctlFn> g_ioctl{nullptr};
std::atomic<ReadFn> g_read{nullptr};
std::atomic<CloseFn> g_close{nullptr};

// The radio gets a real descriptor (an event counter the driver keeps readable while event
// codes wait, so that poll works on it) whose number is never reused while it is open.
int openRadio() {
    // The eventfd holds the descriptor number for as long as the radio is open, so no other open
    // can be handed the same number. The driver is given this descriptor and decides what number
    // the caller gets back.
    const int placeholder = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (placeholder < 0) return -1;
    const int fd = fm_radio::driver::open(placeholder);
    if (fd < 0) {
        const int saved = errno;
        // This calls the real close, not this file's close, because the driver never took
        // ownership of the placeholder. errno is saved first so the caller sees the driver's
        // error, not whatever close leaves.
        next(g_close, "close")(placeholder);
        errno = saved;
    }
    return fd;
}

// The mode argument is read only when the flags ask for creation (O_CREAT or O_TMPFILE, as
// labelled). Otherwise there is no such argument, and reading it would be undefined, so 0 is
// passed on. It must be called between va_start and va_end.
mode_t modeArg(int flags, va_list args) {
    return (flags & (0100 /* O_CREAT */ | 020200000 /* O_TMPFILE */)) ? va_arg(args, mode_t) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    // The radio path is tested before the flags are looked at, so creation or other flags have no
    // effect on opening the radio.
    if (fm_radio::driver::isRadioPath(path)) return openRadio();
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArg(flags, args);
    va_end(args);
    return next(g_open, "open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    if (fm_radio::driver::isRadioPath(path)) return openRadio();
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArg(flags, args);
    va_end(args);
    return next(g_open64, "open64")(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    // dirfd is not consulted when isRadioPath accepts the path. The path alone decides whether the
    // radio is opened.
    if (fm_radio::driver::isRadioPath(path)) return openRadio();
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArg(flags, args);
    va_end(args);
    return next(g_openat, "openat")(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    if (fm_radio::driver::isRadioPath(path)) return openRadio();
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeArg(flags, args);
    va_end(args);
    return next(g_openat64, "openat64")(dirfd, path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    // One pointer-sized argument is always taken and passed on, whichever path the call ends up
    // on.
    void* arg = va_arg(args, void*);
    va_end(args);
    // owns is asked only while the driver reports at least one open radio. With none open, every
    // call goes straight to the C library.
    if (fm_radio::driver::openCount() > 0 && fm_radio::driver::owns(fd)) {
        return fm_radio::driver::ioctl(fd, request, arg);
    }
    return next(g_ioctl, "ioctl")(fd, request, arg);
}

ssize_t read(int fd, void* buf, size_t count) {
    // A read on a radio descriptor is served by the driver and never reaches the placeholder
    // eventfd underneath.
    if (fm_radio::driver::openCount() > 0 && fm_radio::driver::owns(fd)) {
        return fm_radio::driver::read(fd, buf, count);
    }
    return next(g_read, "read")(fd, buf, count);
}

int close(int fd) {
    // The driver drops the descriptor before the real close runs. The real close always runs,
    // which also releases the placeholder eventfd. Because of this order, the number can only be
    // reused by a later open after the driver has stopped claiming it.
    if (fm_radio::driver::openCount() > 0 && fm_radio::driver::owns(fd)) {
        fm_radio::driver::close(fd);
    }
    return next(g_close, "close")(fd);
}

}  // extern "C"
