/*
 * Declares the ioctl-based FM HCI service, which acts as the FM controller itself. initialize
 * allocates the shared state record and starts the command worker, sendHciCommand copies each
 * command into that record's pending slot, and the worker's dispatch table runs handlers that
 * issue radio requests and answer with HCI events. An event reader turns the radio's reports into
 * events. Most members are static and share fmhal and event_cb, so a second initialize fails until
 * close, which stops the worker and reader, closes the radio node and frees the record.
 */
#pragma once

// The ioctl path: the HAL is the FM controller, driving the radio device node itself.
#include <vendor/zenk/hardware/fm/1.0/IFmHci.h>

#include <atomic>
#include <functional>

#include "../death_link.h"
#include "fm_hal_state.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

using ::android::sp;
using ::android::wp;
using ::android::hardware::hidl_death_recipient;
using ::android::hardware::hidl_vec;
using ::android::hardware::Return;

// The chip family named by the property, at most 15 characters.
extern char SocName[16];

class FmIoctlHal;

// On the client's death it marks the death, so close turns the radio off, then closes the held
// service.
class FmIoctlDeathRecipient : public FrontDeathRecipient<FmIoctlHal> {
  public:
    using FrontDeathRecipient::FrontDeathRecipient;
    void serviceDied(uint64_t cookie, const wp<::android::hidl::base::V1_0::IBase>& who) override;
};

class FmIoctlHal : public IFmHci {
  public:
    // Copies soc into the global SocName, cutting it at 15 characters.
    explicit FmIoctlHal(const char* soc);

    Return<void> initialize(const sp<IFmHciCallbacks>& cb) override;
    Return<void> sendHciCommand(const hidl_vec<uint8_t>& packet) override;
    Return<void> close() override;

    // Reports the worker's device node initialisation: 0 makes the HAL ready.
    static int initializationCompleteCallBack(int status);

    // Command worker (commands.cpp, worker.cpp).
    static void fmDoIoctlThread();
    static void DoFmIoctl();
    static int fmDeviceNodeInit();
    static void sendHciEvent(const fm_event_header_t* hdr, size_t len);
    static void commandCompleteEvent(uint16_t opcode, uint8_t status);
    static void commandStatusEvent(uint16_t opcode, uint8_t status);
    // A command-complete event for `opcode` with `params` after the opcode (status first).
    static void commandCompleteReply(uint16_t opcode, const uint8_t* params, size_t count);

    static int FmTurnOn();
    static int FmTurnOff();
    static int FmSetConfiguration();
    static int fmMuteModeReq();
    static int FmSetMonoStereo();
    static int fmSetAntenna();
    static int FmSetSignalThreshold();
    static int fmGetStationParamReq();
    static int FmSearchStations();
    static int fmSearchRdsStations();
    static int fmSearchList();
    static int FmCancelSearch();
    static int FmRdsGrpMaskReq();
    static int fmRdsGroupProcess();
    static int fmSetNotchFilterReq();
    static int FmSetChDetTh();
    static int FmGetChDetTh();
    static int fmSetBlendTbl();
    static int fmGetBlendTbl();
    static int FmTune();
    static int fmDefaultDataRead();
    static int fmDefaultDataWrite();
    static int fmGetRdsGrpCountersReq();
    static int fmPeekData();
    static int FmSsbiPeekReg();
    static int FmSsbiPokeReg();
    static int FmStationDbgParam();

    // Event reader (reader.cpp).
    static void fmReaderThread(int fd);
    static void fmEnableEvent();
    static void fmTuneEvent(int fd);
    static void fmSeekCompleteEvent(int fd);
    static void fmScanNextEvent();
    static void fmRawRdsEvent(int fd);
    static void fmRtEvent(int fd);
    static void fmPsEvent(int fd);
    static void fmHwErrorEvent();
    static void fmStereoMonoEvent(bool stereo);
    static void fmRdsStatusEvent(int status);
    static void fmSrchStListComplEvent(int fd);
    static void fmNewAFList(int fd);
    static void fmDisableEvent(int fd);
    static void fmRTPlusEvent(int fd);
    static void fmNewErtEvent(int fd);

    // Interference avoidance (notch.cpp).
    static int fmSetDesiredNotchFilter(int enable);
    static int fmBandMayAffectFmRf(int band);

    // Null outside a session; set under the record lock by initialize and cleared by close before
    // the record is deleted. The handlers in commands.cpp dereference it unchecked, so they rely
    // on it being set.
    static fm_hal_state_t* fmhal;
    // The current session's callbacks; cleared only at the end of close.
    static sp<IFmHciCallbacks> event_cb;

  private:
    // Each service object has its own recipient, though the session state it protects is shared.
    sp<FmIoctlDeathRecipient> death_recipient_;
    std::function<void(sp<FmIoctlDeathRecipient>&)> unlink_cb_;
};

// Whether the chip family begins with `prefix`.
bool socIs(const char* prefix);

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
