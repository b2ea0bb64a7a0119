#include "HandleAndroidLog/HandleAndroidLog.h"

#include "HandleAndroidLog/android_collectors.h"

namespace {

// The looping collectors raise their flag as their first step.
bool anrRunning() { return g_anr_running.load(); }
bool dmesgRunning() { return g_dmesg_running.load(); }
bool tombstoneRunning() { return g_tombstone_running.load(); }

}  // namespace

AndroidLogModule::AndroidLogModule() : AndroidLogModule("AndroidLogModule") {}

AndroidLogModule::AndroidLogModule(std::string name) : LogModule(std::move(name)) {
    addHandler(&AndroidLogModule::handleLogcat);
    addHandler(&AndroidLogModule::handleANR);
    addHandler(&AndroidLogModule::handleDmesg);
    addHandler(&AndroidLogModule::handleTombstone);
    addHandler(&AndroidLogModule::handleBugreport);
    init();
}

void AndroidLogModule::handleLogcat(std::shared_ptr<AndroidLogMessage> msg) {
    // The daemon's own restart after a reboot keeps the log buffers it finds.
    const bool kept = msg->m_log_type.find("logcatsave") != std::string::npos;
    handleSlot(msg, 0, kept ? start_logcat_not_clear : start_logcat, stop_logcat);
}

void AndroidLogModule::handleANR(std::shared_ptr<ANRMessage> msg) {
    handleSlot(msg, 1, start_anr, stop_anr, anrRunning);
}

void AndroidLogModule::handleDmesg(std::shared_ptr<DmesgMessage> msg) {
    handleSlot(msg, 2, start_dmesg, stop_dmesg, dmesgRunning);
}

void AndroidLogModule::handleTombstone(std::shared_ptr<TombstoneMessage> msg) {
    handleSlot(msg, 3, start_tombstone, stop_tombstone, tombstoneRunning);
}

void AndroidLogModule::handleBugreport(std::shared_ptr<BugreportMessage> msg) {
    handleSlot(msg, 4, start_bugreport, stop_bugreport);
}

// Built before main; lives until the process ends.
AndroidLogModule g_android_log_module;
