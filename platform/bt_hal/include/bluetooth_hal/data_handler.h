#pragma once

// The Bluetooth HAL's shared transport as other protocols (FM) use it: a protocol registers
// a status action and a packet action, sends packets to the controller and ends its use.
#include <hidl/HidlSupport.h>
#include <stddef.h>
#include <stdint.h>

#include <functional>

namespace android {
namespace hardware {
namespace bluetooth {
namespace V1_0 {
namespace zenk {

enum ProtocolType : int { TYPE_BT = 0, TYPE_FM = 1 };

using InitializeCallback = std::function<void(bool transport_up)>;
using DataReadCallback = std::function<void(int packet_type, const hidl_vec<uint8_t>& packet)>;

class DataHandler {
  public:
    // Accepts `protocol` on the transport. The status action later runs once with the
    // outcome; the packet action runs for each packet arriving for the protocol.
    static bool Init(int protocol, InitializeCallback on_status, DataReadCallback on_packet);
    // The shared handler while any protocol uses the transport, else null.
    static DataHandler* Get();
    // Ends `protocol`'s use of the transport.
    static void CleanUp(int protocol);

    // Sends one packet of `packet_type` to the controller for `protocol`.
    bool SendData(int protocol, int packet_type, const uint8_t* data, size_t length);
    // Whether `protocol`'s client is still served.
    bool GetClientStatus(int protocol);
    void SetClientStatus(bool served, int protocol);
};

}  // namespace zenk
}  // namespace V1_0
}  // namespace bluetooth
}  // namespace hardware
}  // namespace android
