// The modelled radio driver: controls that keep their values, frequency and tuner records in
// 62.5 Hz units, seek, numbered 256-byte buffers read by number, the calibration buffer and
// control, and failures a test injects.
#include "driver.h"

#include <errno.h>
#include <fm_radio/radio_control.h>
#include <linux/videodev2.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace fm_radio {

namespace {

// Largest number of bytes a read returns, both from the event queue and from numbered buffers.
constexpr size_t kBufferSize = 256;
constexpr unsigned kEventBuffer = 1;
constexpr unsigned kCalibrationBuffer = 10;
// The only control id accepted by an extended-controls write.
constexpr uint32_t kCalibrationControl = 0x0098092A;
// Offsets from V4L2_CID_PRIVATE_BASE for the radio-state control and the RDS group processing
// control, the two controls setControl reacts to.
constexpr uint32_t kRadioStateOffset = 0x04;
constexpr uint32_t kRdsGroupProcessingOffset = 0x10;
// Codes placed in the event queue that event reads return.
constexpr uint8_t kReadyEvent = 0x00, kTuneEvent = 0x01, kSeekEvent = 0x02, kRadioTextEvent = 0x05,
                  kRdsAvailableEvent = 0x0C, kDisabledEvent = 0x12;
// Frequencies are in 62.5 Hz units, which is 16 per kHz, so a 100 kHz step is 1600 units.
constexpr uint32_t kSeekStep = 100 * 16;  // 100 kHz

// Matches requests of `op`, for any id when `id` is 0. It stops matching once `times` reaches 0.
struct Failure {
    Op op;
    uint32_t id;
    int times;
};

// All state of the modelled driver. Every function outside the struct takes `lock` before touching
// a field, and the struct's helpers expect it to be held.
struct Driver {
    std::mutex lock;
    // Wakes event reads that are blocked; `recorded` wakes waitForRequests instead.
    std::condition_variable events_posted;
    // Descriptors handed out by open. An event read whose descriptor leaves this set stops
    // waiting.
    std::set<int> fds;
    // operator[] inserts 0 for an unknown id, so any control not yet set reads as 0.
    std::map<uint32_t, int32_t> controls;
    std::vector<Failure> failures;
    int interrupts = 0;
    // 87.5 MHz: 87500 kHz times 16 is 1,400,000 units.
    uint32_t frequency = 87500 * 16;
    // A band of 76 to 108 MHz, signal 0, and stereo audio mode.
    Tuner tuner{76000 * 16, 108000 * 16, 0, V4L2_TUNER_MODE_STEREO};
    uint32_t cap_version = 0x050A00;
    std::map<unsigned, std::vector<uint8_t>> buffers;
    std::deque<uint8_t> events;
    uint64_t generation = 0;  // bumped by reset: blocked readers give up
    // What a calibration dequeue copies out: 23 bytes of 0x5A until a test replaces it.
    std::vector<uint8_t> calibration = std::vector<uint8_t>(23, 0x5A);
    // The bytes received by the most recent accepted calibration write.
    std::vector<uint8_t> applied;
    bool reactions = true;
    std::vector<Request> requests;
    std::condition_variable recorded;

    // Consumes one injected failure for this request, if any.
    bool shouldFail(Op op, uint32_t id) {
        for (auto& f : failures) {
            // The first entry that matches and has uses left is consumed. Spent entries stay in
            // the list but no longer match.
            if (f.op == op && f.times > 0 && (f.id == 0 || f.id == id)) {
                --f.times;
                return true;
            }
        }
        return false;
    }

    void record(Op op, uint32_t id, int64_t value, bool ok, std::string fields = "") {
        requests.push_back({op, id, value, ok, std::move(fields)});
        recorded.notify_all();
    }

    // Appends the codes as one batch and then updates each descriptor's readiness.
    void post(std::initializer_list<uint8_t> codes) {
        events.insert(events.end(), codes.begin(), codes.end());
        eventsChanged();
    }

    // Each radio descriptor is an event counter that polls readable while event codes wait,
    // as the radio's own descriptor does. Raw system calls: read and write of these
    // descriptors are the driver's own.
    void eventsChanged() {
        // This runs after each change to the queue or to the descriptor set, so readiness tracks
        // whether the queue is empty. The notify also wakes reads waiting on the condition.
        uint64_t value = 1;
        for (int fd : fds) {
            if (!events.empty()) {
                syscall(SYS_write, fd, &value, sizeof(value));
            } else {
                syscall(SYS_read, fd, &value, sizeof(value));
            }
        }
        events_posted.notify_all();
    }
};

Driver& drv() {
    static Driver* d = new Driver();  // outlives every thread that may still call in
    return *d;
}

// Atomic so that openCount can be read without taking the driver lock.
std::atomic<int> g_open_count{0};

int fail(int error) {
    errno = error;
    return -1;
}

int setControl(Driver& d, v4l2_control* c) {
    if (d.shouldFail(Op::SetCtrl, c->id)) {
        d.record(Op::SetCtrl, c->id, c->value, false);
        return fail(EIO);
    }
    d.record(Op::SetCtrl, c->id, c->value, true);
    // The old state is read before the write, so only a real change posts an event. Example: 0 to
    // 1 posts ready, 1 to 0 posts disabled, and 1 to 1 posts nothing.
    const bool radio_was_on = d.controls[V4L2_CID_PRIVATE_BASE + kRadioStateOffset] != 0;
    d.controls[c->id] = c->value;
    // The radio reports turning on or off, not a repeated request for the state it has.
    if (d.reactions && c->id == V4L2_CID_PRIVATE_BASE + kRadioStateOffset &&
        radio_was_on != (c->value != 0)) {
        d.post({c->value ? kReadyEvent : kDisabledEvent});
    }
    // With group processing on, the station's RDS shows up with its radio text.
    if (d.reactions && c->id == V4L2_CID_PRIVATE_BASE + kRdsGroupProcessingOffset && c->value) {
        d.post({kRdsAvailableEvent, kRadioTextEvent});
    }
    return 0;
}

int getControl(Driver& d, v4l2_control* c) {
    // A refused read is still recorded, and it leaves c->value untouched.
    const bool ok = !d.shouldFail(Op::GetCtrl, c->id);
    d.record(Op::GetCtrl, c->id, 0, ok);
    if (!ok) return fail(EIO);
    c->value = d.controls[c->id];
    return 0;
}

int frequencyRequest(Driver& d, Op op, v4l2_frequency* f) {
    // Only tuner 0 of radio type is accepted. shouldFail runs last, so a malformed request does
    // not use up an injected failure.
    const bool ok = f->tuner == 0 && f->type == V4L2_TUNER_RADIO && !d.shouldFail(op, 0);
    d.record(op, 0, op == Op::SetFreq ? f->frequency : 0, ok);
    if (!ok) return fail(EINVAL);
    if (op == Op::GetFreq) {
        f->frequency = d.frequency;
        return 0;
    }
    d.frequency = f->frequency;
    // A frequency read changes nothing; only a write posts the tune event.
    if (d.reactions) d.post({kTuneEvent});
    return 0;
}

// A tuner write: the fields the radio takes, and whether everything else in the record is
// cleared ("rest=0") or carries what a tuner read gave ("rest=set").
std::string tunerFields(const v4l2_tuner& t) {
    // The radio's own fields are zeroed in a copy, so the comparison with the all-zero kCleared
    // covers only the other fields. Example: audmode 1 with everything else zero gives "audmode=1
    // low=0 high=0 rest=0".
    v4l2_tuner rest = t;
    rest.index = 0;
    rest.rangelow = rest.rangehigh = rest.audmode = 0;
    static const v4l2_tuner kCleared{};
    return "audmode=" + std::to_string(t.audmode) + " low=" + std::to_string(t.rangelow) +
           " high=" + std::to_string(t.rangehigh) +
           (memcmp(&rest, &kCleared, sizeof(rest)) == 0 ? " rest=0" : " rest=set");
}

int tunerRequest(Driver& d, Op op, v4l2_tuner* t) {
    const bool ok = t->index == 0 && !d.shouldFail(op, 0);
    d.record(op, 0, op == Op::SetTuner ? t->audmode : 0, ok,
             op == Op::SetTuner ? tunerFields(*t) : "");
    if (!ok) return fail(EINVAL);
    if (op == Op::GetTuner) {
        // A tuner read fills only these five fields; every other field keeps what the caller put
        // there.
        t->type = V4L2_TUNER_RADIO;
        t->rangelow = d.tuner.rangelow;
        t->rangehigh = d.tuner.rangehigh;
        t->signal = d.tuner.signal;
        t->audmode = d.tuner.audmode;
        return 0;
    }
    // If both range ends are 0, the current band is kept; otherwise both ends are replaced
    // together.
    if (t->rangelow != 0 || t->rangehigh != 0) {
        d.tuner.rangelow = t->rangelow;
        d.tuner.rangehigh = t->rangehigh;
    }
    d.tuner.audmode = t->audmode;
    return 0;
}

int seek(Driver& d, v4l2_hw_freq_seek* s) {
    const bool ok = s->tuner == 0 && s->type == V4L2_TUNER_RADIO && !d.shouldFail(Op::Seek, 0);
    d.record(Op::Seek, 0, s->seek_upward, ok,
             "up=" + std::to_string(s->seek_upward) + " wrap=" + std::to_string(s->wrap_around) +
                 " spacing=" + std::to_string(s->spacing) + " low=" + std::to_string(s->rangelow) +
                 " high=" + std::to_string(s->rangehigh));
    if (!ok) return fail(EIO);
    if (d.reactions) {
        // Example: seeking up from 1,400,000 (87.5 MHz) gives 1,401,600 (87.6 MHz). Past either
        // band end, the frequency jumps to the other end; wrap_around and spacing do not change
        // this.
        uint32_t next = s->seek_upward ? d.frequency + kSeekStep : d.frequency - kSeekStep;
        if (next > d.tuner.rangehigh) next = d.tuner.rangelow;
        if (next < d.tuner.rangelow) next = d.tuner.rangehigh;
        d.frequency = next;
        d.post({kSeekEvent});
    }
    return 0;
}

int dequeue(Driver& d, v4l2_buffer* b) {
    // Only private buffer 10 is accepted, and only with a caller pointer and a length that can
    // hold the whole calibration result.
    const bool ok = b->index == kCalibrationBuffer && b->type == V4L2_BUF_TYPE_PRIVATE &&
                    b->m.userptr != 0 && b->length >= d.calibration.size() &&
                    !d.shouldFail(Op::DqBuf, 0);
    d.record(Op::DqBuf, b->index, b->length, ok);
    if (!ok) return fail(EINVAL);
    memcpy(reinterpret_cast<void*>(b->m.userptr), d.calibration.data(), d.calibration.size());
    b->bytesused = static_cast<uint32_t>(d.calibration.size());
    return 0;
}

int extControls(Driver& d, v4l2_ext_controls* e) {
    // Accepts exactly one control of the user class: the calibration control, with a data pointer.
    const bool ok = e->ctrl_class == V4L2_CTRL_CLASS_USER && e->count == 1 &&
                    e->controls != nullptr && e->controls[0].id == kCalibrationControl &&
                    e->controls[0].p_u8 != nullptr && !d.shouldFail(Op::SetExtCtrls, 0);
    char fields[96];
    // Each access to controls[0] is guarded, so a refused request still records what it carried
    // without reading past a null or empty list.
    snprintf(fields, sizeof(fields), "class=0x%x count=%u id=0x%x size=%u", e->ctrl_class, e->count,
             e->count && e->controls ? e->controls[0].id : 0,
             e->count && e->controls ? e->controls[0].size : 0);
    // A refused write is recorded with id 0 and size 0; its fields string still shows what was
    // sent.
    d.record(Op::SetExtCtrls, ok ? e->controls[0].id : 0, ok ? e->controls[0].size : 0, ok, fields);
    if (!ok) return fail(EINVAL);
    // Copies `size` bytes from the caller's pointer.
    d.applied.assign(e->controls[0].p_u8, e->controls[0].p_u8 + e->controls[0].size);
    return 0;
}

}  // namespace

std::string Request::text() const {
    static const std::map<Op, const char*> names = {
        {Op::Open, "OPEN"},        {Op::QueryCap, "QUERYCAP"},       {Op::GetCtrl, "G_CTRL"},
        {Op::SetCtrl, "S_CTRL"},   {Op::GetFreq, "G_FREQUENCY"},     {Op::SetFreq, "S_FREQUENCY"},
        {Op::GetTuner, "G_TUNER"}, {Op::SetTuner, "S_TUNER"},        {Op::Seek, "S_HW_FREQ_SEEK"},
        {Op::DqBuf, "DQBUF"},      {Op::SetExtCtrls, "S_EXT_CTRLS"}, {Op::Read, "READ"},
        {Op::Close, "CLOSE"}};
    std::string out = names.at(op);
    char part[64];
    if (op == Op::SetCtrl || op == Op::GetCtrl) {
        // Ids up to 0xff above the private base print as an offset. Example: base plus 4 set to 1
        // gives "S_CTRL priv+0x04 = 1".
        if (id >= V4L2_CID_PRIVATE_BASE && id < V4L2_CID_PRIVATE_BASE + 0x100) {
            snprintf(part, sizeof(part), " priv+0x%02x", id - V4L2_CID_PRIVATE_BASE);
        } else {
            snprintf(part, sizeof(part), " 0x%x", id);
        }
        out += part;
        if (op == Op::SetCtrl) out += " = " + std::to_string(value);
    } else if (op == Op::SetExtCtrls) {
        out += " " + fields;
    } else if (op == Op::Read || op == Op::DqBuf) {
        // For these two requests, id holds the buffer number.
        out += " " + std::to_string(id);
    } else if (op == Op::SetTuner || op == Op::Seek) {
        out += " " + fields;
    } else if (op == Op::SetFreq) {
        out += " " + std::to_string(value);
    }
    if (!ok) out += " !";
    return out;
}

namespace driver {

// The acquire load pairs with the release updates in open and close.
int openCount() { return g_open_count.load(std::memory_order_acquire); }

bool isRadioPath(const char* path) { return path != nullptr && strcmp(path, "/dev/radio0") == 0; }

bool owns(int fd) {
    auto& d = drv();
    std::lock_guard<std::mutex> guard(d.lock);
    return d.fds.count(fd) != 0;
}

// The descriptor passed in becomes a radio descriptor and is returned. eventsChanged then sets its
// readiness from the current queue.
int open(int placeholder_fd) {
    auto& d = drv();
    std::lock_guard<std::mutex> guard(d.lock);
    const bool ok = !d.shouldFail(Op::Open, 0);
    d.record(Op::Open, 0, 0, ok);
    if (!ok) return fail(ENOENT);
    d.fds.insert(placeholder_fd);
    g_open_count.fetch_add(1, std::memory_order_release);
    d.eventsChanged();
    return placeholder_fd;
}

int ioctl(int fd, unsigned long request, void* arg) {
    auto& d = drv();
    std::lock_guard<std::mutex> guard(d.lock);
    // A null argument fails with EFAULT before dispatch and is not recorded.
    if (arg == nullptr) return fail(EFAULT);
    switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* cap = static_cast<v4l2_capability*>(arg);
            // The capability record is zeroed even when the request then fails.
            memset(cap, 0, sizeof(*cap));
            const bool ok = !d.shouldFail(Op::QueryCap, 0);
            d.record(Op::QueryCap, 0, 0, ok);
            if (!ok) return fail(EIO);
            snprintf(reinterpret_cast<char*>(cap->driver), sizeof(cap->driver), "radio-standin");
            cap->version = d.cap_version;
            cap->capabilities = V4L2_CAP_RADIO | V4L2_CAP_TUNER | V4L2_CAP_HW_FREQ_SEEK;
            return 0;
        }
        case VIDIOC_S_CTRL:
            return setControl(d, static_cast<v4l2_control*>(arg));
        case VIDIOC_G_CTRL:
            return getControl(d, static_cast<v4l2_control*>(arg));
        case VIDIOC_G_FREQUENCY:
            return frequencyRequest(d, Op::GetFreq, static_cast<v4l2_frequency*>(arg));
        case VIDIOC_S_FREQUENCY:
            return frequencyRequest(d, Op::SetFreq, static_cast<v4l2_frequency*>(arg));
        case VIDIOC_G_TUNER:
            return tunerRequest(d, Op::GetTuner, static_cast<v4l2_tuner*>(arg));
        case VIDIOC_S_TUNER:
            return tunerRequest(d, Op::SetTuner, static_cast<v4l2_tuner*>(arg));
        case VIDIOC_S_HW_FREQ_SEEK:
            return seek(d, static_cast<v4l2_hw_freq_seek*>(arg));
        case VIDIOC_DQBUF:
            return dequeue(d, static_cast<v4l2_buffer*>(arg));
        case VIDIOC_S_EXT_CTRLS:
            return extControls(d, static_cast<v4l2_ext_controls*>(arg));
        default:
            // Unknown requests fail with ENOTTY and are not recorded.
            return fail(ENOTTY);
    }
}

ssize_t read(int fd, void* buf, size_t count) {
    auto& d = drv();
    std::unique_lock<std::mutex> guard(d.lock);
    // The byte count selects the numbered buffer; it is not a length. read(fd, buf, 1) waits on
    // the event queue, and read(fd, buf, 5) returns buffer 5. Up to 256 bytes are written whatever
    // the count, so buf must have room for them.
    const auto index = static_cast<unsigned>(count);
    // Injected interrupts are checked before injected failures, and each read uses up one
    // interrupt.
    if (d.interrupts > 0) {
        --d.interrupts;
        d.record(Op::Read, index, 0, false);
        return fail(EINTR);
    }
    if (d.shouldFail(Op::Read, index)) {
        d.record(Op::Read, index, 0, false);
        return fail(EIO);
    }
    if (index == kEventBuffer) {
        // Saving the generation lets reset end the wait. The reader also wakes on new events or
        // when its descriptor is closed.
        const auto generation = d.generation;
        d.events_posted.wait(guard, [&] {
            return !d.events.empty() || d.generation != generation || d.fds.count(fd) == 0;
        });
        // Waking with no events means a reset or a close happened, and the read fails with EIO.
        if (d.events.empty()) {
            d.record(Op::Read, index, 0, false);
            return fail(EIO);
        }
        size_t n = 0;
        auto* out = static_cast<uint8_t*>(buf);
        // Takes all waiting codes, up to 256, in one read, so a batch posted together is read
        // together.
        while (!d.events.empty() && n < kBufferSize) {
            out[n++] = d.events.front();
            d.events.pop_front();
        }
        // The queue may now be empty, so descriptor readiness is updated.
        d.eventsChanged();
        d.record(Op::Read, index, static_cast<int64_t>(n), true);
        return static_cast<ssize_t>(n);
    }
    // operator[] creates an empty entry for an unknown index, so such a read returns 0 bytes.
    const auto& data = d.buffers[index];
    const size_t n = data.size() < kBufferSize ? data.size() : kBufferSize;
    if (n > 0) memcpy(buf, data.data(), n);
    d.record(Op::Read, index, static_cast<int64_t>(n), true);
    return static_cast<ssize_t>(n);
}

void close(int fd) {
    auto& d = drv();
    std::lock_guard<std::mutex> guard(d.lock);
    // A descriptor the driver never opened, or already closed, is ignored, so a second close is
    // neither counted nor recorded.
    if (d.fds.erase(fd) == 0) return;
    g_open_count.fetch_sub(1, std::memory_order_release);
    d.record(Op::Close, 0, 0, true);
    // Wakes reads blocked on this descriptor so they notice it is gone and fail with EIO.
    d.events_posted.notify_all();
}

}  // namespace driver

// Open descriptors survive the reset. Bumping the generation ends the reads blocked on them.
void reset() {
    auto& d = drv();
    std::lock_guard<std::mutex> guard(d.lock);
    d.controls.clear();
    d.failures.clear();
    d.interrupts = 0;
    d.frequency = 87500 * 16;
    d.tuner = Tuner{76000 * 16, 108000 * 16, 0, V4L2_TUNER_MODE_STEREO};
    d.cap_version = 0x050A00;
    d.buffers.clear();
    d.events.clear();
    ++d.generation;
    d.calibration.assign(23, 0x5A);
    d.applied.clear();
    d.reactions = true;
    d.requests.clear();
    // The queue is now empty, so readiness is cleared on every open descriptor.
    d.eventsChanged();
}

// Declares `d` and holds the driver lock for the rest of the enclosing function.
#define FM_RADIO_LOCKED(d) \
    auto& d = drv();       \
    std::lock_guard<std::mutex> guard(d.lock)

void setControl(uint32_t id, int32_t value) {
    FM_RADIO_LOCKED(d);
    // Test-side writes are neither recorded nor reacted to.
    d.controls[id] = value;
}

int32_t control(uint32_t id) {
    FM_RADIO_LOCKED(d);
    return d.controls[id];
}

void failNext(Op op, int times, uint32_t id) {
    FM_RADIO_LOCKED(d);
    // Entries add up rather than replace each other. A `times` of 0 or less never matches.
    d.failures.push_back({op, id, times});
}

void interruptReads(int times) {
    FM_RADIO_LOCKED(d);
    // Replaces any count that remains.
    d.interrupts = times;
}

void setFrequency(uint32_t device_units) {
    FM_RADIO_LOCKED(d);
    d.frequency = device_units;
}

uint32_t frequency() {
    FM_RADIO_LOCKED(d);
    return d.frequency;
}

void setTuner(const Tuner& tuner) {
    FM_RADIO_LOCKED(d);
    d.tuner = tuner;
}

Tuner tuner() {
    FM_RADIO_LOCKED(d);
    return d.tuner;
}

void setCapabilityVersion(uint32_t version) {
    FM_RADIO_LOCKED(d);
    d.cap_version = version;
}

void setBuffer(unsigned index, std::vector<uint8_t> bytes) {
    FM_RADIO_LOCKED(d);
    d.buffers[index] = std::move(bytes);
}

void postEvents(std::vector<uint8_t> codes) {
    FM_RADIO_LOCKED(d);
    // Appends to the queue rather than replacing it, unlike setBuffer.
    d.events.insert(d.events.end(), codes.begin(), codes.end());
    d.eventsChanged();
}

size_t pendingEvents() {
    FM_RADIO_LOCKED(d);
    return d.events.size();
}

void setCalibrationResult(std::vector<uint8_t> bytes) {
    FM_RADIO_LOCKED(d);
    d.calibration = std::move(bytes);
}

std::vector<uint8_t> appliedCalibration() {
    FM_RADIO_LOCKED(d);
    return d.applied;
}

void setReactions(bool on) {
    FM_RADIO_LOCKED(d);
    d.reactions = on;
}

std::vector<Request> requests() {
    FM_RADIO_LOCKED(d);
    return d.requests;
}

std::vector<std::string> requestTexts(bool with_reads) {
    std::vector<std::string> out;
    // requests() copies the log under the lock, so the texts are built without holding it.
    for (const auto& r : requests()) {
        if (with_reads || r.op != Op::Read) out.push_back(r.text());
    }
    return out;
}

void clearRequests() {
    FM_RADIO_LOCKED(d);
    d.requests.clear();
}

int openDescriptors() {
    FM_RADIO_LOCKED(d);
    return static_cast<int>(d.fds.size());
}

bool waitForRequests(Op op, size_t count, std::chrono::milliseconds timeout) {
    auto& d = drv();
    std::unique_lock<std::mutex> guard(d.lock);
    // Counts every recorded request of `op`, including refused ones and those recorded before this
    // call. Returns false if the timeout passes first.
    return d.recorded.wait_for(guard, timeout, [&] {
        size_t n = 0;
        for (const auto& r : d.requests) n += r.op == op;
        return n >= count;
    });
}

}  // namespace fm_radio
