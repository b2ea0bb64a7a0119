// Binder stability: which partitions may share a binder.
#pragma once

#include <android/binder_ibinder.h>

#ifdef __cplusplus
extern "C" {
#endif

// Marks a local binder as part of a stable (VINTF) interface, so that it may cross the
// system/vendor boundary. Only such binders travel over a socket session.
void AIBinder_markVintfStability(AIBinder* binder);
// Whether the binder was marked (for a remote binder: whether its owner marked it).
bool AIBinder_isVintfStable(const AIBinder* binder);

#ifdef __cplusplus
}
#endif
