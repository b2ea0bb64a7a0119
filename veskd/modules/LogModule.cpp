#include "modules/LogModule.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/Looper.h"
#include "framework/ThreadPool.h"
#include "util/log.h"

namespace {

using Status = Message::Callback::Status;

// A stop waits for its start routine to settle, however long: a stop that went on without
// it would leave the collector it starts afterwards running for ever. A start that takes
// longer than this is reported.
constexpr auto kStartSettleReport = std::chrono::seconds(10);
constexpr auto kStartSettlePoll = std::chrono::milliseconds(1);

// Hands `work` to the process-wide pool. The pool refuses work by returning no future or
// one that is ready although the work never ran; either way nothing was queued and the
// result is an invalid future.
std::future<int> submitToPool(std::function<int()> work) {
    if (!g_thread_pool) return {};
    auto ran = std::make_shared<std::atomic<bool>>(false);
    std::future<int> future = g_thread_pool->submit([ran, work = std::move(work)] {
        ran->store(true);
        return work();
    });
    if (!future.valid()) return {};
    // A queued task makes its future ready only after it has run, which it records first.
    if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !ran->load()) {
        return {};
    }
    return future;
}

}  // namespace

void answerLogMessage(const std::shared_ptr<DefaultSolicitedMessage>& msg, int status) {
    msg->sendResponse(msg, static_cast<Status>(status), nullptr);
}

LogModule::LogModule(std::string name) {
    m_name = std::move(name);
    m_looper = std::make_unique<ModuleLooper>();
}

LogModule::~LogModule() { shutDown(); }

bool LogModule::slotRunning(int slot) {
    std::lock_guard<std::mutex> guard(m_running_tasks_lock);
    return m_running_tasks.count(slot) != 0;
}

void LogModule::handleSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot,
                           Routine start, Routine stop, RunningProbe looping) {
    if (msg->m_action != DefaultSolicitedMessage::STOP) {
        startSlot(msg, slot, start, looping);
    } else {
        stopSlot(msg, slot, stop);
    }
}

void LogModule::startSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot,
                          Routine start, RunningProbe looping) {
    Status status = Status::FAILURE;
    {
        std::lock_guard<std::mutex> guard(m_running_tasks_lock);
        if (m_running_tasks.count(slot) == 0) {
            auto progress = std::make_shared<StartProgress>();
            progress->looping = looping;
            std::future<int> task = submitToPool([start, progress] {
                const int result = start();
                progress->returned.store(true);
                return result;
            });
            if (task.valid()) {
                m_running_tasks.emplace(slot, std::move(task));
                m_start_progress[slot] = progress;
                status = Status::SUCCESS;
            } else {
                // Entering a start that never runs would leave the slot running for ever.
                VLOGE(kTagAndroid, "[%s]: thread pool refused the start of %s", m_name.c_str(),
                      msg->m_log_type.c_str());
            }
        }
    }
    answerLogMessage(msg, status);
}

void LogModule::stopSlot(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot,
                         Routine stop) {
    std::shared_ptr<StartProgress> progress;
    {
        std::lock_guard<std::mutex> guard(m_running_tasks_lock);
        auto it = m_start_progress.find(slot);
        // A second stop while one is running has nothing left to stop.
        if (m_running_tasks.count(slot) != 0 && it != m_start_progress.end() &&
            !it->second->stopping) {
            progress = it->second;
            progress->stopping = true;
        }
    }
    if (!progress) {
        answerLogMessage(msg, Status::FAILURE);
        return;
    }
    std::future<int> task = submitToPool([this, msg, slot, stop, progress] {
        finishStop(msg, slot, stop, progress);
        return 0;
    });
    if (!task.valid()) {
        // The collector keeps running, so the slot stays taken and a later stop can retry.
        VLOGE(kTagAndroid, "[%s]: thread pool refused the stop of %s", m_name.c_str(),
              msg->m_log_type.c_str());
        {
            std::lock_guard<std::mutex> guard(m_running_tasks_lock);
            progress->stopping = false;
        }
        answerLogMessage(msg, Status::FAILURE);
    }
}

void LogModule::waitForStart(const std::shared_ptr<DefaultSolicitedMessage>& msg,
                             const std::function<bool()>& done, const char* what) {
    const auto report = std::chrono::steady_clock::now() + kStartSettleReport;
    bool reported = false;
    while (!done()) {
        if (!reported && std::chrono::steady_clock::now() >= report) {
            VLOGW(kTagAndroid, "[%s]: stop of %s still waits for its start to %s", m_name.c_str(),
                  msg->m_log_type.c_str(), what);
            reported = true;
        }
        std::this_thread::sleep_for(kStartSettlePoll);
    }
}

void LogModule::finishStop(const std::shared_ptr<DefaultSolicitedMessage>& msg, int slot,
                           Routine stop, const std::shared_ptr<StartProgress>& progress) {
    // A stop that overtook its start would find no process or flag to end, answer that
    // nothing ran, and leave the collector that starts a moment later running for ever.
    waitForStart(
        msg, [&progress] { return progress->settled(); }, "settle");
    const int status = stop();
    // A looping routine notices its cleared flag only at its next check. Freed before it
    // has returned, the slot would let a quick start raise the shared flag again and
    // revive the old loop beside the new one.
    waitForStart(
        msg, [&progress] { return progress->returned.load(); }, "end");
    {
        // The slot is this stop's own: it claimed it, and nothing starts in a claimed slot.
        std::lock_guard<std::mutex> guard(m_running_tasks_lock);
        auto it = m_start_progress.find(slot);
        if (it != m_start_progress.end() && it->second == progress) {
            m_running_tasks.erase(slot);
            m_start_progress.erase(it);
        }
    }
    answerLogMessage(msg, status);
}
