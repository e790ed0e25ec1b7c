#pragma once

#include "services/signin/redirect_request_head.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrlQuery>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QTcpSocket;

namespace noonstride {

// Receives the browser's redirect after the user answered the consent page: a one-shot HTTP listener on
// 127.0.0.1 only (never on other interfaces, never "localhost", which may resolve elsewhere). The first
// request for "/" that carries a "code" or an "error" is the answer; other requests (favicon, stray
// probes) get 404 and are otherwise ignored. The listener closes as soon as the answer has arrived.
//
// Other local programs can connect too, so no connection may take the listener down: at most a few are
// open at once (a new one replaces the oldest), one that has not sent its request within a few seconds
// is dropped, and an accept that fails (at the descriptor limit) is tried again shortly instead of
// ending the listening.
class LoopbackRedirectReceiver : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        int maximumConnections = 16;
        // From accepting a connection until it has been answered and closed.
        std::chrono::milliseconds connectionTimeout = std::chrono::seconds(5);
        // The wait before accepting again after an accept failed.
        std::chrono::milliseconds acceptRetryDelay = std::chrono::milliseconds(100);
    };

    explicit LoopbackRedirectReceiver(QObject *parent = nullptr);
    explicit LoopbackRedirectReceiver(Limits limits, QObject *parent = nullptr);
    ~LoopbackRedirectReceiver() override;

    // Starts listening on a free port of 127.0.0.1; false when no port could be opened.
    bool listen();
    bool isListening() const;
    // "http://127.0.0.1:<port>/", the redirect URI registered with the authorization request.
    QString redirectUri() const;
    // Stops listening and drops connections still open.
    void close();
    // Connections currently open (answered ones that are still closing included).
    qsizetype openConnections() const;

    // The query of the redirect once it has arrived; none when nothing arrived within the timeout.
    QCoro::Task<std::optional<QUrlQuery>> waitForRedirect(std::chrono::milliseconds timeout);

    // Answers the browser request that delivered the redirect with a short HTML page and closes it.
    void answerBrowser(const QString &title, const QString &message);

signals:
    // The query of the redirect request.
    void redirectReceived(const QUrlQuery &query);

private:
    void onNewConnection();
    void onAcceptError();
    void onReadyRead(QTcpSocket *socket);
    void dropOldestConnection();
    static void respond(QTcpSocket *socket, const QByteArray &status, const QByteArray &contentType,
                        const QByteArray &body);

    Limits m_limits;
    QTcpServer m_server;
    quint16 m_port = 0;
    std::optional<QUrlQuery> m_answer;
    QPointer<QTcpSocket> m_answeredSocket;
    // Open connections, oldest first.
    QList<QPointer<QTcpSocket>> m_connections;
};

} // namespace noonstride
