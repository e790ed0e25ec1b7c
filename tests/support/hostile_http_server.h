#pragma once

// A misbehaving HTTP server on 127.0.0.1 for the wire tests of every client: it reads each request's head
// and then lets a behaviour write whatever raw bytes it likes, as slowly as it likes (a reply that drips,
// one that never comes, a length that lies, a compressed bomb, a redirect elsewhere). Plain POSIX
// sockets in threads of its own, so that nothing of Qt's own HTTP handling smooths the misbehaviour over.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace noonstride::test {

// One accepted connection, handed to a behaviour after its request head has been read.
class HostileConnection
{
public:
    HostileConnection(int fd, const std::atomic_bool &stopping) : m_fd(fd), m_stopping(stopping) {}

    // False once the client has gone or the server stops; behaviours end then.
    bool send(const std::string &bytes)
    {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            if (m_stopping)
                return false;
            const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += std::size_t(n);
        }
        return true;
    }
    // Waits, ending early when the server stops; false then.
    bool pause(std::chrono::milliseconds duration)
    {
        const auto until = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < until) {
            if (m_stopping)
                return false;
            std::this_thread::sleep_for(std::min(duration, std::chrono::milliseconds(5)));
        }
        return !m_stopping;
    }
    // Holds the connection open without a word until the client or the server goes.
    void staySilent()
    {
        char buffer[256];
        while (!m_stopping) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0 && ::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
                return;
        }
    }

private:
    int m_fd;
    const std::atomic_bool &m_stopping;
};

using HostileBehaviour = std::function<void(HostileConnection &, const std::string &requestHead)>;

// Writes a status line, the headers and the body.
inline std::string httpResponse(int status, const std::vector<std::string> &headers, const std::string &body,
                                bool withLength = true)
{
    std::string out = "HTTP/1.1 " + std::to_string(status) + " Status\r\nConnection: close\r\n";
    for (const std::string &header : headers)
        out += header + "\r\n";
    if (withLength)
        out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

// `size` zero bytes compressed with gzip: a few kilobytes on the wire.
inline std::string gzipOfZeros(std::size_t size)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1024 * 1024, '\0');
    std::string out;
    char buffer[64 * 1024];
    std::size_t left = size;
    do {
        const std::size_t chunk = std::min(left, zeros.size());
        left -= chunk;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        stream.avail_in = uInt(chunk);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    return out;
}

class HostileHttpServer
{
public:
    explicit HostileHttpServer(HostileBehaviour behaviour) : m_behaviour(std::move(behaviour))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~HostileHttpServer()
    {
        m_stopping = true;
        m_acceptor.join();
        for (std::thread &thread : m_connections)
            thread.join();
        ::close(m_listener);
    }

    HostileHttpServer(const HostileHttpServer &) = delete;
    HostileHttpServer &operator=(const HostileHttpServer &) = delete;

    int port() const { return m_port; }
    QUrl url(const QString &pathAndQuery = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery));
    }
    // The heads of the requests received so far.
    std::vector<std::string> requestHeads() const
    {
        std::lock_guard lock(m_mutex);
        return m_heads;
    }

private:
    void acceptLoop()
    {
        while (!m_stopping) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd)
    {
        std::string head;
        char buffer[4096];
        while (!m_stopping && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            head.append(buffer, std::size_t(n));
        }
        {
            std::lock_guard lock(m_mutex);
            m_heads.push_back(head);
        }
        HostileConnection connection(fd, m_stopping);
        if (!m_stopping)
            m_behaviour(connection, head);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }

    HostileBehaviour m_behaviour;
    int m_listener = -1;
    int m_port = 0;
    std::atomic_bool m_stopping = false;
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // touched by the acceptor thread only until it has ended
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
};

// ---- behaviours -------------------------------------------------------------------------------------

// The head of a 200 reply announcing `length` body bytes (none: no length, the body ends with the
// connection).
inline std::string okHead(const std::string &contentType, std::optional<std::size_t> length,
                          const std::vector<std::string> &extraHeaders = {})
{
    std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Type: " + contentType + "\r\n";
    if (length)
        head += "Content-Length: " + std::to_string(*length) + "\r\n";
    for (const std::string &header : extraHeaders)
        head += header + "\r\n";
    return head + "\r\n";
}

// The whole `body`, announced, one byte every `interval`.
inline HostileBehaviour dripping(std::string body, std::chrono::milliseconds interval,
                                 std::string contentType = "application/json")
{
    return [body = std::move(body), interval, contentType](HostileConnection &c, const std::string &) {
        if (!c.send(okHead(contentType, body.size())))
            return;
        for (const char byte : body) {
            if (!c.pause(interval) || !c.send(std::string(1, byte)))
                return;
        }
    };
}

// Reads the request and never answers.
inline HostileBehaviour silent()
{
    return [](HostileConnection &c, const std::string &) { c.staySilent(); };
}

// Sends `raw` and closes the connection.
inline HostileBehaviour answering(std::string raw)
{
    return [raw = std::move(raw)](HostileConnection &c, const std::string &) { c.send(raw); };
}

// Sends `raw` and then holds the connection open without another byte.
inline HostileBehaviour answeringThenSilent(std::string raw)
{
    return [raw = std::move(raw)](HostileConnection &c, const std::string &) {
        if (c.send(raw))
            c.staySilent();
    };
}

// A body without a length that never ends: `filler` sent again and again as fast as it is taken.
inline HostileBehaviour endless(std::string filler, std::string contentType = "application/json")
{
    return [filler = std::move(filler), contentType](HostileConnection &c, const std::string &) {
        if (!c.send(okHead(contentType, std::nullopt)))
            return;
        std::string block;
        while (block.size() < 64 * 1024)
            block += filler;
        while (c.send(block)) {
        }
    };
}

} // namespace noonstride::test
