// Server stub of IDataConnectionIndication: the implementation derives from it and supplies the
// methods; the interface version and hash are answered here.
#pragma once

#include <aidl/vendor/zenk/hardware/data/connectionaidl/IDataConnectionIndication.h>
#include <android/binder_interface_utils.h>

#include <string>

namespace aidl::vendor::zenk::hardware::data::connectionaidl {

class BnDataConnectionIndication : public ::ndk::BnCInterface<IDataConnectionIndication> {
  public:
    BnDataConnectionIndication();
    ~BnDataConnectionIndication() override;
    ::ndk::ScopedAStatus getInterfaceVersion(int32_t* _aidl_return) override;
    ::ndk::ScopedAStatus getInterfaceHash(std::string* _aidl_return) override;

  protected:
    // A new VINTF-stable binder for this object.
    ::ndk::SpAIBinder createBinder() override;
};

}  // namespace aidl::vendor::zenk::hardware::data::connectionaidl
