#pragma once

#include <string>

namespace platform::sockets {

// "ANDROID_SOCKET_" + name with every character that is not a letter or digit made '_'.
std::string controlSocketVariable(const std::string& name);

// Creates an unbound-listener stream socket bound at `path` (replacing a stale socket
// file), readable and writable by everyone, and leaves it open across exec. Returns the
// descriptor or -1 with errno set.
int createControlSocket(const std::string& path);

}  // namespace platform::sockets
