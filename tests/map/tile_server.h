/*
 * Serves generated tiles over loopback HTTP to map tests and lets a test script the outcome of
 * each request. The constructor binds a free port and starts listening on a background thread.
 * Each request runs answer(), which under one mutex records it, counts how often its path has been
 * seen, asks the Rule for a status and may wait on a condition variable until releaseHanging().
 * Tests read the record back from their own thread through requests(), paths(), count() and
 * hanging(), all under that same mutex. The destructor releases waiting handlers before it stops
 * the server and joins its thread.
 */
#pragma once

// A tile server on 127.0.0.1 (cpp-httplib, in its own thread) for the map tests. It answers
// "/{z}/{x}/{y}.png" with a generated 256 x 256 PNG in a colour of its own per tile, records every request
// with its headers, and can be told to fail, hang or refuse chosen tiles and which cache headers to send.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <httplib.h>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace noonstride::test {

// A copy of one received request: the path as sent and every header, kept after httplib's own
// request object is gone.
struct TileRequest
{
    std::string path;
    httplib::Headers headers;

    // An absent header reads the same as an empty one, and for a repeated header find() returns
    // only one of its values.
    std::string header(const std::string &name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// The colour every tile of the server has: tests find it again in the rendered map.
inline QColor tileColour(int z, int x, int y)
{
    // The hue is a weighted sum of the tile's coordinates taken mod 360; for example, 1/1/1 gives
    // 67 + 131 + 97 = 295. Rebuilding the colour from rgb() gives it the RGB spec, so it compares
    // equal to a pixel read back from an image.
    return QColor(QColor::fromHsv((x * 67 + y * 131 + z * 97) % 360, 140, 230).rgb());
}

inline std::string tilePath(int z, int x, int y)
{
    // For example, (3, 4, 1) gives "/3/4/1.png", which is the form answer() records and count()
    // looks for.
    return "/" + std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
}

inline QByteArray tilePng(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(tileColour(z, x, y));
    QPainter painter(&image);
    painter.setPen(QPen(tileColour(z, x, y).darker(150), 2));
    painter.drawRect(QRectF(1, 1, 254, 254));
    painter.drawText(QRectF(8, 6, 240, 20), Qt::AlignLeft, QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    // The painter must release the image before it is encoded, or the outline and label may be
    // missing from the PNG.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class TileServer
{
public:
    // What to do with one request: its status, and whether it hangs until releaseHanging() first.
    struct Answer
    {
        int status = 200;
        bool hang = false;
    };
    using Rule = std::function<Answer(const std::string &path, int attempt)>;

    TileServer()
    {
        // Each connection carries one request and then closes, so every tile fetch arrives on a
        // fresh connection.
        m_server.set_keep_alive_max_count(1);
        // Each request that hangs holds one of these 12 workers, so at most 12 requests are
        // handled at once and later ones queue.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(12); };
        // Paths that do not match this pattern get httplib's default 404 response and are never
        // recorded.
        m_server.Get(R"(/(\d+)/(\d+)/(\d+)\.png)",
                     [this](const httplib::Request &request, httplib::Response &response) {
                         answer(request, response);
                     });
        // The port is bound before the listener thread starts, so urlTemplate() is usable as soon
        // as the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }

    ~TileServer()
    {
        // Wakes any handler waiting in answer(); without this, stop() and join() could wait up to
        // 30 seconds for it.
        releaseHanging();
        m_server.stop();
        m_thread.join();
    }

    TileServer(const TileServer &) = delete;
    TileServer &operator=(const TileServer &) = delete;

    // "http://127.0.0.1:<port>/{z}/{x}/{y}.png"
    QString urlTemplate() const { return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_port); }

    // The rule gets the path and this request's 1-based attempt number for that path. Returning
    // 503 for attempt 1 and 200 otherwise makes the first fetch fail and the retry succeed.
    void setRule(Rule rule)
    {
        std::lock_guard lock(m_mutex);
        m_rule = std::move(rule);
    }
    // Sent with every tile; empty for none.
    void setCacheControl(std::string value)
    {
        std::lock_guard lock(m_mutex);
        m_cacheControl = std::move(value);
    }
    // As with Cache-Control, an empty value leaves the Expires header out.
    void setExpires(std::string value)
    {
        std::lock_guard lock(m_mutex);
        m_expires = std::move(value);
    }
    // Answers the requests that hang, and every later one that would.
    void releaseHanging()
    {
        {
            std::lock_guard lock(m_mutex);
            // Nothing resets this flag, so after the first release no request will ever hang
            // again.
            m_released = true;
        }
        m_releasedChanged.notify_all();
    }

    // Returns a copy, so callers can iterate it while handlers keep appending.
    std::vector<TileRequest> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    std::vector<std::string> paths() const
    {
        std::vector<std::string> paths;
        for (const TileRequest &request : requests())
            paths.push_back(request.path);
        return paths;
    }
    int count(const std::string &path) const
    {
        int n = 0;
        for (const TileRequest &request : requests())
            n += request.path == path;
        return n;
    }
    // Requests that are waiting for releaseHanging().
    int hanging() const
    {
        std::lock_guard lock(m_mutex);
        return m_hanging;
    }

private:
    void answer(const httplib::Request &request, httplib::Response &response)
    {
        const int z = std::stoi(request.matches[1]);
        const int x = std::stoi(request.matches[2]);
        const int y = std::stoi(request.matches[3]);
        Answer reply;
        std::string cacheControl;
        std::string expires;
        {
            std::unique_lock lock(m_mutex);
            // The request is recorded before the rule runs, so the count below includes this
            // request.
            m_requests.push_back({request.path, {request.headers.begin(), request.headers.end()}});
            const int attempt =
                int(std::count_if(m_requests.begin(), m_requests.end(),
                                  [&](const TileRequest &r) { return r.path == request.path; }));
            // The rule runs while m_mutex is held. It must not call setRule(), requests() or any
            // other locking member, or the handler deadlocks.
            if (m_rule)
                reply = m_rule(request.path, attempt);
            // The header settings are copied while the lock is held, so the response below can be
            // built without the lock.
            cacheControl = m_cacheControl;
            expires = m_expires;
            if (reply.hang && !m_released) {
                ++m_hanging;
                // The wait gives up the lock, so other handlers and the test can go on. After 30
                // seconds without a release, the request is answered with the rule's status
                // anyway.
                m_releasedChanged.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
                --m_hanging;
            }
        }
        // The ETag is the quoted path, so a repeat request that sends it in If-None-Match gets a
        // 304 with no body. This only happens when the rule says 200; cache headers are sent on
        // error statuses too.
        const std::string etag = "\"" + request.path + "\"";
        response.set_header("ETag", etag);
        if (!cacheControl.empty())
            response.set_header("Cache-Control", cacheControl);
        if (!expires.empty())
            response.set_header("Expires", expires);
        if (reply.status == 200 && request.get_header_value("If-None-Match") == etag) {
            response.status = 304;
            return;
        }
        response.status = reply.status;
        if (reply.status == 200) {
            const QByteArray png = tilePng(z, x, y);
            response.set_content(png.toStdString(), "image/png");
        } else {
            response.set_content("no tile", "text/plain");
        }
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    int m_hanging = 0;
    Rule m_rule;
    std::string m_cacheControl;
    std::string m_expires;
    std::vector<TileRequest> m_requests;
};

} // namespace noonstride::test
