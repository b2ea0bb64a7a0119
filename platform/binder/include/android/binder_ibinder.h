// Binder objects: local binders that carry an object of a class, remote binders that stand
// for an object in another process, and transactions on either.
#pragma once

#include <android/binder_parcel.h>
#include <android/binder_status.h>
#include <stdbool.h>
#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t transaction_code_t;
typedef uint32_t binder_flags_t;

enum {
    FIRST_CALL_TRANSACTION = 0x00000001,
    LAST_CALL_TRANSACTION = 0x00ffffff,
};

enum {
    // The caller does not wait: no reply, and the call may still be under way on return.
    FLAG_ONEWAY = 0x01,
    // Zero the transaction's buffers once done with them.
    FLAG_CLEAR_BUF = 0x20,
    // Set on the calls of vendor code; it changes nothing in how a call is carried.
    FLAG_PRIVATE_VENDOR = 0x10000000,
};

// Answered by every binder without reaching its class.
#define PING_TRANSACTION 0x5f504e47u

struct AIBinder_Class;
typedef struct AIBinder_Class AIBinder_Class;

struct AIBinder_Weak;
typedef struct AIBinder_Weak AIBinder_Weak;

typedef void* (*AIBinder_Class_onCreate)(void* args);
typedef void (*AIBinder_Class_onDestroy)(void* userData);
// Called with the request positioned after its interface token.
typedef binder_status_t (*AIBinder_Class_onTransact)(AIBinder* binder, transaction_code_t code,
                                                     const AParcel* in, AParcel* out);
typedef binder_status_t (*AIBinder_onDump)(AIBinder* binder, int fd, const char** args,
                                           uint32_t numArgs);
typedef binder_status_t (*AIBinder_handleShellCommand)(AIBinder* binder, int in, int out, int err,
                                                       const char** argv, uint32_t argc);

// Defines a class once per process; the object lives for the process. Null arguments give
// null.
AIBinder_Class* AIBinder_Class_define(const char* interfaceDescriptor,
                                      AIBinder_Class_onCreate onCreate,
                                      AIBinder_Class_onDestroy onDestroy,
                                      AIBinder_Class_onTransact onTransact);
void AIBinder_Class_setOnDump(AIBinder_Class* clazz, AIBinder_onDump onDump);
void AIBinder_Class_setHandleShellCommand(AIBinder_Class* clazz,
                                          AIBinder_handleShellCommand handleShellCommand);
const char* AIBinder_Class_getDescriptor(const AIBinder_Class* clazz);

// A new local binder holding onCreate(args) as its user data, with one strong reference.
AIBinder* AIBinder_new(const AIBinder_Class* clazz, void* args);

bool AIBinder_isRemote(const AIBinder* binder);
// False once the process behind a remote binder has gone.
bool AIBinder_isAlive(const AIBinder* binder);
binder_status_t AIBinder_ping(AIBinder* binder);
// Runs the class's dump hook of a local binder (STATUS_OK without one). A remote binder
// cannot be dumped from here (STATUS_INVALID_OPERATION): file descriptors do not travel.
binder_status_t AIBinder_dump(AIBinder* binder, int fd, const char** args, uint32_t numArgs);
// Runs the class's shell-command hook of a local binder (STATUS_OK without one).
binder_status_t AIBinder_runShellCommand(AIBinder* binder, int in, int out, int err,
                                         const char** argv, uint32_t argc);

void AIBinder_incStrong(AIBinder* binder);
void AIBinder_decStrong(AIBinder* binder);
int32_t AIBinder_debugGetRefCount(AIBinder* binder);

// Ties the binder to a class. A local binder already has its class; a remote binder takes
// the class whose descriptor matches the remote object's. False for a null binder, a
// mismatch, or a binder already tied to another class.
bool AIBinder_associateClass(AIBinder* binder, const AIBinder_Class* clazz);
const AIBinder_Class* AIBinder_getClass(AIBinder* binder);
// The user data of a local binder; null for a remote one.
void* AIBinder_getUserData(AIBinder* binder);

// Creates the request parcel for a transaction on `binder` and writes the interface token
// of its class. STATUS_INVALID_OPERATION when the binder has no class yet.
binder_status_t AIBinder_prepareTransaction(AIBinder* binder, AParcel** in);
// Sends *in (which it takes and deletes, prepared for this binder) with `code` and `flags`.
// Two-way calls return the reply in *out; one-way calls leave *out null and return STATUS_OK
// once the call is handed over, whatever the receiver makes of it, be the binder local or
// remote.
binder_status_t AIBinder_transact(AIBinder* binder, transaction_code_t code, AParcel** in,
                                  AParcel** out, binder_flags_t flags);

// Death notification. A recipient linked to a remote binder hears, once, that the process
// behind it has gone: onBinderDied(cookie) runs on a thread of the transport, after which
// the link is gone. onBinderUnlinked(cookie), when set, runs once for every link when it
// ends, by death, by AIBinder_unlinkToDeath or by deleting the recipient, so that the
// cookie can be freed there.
struct AIBinder_DeathRecipient;
typedef struct AIBinder_DeathRecipient AIBinder_DeathRecipient;
typedef void (*AIBinder_DeathRecipient_onBinderDied)(void* cookie);
typedef void (*AIBinder_DeathRecipient_onBinderUnlinked)(void* cookie);

// Null for a null callback.
AIBinder_DeathRecipient* AIBinder_DeathRecipient_new(
    AIBinder_DeathRecipient_onBinderDied onBinderDied);
void AIBinder_DeathRecipient_setOnUnlinked(AIBinder_DeathRecipient* recipient,
                                           AIBinder_DeathRecipient_onBinderUnlinked onUnlinked);
// Ends every link of the recipient; once it returns, none of its callbacks runs any more
// (unless it is called from one of them, which then finishes).
void AIBinder_DeathRecipient_delete(AIBinder_DeathRecipient* recipient);
// STATUS_UNEXPECTED_NULL for a null binder or recipient, STATUS_INVALID_OPERATION for a
// local binder (it cannot die apart from this process), STATUS_DEAD_OBJECT when the binder
// is already dead. One recipient may be linked to a binder more than once, with other
// cookies or the same.
binder_status_t AIBinder_linkToDeath(AIBinder* binder, AIBinder_DeathRecipient* recipient,
                                     void* cookie);
// Ends one link of this recipient and cookie: STATUS_NAME_NOT_FOUND when there is none
// (also once the binder has died), STATUS_UNEXPECTED_NULL for null arguments.
binder_status_t AIBinder_unlinkToDeath(AIBinder* binder, AIBinder_DeathRecipient* recipient,
                                       void* cookie);

// Who made the call being served on this thread: the peer process's user and process ids
// while a call from another process is served, this process's own otherwise.
uid_t AIBinder_getCallingUid(void);
pid_t AIBinder_getCallingPid(void);

AIBinder_Weak* AIBinder_Weak_new(AIBinder* binder);
void AIBinder_Weak_delete(AIBinder_Weak* weakBinder);
// A new strong reference, or null once the binder is gone.
AIBinder* AIBinder_Weak_promote(AIBinder_Weak* weakBinder);

#ifdef __cplusplus
}
#endif
