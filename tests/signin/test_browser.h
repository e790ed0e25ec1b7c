#pragma once

#include "services/signin/desktop_google_sign_in_client.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;

namespace noonstride::testing {

// Stands in for the system browser: follows the authorization URL and every redirect with the shared
// network manager, as a browser would after the user consented, and keeps the page it ends on.
class TestBrowser
{
public:
    struct Visit
    {
        QUrl opened;
        QUrl landedOn;
        int status = 0;
        QByteArray page;
        bool finished = false;
    };

    explicit TestBrowser(QNetworkAccessManager &network) : m_network(network) {}

    // Follows the URL; the sign-in client's "open URL" step.
    DesktopGoogleSignInClient::OpenUrl opener();
    // Takes note of the URL but never loads it, like a user who never answers.
    DesktopGoogleSignInClient::OpenUrl idleOpener();
    // Cannot open anything, like a machine without a browser.
    static DesktopGoogleSignInClient::OpenUrl failingOpener();

    const QList<std::shared_ptr<Visit>> &visits() const { return m_visits; }

private:
    QNetworkAccessManager &m_network;
    QList<std::shared_ptr<Visit>> m_visits;
};

} // namespace noonstride::testing
