// noonstride-server: see usage() in server_config.cpp, and the README's deployment section.
#include "server_app.h"
#include "server_config.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace noonstride::server;

namespace {

constexpr int exitUsage = 2;

// SIGTERM and SIGINT are blocked in every thread and taken by one thread with sigwait(), which stops
// the server: no work happens inside a signal handler.
sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    return signals;
}

} // namespace

int main(int argc, char **argv)
{
    ParsedCommandLine parsed;
    try {
        parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), serverEnvironment());
    } catch (const ConfigError &error) {
        std::cerr << "noonstride-server: " << error.what() << '\n';
        return exitUsage;
    }
    if (parsed.action == CommandLineAction::help) {
        std::cout << usage();
        return 0;
    }
    if (parsed.action == CommandLineAction::version) {
        std::cout << "noonstride-server " << NOONSTRIDE_SERVER_VERSION << '\n';
        return 0;
    }

    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A client that goes away mid-answer must not end the server.
    std::signal(SIGPIPE, SIG_IGN);

    ServerApp app(parsed.config);
    try {
        const std::string baseUrl = app.bind();
        std::cout << "listening on " << baseUrl << std::endl;
    } catch (const std::exception &error) {
        std::cerr << "noonstride-server: " << error.what() << '\n';
        return 1;
    }

    std::atomic<bool> finished{false};
    std::thread signalWaiter([&app, &finished, signals] {
        int received = 0;
        sigwait(&signals, &received);
        // stop() has no effect before the server has started serving: repeat it until it has ended.
        while (!finished) {
            app.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const bool served = app.run();
    finished = true;
    // Ended by a signal or by a failure: either way the signal thread must end too.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    return served ? 0 : 1;
}
