// The process's binder threads.
//
// On this host every session brings its own threads: one reads, one serves the one-way calls
// in order and up to the pool's largest thread count serve two-way calls. The calls here set
// that count and let `main` hand its thread over, as device code does.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Sets how many threads of a session may serve two-way calls at once (8 unless set); 0 is
// refused (false). Sessions that already run keep their count.
bool ABinderProcess_setThreadPoolMaxThreadCount(uint32_t numThreads);
// Starts the pool; later calls change nothing.
void ABinderProcess_startThreadPool(void);
// Gives the calling thread to the pool: it does not return while the process serves.
void ABinderProcess_joinThreadPool(void);

#ifdef __cplusplus
}
#endif
