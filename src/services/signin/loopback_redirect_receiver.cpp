#include "services/signin/loopback_redirect_receiver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace noonstride {

namespace {

// A redirect request line with its query stays far below this; anything larger is not ours.
constexpr qsizetype maxRequestHeadBytes = 16 * 1024;

} // namespace

LoopbackRedirectReceiver::LoopbackRedirectReceiver(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRedirectReceiver::onNewConnection);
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

void LoopbackRedirectReceiver::close()
{
    m_server.close();
    const auto sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        if (socket != m_answeredSocket) {
            socket->abort();
            socket->deleteLater();
        }
    }
}

void LoopbackRedirectReceiver::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Sockets stay children of the server so that close() can find them.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackRedirectReceiver::onReadyRead(QTcpSocket *socket)
{
    if (socket->property("noonstride_handled").toBool()) {
        socket->readAll();
        return;
    }
    // Only the request line matters; wait until the whole head has arrived.
    const QByteArray head = socket->peek(maxRequestHeadBytes + 1);
    if (!head.contains("\r\n\r\n")) {
        if (head.size() > maxRequestHeadBytes) {
            socket->abort();
        }
        return;
    }
    socket->setProperty("noonstride_handled", true);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QUrl target = requestLine.size() == 3 ? QUrl::fromEncoded(requestLine[1]) : QUrl();
    const QUrlQuery query(target);
    const bool isAnswer =
        requestLine.value(0) == "GET" && target.path() == QLatin1String("/") &&
        (query.hasQueryItem(QStringLiteral("code")) || query.hasQueryItem(QStringLiteral("error")));
    if (!isAnswer || !m_server.isListening()) {
        respond(socket, "404 Not Found", "text/plain; charset=utf-8", "Not found\n");
        return;
    }
    m_answeredSocket = socket;
    m_answer = query;
    m_server.close();
    emit redirectReceived(query);
}

QCoro::Task<std::optional<QUrlQuery>>
LoopbackRedirectReceiver::waitForRedirect(std::chrono::milliseconds timeout)
{
    if (!m_answer) {
        co_await qCoro(this, &LoopbackRedirectReceiver::redirectReceived, timeout);
    }
    co_return m_answer;
}

void LoopbackRedirectReceiver::answerBrowser(const QString &title, const QString &message)
{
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
    m_answeredSocket = nullptr;
    socket->setParent(nullptr);
    respond(socket, "200 OK", "text/html; charset=utf-8", page.toUtf8());
}

void LoopbackRedirectReceiver::respond(QTcpSocket *socket, const QByteArray &status,
                                       const QByteArray &contentType, const QByteArray &body)
{
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
                  "\r\nContent-Length: " + QByteArray::number(body.size()) +
                  "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

} // namespace noonstride
