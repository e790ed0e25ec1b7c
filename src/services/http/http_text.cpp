/*
 * Turns reply bytes into text by the charset named in Content-Type. parseMediaType splits the
 * header into a lower-case MIME type and an optional charset. decodeHttpText then chooses a
 * decoder: Qt's UTF-8 decoder for UTF-8, iconv for any other named charset, and Latin-1 when no
 * charset is given for non-JSON or when iconv does not know the name. Bytes that are invalid in
 * the chosen charset raise HttpTextFailure; Latin-1 never fails, since every byte maps to a
 * character.
 */
#include "services/http/http_text.h"

#include "services/http/http_failures.h"

#include <QList>
#include <QStringDecoder>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <memory>

namespace noonstride {
namespace {

QString decodeUtf8(const QByteArray &body)
{
    // The whole body is decoded in one stateless call, so hasError afterwards covers every
    // sequence in it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw HttpTextFailure("UTF-8");
    return text;
}

// Any other charset goes through the C library's converter; none when it does not know the name.
std::optional<QString> decodeWithIconv(const QByteArray &body, const QByteArray &charset)
{
    const iconv_t converter = iconv_open("UTF-8", charset.constData());
    // iconv_open signals an unknown or unsupported charset name with (iconv_t)-1.
    if (converter == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
        return std::nullopt;
    // Closes the converter on every exit, including the HttpTextFailure thrown from convert.
    const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, iconv_close);

    // A copy, because iconv advances a non-const char pointer over its input.
    QByteArray input = body;
    char *in = input.data();
    std::size_t inLeft = static_cast<std::size_t>(input.size());
    // The first guess is 4 output bytes per input byte plus 16; E2BIG doubles it until the output
    // fits.
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    std::size_t written = 0;
    const auto convert = [&](char **source, std::size_t *sourceLeft) {
        for (;;) {
            char *out = output.data() + written;
            std::size_t outLeft = static_cast<std::size_t>(output.size()) - written;
            const std::size_t result = iconv(converter, source, sourceLeft, &out, &outLeft);
            // Recomputed even when iconv fails, so output written before E2BIG is kept and the
            // next pass resumes after it.
            written = static_cast<std::size_t>(out - output.data());
            if (result != static_cast<std::size_t>(-1))
                return;
            // Any error other than lack of room, such as an invalid or incomplete input sequence,
            // means the body is not valid in this charset.
            if (errno != E2BIG)
                throw HttpTextFailure(charset);
            output.resize(output.size() * 2);
        }
    };
    convert(&in, &inLeft);
    convert(nullptr, nullptr); // ends a stateful encoding such as ISO-2022-JP
    return QString::fromUtf8(output.constData(), static_cast<qsizetype>(written));
}

} // namespace

MediaType parseMediaType(const QByteArray &contentType)
{
    MediaType result;
    const QList<QByteArray> parts = contentType.split(';');
    // The MIME type is the part before the first ';'. For example, "Application/JSON;
    // charset=\"UTF-8\"" gives "application/json" and charset UTF-8, with the quotes removed and
    // the case kept.
    result.mimeType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // A later charset parameter overrides an earlier one. "charset=" with no value gives an
        // empty charset, which decodeHttpText treats as missing.
        result.charset = value;
    }
    return result;
}

bool isJsonMimeType(const QByteArray &mimeType)
{
    return mimeType.endsWith("/json") || mimeType.endsWith("+json");
}

QString decodeHttpText(const QByteArray &body, const QByteArray &contentType)
{
    const MediaType mediaType = parseMediaType(contentType);
    if (!mediaType.charset || mediaType.charset->isEmpty())
        return isJsonMimeType(mediaType.mimeType) ? decodeUtf8(body) : QString::fromLatin1(body);
    const QByteArray charset = mediaType.charset->toLower();
    // The comparison is case-insensitive, but iconv receives the charset as written.
    if (charset == "utf-8" || charset == "utf8")
        return decodeUtf8(body);
    if (std::optional<QString> text = decodeWithIconv(body, *mediaType.charset))
        return *text;
    // A charset nobody here can decode is treated like a missing one for non-JSON replies.
    return QString::fromLatin1(body);
}

} // namespace noonstride
