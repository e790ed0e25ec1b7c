/*
 * Turns a reply of the Yahoo local search service into Place records. decodeYahooReplyText decodes
 * the body bytes by their declared charset. placesFromYahooReply then parses the text with a
 * parser callback that refuses deep nesting and caps how many "Feature" elements are kept, and
 * maps each kept element through placeFromYahooFeature. Every member read goes through small
 * helpers that treat absent and null alike. A present member of the wrong kind throws
 * YahooResponseFormatFailure with a dotted path such as "Feature[3].Property.Genre". The helpers
 * keep no state between calls, so the public functions can be called in any order.
 */
#include "services/search/yahoo_reply.h"

#include "rules/floor_parser.h"
#include "rules/unicode_text.h"
#include "services/http/http_failures.h"
#include "services/http/http_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace noonstride {

namespace {

// Signed, unsigned and floating numbers all read "a number" in messages; null and every other kind
// fall to "null".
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

// It always throws, so callers use it after a failed kind check with no return after it. For
// example, path "Feature[0].Name", value 5 and expected "a text" give "Yahoo API response:
// Feature[0].Name is a number, not a text".
[[noreturn]] void failKind(const QString &path, const Json &value, const char *expected)
{
    throw YahooResponseFormatFailure(QStringLiteral("Yahoo API response: %1 is %2, not %3")
                                         .arg(path, kindName(value), QString::fromLatin1(expected)));
}

// The member `key`, or nullptr when it is absent or null.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    // An explicit null is reported exactly like a missing key, so every reader below treats
    // "Name": null as no name.
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// A present member that is not a string is never coerced: it throws with its full path, for
// example "Feature[2].Property.Address".
std::optional<QString> optionalText(const Json &object, const char *key, const QString &objectPath)
{
    const Json *value = member(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        failKind(objectPath + u'.' + QString::fromLatin1(key), *value, "a text");
    // get<std::string> yields the UTF-8 bytes the parser stored, and fromStdString decodes them as
    // UTF-8.
    return QString::fromStdString(value->get<std::string>());
}

// The returned pointer points into `object` and is valid only as long as that object lives.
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
    // Unsigned is checked first because is_number_integer is also true for unsigned values, and
    // reading 18446744073709551615 as int64 would not keep it exact.
    if (value.is_number_unsigned())
        return QString::number(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return QString::number(value.get<std::int64_t>());
    // Floating values go through formatYahooCoordinate, so 3.0 becomes "3.0" and 2.5 stays "2.5".
    return formatYahooCoordinate(value.get<double>());
}

// The text form of any value (used for a building's "Floor", which may be given in any kind).
QString textForm(const Json &value)
{
    // Recursion depth is bounded because parseReplyJson refuses deeper documents. Strings are not
    // quoted, so a Floor of [1, "B2"] becomes "[1, B2]" and {"n": 2} becomes "{n: 2}", with
    // members in the order items() yields them.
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
    // Trims with the Unicode-aware helper, then strips a single leading plus because from_chars
    // does not accept one. "+-1" and "++1" keep their plus and so fail to parse.
    const QStringView trimmed = trimUnicodeWhiteSpace(part);
    QByteArray latin = trimmed.toLatin1();
    if (latin.startsWith('+') && !latin.startsWith("+-") && !latin.startsWith("++"))
        latin.remove(0, 1);
    // Lengths may differ only by the stripped plus. An empty part gives none. Example: " +139.69 "
    // trims to "+139.69" (7 characters), latin becomes "139.69" (6 characters), 6 + 1 matches, and
    // the result is 139.69.
    if (latin.isEmpty() || trimmed.size() != latin.size() + (trimmed.startsWith(u'+') ? 1 : 0))
        return std::nullopt;
    double value = 0.0;
    const char *end = latin.constData() + latin.size();
    // The general format accepts both plain and exponent forms, so "3.5e1" reads as 35.
    const auto [ptr, error] = std::from_chars(latin.constData(), end, value, std::chars_format::general);
    // Trailing characters ("35.6abc"), out-of-range values and parsed infinities or NaN all give
    // none, which the caller turns into 0.
    if (error != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A separate type thrown from inside the parser callback, so its catch below cannot be confused
// with Json::exception.
class NestingTooDeep : public std::exception
{
};

// Parses the reply, keeping only the first maxYahooFeaturesPerReply elements of the top-level "Feature"
// list: later ones are skipped while parsing, so a reply of thousands costs one pass and no memory.
Json parseReplyJson(const QString &text)
{
    using Event = Json::parse_event_t;
    // toStdString encodes the text as UTF-8 for the parser.
    const std::string utf8 = text.toStdString();
    bool featureKeySeen = false; // the last key of the top-level object was "Feature"
    bool inFeatures = false;     // inside the top-level "Feature" list
    qsizetype featuresKept = 0;
    // depth is the nesting level of the event: keys of the top-level object and the "Feature"
    // list's own start and end come at depth 1, and the list's elements start at depth 2.
    // Returning false drops that value from the result.
    const auto keep = [&](int depth, Event event, Json &parsed) {
        // The check is made on opening brackets only. The top-level value opens at depth 0, so 256
        // nested levels below it are still accepted.
        if ((event == Event::object_start || event == Event::array_start) && depth > maxYahooJsonNestingDepth)
            throw NestingTooDeep();
        // Depth 1 only tracks whether the list now opening belongs to the key "Feature". Its
        // events are always kept.
        if (depth == 1) {
            if (event == Event::key)
                featureKeySeen = parsed.is_string() && parsed.get_ref<const std::string &>() == "Feature";
            else if (event == Event::array_start)
                inFeatures = featureKeySeen;
            else if (event == Event::array_end)
                inFeatures = false;
            return true;
        }
        const bool startsElement =
            event == Event::object_start || event == Event::array_start || event == Event::value;
        // Only the start of a direct element counts, so members nested inside a feature are never
        // counted. The counter is never reset, so every top-level "Feature" list shares one
        // budget. Example with the cap of 100: the 101st element start returns false, featuresKept
        // stays at 100, and every later element is dropped too.
        if (depth == 2 && inFeatures && startsElement) {
            if (featuresKept >= maxYahooFeaturesPerReply)
                return false;
            ++featuresKept;
        }
        return true;
    };
    // Both failure kinds become YahooResponseFormatFailure, so callers catch a single type.
    try {
        return Json::parse(utf8, keep);
    } catch (const NestingTooDeep &) {
        throw YahooResponseFormatFailure(
            QStringLiteral("Yahoo API response is nested more than %1 levels deep")
                .arg(maxYahooJsonNestingDepth));
    } catch (const Json::exception &error) {
        // Syntax errors, and numbers beyond the range of a double (1e400).
        throw YahooResponseFormatFailure(
            QStringLiteral("Yahoo API response is not valid JSON: %1").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace

// Translates HttpTextFailure into the Yahoo format failure, naming the charset that failed.
QString decodeYahooReplyText(const QByteArray &body, const QByteArray &contentType)
{
    try {
        return decodeHttpText(body, contentType);
    } catch (const HttpTextFailure &failure) {
        throw YahooResponseFormatFailure(QStringLiteral("Yahoo API response is not valid %1 text")
                                             .arg(QString::fromLatin1(failure.charset())));
    }
}

QList<Place> placesFromYahooReply(const QString &text, const QString &queryVariant)
{
    const Json document = parseReplyJson(text);
    // A top-level list, text or number is refused before any member is read.
    if (!document.is_object())
        failKind(QStringLiteral("the body"), document, "an object");
    const Json *features = member(document, "Feature");
    // A missing or null "Feature" means no results and returns an empty list, not a failure.
    if (!features)
        return {};
    if (!features->is_array())
        failKind(QStringLiteral("Feature"), *features, "a list");
    QList<Place> places;
    // Thanks to the parse-time cap, the reservation is at most maxYahooFeaturesPerReply.
    places.reserve(static_cast<qsizetype>(features->size()));
    qsizetype index = 0;
    // Indexes count from 0 in reply order. One malformed element throws, and no places from this
    // reply are returned.
    for (const Json &feature : *features)
        places.append(placeFromYahooFeature(feature, queryVariant, index++));
    return places;
}

// Returns a copy. Only the first element of a list is looked at: an empty list, or one whose first
// element is not an object, gives an empty object.
Json firstYahooMap(const Json &value)
{
    if (value.is_array() && !value.empty() && value.front().is_object())
        return value.front();
    if (value.is_object())
        return value;
    return Json::object();
}

Place placeFromYahooFeature(const Json &feature, const QString &queryVariant, qsizetype featureIndex)
{
    const QString path = QStringLiteral("Feature[%1]").arg(featureIndex);
    if (!feature.is_object())
        failKind(path, feature, "an object");

    // Each identifying member must be a text when present. Their absence is handled by the
    // fallbacks below.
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

        // A Building given as text, number or an unusable list becomes an empty object, so its
        // Name and Floor read as absent instead of failing.
        const Json *buildingValue = member(*property, "Building");
        const Json building = buildingValue ? firstYahooMap(*buildingValue) : Json::object();
        // The path names element 0 when Building is a list, so a wrong-kind Name is reported as
        // ".Building[0].Name".
        const QString buildingPath =
            propertyPath + (buildingValue && buildingValue->is_array() ? QStringLiteral(".Building[0]")
                                                                       : QStringLiteral(".Building"));
        buildingName = optionalText(building, "Name", buildingPath);
        // Floor may be any kind and never fails; textForm turns it into text first.
        if (const Json *floor = member(building, "Floor"))
            buildingFloor = textForm(*floor);

        if (const Json *genres = member(*property, "Genre")) {
            const QString genrePath = propertyPath + QStringLiteral(".Genre");
            if (!genres->is_array())
                failKind(genrePath, *genres, "a list");
            qsizetype genreIndex = 0;
            // Every genre must be an object. A Name that is missing, not a string or empty is
            // skipped without an error.
            for (const Json &genre : *genres) {
                if (!genre.is_object())
                    failKind(QStringLiteral("%1[%2]").arg(genrePath).arg(genreIndex), genre, "an object");
                // The index is advanced after the kind check, so the message names the element
                // that failed.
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
    // Example: "139.6941,35.6895" gives lng 139.6941 and lat 35.6895. "139.7" has no second part,
    // so lat is 0. Parts after the second are ignored.
    const double lat = parts.size() > 1 ? parseCoordinate(parts[1]).value_or(0.0) : 0.0;
    const double lng = parseCoordinate(parts[0]).value_or(0.0);

    // Gid wins whenever present, even as an empty text. Id is the next choice, then "unknown".
    const QString providerPlaceId = gid ? *gid : id ? *id : QStringLiteral("unknown");
    // PlaceInfo's FloorName takes precedence over the building's Floor. With no FloorName and a
    // Floor of 3, the label is "3" and floorNumber is whatever parseFloorNumber makes of "3".
    const QString floorLabel = floorName ? *floorName : buildingFloor.value_or(QString());

    // The name falls back to the query variant. The entrance fields stay unset, hasElevator is set
    // to true, and rawPayload keeps the whole feature as compact JSON.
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
    // Non-finite values get fixed words, since to_chars would otherwise write them as "nan" or
    // "inf".
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Fixed notation without a precision is the shortest text that reads back to the same double.
    char buffer[400];
    // The fixed form of any finite double fits in a few hundred characters (the smallest subnormal
    // needs a little over 320), so 400 suffices, and the assertion relies on that.
    const auto [end, error] =
        std::to_chars(std::begin(buffer), std::end(buffer), value, std::chars_format::fixed);
    Q_ASSERT(error == std::errc());
    QString text = QString::fromLatin1(buffer, static_cast<qsizetype>(end - buffer));
    // Example: 35.0 prints as "35" and becomes "35.0"; -0.0 prints as "-0" and becomes "-0.0";
    // 139.6941 is left as it is.
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace noonstride
