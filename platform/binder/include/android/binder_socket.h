// Binder sessions over stream sockets: two processes joined by a Unix-domain socket call
// each other's binders as if they were local.
//
// Each side of a session may offer one root binder; the other side gets a remote binder for
// it. Binders written into a parcel on one side arrive as remote binders on the other, and
// come back as the original local binder when they return, so calls and callbacks work in
// both directions. Only binders marked VINTF-stable cross a session (STATUS_BAD_TYPE
// otherwise). When the peer goes away, every call on its remote binders returns
// STATUS_DEAD_OBJECT.
#pragma once

#include <android/binder_ibinder.h>

#ifdef __cplusplus
extern "C" {
#endif

struct ABinderSocketSession;
typedef struct ABinderSocketSession ABinderSocketSession;

// Runs a session over a connected stream socket, which it takes over (and closes, also on
// failure). `root` (may be null) is offered to the peer. Null when `root` is not stable.
ABinderSocketSession* ABinderSocketSession_new(int fd, AIBinder* root);
// Connects to the socket at `path` and runs a session over it; null when that fails.
ABinderSocketSession* ABinderSocketSession_connect(const char* path, AIBinder* root);
// A new strong reference to the peer's root binder, waiting for the peer's greeting; null
// when the peer offers none or has gone.
AIBinder* ABinderSocketSession_getRoot(ABinderSocketSession* session);
// Ends the session and waits for its threads; it must not be called from a call the session
// is serving, nor from a death recipient it tells. Remote binders from it stay valid and answer
// STATUS_DEAD_OBJECT.
void ABinderSocketSession_delete(ABinderSocketSession* session);

struct ABinderSocketServer;
typedef struct ABinderSocketServer ABinderSocketServer;

// Listens on a Unix-domain socket at `path` (replacing a stale socket file there) and runs a
// session offering `root` for every client that connects. Null when `root` is null or not
// stable, or the socket cannot be set up.
ABinderSocketServer* ABinderSocketServer_new(const char* path, AIBinder* root);
// Stops listening, ends every session and removes the socket file.
void ABinderSocketServer_delete(ABinderSocketServer* server);

#ifdef __cplusplus
}
#endif
