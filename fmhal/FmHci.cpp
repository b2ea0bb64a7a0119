// The transport path over the Bluetooth HAL's DataHandler (protocol FM).
#include "FmHci.h"

#include <bluetooth_hal/data_handler.h>

#include "death_link.h"
#include "hal_log.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

using ::android::hardware::bluetooth::V1_0::zenk::DataHandler;

namespace {
// Channel id under which every DataHandler call in this file registers, sends and cleans up the FM
// client.
constexpr int kProtocolFm = 1;
// Packet type given to SendData for commands; incoming packets of any type other than
// kFmEventPacket are dropped.
constexpr int kFmCommandPacket = 0x11;
constexpr int kFmEventPacket = 0x14;
}  // namespace

// Runs when the client holding the callbacks dies: it marks the death, asks the controller to turn
// FM off, then closes the service if it is still held.
void FmDeathRecipient::serviceDied(uint64_t /*cookie*/,
                                   const wp<::android::hidl::base::V1_0::IBase>& /*who*/) {
    FMLOGE("FmDeathRecipient::serviceDied - Fm service died");
    setHasDied(true);
    DataHandler* data_handler = DataHandler::Get();
    if (data_handler != nullptr) {
        FMLOGE("FM died sending fmOff command to Soc");
        // The FM-off command the log names, sent here because the dead client can no longer send
        // it.
        const uint8_t fm_off[] = {0x02, 0x4C, 0x00};
        data_handler->SendData(kProtocolFm, kFmCommandPacket, fm_off, sizeof(fm_off));
    }
    // front() yields the service passed to hold(), or null once close has released it.
    sp<FmHci> fm_hci = front();
    if (fm_hci != nullptr) fm_hci->close();
}

// The recipient keeps only a weak reference, so it never keeps the service alive by itself.
FmHci::FmHci() : death_recipient_(new FmDeathRecipient(wp<FmHci>(this))) {}

Return<void> FmHci::initialize(const sp<IFmHciCallbacks>& cb) {
    FMLOGI("initialize");
    if (cb == nullptr) {
        FMLOGE("cb == nullptr! -> Unable to call initializationComplete(ERR)");
        // Returns without any completion call, since there is no callback to call.
        return Return<void>();
    }
    event_cb_ = cb;
    // Held before linking, so a death reported right after linkToDeath already finds the service.
    death_recipient_->hold(this);
    death_recipient_->setHasDied(false);
    cb->linkToDeath(death_recipient_, 0);

    // Both lambdas capture a strong reference, keeping the service alive while the transport can
    // still call them.
    sp<FmHci> self = this;
    const bool accepted = DataHandler::Init(
        kProtocolFm,
        [self](bool transport_up) {
            auto status = self->event_cb_->initializationComplete(
                transport_up ? Status::SUCCESS : Status::INITIALIZATION_ERROR);
            if (!status.isOk()) FMLOGE("Unable to call initializationComplete()");
        },
        [self](int type, const hidl_vec<uint8_t>& packet) {
            DataHandler* data_handler = DataHandler::Get();
            // Once delivery has failed and the client status is cleared, every later packet is
            // dropped here.
            if (data_handler != nullptr && !data_handler->GetClientStatus(kProtocolFm)) return;
            if (type != kFmEventPacket) {
                FMLOGE("%s Unexpected event type %d", "operator()", type);
                return;
            }
            if (!self->event_cb_->hciEventReceived(packet).isOk()) {
                FMLOGE(" Unable to call hciEventReceived()");
                // Marks the client down so later events are not sent to a callback that has
                // already failed.
                if (data_handler != nullptr) data_handler->SetClientStatus(false, kProtocolFm);
            }
        });
    // A refused Init never runs the first lambda, so the failure is reported here instead.
    if (!accepted) {
        auto status = cb->initializationComplete(Status::INITIALIZATION_ERROR);
        if (!status.isOk()) FMLOGE("Unable to call initializationComplete(ERR)");
    }

    unlink_cb_ = makeUnlinkAction<FmDeathRecipient>(cb, ANDROID_LOG_INFO);
    return Return<void>();
}

Return<void> FmHci::sendHciCommand(const hidl_vec<uint8_t>& packet) {
    FMLOGI("sendFmCommand");
    DataHandler* data_handler = DataHandler::Get();
    if (data_handler == nullptr) {
        FMLOGI("sendDataToController: data_handler is null");
        return Return<void>();
    }
    data_handler->SendData(kProtocolFm, kFmCommandPacket, packet.data(), packet.size());
    return Return<void>();
}

void FmHci::sendDataToController(int type, const hidl_vec<uint8_t>& packet) {
    DataHandler* data_handler = DataHandler::Get();
    if (data_handler == nullptr) {
        FMLOGI("sendDataToController: data_handler is null");
        return;
    }
    data_handler->SendData(kProtocolFm, type, packet.data(), packet.size());
}

Return<void> FmHci::close() {
    FMLOGI("close");
    // Releasing the hold first means a death arriving after this point finds no service to close.
    const sp<FmHci> keep = death_recipient_->release();  // alive until close returns
    DataHandler::CleanUp(kProtocolFm);
    if (unlink_cb_) unlink_cb_(death_recipient_);
    return Return<void>();
}

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
