// Base classes for the C++ side of binder interfaces: shared objects, the interface base,
// client proxies and server stubs.
#pragma once

#include <android/binder_auto_utils.h>
#include <android/binder_ibinder.h>

#include <memory>
#include <mutex>
#include <utility>

namespace ndk {

// Objects always held by shared pointers, made through make<T>(), that can hand out further
// shared references to themselves.
class SharedRefBase {
  public:
    SharedRefBase() = default;
    SharedRefBase(const SharedRefBase&) = delete;
    SharedRefBase& operator=(const SharedRefBase&) = delete;
    virtual ~SharedRefBase() = default;

    std::shared_ptr<SharedRefBase> ref() { return weak_this_.lock(); }
    template <typename Child>
    std::shared_ptr<Child> ref() {
        return std::static_pointer_cast<Child>(ref());
    }

    template <typename T, typename... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        std::shared_ptr<T> object(new T(std::forward<Args>(args)...));
        static_cast<SharedRefBase*>(object.get())->weak_this_ = object;
        return object;
    }

  private:
    std::weak_ptr<SharedRefBase> weak_this_;
};

// Base of every interface class.
class ICInterface : public SharedRefBase {
  public:
    virtual SpAIBinder asBinder() = 0;
    virtual bool isRemote() = 0;
    virtual binder_status_t dump(int fd, const char** args, uint32_t numArgs) { return STATUS_OK; }
    virtual binder_status_t handleShellCommand(int in, int out, int err, const char** argv,
                                               uint32_t argc) {
        return STATUS_OK;
    }

    // Defines the binder class of an interface: its binders hold a strong reference to the
    // object they were created for, and the dump and shell-command hooks reach the object.
    static AIBinder_Class* defineClass(const char* descriptor,
                                       AIBinder_Class_onTransact onTransact);

    // The object behind a local binder of a class made by defineClass, or null.
    static std::shared_ptr<ICInterface> asInterface(AIBinder* binder) {
        auto* data = static_cast<Data*>(AIBinder_getUserData(binder));
        return data == nullptr ? nullptr : data->object;
    }

  private:
    struct Data {
        std::shared_ptr<ICInterface> object;

        static void* onCreate(void* args) {
            return new Data{static_cast<ICInterface*>(args)->ref<ICInterface>()};
        }
        static void onDestroy(void* userData) { delete static_cast<Data*>(userData); }
        static binder_status_t onDump(AIBinder* binder, int fd, const char** args,
                                      uint32_t numArgs) {
            return asInterface(binder)->dump(fd, args, numArgs);
        }
        static binder_status_t onShellCommand(AIBinder* binder, int in, int out, int err,
                                              const char** argv, uint32_t argc) {
            return asInterface(binder)->handleShellCommand(in, out, err, argv, argc);
        }
    };
};

inline AIBinder_Class* ICInterface::defineClass(const char* descriptor,
                                                AIBinder_Class_onTransact onTransact) {
    AIBinder_Class* clazz =
        AIBinder_Class_define(descriptor, Data::onCreate, Data::onDestroy, onTransact);
    if (clazz == nullptr) return nullptr;
    AIBinder_Class_setOnDump(clazz, Data::onDump);
    AIBinder_Class_setHandleShellCommand(clazz, Data::onShellCommand);
    return clazz;
}

// Server side of an interface: the binder is made on first use and kept weakly, so it lives
// as long as someone holds it.
template <typename Interface>
class BnCInterface : public Interface {
  public:
    SpAIBinder asBinder() override final {
        std::lock_guard<std::mutex> lock(mutex_);
        SpAIBinder binder;
        if (weak_binder_.get() != nullptr) binder.set(AIBinder_Weak_promote(weak_binder_.get()));
        if (binder.get() == nullptr) {
            binder = createBinder();
            weak_binder_.set(AIBinder_Weak_new(binder.get()));
        }
        return binder;
    }
    bool isRemote() override final { return false; }

  protected:
    virtual SpAIBinder createBinder() = 0;

  private:
    std::mutex mutex_;
    ScopedAIBinder_Weak weak_binder_;
};

// Client side of an interface over a binder.
template <typename Interface>
class BpCInterface : public Interface {
  public:
    explicit BpCInterface(const SpAIBinder& binder) : binder_(binder) {}

    SpAIBinder asBinder() override final { return binder_; }
    bool isRemote() override final { return AIBinder_isRemote(binder_.get()); }
    binder_status_t dump(int fd, const char** args, uint32_t numArgs) override {
        return AIBinder_dump(binder_.get(), fd, args, numArgs);
    }

  private:
    SpAIBinder binder_;
};

}  // namespace ndk
