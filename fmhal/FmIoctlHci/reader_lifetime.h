#pragma once

// Starting and ending the event reader. Its wait for the radio can be cut short, so that
// whoever ends it (close, or a turn-on after a turn-off) is never held up by a radio that
// does not report itself disabled.
#include <chrono>

#include "fm_hal_state.h"

namespace vendor::zenk::hardware::fm::V1_0::implementation {

// How long the reader is given to read the radio's "disabled" report before it is told to
// end: the radio normally reports within milliseconds.
constexpr std::chrono::milliseconds kReaderEndWait{2000};

// Starts a reader on the radio descriptor and records it; the process ends if the thread
// cannot be created.
void startReader(fm_hal_state_t* hal);
// Waits up to `bound` for the recorded reader to end by itself, then tells it to end and
// joins it. Nothing happens when no reader was started.
void endReader(fm_hal_state_t* hal, std::chrono::milliseconds bound);
// Called by the reader on its way out.
void readerEnded(fm_hal_state_t* hal);
// Waits until the radio has something to read (true) or the reader is told to end (false).
bool waitForRadio(int radio_fd, int stop_fd);

}  // namespace vendor::zenk::hardware::fm::V1_0::implementation
