// veskd: the log-collection daemon. Its modules, the dispatcher and the thread pool are
// built before main; main settles storage and settings, restarts the collection that ran
// before a reboot and then serves the control socket for the rest of the process life.
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "server/commands.h"
#include "server/conn_handler.h"
#include "server/startup.h"
#include "util/file_watcher.h"
#include "util/log.h"
#include "util/log_level.h"
#include "util/vesk_storage.h"

int main() {
    // Collectors restarted below must not inherit the socket.
    protect_control_socket();
    struct sigaction action {};
    action.sa_handler = catch_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &action, nullptr);
    // A client or log reader that went away must not end the daemon with its next write;
    // the collectors' children get the default disposition back.
    signal(SIGPIPE, SIG_IGN);

    initLogLevel();
    while (create_vesk_folder() != 0) {
        VLOGW(kTagServer, "create_vesk_folder ERROR");
        sleep(1);
    }
    settle_storage_root();
    read_release();
    restore_settings();
    restart_collection();

    std::thread(FileWatcher::timer_remove_if_need).detach();

    conn_handler();
}
