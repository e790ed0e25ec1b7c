#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace noonstride {

// The parts of a Content-Type header this program reads.
struct MediaType
{
    QByteArray mimeType; // lower case, e.g. "application/json"
    std::optional<QByteArray> charset;
};

MediaType parseMediaType(const QByteArray &contentType);
// "application/json" and the "+json" types.
bool isJsonMimeType(const QByteArray &mimeType);

// The text of a reply body decoded by the charset its Content-Type declares; JSON without a charset is
// UTF-8, anything else without one (or with a charset this system cannot decode) Latin-1. Fails with
// HttpTextFailure when the bytes are not valid in that charset.
QString decodeHttpText(const QByteArray &body, const QByteArray &contentType);

} // namespace noonstride
