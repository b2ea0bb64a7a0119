// The parts of an interface's implementation that differ between the three interfaces only
// in their names: the class statics, the binder class, the proxy's constructor and cached
// version and hash, the stub's binder and its own version and hash, and the default
// implementation's version, hash and binder. Used once in each interface's source file,
// after its transaction dispatcher, inside the package namespace.
#pragma once

#include "interface_support.h"

// Name is pasted into I, Bp and Bn names and turned into a string for the descriptor, so
// DataConnection gives "vendor.zenk.hardware.data.connectionaidl.IDataConnection". The class
// object in the anonymous namespace is created once per source file during static initialisation.
// fromBinder and createBinder share it, so stub binders associate with the class the receiving
// side checks. Its initializer reads descriptor, which is defined later but points to a literal
// and is therefore constant-initialized first. The stub answers version and hash from the class
// statics; the proxy asks the remote and caches the reply.
#define CONNECTIONAIDL_INTERFACE_COMMON(Name)                                                      \
    namespace {                                                                                    \
    const AIBinder_Class* const clazz = ::ndk::ICInterface::defineClass(                           \
        I##Name::descriptor, _aidl_vendor_zenk_hardware_data_connectionaidl_I##Name##_onTransact); \
    }                                                                                              \
                                                                                                   \
    const char* I##Name::descriptor = "vendor.zenk.hardware.data.connectionaidl.I" #Name;          \
    const int32_t I##Name::version = support::package_version;                                     \
    const std::string I##Name::hash = support::package_hash;                                       \
    std::shared_ptr<I##Name> I##Name::default_impl;                                                \
                                                                                                   \
    std::shared_ptr<I##Name> I##Name::fromBinder(const ::ndk::SpAIBinder& binder) {                \
        return support::from_binder<I##Name, Bp##Name>(binder, clazz);                             \
    }                                                                                              \
    binder_status_t I##Name::writeToParcel(AParcel* parcel,                                        \
                                           const std::shared_ptr<I##Name>& instance) {             \
        return support::write_interface(parcel, instance);                                         \
    }                                                                                              \
    binder_status_t I##Name::readFromParcel(const AParcel* parcel,                                 \
                                            std::shared_ptr<I##Name>* instance) {                  \
        return support::read_interface(parcel, instance);                                          \
    }                                                                                              \
    bool I##Name::setDefaultImpl(const std::shared_ptr<I##Name>& impl) {                           \
        return support::set_default(&default_impl, impl);                                          \
    }                                                                                              \
    const std::shared_ptr<I##Name>& I##Name::getDefaultImpl() { return default_impl; }             \
                                                                                                   \
    Bp##Name::Bp##Name(const ::ndk::SpAIBinder& binder) : BpCInterface(binder) {}                  \
    Bp##Name::~Bp##Name() = default;                                                               \
    ::ndk::ScopedAStatus Bp##Name::getInterfaceVersion(int32_t* _aidl_return) {                    \
        return support::cached_version<I##Name>(*this, &cached_version_, _aidl_return);            \
    }                                                                                              \
    ::ndk::ScopedAStatus Bp##Name::getInterfaceHash(std::string* _aidl_return) {                   \
        return support::cached_hash<I##Name>(*this, &cached_hash_mutex_, &cached_hash_,            \
                                             _aidl_return);                                        \
    }                                                                                              \
                                                                                                   \
    Bn##Name::Bn##Name() = default;                                                                \
    Bn##Name::~Bn##Name() = default;                                                               \
    ::ndk::SpAIBinder Bn##Name::createBinder() { return support::create_binder(this, clazz); }     \
    ::ndk::ScopedAStatus Bn##Name::getInterfaceVersion(int32_t* _aidl_return) {                    \
        return support::answer(_aidl_return, version);                                             \
    }                                                                                              \
    ::ndk::ScopedAStatus Bn##Name::getInterfaceHash(std::string* _aidl_return) {                   \
        return support::answer(_aidl_return, hash);                                                \
    }                                                                                              \
                                                                                                   \
    ::ndk::ScopedAStatus I##Name##Default::getInterfaceVersion(int32_t* _aidl_return) {            \
        return support::answer(_aidl_return, 0);                                                   \
    }                                                                                              \
    ::ndk::ScopedAStatus I##Name##Default::getInterfaceHash(std::string* _aidl_return) {           \
        return support::answer(_aidl_return, std::string());                                       \
    }                                                                                              \
    ::ndk::SpAIBinder I##Name##Default::asBinder() { return ::ndk::SpAIBinder(); }                 \
    bool I##Name##Default::isRemote() { return false; }
