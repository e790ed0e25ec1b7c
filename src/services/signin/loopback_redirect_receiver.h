#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrlQuery>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// Receives the browser's redirect after the user answered the consent page: a one-shot HTTP listener on
// 127.0.0.1 only (never on other interfaces, never "localhost", which may resolve elsewhere). The first
// request for "/" that carries a "code" or an "error" is the answer; other requests (favicon, stray
// probes) get 404 and are otherwise ignored. The listener closes as soon as the answer has arrived.
class LoopbackRedirectReceiver : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackRedirectReceiver(QObject *parent = nullptr);
    ~LoopbackRedirectReceiver() override;

    // Starts listening on a free port of 127.0.0.1; false when no port could be opened.
    bool listen();
    bool isListening() const;
    // "http://127.0.0.1:<port>/", the redirect URI registered with the authorization request.
    QString redirectUri() const;
    // Stops listening and drops connections still open.
    void close();

    // The query of the redirect once it has arrived; none when nothing arrived within the timeout.
    QCoro::Task<std::optional<QUrlQuery>> waitForRedirect(std::chrono::milliseconds timeout);

    // Answers the browser request that delivered the redirect with a short HTML page and closes it.
    void answerBrowser(const QString &title, const QString &message);

signals:
    // The query of the redirect request.
    void redirectReceived(const QUrlQuery &query);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    static void respond(QTcpSocket *socket, const QByteArray &status, const QByteArray &contentType,
                        const QByteArray &body);

    QTcpServer m_server;
    quint16 m_port = 0;
    std::optional<QUrlQuery> m_answer;
    QPointer<QTcpSocket> m_answeredSocket;
};

} // namespace noonstride
