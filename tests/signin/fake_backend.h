#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHttpServerResponder>
#include <QList>
#include <deque>

namespace noonstride::testing {

// The application's backend on 127.0.0.1: answers every request with the configured status and body
// and records what it received. With `holdReplies` the answers wait until release() is called.
class FakeBackend : public QAbstractHttpServer
{
    Q_OBJECT

public:
    struct Received
    {
        QByteArray method;
        QString path;
        QByteArray contentType;
        QByteArray body;
    };

    FakeBackend();

    void start();
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;

    int status = 200;
    QByteArray body = R"({"user":{"id":"u-1","email":"hanako@backend.example"},"sessionToken":"s-1"})";
    QByteArray contentType = "application/json";
    bool holdReplies = false;

    QList<Received> received;
    // Answers the held requests with the current status and body.
    void release();

signals:
    void requestReceived();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answer(QHttpServerResponder &responder);

    quint16 m_port = 0;
    std::deque<QHttpServerResponder> m_held;
};

} // namespace noonstride::testing
