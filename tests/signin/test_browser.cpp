#include "test_browser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace noonstride::testing {

DesktopGoogleSignInClient::OpenUrl TestBrowser::opener()
{
    // The lambda captures this, so the TestBrowser must outlive any client that holds it. The
    // Visit is shared with the reply handler, which fills it in once the last reply after all
    // redirects has finished.
    return [this](const QUrl &url) {
        auto visit = std::make_shared<Visit>();
        visit->opened = url;
        m_visits.append(visit);
        QNetworkRequest request(url);
        // This policy follows redirects, except one from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = m_network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, visit] {
            visit->landedOn = reply->url();
            visit->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            visit->page = reply->readAll();
            visit->finished = true;
            reply->deleteLater();
        });
        // Returns true at once while the page is still loading, so tests wait for the Visit's
        // finished flag.
        return true;
    };
}

DesktopGoogleSignInClient::OpenUrl TestBrowser::idleOpener()
{
    return [this](const QUrl &url) {
        auto visit = std::make_shared<Visit>();
        visit->opened = url;
        m_visits.append(visit);
        return true;
    };
}

DesktopGoogleSignInClient::OpenUrl TestBrowser::failingOpener()
{
    return [](const QUrl &) { return false; };
}

} // namespace noonstride::testing
