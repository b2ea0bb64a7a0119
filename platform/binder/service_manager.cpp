// The service manager of this host: a service registered in one process is served on a
// socket named after its instance in the service directory, where other processes connect
// to it; declarations come from VINTF manifest fragments.
#include <android/binder_manager.h>
#include <android/binder_socket.h>
#include <android/binder_stability.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "kernel_transport.h"
#include "socket_session.h"

namespace {

std::string service_dir() {
    const char* dir = std::getenv("BINDER_SERVICE_DIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp/binder-services";
}

// The socket of an instance: its name with '/' as '@', in the service directory. Names are
// package-style words; anything else (such as ".." or a path) is refused.
bool socket_path(const char* instance, std::string* path) {
    if (instance == nullptr || *instance == '\0' || instance[0] == '.') return false;
    std::string name = instance;
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (c == '/') {
            c = '@';
        } else if (!plain) {
            return false;
        }
    }
    *path = service_dir() + "/" + name;
    return true;
}

// What this process serves and the sessions it holds to other processes' services; both
// last as long as the process, as a device process's binder connection does, and end when
// it exits.
struct registry {
    std::mutex mutex;
    std::map<std::string, std::pair<AIBinder*, ABinderSocketServer*>> served;
    std::map<std::string, ABinderSocketSession*> sessions;  // by socket path
};

registry& the_registry() {
    static auto* instance = new registry;
    return *instance;
}

// At exit the services stop and the sessions end, so that their threads are joined.
void end_registry() {
    registry& r = the_registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& [name, service] : r.served) {
        ABinderSocketServer_delete(service.second);
        AIBinder_decStrong(service.first);
    }
    r.served.clear();
    for (auto& [path, session] : r.sessions) ABinderSocketSession_delete(session);
    r.sessions.clear();
}

registry& registry_in_use() {
    static const bool ends_at_exit = std::atexit(end_registry) == 0;
    (void)ends_at_exit;
    return the_registry();
}

// A new reference to the root of the instance's session, connecting when there is no live
// one. A session whose service went is ended on a thread of its own, since this may run on
// that session's own thread (a death recipient that looks the service up again).
AIBinder* remote_service(registry& r, const std::string& path) {
    auto it = r.sessions.find(path);
    if (it != r.sessions.end()) {
        if (!it->second->session->ended()) return ABinderSocketSession_getRoot(it->second);
        std::thread([old = it->second] { ABinderSocketSession_delete(old); }).detach();
        r.sessions.erase(it);
    }
    ABinderSocketSession* session = ABinderSocketSession_connect(path.c_str(), nullptr);
    if (session == nullptr) return nullptr;
    AIBinder* root = ABinderSocketSession_getRoot(session);
    if (root == nullptr) {
        ABinderSocketSession_delete(session);
        return nullptr;
    }
    r.sessions[path] = session;
    return root;
}

std::string text_between(const std::string& text, const std::string& open, const std::string& close,
                         size_t from, size_t to, size_t* end) {
    const size_t start = text.find(open, from);
    const size_t stop = start == std::string::npos ? start : text.find(close, start);
    if (stop == std::string::npos || stop > to) return {};
    if (end != nullptr) *end = stop + close.size();
    return text.substr(start + open.size(), stop - start - open.size());
}

// The instances an AIDL manifest fragment declares: "package.IName/instance" for each
// <fqname> of an <hal format="aidl">, and for each <interface> with its <instance>s.
bool declares(const std::string& manifest, const std::string& instance) {
    size_t at = 0;
    while ((at = manifest.find("<hal format=\"aidl\"", at)) != std::string::npos) {
        const size_t end = std::min(manifest.find("</hal>", at), manifest.size());
        size_t cursor = at;
        const std::string package = text_between(manifest, "<name>", "</name>", at, end, &cursor);
        for (size_t from = cursor;;) {
            const std::string fqname =
                text_between(manifest, "<fqname>", "</fqname>", from, end, &from);
            if (fqname.empty()) break;
            if (package + "." + fqname == instance) return true;
        }
        for (size_t from = cursor;;) {
            size_t interface_end = 0;
            const std::string interface =
                text_between(manifest, "<interface>", "</interface>", from, end, &interface_end);
            if (interface.empty()) break;
            const std::string name =
                text_between(interface, "<name>", "</name>", 0, interface.size(), nullptr);
            for (size_t inner = 0;;) {
                const std::string each = text_between(interface, "<instance>", "</instance>", inner,
                                                      interface.size(), &inner);
                if (each.empty()) break;
                if (package + "." + name + "/" + each == instance) return true;
            }
            from = interface_end;
        }
        at = end;
    }
    return false;
}

}  // namespace

extern "C" {

binder_exception_t AServiceManager_addService(AIBinder* binder, const char* instance) {
    std::string path;
    if (binder == nullptr || !AIBinder_isVintfStable(binder) || !socket_path(instance, &path))
        return EX_ILLEGAL_ARGUMENT;
    if (binder_detail::kernel_transport_present())
        return binder_detail::kernel_add_service(binder, instance);
    registry& r = registry_in_use();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.served.count(instance) != 0) return EX_ILLEGAL_ARGUMENT;
    const std::string dir = service_dir();
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return EX_ILLEGAL_STATE;
    // A live process serving the name keeps it; a socket left by a dead one is replaced.
    if (ABinderSocketSession* probe = ABinderSocketSession_connect(path.c_str(), nullptr)) {
        ABinderSocketSession_delete(probe);
        return EX_ILLEGAL_STATE;
    }
    ABinderSocketServer* server = ABinderSocketServer_new(path.c_str(), binder);
    if (server == nullptr) return EX_ILLEGAL_STATE;
    AIBinder_incStrong(binder);
    r.served[instance] = {binder, server};
    return EX_NONE;
}

AIBinder* AServiceManager_checkService(const char* instance) {
    std::string path;
    if (!socket_path(instance, &path)) return nullptr;
    if (binder_detail::kernel_transport_present())
        return binder_detail::kernel_check_service(instance, false);
    registry& r = registry_in_use();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.served.find(instance);
    if (it != r.served.end()) {
        AIBinder_incStrong(it->second.first);
        return it->second.first;
    }
    return remote_service(r, path);
}

AIBinder* AServiceManager_waitForService(const char* instance) {
    std::string path;
    if (!socket_path(instance, &path)) return nullptr;
    if (binder_detail::kernel_transport_present()) {
        for (;;) {
            if (AIBinder* binder = binder_detail::kernel_check_service(instance, true))
                return binder;
        }
    }
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
        if (AIBinder* binder = AServiceManager_checkService(instance)) return binder;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

bool AServiceManager_isDeclared(const char* instance) {
    const char* dirs = std::getenv("BINDER_VINTF_MANIFEST_DIRS");
    if (instance == nullptr || dirs == nullptr) return false;
    std::stringstream list(dirs);
    std::string dir;
    while (std::getline(list, dir, ':')) {
        DIR* folder = ::opendir(dir.c_str());
        if (folder == nullptr) continue;
        bool found = false;
        while (const dirent* entry = ::readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
            std::ifstream file(dir + "/" + name);
            std::stringstream text;
            text << file.rdbuf();
            if ((found = declares(text.str(), instance))) break;
        }
        ::closedir(folder);
        if (found) return true;
    }
    return false;
}

}  // extern "C"
