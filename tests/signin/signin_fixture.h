#pragma once

#include "fake_identity_provider.h"
#include "memory_stores.h"
#include "services/signin/desktop_google_sign_in_client.h"
#include "test_browser.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace noonstride::testing {

inline const QString testClientId = QStringLiteral("1234-desktop.apps.googleusercontent.com");
inline const QString testClientSecret = QStringLiteral("GOCSPX-desktop-secret");

// What a sign-in client reported through its events.
struct ClientEvents
{
    QList<GoogleAccount> signedIn;
    int signedOut = 0;
    QList<std::exception_ptr> failures;

    void watch(GoogleSignInClient &client)
    {
        QObject::connect(&client, &GoogleSignInClient::signedIn, &client,
                         [this](const GoogleAccount &account) { signedIn.append(account); });
        QObject::connect(&client, &GoogleSignInClient::signedOut, &client, [this] { ++signedOut; });
        QObject::connect(&client, &GoogleSignInClient::authenticationFailed, &client,
                         [this](std::exception_ptr error) { failures.append(error); });
    }
};

// A port of 127.0.0.1 on which nothing listens.
inline quint16 closedLoopbackPort()
{
    QTcpServer server;
    server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    return server.serverPort();
}

// Whether something accepts connections at the address and port.
inline bool accepts(const QHostAddress &address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(5000);
}

// The identity provider, the keychain, the configuration files and the test browser of one machine.
class SignInFixture : public ::testing::Test
{
protected:
    QNetworkAccessManager network;
    FakeIdentityProvider provider{testClientId, testClientSecret};
    MemorySecretStore keychain;
    MemoryAssetBundle bundle;
    LocalConfigService config{bundle, LocalConfigService::Defaults{}};
    TestBrowser browser{network};

    void SetUp() override
    {
        provider.start();
        setConfig(QString());
    }

    // The configuration files: the provider's settings, the desktop client id and `extraLines`.
    void setConfig(const QString &extraLines)
    {
        bundle.files.insert(QString::fromLatin1(LocalConfigService::envPath),
                            QStringLiteral("GOOGLE_MACOS_CLIENT_ID=%1\n").arg(testClientId) +
                                provider.configLines() + extraLines);
    }

    std::unique_ptr<DesktopGoogleSignInClient> makeClient(DesktopGoogleSignInClient::Options options = {})
    {
        if (!options.openUrl) {
            options.openUrl = browser.opener();
        }
        return std::make_unique<DesktopGoogleSignInClient>(config, keychain, network, std::move(options));
    }

    QString storedRefreshTokenKey() const { return QStringLiteral("google_refresh_token/") + testClientId; }
};

} // namespace noonstride::testing
