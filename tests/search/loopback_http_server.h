#pragma once

// A real HTTP server on 127.0.0.1 for the search wire tests. It records the path and the raw (still
// percent-encoded) query string of every request and answers with canned replies, in order.
#include <QString>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace noonstride::test {

struct RecordedRequest
{
    std::string path;
    std::string rawQuery;
    std::string cookie; // the Cookie header, if any

    bool operator==(const RecordedRequest &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const RecordedRequest &request)
{
    return os << request.path << '?' << request.rawQuery;
}

struct CannedReply
{
    int status = 200;
    std::string contentType = "application/json; charset=UTF-8";
    std::string body = R"({"ResultInfo":{"Count":0,"Total":0,"Start":1,"Status":200}})";
    // Send the body in chunks without a Content-Length.
    bool chunked = false;
    // Never answer (until the server goes away).
    bool hang = false;
    // A Set-Cookie header to send, if not empty.
    std::string setCookie;
};

class LoopbackHttpServer
{
public:
    LoopbackHttpServer()
    {
        // One request per connection, so that stopping never waits for an idle keep-alive connection.
        m_server.set_keep_alive_max_count(1);
        m_server.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            answer(request, response);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() does nothing before the accept loop runs, which would leave the destructor waiting forever.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackHttpServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_releasedChanged.notify_all();
        m_server.stop();
        m_thread.join();
    }

    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
    QUrl url(const QString &pathAndQuery = QString()) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery));
    }

    // Replies used in order; once they are used up every request gets the default reply.
    void enqueue(CannedReply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies.push_back(std::move(reply));
    }
    void setDefaultReply(CannedReply reply)
    {
        std::lock_guard lock(m_mutex);
        m_defaultReply = std::move(reply);
    }

    std::vector<RecordedRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void answer(const httplib::Request &request, httplib::Response &response)
    {
        CannedReply reply;
        {
            std::unique_lock lock(m_mutex);
            const std::size_t question = request.target.find('?');
            m_requests.push_back({request.path, question == std::string::npos
                                                    ? std::string()
                                                    : request.target.substr(question + 1)});
            if (m_replies.empty()) {
                reply = m_defaultReply;
            } else {
                reply = std::move(m_replies.front());
                m_replies.pop_front();
            }
            if (reply.hang) {
                m_releasedChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
                return;
            }
        }
        response.status = reply.status;
        if (!reply.setCookie.empty())
            response.set_header("Set-Cookie", reply.setCookie);
        if (reply.chunked) {
            auto body = std::make_shared<std::string>(std::move(reply.body));
            response.set_chunked_content_provider(
                reply.contentType, [body](std::size_t offset, httplib::DataSink &sink) {
                    constexpr std::size_t chunk = 16 * 1024;
                    if (offset >= body->size()) {
                        sink.done();
                        return true;
                    }
                    const std::size_t size = std::min(chunk, body->size() - offset);
                    return sink.write(body->data() + offset, size);
                });
        } else if (reply.status != 204) {
            response.set_content(reply.body, reply.contentType);
        }
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    std::deque<CannedReply> m_replies;
    CannedReply m_defaultReply;
    std::vector<RecordedRequest> m_requests;
};

} // namespace noonstride::test
