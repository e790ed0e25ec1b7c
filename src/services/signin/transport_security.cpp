/*
 * Accepts https with any host, and http only for "localhost" or an IP literal that is a loopback
 * address.
 */
#include "services/signin/transport_security.h"

#include <QHostAddress>

namespace noonstride {

bool isSecureOrLoopbackUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    if (scheme != QLatin1String("http")) {
        return false;
    }
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    QHostAddress address;
    // A host name other than "localhost" fails setAddress, so it is refused.
    return address.setAddress(host) && address.isLoopback();
}

} // namespace noonstride
