#pragma once

#include <QUrl>

namespace noonstride {

// Whether a URL may carry a credential: HTTPS anywhere, plain HTTP only to this machine (a loopback
// address or "localhost"), where tests and a local demo run their servers.
bool isSecureOrLoopbackUrl(const QUrl &url);

} // namespace noonstride
