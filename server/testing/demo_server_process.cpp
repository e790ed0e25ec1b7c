/*
 * Starts programs with posix_spawn, with their standard output on a pipe and their standard input
 * on /dev/null, and collects their exit status. DemoServerProcess reads only the server's first
 * line to learn its URL, and later ends the server with SIGTERM. runProgram reads all output up to
 * end of file and only then waits for the exit.
 */
#include "demo_server_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace noonstride::server::testing {

namespace {

struct Spawned
{
    pid_t pid = -1;
    int outputFd = -1;
};

// Inherited variables whose name is among the overrides are dropped and the overrides are
// appended, so {"HOME": "/tmp/h"} replaces HOME instead of adding a second entry.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string> &overrides)
{
    std::vector<std::string> result;
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const std::string key = text.substr(0, text.find('='));
        if (!overrides.contains(key))
            result.push_back(text);
    }
    for (const auto &[key, value] : overrides)
        result.push_back(key + "=" + value);
    return result;
}

// The pointers point into the strings' own buffers, so texts must stay alive and unchanged until
// posix_spawn has used them; the trailing null ends the argv or envp array.
std::vector<char *> pointers(std::vector<std::string> &texts)
{
    std::vector<char *> result;
    for (std::string &text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// Starts `binary` with its stdout (and, when `mergeStderr`, its stderr) on a pipe; stderr goes to
// /dev/null unless `inheritStderr`.
Spawned spawn(const std::string &binary, std::vector<std::string> arguments,
              const std::map<std::string, std::string> &environment, bool mergeStderr, bool inheritStderr)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child, except where dup2 places the write end on
    // its descriptors 1 and 2.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    if (mergeStderr)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    else if (!inheritStderr)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // argv[0] is the binary path itself; posix_spawn, unlike posix_spawnp, does no PATH search, so
    // binary must be a path.
    std::vector<std::string> argv{binary};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = mergedEnvironment(environment);
    std::vector<char *> argvPointers = pointers(argv);
    std::vector<char *> envpPointers = pointers(envp);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, which is why strerror takes
    // error.
    const int error =
        posix_spawn(&pid, binary.c_str(), &actions, nullptr, argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read() sees end of file once the child and anything
    // it started have closed their copies.
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start " + binary + ": " + std::strerror(error));
    }
    return Spawned{pid, pipeFds[0]};
}

int waitForExit(pid_t pid)
{
    int status = 0;
    // waitpid is retried for as long as a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A process ended by SIGTERM, signal 15, reports 143, as shells do.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

} // namespace

DemoServerProcess::DemoServerProcess(Options options)
{
    std::vector<std::string> arguments = options.arguments;
    if (arguments.empty())
        arguments = {"--demo", "--listen", "127.0.0.1:0", "--data-dir", options.dataDir};
    const Spawned spawned = spawn(options.binary, arguments, options.environment, false, options.showLog);
    m_pid = spawned.pid;

    // The first line, byte by byte: nothing after it is read.
    char c = 0;
    ssize_t n = 0;
    // Reads one byte at a time so that nothing after the newline is taken from the pipe. End of
    // file, or an error other than EINTR, stops the loop with whatever has been read.
    while ((n = read(spawned.outputFd, &c, 1)) == 1 || (n < 0 && errno == EINTR)) {
        if (n == 1 && c == '\n')
            break;
        if (n == 1)
            m_firstLine += c;
    }
    close(spawned.outputFd);
    const std::string prefix = "listening on ";
    if (!m_firstLine.starts_with(prefix)) {
        // An empty or different first line, for example from a server that exited at once, ends
        // the child before throwing, so no process is left running.
        const int code = terminate();
        throw std::runtime_error("noonstride-server did not start (exit code " + std::to_string(code) +
                                 ", first line \"" + m_firstLine + "\")");
    }
    m_baseUrl = m_firstLine.substr(prefix.size());
}

DemoServerProcess::~DemoServerProcess()
{
    terminate();
}

int DemoServerProcess::terminate()
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, SIGTERM);
    const int code = waitForExit(m_pid);
    // Clearing the pid makes later calls, the destructor's included, return -1 without sending a
    // signal.
    m_pid = -1;
    return code;
}

ProgramRun runProgram(const std::string &binary, const std::vector<std::string> &arguments,
                      const std::map<std::string, std::string> &environment)
{
    const Spawned spawned = spawn(binary, arguments, environment, true, false);
    ProgramRun run;
    char buffer[4096];
    ssize_t n = 0;
    // Reading to end of file before waitpid keeps a child that prints a lot from blocking on a
    // full pipe.
    while ((n = read(spawned.outputFd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            run.output.append(buffer, static_cast<std::size_t>(n));
    }
    close(spawned.outputFd);
    run.exitCode = waitForExit(spawned.pid);
    return run;
}

} // namespace noonstride::server::testing
