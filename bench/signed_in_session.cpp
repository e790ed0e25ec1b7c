/*
 * Builds a benchmark session from the real GoogleAuthService wired to three local parts: a
 * loopback HTTP server that answers every complete request with a fixed JSON user and session
 * token, a Google client that always reports one fixed account, and an asset bundle whose only
 * asset is an environment file pointing API_BASE_URL at that server. The constructor relies on
 * member order: the server listens before its port goes into the configuration, and each service
 * takes references to members built before it. start() begins sign-in, and the destructor disposes
 * the auth service first.
 */
#include "signed_in_session.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace noonstride::bench {

// Accepts every token: answers each request with 200 and the user's e-mail address.
class SignedInSession::Backend : public QTcpServer
{
public:
    Backend()
    {
        // Port 0 lets the system choose a free port, which baseUrl reads back through
        // serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several connections, so all pending ones are
            // drained.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // Each socket deletes itself once the peer or the reply closes it.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answerWhenComplete(socket); });
            }
        });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    static void answerWhenComplete(QTcpSocket *socket)
    {
        // A request may arrive over several readyRead signals, so bytes accumulate in a dynamic
        // property on the socket until all of it is there.
        QByteArray received = socket->property("received").toByteArray() + socket->readAll();
        socket->setProperty("received", received);
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype contentLength = 0;
        // Header names match case-insensitively, and mid(15) skips "content-length:"; the '\r'
        // left by splitting on '\n' is removed by trimmed().
        for (const QByteArray &line : received.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                contentLength = line.mid(15).trimmed().toLongLong();
        }
        // Example: headers ending at offset 100 with Content-Length 20 need 124 bytes before a
        // reply; with no such header the body length counts as 0.
        if (received.size() < headerEnd + 4 + contentLength)
            return;
        const QByteArray body =
            R"({"user":{"id":"u-1","email":"hanako.yamada@example.com"},"sessionToken":"s"})";
        socket->write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // With Connection: close, each connection carries a single reply.
        socket->disconnectFromHost();
    }
};

// A Google account remembered from an earlier run, restored silently.
class SignedInSession::RememberedAccount : public GoogleSignInClient
{
public:
    QCoro::Task<> initialize(std::optional<QString>, std::optional<QString>) override { co_return; }
    QCoro::Task<> attemptLightweightAuthentication() override
    {
        // Sign-in is signalled at once, with no prompt.
        emit signedIn(account());
        co_return;
    }
    QCoro::Task<GoogleAccount> authenticate() override { co_return account(); }
    QCoro::Task<> signOut() override
    {
        emit signedOut();
        co_return;
    }

private:
    static GoogleAccount account()
    {
        return {.id = QStringLiteral("g-1"),
                .email = QStringLiteral("hanako.yamada@example.com"),
                .displayName = QStringLiteral("山田 花子"),
                .idToken = QStringLiteral("id-token")};
    }
};

// The sign-in service's configuration: the stand-in backend and a desktop client id.
class SignedInSession::Configuration : public AssetBundle
{
public:
    explicit Configuration(QString env) : m_env(std::move(env)) {}
    QCoro::Task<QStringList> listAssets() override
    {
        co_return QStringList{QString::fromLatin1(LocalConfigService::envPath)};
    }
    QCoro::Task<QString> loadText(QString path) override
    {
        // Any other path yields an empty text.
        co_return path == QLatin1String(LocalConfigService::envPath) ? m_env : QString();
    }

private:
    QString m_env;
};

// m_network is declared before m_auth, so it already exists when its reference is passed.
SignedInSession::SignedInSession()
    : m_backend(std::make_unique<Backend>()), m_client(std::make_unique<RememberedAccount>()),
      m_configuration(std::make_unique<Configuration>(
          QStringLiteral("API_BASE_URL=%1\nGOOGLE_MACOS_CLIENT_ID=bench-desktop-client\n")
              .arg(m_backend->baseUrl()))),
      m_configService(std::make_unique<LocalConfigService>(*m_configuration)),
      m_auth(std::make_unique<GoogleAuthService>(*m_configService, *m_client, m_network))
{
}

SignedInSession::~SignedInSession()
{
    // Disposal runs while the server, client and network manager still exist.
    m_auth->dispose();
}

void SignedInSession::start()
{
    m_auth->initialize();
}

} // namespace noonstride::bench
