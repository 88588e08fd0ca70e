// zintra-server: the reference content server (see server/README.md).

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "server/core/ContentServer.h"

namespace {

// SIGINT and SIGTERM stop the server from a thread of their own: stopping is not
// async-signal-safe, so no handler does it.
std::thread stopOnSignal(server::ContentServer& contentServer, sigset_t signals) {
    return std::thread([&contentServer, signals] {
        int received = 0;
        sigwait(&signals, &received);
        contentServer.stop();
    });
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerOptions options;
    options.contentDir = ZINTRA_SERVER_DEFAULT_CONTENT;
    options.settingsFile = ZINTRA_SERVER_DEFAULT_SETTINGS;
    std::string error;
    if (!server::parseServerOptions(std::vector<std::string>(argv + 1, argv + argc), options,
                                    error)) {
        std::cerr << "zintra-server: " << error << "\n" << server::serverUsage();
        return 2;
    }
    if (options.help) {
        std::cout << server::serverUsage();
        return 0;
    }
    server::ServerSettings settings;
    if (!server::loadServerSettings(options, settings, error)) {
        std::cerr << "zintra-server: " << error << "\n";
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    // A parent may have left them ignored, and sigwait never sees an ignored signal.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    server::ContentServer contentServer(std::move(options), std::move(settings));
    if (!contentServer.start(error)) {
        std::cerr << "zintra-server: " << error << "\n";
        return 1;
    }
    std::thread signalThread = stopOnSignal(contentServer, signals);
    std::cout << "listening on " << contentServer.url() << std::endl;
    const bool served = contentServer.run();
    // When serving ended without a signal, wake the signal thread (the signal stays blocked
    // and pending if that thread is already gone).
    kill(getpid(), SIGTERM);
    signalThread.join();
    std::cerr << "zintra-server: stopped" << std::endl;
    return served ? 0 : 1;
}
