#pragma once

// Sockets that init creates for a service before starting it. Init passes each one as an
// inherited descriptor whose number is in the environment variable
// ANDROID_SOCKET_<name>, every character of the name that is not a letter or digit
// replaced by '_'.

#define ANDROID_SOCKET_ENV_PREFIX "ANDROID_SOCKET_"
#define ANDROID_SOCKET_DIR "/dev/socket"

#ifdef __cplusplus
extern "C" {
#endif

// Returns the descriptor of the control socket `name`, or -1 when the variable is missing,
// not a descriptor number, or names something that is not an open Unix-domain socket.
int android_get_control_socket(const char* name);

#ifdef __cplusplus
}
#endif
