// The test data-connection service in a process of its own: serves a test_service on the
// Unix-domain socket named on the command line until it is stopped.
#include <android/binder_socket.h>
#include <signal.h>

#include <cstdio>

#include "test_impls.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SOCKET_PATH\n", argv[0]);
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    auto service = ndk::SharedRefBase::make<dataconnection_test::test_service>();
    ABinderSocketServer* server = ABinderSocketServer_new(argv[1], service->asBinder().get());
    if (server == nullptr) {
        std::fprintf(stderr, "cannot serve on %s\n", argv[1]);
        return 1;
    }
    int signal_number = 0;
    sigwait(&stop, &signal_number);
    ABinderSocketServer_delete(server);
    return 0;
}
