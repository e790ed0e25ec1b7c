#pragma once

// A signed-in session for the benchmarks: the real sign-in service, restoring a remembered Google account
// at start and exchanging its token with a stand-in backend on 127.0.0.1, so that AppRoot shows the
// signed-in home screen as it does for a user who signed in before.
#include "services/config/local_config_service.h"
#include "services/signin/google_auth_service.h"
#include "services/signin/google_sign_in_client.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <memory>

namespace noonstride::bench {

class SignedInSession
{
public:
    SignedInSession();
    ~SignedInSession();
    SignedInSession(const SignedInSession &) = delete;
    SignedInSession &operator=(const SignedInSession &) = delete;

    // Starts the sign-in service's initialisation; the user is signed in once it has ended.
    void start();
    GoogleAuthService &auth() { return *m_auth; }

private:
    class Backend;
    class RememberedAccount;
    class Configuration;

    std::unique_ptr<Backend> m_backend;
    std::unique_ptr<RememberedAccount> m_client;
    std::unique_ptr<Configuration> m_configuration;
    std::unique_ptr<LocalConfigService> m_configService;
    QNetworkAccessManager m_network;
    std::unique_ptr<GoogleAuthService> m_auth;
};

} // namespace noonstride::bench
