/*
 * Runs the one-shot loopback listener. onNewConnection admits sockets under the connection limit
 * and arms a per-socket time-out; onReadyRead parses each request head, answers strays with 404
 * and marks the first real answer, closing the server and emitting redirectReceived.
 * waitForRedirect returns that stored answer or waits for the signal. answerBrowser then sends the
 * page on the answered socket. m_connections, m_answeredSocket and m_answer are shared by all of
 * these, and the answered socket is spared by every dropping path until answerBrowser releases it.
 */
#include "services/signin/loopback_redirect_receiver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace noonstride {

LoopbackRedirectReceiver::LoopbackRedirectReceiver(QObject *parent)
    : LoopbackRedirectReceiver(Limits(), parent)
{
}

LoopbackRedirectReceiver::LoopbackRedirectReceiver(Limits limits, QObject *parent)
    : QObject(parent), m_limits(limits)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRedirectReceiver::onNewConnection);
    connect(&m_server, &QTcpServer::acceptError, this, &LoopbackRedirectReceiver::onAcceptError);
}

LoopbackRedirectReceiver::~LoopbackRedirectReceiver()
{
    close();
}

bool LoopbackRedirectReceiver::listen()
{
    if (!m_server.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        return false;
    }
    // Stored so redirectUri keeps giving the same port after the server has closed on the answer.
    m_port = m_server.serverPort();
    return true;
}

bool LoopbackRedirectReceiver::isListening() const
{
    return m_server.isListening();
}

QString LoopbackRedirectReceiver::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

qsizetype LoopbackRedirectReceiver::openConnections() const
{
    // Deleted sockets leave null QPointers behind, so only live entries are counted.
    qsizetype open = 0;
    for (const QPointer<QTcpSocket> &socket : m_connections) {
        open += socket ? 1 : 0;
    }
    return open;
}

void LoopbackRedirectReceiver::close()
{
    m_server.close();
    // The list is emptied first; the answered socket is skipped so answerBrowser can still send
    // its page after close.
    const auto connections = std::exchange(m_connections, {});
    for (const QPointer<QTcpSocket> &socket : connections) {
        if (socket && socket != m_answeredSocket) {
            socket->abort();
            socket->deleteLater();
        }
    }
}

void LoopbackRedirectReceiver::dropOldestConnection()
{
    // Nulls are purged first so the loop only meets live sockets; if the answered socket is the
    // only one left, nothing is dropped.
    m_connections.removeAll(nullptr);
    for (qsizetype i = 0; i < m_connections.size(); ++i) {
        QTcpSocket *socket = m_connections[i];
        // The connection that brought the answer waits for its page; any other may go.
        if (socket == m_answeredSocket) {
            continue;
        }
        m_connections.removeAt(i);
        socket->abort();
        socket->deleteLater();
        return;
    }
}

void LoopbackRedirectReceiver::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_connections.removeAll(nullptr);
        // With the default limit of 16 and 16 open, the oldest non-answered one is dropped before
        // the new one is added.
        while (m_connections.size() >= m_limits.maximumConnections) {
            dropOldestConnection();
        }
        m_connections.append(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A socket frees itself when the peer goes away, which nulls its entry in m_connections.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // However far it got, a connection is gone after the time-out (except the one that brought the
        // answer, which answerBrowser closes).
        QTimer::singleShot(m_limits.connectionTimeout, socket, [self = QPointer(this), socket] {
            // With the socket as context the timer is cancelled if the socket dies first; once the
            // receiver is gone the socket is aborted anyway, which also ends an answered socket
            // still open at the time-out.
            if (self) {
                if (socket == self->m_answeredSocket) {
                    return;
                }
                self->m_connections.removeAll(socket);
            }
            socket->abort();
            socket->deleteLater();
        });
    }
}

void LoopbackRedirectReceiver::onAcceptError()
{
    // Qt stops accepting after a failed accept (EMFILE at the descriptor limit, ENFILE, ENOMEM). An
    // open connection freed now gives the next accept a descriptor; listening goes on in a moment.
    dropOldestConnection();
    // The receiver is the timer's context, so the retry is cancelled if it is destroyed; the
    // listening check keeps a closed server closed.
    QTimer::singleShot(m_limits.acceptRetryDelay, this, [this] {
        if (m_server.isListening()) {
            m_server.resumeAccepting();
        }
    });
}

void LoopbackRedirectReceiver::onReadyRead(QTcpSocket *socket)
{
    // After one head has been answered, any further bytes on that connection are discarded.
    if (socket->property("noonstride_handled").toBool()) {
        socket->readAll();
        return;
    }
    // peek leaves the bytes buffered, so each readyRead re-parses everything received so far; one
    // byte over the limit lets the parser tell "too large" from exactly 16384 bytes.
    const RedirectRequestHead head = parseRedirectRequestHead(socket->peek(maxRedirectRequestHeadBytes + 1));
    if (head.status == RedirectRequestHead::Status::incomplete) {
        return;
    }
    if (head.status == RedirectRequestHead::Status::tooLarge) {
        m_connections.removeAll(socket);
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setProperty("noonstride_handled", true);
    // A second answer arriving after the server has closed is treated like any stray request.
    if (!head.isAnswer || !m_server.isListening()) {
        respond(socket, "404 Not Found", "text/plain; charset=utf-8", "Not found\n");
        return;
    }
    // m_answer is set before the emit, so a waiter resumed by the signal finds it, and closing the
    // server stops new connections.
    m_answeredSocket = socket;
    m_answer = head.query;
    m_server.close();
    emit redirectReceived(head.query);
}

QCoro::Task<std::optional<QUrlQuery>>
LoopbackRedirectReceiver::waitForRedirect(std::chrono::milliseconds timeout)
{
    // If the answer came before this call, there is nothing to wait for; on time-out m_answer
    // stays empty and none is returned.
    if (!m_answer) {
        co_await qCoro(this, &LoopbackRedirectReceiver::redirectReceived, timeout);
    }
    // A copy: co_return of a member would move the answer out of this receiver.
    std::optional<QUrlQuery> answer = m_answer;
    co_return answer;
}

void LoopbackRedirectReceiver::answerBrowser(const QString &title, const QString &message)
{
    // Without an answered socket, or when called a second time, there is nothing to do.
    if (!m_answeredSocket) {
        return;
    }
    const QString page =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                       "<body style=\"font-family:sans-serif;margin:3em\"><h1>%1</h1><p>%2</p>"
                       "</body></html>")
            .arg(title.toHtmlEscaped(), message.toHtmlEscaped());
    // The page must reach the browser even when this receiver goes away right after answering.
    QTcpSocket *socket = m_answeredSocket;
    // Cleared before detaching, so close and the time-out no longer spare this socket. Clearing
    // the parent (the server) keeps destroying the receiver from deleting it.
    m_answeredSocket = nullptr;
    m_connections.removeAll(socket);
    socket->setParent(nullptr);
    respond(socket, "200 OK", "text/html; charset=utf-8", page.toUtf8());
}

void LoopbackRedirectReceiver::respond(QTcpSocket *socket, const QByteArray &status,
                                       const QByteArray &contentType, const QByteArray &body)
{
    // Connection: close plus disconnectFromHost lets Qt flush the written bytes before closing;
    // the disconnected signal then deletes the socket.
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace noonstride
