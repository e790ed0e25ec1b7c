#pragma once

// Plays the user's browser on the demo provider's sign-in page, over plain HTTP: loads the
// authorization URL the program opened, submits the page's form (the hidden request fields it carries,
// plus the name and e-mail address) with Continue or Cancel, and follows the provider's redirect to the
// program's loopback listener, as a browser would.
//
// The program's listener runs on its own event loop, so a test hands the browser the URL and goes on
// running that loop:
//
//     noonstride::server::testing::DemoBrowser browser;
//     options.openUrl = [&](const QUrl &url) { browser.open(url.toString().toStdString()); return true; };
//     ... co_await / QSignalSpy the sign-in ...
//     const auto visit = browser.wait();   // what the browser saw
#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace noonstride::server::testing {

struct DemoSignInChoice
{
    std::string name = "テスト 花子";
    std::string email = "hanako.test@example.com";
    // Press Cancel instead of Continue.
    bool cancel = false;
    // Stop at the provider's redirect instead of following it to the program's listener.
    bool followRedirect = true;
};

struct DemoBrowserVisit
{
    int pageStatus = 0;     // the authorization page
    int decisionStatus = 0; // the form's submission: 302 when the provider redirects
    std::string location;   // where it redirects, as sent: redirect_uri?code=...&state=... or ?error=...
    int callbackStatus = 0; // the program's listener, when the redirect was followed
    std::string failure;    // what went wrong, empty when every step got an answer
};

class DemoBrowser
{
public:
    explicit DemoBrowser(DemoSignInChoice choice = {}) : m_choice(std::move(choice)) {}
    ~DemoBrowser();
    DemoBrowser(const DemoBrowser &) = delete;
    DemoBrowser &operator=(const DemoBrowser &) = delete;

    // All steps on the calling thread.
    static DemoBrowserVisit visit(const std::string &authorizationUrl, const DemoSignInChoice &choice);

    // The same on a thread of its own; wait() joins it. One visit at a time.
    void open(const std::string &authorizationUrl);
    // True once the visit has ended; the program's loopback listener needs its event loop running until
    // then, so a test on that loop polls this before wait().
    bool finished() const { return m_finished; }
    DemoBrowserVisit wait();

private:
    DemoSignInChoice m_choice;
    std::thread m_thread;
    DemoBrowserVisit m_visit;
    std::atomic_bool m_finished{false};
};

} // namespace noonstride::server::testing
