#include "fake_backend.h"

#include <QHostAddress>
#include <QHttpServerRequest>

namespace noonstride::testing {

FakeBackend::FakeBackend() = default;

void FakeBackend::start()
{
    // Port 0 lets the system pick a free port, and baseUrl builds its URL from the port that
    // listen returns.
    m_port = listen(QHostAddress(QHostAddress::LocalHost), 0);
}

QString FakeBackend::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool FakeBackend::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Only POST and GET are told apart; every other method is recorded as OTHER.
    const QByteArray method = request.method() == QHttpServerRequest::Method::Post  ? "POST"
                              : request.method() == QHttpServerRequest::Method::Get ? "GET"
                                                                                    : "OTHER";
    received.append(Received{
        .method = method,
        .path = request.url().path(),
        .contentType = request.value("Content-Type"),
        .body = request.body(),
    });
    // The responder is created before deciding, so that a held one can be moved into the queue and
    // still answer its socket later.
    QHttpServerResponder responder = makeResponder(request, socket);
    if (holdReplies) {
        m_held.push_back(std::move(responder));
    } else {
        answer(responder);
    }
    emit requestReceived();
    return true;
}

// Writes a bare 404 with no body.
void FakeBackend::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void FakeBackend::release()
{
    // Cleared first, so requests arriving from now on are answered directly. Held requests get the
    // status and body current at release, not those set when they arrived.
    holdReplies = false;
    while (!m_held.empty()) {
        // Answered from the front, then popped, so the held requests are answered in arrival
        // order.
        answer(m_held.front());
        m_held.pop_front();
    }
}

// The status is stored as an int and cast to the responder's status code type.
void FakeBackend::answer(QHttpServerResponder &responder)
{
    // One request per connection: QtHttpServer 6.4 may hand a kept-alive connection's request over twice.
    responder.write(body, {{"Content-Type", contentType}, {"Connection", "close"}},
                    static_cast<QHttpServerResponder::StatusCode>(status));
}

} // namespace noonstride::testing
