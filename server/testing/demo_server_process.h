#pragma once

// Runs the built noonstride-server in demo mode for a test, on a free loopback port:
//
//     noonstride::server::testing::DemoServerProcess server({.dataDir = tempDir});
//     server.baseUrl();   // "http://127.0.0.1:41234": API_BASE_URL, and the demo issuer
//
// It starts `noonstride-server --demo --listen 127.0.0.1:0 --data-dir DIR`, reads the first line the
// server prints ("listening on http://HOST:PORT") and ends the server with SIGTERM when it goes away.
// Link the CMake target noonstride_server_testing; it also defines NOONSTRIDE_SERVER_BINARY, the path of
// the built server.
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace noonstride::server::testing {

class DemoServerProcess
{
public:
    struct Options
    {
        // Where the demo keeps its key and sign-ins; the same folder keeps them across restarts.
        std::string dataDir;
        std::string binary = NOONSTRIDE_SERVER_BINARY;
        // Replaces the defaults "--demo --listen 127.0.0.1:0 --data-dir DIR" when not empty.
        std::vector<std::string> arguments;
        // Added to (or replacing in) the inherited environment.
        std::map<std::string, std::string> environment;
        // The server's access log and messages go to the test's stderr instead of /dev/null.
        bool showLog = false;
    };

    // Fails with std::runtime_error when the server cannot start or ends before it listens (the text
    // says how it ended).
    explicit DemoServerProcess(Options options);
    ~DemoServerProcess();
    DemoServerProcess(const DemoServerProcess &) = delete;
    DemoServerProcess &operator=(const DemoServerProcess &) = delete;

    const std::string &baseUrl() const { return m_baseUrl; }
    // The whole first line, as printed.
    const std::string &firstLine() const { return m_firstLine; }
    pid_t pid() const { return m_pid; }

    // Sends SIGTERM and waits: the exit code, or 128 + the signal that ended it.
    int terminate();

private:
    pid_t m_pid = -1;
    std::string m_firstLine;
    std::string m_baseUrl;
};

// Runs a program to its end with no standard input: its exit code (128 + signal) and what it printed
// on stdout and stderr together.
struct ProgramRun
{
    int exitCode = -1;
    std::string output;
};
ProgramRun runProgram(const std::string &binary, const std::vector<std::string> &arguments,
                      const std::map<std::string, std::string> &environment = {});

} // namespace noonstride::server::testing
