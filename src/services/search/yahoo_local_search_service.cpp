#include "yahoo_local_search_service.h"

#include "rules/floor_parser.h"
#include "rules/unicode_text.h"
#include "services/search/place_ranking.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iconv.h>
#include <memory>
#include <qcoro/qcoronetworkreply.h>
#include <string>
#include <utility>

namespace noonstride {

namespace {

using Settings = YahooLocalSearchService::Settings;

// Deeper replies are refused: writing such a value back as text would exhaust the stack.
constexpr int maxJsonNestingDepth = 256;

// ---- request ----------------------------------------------------------------------------------------

QByteArray encodedQuery(const QList<std::pair<QString, QString>> &parameters)
{
    QByteArray query;
    for (const auto &[key, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        // Everything but the unreserved characters is percent-encoded as UTF-8 (a space as %20).
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return query;
}

QList<std::pair<QString, QString>> searchParameters(const std::optional<BaseLocation> &baseLocation,
                                                    bool limitToWalkRadius, const QString &queryVariant)
{
    QList<std::pair<QString, QString>> parameters{
        {QStringLiteral("query"), queryVariant},
        {QStringLiteral("output"), QStringLiteral("json")},
        {QStringLiteral("detail"), QStringLiteral("full")},
        {QStringLiteral("results"), QString::fromLatin1(YahooLocalSearchService::resultsPerRequest)},
    };
    if (baseLocation) {
        parameters.append({QStringLiteral("sort"), QStringLiteral("geo")});
        parameters.append({QStringLiteral("lat"), formatYahooCoordinate(baseLocation->lat())});
        parameters.append({QStringLiteral("lon"), formatYahooCoordinate(baseLocation->lng())});
    }
    if (limitToWalkRadius)
        parameters.append(
            {QStringLiteral("dist"), QString::fromLatin1(YahooLocalSearchService::walkRadiusKilometers)});
    return parameters;
}

QUrl buildRequestUrl(const Settings &settings, const std::optional<BaseLocation> &baseLocation,
                     bool limitToWalkRadius, const QString &queryVariant)
{
    QList<std::pair<QString, QString>> parameters =
        searchParameters(baseLocation, limitToWalkRadius, queryVariant);
    QUrl url;
    if (!settings.yahooProxyBaseUrl.isEmpty()) {
        url = QUrl(settings.yahooProxyBaseUrl, QUrl::TolerantMode);
        if (!url.isValid())
            throw YahooTransportFailure(QStringLiteral("Invalid proxy URL: %1").arg(url.errorString()));
        const QString scheme = url.scheme().toLower();
        if (scheme != u"http" && scheme != u"https")
            throw YahooTransportFailure(
                QStringLiteral("Invalid proxy URL: unsupported scheme \"%1\" (http or https expected)")
                    .arg(url.scheme()));
        if (url.host().isEmpty())
            throw YahooTransportFailure(QStringLiteral("Invalid proxy URL: no host"));
    } else {
        url = settings.options.endpointBase;
        url.setPath(QString::fromLatin1(YahooLocalSearchService::localSearchPath));
        // The application key goes to Yahoo only, never to the proxy.
        parameters.prepend({QStringLiteral("appid"), settings.yahooApiKey});
    }
    url.setQuery(QString::fromLatin1(encodedQuery(parameters)), QUrl::StrictMode);
    return url;
}

// ---- reply ------------------------------------------------------------------------------------------

struct HttpResponse
{
    int statusCode = 0;
    QByteArray contentType;
    QByteArray body;
};

// What the read-as-it-arrives handler collects; shared with the handler so that neither side dangles.
struct ReplyBody
{
    QByteArray bytes;
    bool tooLarge = false;
};

// Deletes the reply however the request ends: later, because it may still be inside one of its own
// signals, and aborted first when it never finished (so that it stops using the network).
struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const
    {
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
};

QString describeBytes(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes % mebibyte == 0)
        return QStringLiteral("%1 MiB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString describeDuration(std::chrono::milliseconds duration)
{
    return QStringLiteral("%1 s").arg(QString::number(static_cast<double>(duration.count()) / 1000.0));
}

QCoro::Task<HttpResponse> httpGet(QPointer<QNetworkAccessManager> network, QUrl url,
                                  YahooTransportOptions options)
{
    if (!network)
        throw YahooTransportFailure(QStringLiteral("Yahoo API request failed: the network is not available"));

    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(options.transferTimeout.count()));
    // A plain GET: no cookies from the shared manager's jar go out, none come back into it.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    const std::unique_ptr<QNetworkReply, ReplyDeleter> owned(network->get(request));
    const QPointer<QNetworkReply> reply(owned.get());

    auto body = std::make_shared<ReplyBody>();
    const qint64 maxBytes = options.maxReplyBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply = reply.data(), body, maxBytes] {
        if (body->tooLarge)
            return;
        body->bytes += reply->readAll();
        if (body->bytes.size() > maxBytes) {
            body->tooLarge = true;
            body->bytes.clear();
            // Last statement: aborting finishes the reply, which may resume (and end) the search.
            reply->abort();
        }
    });

    co_await reply.data();

    if (!reply)
        throw YahooTransportFailure(QStringLiteral("Yahoo API request failed: the request was cancelled"));
    if (!body->tooLarge) {
        body->bytes += reply->readAll();
        body->tooLarge = body->bytes.size() > maxBytes;
    }
    if (body->tooLarge)
        throw YahooTransportFailure(
            QStringLiteral("Yahoo API reply is larger than %1; the request was aborted")
                .arg(describeBytes(maxBytes)));

    const QNetworkReply::NetworkError error = reply->error();
    // Nothing but the transfer time-out aborts the reply here.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw YahooTransportFailure(QStringLiteral("Yahoo API request timed out: no data for %1")
                                        .arg(describeDuration(options.transferTimeout)));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw YahooTransportFailure(
            error != QNetworkReply::NoError
                ? reply->errorString()
                : QStringLiteral("Yahoo API request failed: no HTTP status received"));
    }
    const int statusCode = status.toInt();
    // Qt reports 4xx/5xx as errors too; those are status failures, not transport failures.
    if (statusCode == 200 && error != QNetworkReply::NoError)
        throw YahooTransportFailure(reply->errorString());

    co_return HttpResponse{
        .statusCode = statusCode,
        .contentType = reply->rawHeader("Content-Type"),
        .body = std::move(body->bytes),
    };
}

// ---- charset ----------------------------------------------------------------------------------------

struct MediaType
{
    QByteArray mimeType; // lower case, e.g. "application/json"
    std::optional<QByteArray> charset;
};

MediaType parseMediaType(const QByteArray &contentType)
{
    MediaType result;
    const QList<QByteArray> parts = contentType.split(';');
    result.mimeType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts[i].trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray value = part.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        result.charset = value;
    }
    return result;
}

bool isJsonMimeType(const QByteArray &mimeType)
{
    return mimeType.endsWith("/json") || mimeType.endsWith("+json");
}

[[noreturn]] void failCharset(const QByteArray &charset)
{
    throw YahooResponseFormatFailure(
        QStringLiteral("Yahoo API response is not valid %1 text").arg(QString::fromLatin1(charset)));
}

QString decodeUtf8(const QByteArray &body)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError())
        failCharset("UTF-8");
    return text;
}

// Any other charset goes through the C library's converter; none when it does not know the name.
std::optional<QString> decodeWithIconv(const QByteArray &body, const QByteArray &charset)
{
    const iconv_t converter = iconv_open("UTF-8", charset.constData());
    if (converter == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
        return std::nullopt;
    const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, iconv_close);

    QByteArray input = body;
    char *in = input.data();
    std::size_t inLeft = static_cast<std::size_t>(input.size());
    QByteArray output(input.size() * 4 + 16, Qt::Uninitialized);
    std::size_t written = 0;
    const auto convert = [&](char **source, std::size_t *sourceLeft) {
        for (;;) {
            char *out = output.data() + written;
            std::size_t outLeft = static_cast<std::size_t>(output.size()) - written;
            const std::size_t result = iconv(converter, source, sourceLeft, &out, &outLeft);
            written = static_cast<std::size_t>(out - output.data());
            if (result != static_cast<std::size_t>(-1))
                return;
            if (errno != E2BIG)
                failCharset(charset);
            output.resize(output.size() * 2);
        }
    };
    convert(&in, &inLeft);
    convert(nullptr, nullptr); // ends a stateful encoding such as ISO-2022-JP
    return QString::fromUtf8(output.constData(), static_cast<qsizetype>(written));
}

// ---- response JSON ----------------------------------------------------------------------------------

QString kindName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object:
        return QStringLiteral("an object");
    case Json::value_t::array:
        return QStringLiteral("a list");
    case Json::value_t::string:
        return QStringLiteral("a text");
    case Json::value_t::boolean:
        return QStringLiteral("a boolean");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return QStringLiteral("a number");
    default:
        return QStringLiteral("null");
    }
}

[[noreturn]] void failKind(const QString &path, const Json &value, const char *expected)
{
    throw YahooResponseFormatFailure(QStringLiteral("Yahoo API response: %1 is %2, not %3")
                                         .arg(path, kindName(value), QString::fromLatin1(expected)));
}

// The member `key`, or nullptr when it is absent or null.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

std::optional<QString> optionalText(const Json &object, const char *key, const QString &objectPath)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        failKind(objectPath + u'.' + QString::fromLatin1(key), *value, "a text");
    return QString::fromStdString(value->get<std::string>());
}

const Json *optionalObject(const Json &object, const char *key, const QString &objectPath)
{
    const Json *value = member(object, key);
    if (value && !value->is_object())
        failKind(objectPath + u'.' + QString::fromLatin1(key), *value, "an object");
    return value;
}

// A number as text the way the service's own clients show it: integral values keep ".0".
QString formatNumber(const Json &value)
{
    if (value.is_number_unsigned())
        return QString::number(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return QString::number(value.get<std::int64_t>());
    return formatYahooCoordinate(value.get<double>());
}

// The text form of any value (used for a building's "Floor", which may be given in any kind).
QString textForm(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return formatNumber(value);
    case Json::value_t::array: {
        QStringList elements;
        for (const Json &element : value)
            elements.append(textForm(element));
        return u'[' + elements.join(QStringLiteral(", ")) + u']';
    }
    case Json::value_t::object: {
        QStringList members;
        for (const auto &[key, element] : value.items())
            members.append(QString::fromStdString(key) + QStringLiteral(": ") + textForm(element));
        return u'{' + members.join(QStringLiteral(", ")) + u'}';
    }
    default:
        return QStringLiteral("null");
    }
}

// A number in the coordinates text; none when the part is not a finite number.
std::optional<double> parseCoordinate(QStringView part)
{
    const QStringView trimmed = trimUnicodeWhiteSpace(part);
    QByteArray latin = trimmed.toLatin1();
    if (latin.startsWith('+') && !latin.startsWith("+-") && !latin.startsWith("++"))
        latin.remove(0, 1);
    if (latin.isEmpty() || trimmed.size() != latin.size() + (trimmed.startsWith(u'+') ? 1 : 0))
        return std::nullopt;
    double value = 0.0;
    const char *end = latin.constData() + latin.size();
    const auto [ptr, error] = std::from_chars(latin.constData(), end, value, std::chars_format::general);
    if (error != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

class NestingTooDeep : public std::exception
{
};

Json parseReplyJson(const QString &text)
{
    const std::string utf8 = text.toStdString();
    try {
        return Json::parse(utf8, [](int depth, Json::parse_event_t event, Json &) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth > maxJsonNestingDepth)
                throw NestingTooDeep();
            return true;
        });
    } catch (const Json::parse_error &error) {
        throw YahooResponseFormatFailure(
            QStringLiteral("Yahoo API response is not valid JSON: %1").arg(QString::fromUtf8(error.what())));
    } catch (const NestingTooDeep &) {
        throw YahooResponseFormatFailure(
            QStringLiteral("Yahoo API response is nested more than %1 levels deep").arg(maxJsonNestingDepth));
    }
}

QList<Place> placesFromResponse(const QString &text, const QString &queryVariant)
{
    const Json document = parseReplyJson(text);
    if (!document.is_object())
        failKind(QStringLiteral("the body"), document, "an object");
    const Json *features = member(document, "Feature");
    if (!features)
        return {};
    if (!features->is_array())
        failKind(QStringLiteral("Feature"), *features, "a list");
    QList<Place> places;
    places.reserve(static_cast<qsizetype>(features->size()));
    qsizetype index = 0;
    for (const Json &feature : *features)
        places.append(YahooLocalSearchService::placeFromFeature(feature, queryVariant, index++));
    return places;
}

// ---- search -----------------------------------------------------------------------------------------

QCoro::Task<QList<Place>> searchSingleQuery(Settings settings, QPointer<QNetworkAccessManager> network,
                                            std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                            QString queryVariant)
{
    const QUrl url = buildRequestUrl(settings, baseLocation, limitToWalkRadius, queryVariant);
    const HttpResponse response = co_await httpGet(network, url, settings.options);
    if (response.statusCode != 200)
        throw YahooApiRequestFailure(response.statusCode);
    const QString text = decodeYahooReplyText(response.body, response.contentType);
    co_return placesFromResponse(text, queryVariant);
}

// Every variant in turn, never in parallel; the places of all of them in one list.
QCoro::Task<QList<Place>> searchAllVariants(Settings settings, QPointer<QNetworkAccessManager> network,
                                            std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                            QStringList variants)
{
    QList<Place> collected;
    for (const QString &variant : variants)
        collected.append(
            co_await searchSingleQuery(settings, network, baseLocation, limitToWalkRadius, variant));
    co_return collected;
}

bool shouldRetryBroaderYahooSearch(const std::optional<BaseLocation> &baseLocation, bool limitToWalkRadius,
                                   SearchPurpose purpose, const QList<Place> &ranked)
{
    return limitToWalkRadius && purpose == SearchPurpose::lunchPlace && baseLocation && ranked.isEmpty();
}

// Everything the search needs is held by value here, so the service may be destroyed while it runs.
QCoro::Task<QList<Place>> runSearch(Settings settings, QPointer<QNetworkAccessManager> network,
                                    std::optional<BaseLocation> baseLocation, bool limitToWalkRadius,
                                    QString query, SearchPurpose purpose)
{
    const QStringList variants = YahooLocalSearchService::queryVariants(query, purpose);
    const QString trimmedQuery = variants.value(0);

    QList<Place> collected =
        co_await searchAllVariants(settings, network, baseLocation, limitToWalkRadius, variants);
    QList<Place> ranked = rankPlaces(baseLocation, true, collected, purpose, trimmedQuery);
    if (shouldRetryBroaderYahooSearch(baseLocation, limitToWalkRadius, purpose, ranked)) {
        collected = co_await searchAllVariants(settings, network, baseLocation, false, variants);
        ranked = rankPlaces(baseLocation, true, collected, purpose, trimmedQuery);
    }
    if (purpose == SearchPurpose::baseLocation)
        ranked = collapseBaseLocationCandidates(prependInferredBaseCandidate(trimmedQuery, ranked));
    co_return ranked;
}

} // namespace

YahooApiRequestFailure::YahooApiRequestFailure(int statusCode)
    : Failure(QStringLiteral("Exception: Yahoo API request failed: %1").arg(statusCode)),
      m_statusCode(statusCode)
{
}

YahooLocalSearchService::YahooLocalSearchService(QString yahooApiKey, QString yahooProxyBaseUrl,
                                                 QNetworkAccessManager &network,
                                                 YahooTransportOptions options)
    : m_settings{std::move(yahooApiKey), std::move(yahooProxyBaseUrl), std::move(options)},
      m_network(&network)
{
}

QCoro::Task<QList<Place>> YahooLocalSearchService::search(std::optional<BaseLocation> baseLocation,
                                                          bool limitToWalkRadius, QString query,
                                                          SearchPurpose purpose)
{
    return runSearch(m_settings, m_network, std::move(baseLocation), limitToWalkRadius, std::move(query),
                     purpose);
}

QUrl YahooLocalSearchService::requestUrl(const std::optional<BaseLocation> &baseLocation,
                                         bool limitToWalkRadius, const QString &queryVariant) const
{
    return buildRequestUrl(m_settings, baseLocation, limitToWalkRadius, queryVariant);
}

QStringList YahooLocalSearchService::queryVariants(const QString &query, SearchPurpose purpose)
{
    const QString trimmed = trimUnicodeWhiteSpace(query).toString();
    QStringList variants{trimmed};
    if (purpose == SearchPurpose::baseLocation) {
        QString compact;
        compact.reserve(trimmed.size());
        for (const QChar c : trimmed) {
            if (!isEcmaScriptWhiteSpace(c.unicode()))
                compact.append(c);
        }
        if (!compact.isEmpty() && !variants.contains(compact))
            variants.append(compact);
    }
    return variants;
}

Json YahooLocalSearchService::firstMap(const Json &value)
{
    if (value.is_array() && !value.empty() && value.front().is_object())
        return value.front();
    if (value.is_object())
        return value;
    return Json::object();
}

Place YahooLocalSearchService::placeFromFeature(const Json &feature, const QString &queryVariant,
                                                qsizetype featureIndex)
{
    const QString path = QStringLiteral("Feature[%1]").arg(featureIndex);
    if (!feature.is_object())
        failKind(path, feature, "an object");

    const std::optional<QString> gid = optionalText(feature, "Gid", path);
    const std::optional<QString> id = optionalText(feature, "Id", path);
    const std::optional<QString> name = optionalText(feature, "Name", path);

    std::optional<QString> coordinates;
    const QString geometryPath = path + QStringLiteral(".Geometry");
    if (const Json *geometry = optionalObject(feature, "Geometry", path))
        coordinates = optionalText(*geometry, "Coordinates", geometryPath);

    std::optional<QString> address;
    std::optional<QString> floorName;
    std::optional<QString> buildingName;
    std::optional<QString> buildingFloor;
    QStringList genreNames;
    const QString propertyPath = path + QStringLiteral(".Property");
    if (const Json *property = optionalObject(feature, "Property", path)) {
        address = optionalText(*property, "Address", propertyPath);
        if (const Json *placeInfo = optionalObject(*property, "PlaceInfo", propertyPath))
            floorName = optionalText(*placeInfo, "FloorName", propertyPath + QStringLiteral(".PlaceInfo"));

        const Json *buildingValue = member(*property, "Building");
        const Json building = buildingValue ? firstMap(*buildingValue) : Json::object();
        const QString buildingPath =
            propertyPath + (buildingValue && buildingValue->is_array() ? QStringLiteral(".Building[0]")
                                                                       : QStringLiteral(".Building"));
        buildingName = optionalText(building, "Name", buildingPath);
        if (const Json *floor = member(building, "Floor"))
            buildingFloor = textForm(*floor);

        if (const Json *genres = member(*property, "Genre")) {
            const QString genrePath = propertyPath + QStringLiteral(".Genre");
            if (!genres->is_array())
                failKind(genrePath, *genres, "a list");
            qsizetype genreIndex = 0;
            for (const Json &genre : *genres) {
                if (!genre.is_object())
                    failKind(QStringLiteral("%1[%2]").arg(genrePath).arg(genreIndex), genre, "an object");
                ++genreIndex;
                const auto genreName = genre.find("Name");
                if (genreName != genre.end() && genreName->is_string() &&
                    !genreName->get_ref<const std::string &>().empty())
                    genreNames.append(QString::fromStdString(genreName->get<std::string>()));
            }
        }
    }

    // "lon,lat"; a missing text counts as "0,0" and a part that is not a number as 0.
    const QStringList parts = coordinates.value_or(QStringLiteral("0,0")).split(u',');
    const double lat = parts.size() > 1 ? parseCoordinate(parts[1]).value_or(0.0) : 0.0;
    const double lng = parseCoordinate(parts[0]).value_or(0.0);

    const QString providerPlaceId = gid ? *gid : id ? *id : QStringLiteral("unknown");
    const QString floorLabel = floorName ? *floorName : buildingFloor.value_or(QString());

    return Place({
        .id = QStringLiteral("yahoo-") + providerPlaceId,
        .provider = QStringLiteral("yahoo"),
        .providerPlaceId = providerPlaceId,
        .name = name.value_or(queryVariant),
        .lat = lat,
        .lng = lng,
        .address = address.value_or(QString()),
        .buildingName = buildingName.value_or(QString()),
        .floorLabel = floorLabel,
        .floorNumber = parseFloorNumber(floorLabel),
        .entranceFloorLabel = QString(),
        .entranceFloorNumber = std::nullopt,
        .hasElevator = true,
        .elevatorRideCount = std::nullopt,
        .category = genreNames.join(QStringLiteral(", ")),
        .rawPayload = QString::fromStdString(feature.dump()),
    });
}

QString formatYahooCoordinate(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Fixed notation without a precision is the shortest text that reads back to the same double.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
    Q_ASSERT(error == std::errc());
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString decodeYahooReplyText(const QByteArray &body, const QByteArray &contentType)
{
    const MediaType mediaType = parseMediaType(contentType);
    if (!mediaType.charset)
        return isJsonMimeType(mediaType.mimeType) ? decodeUtf8(body) : QString::fromLatin1(body);
    const QByteArray charset = mediaType.charset->toLower();
    if (charset == "utf-8" || charset == "utf8")
        return decodeUtf8(body);
    if (std::optional<QString> text = decodeWithIconv(body, *mediaType.charset))
        return *text;
    // A charset nobody here can decode is treated like a missing one for non-JSON replies.
    return QString::fromLatin1(body);
}

} // namespace noonstride
