/*
 * Builds the debug view of a Yahoo place. The stored raw payload text is parsed leniently into a
 * JSON object, and fixed label and value lines are read from its Property, Building, PlaceInfo and
 * Geometry members. Each lookup tolerates missing or wrongly typed members and gives empty text
 * instead of failing.
 */
#include "yahoo_debug.h"

#include "rules/unicode_text.h"

#include <QStringList>

namespace noonstride {
namespace {

// The member when it is an object, else an empty object.
const Json &objectMember(const Json &object, const char *key)
{
    // The result is returned by reference, so a static empty object stands in for anything
    // missing.
    static const Json empty = Json::object();
    if (!object.is_object())
        return empty;
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : empty;
}

// A member's text form: a text as it is, other values as compact JSON, absent or null as empty text.
QString memberText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // An indent of -1 gives one line, and replace swaps invalid UTF-8 for a replacement character
    // instead of throwing.
    return QString::fromStdString(it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString genreNames(const Json &property)
{
    const auto genres = property.find("Genre");
    if (genres == property.end() || !genres->is_array())
        return QString();
    QStringList names;
    // Entries that are not objects, or whose Name is not text, are skipped; the names join with
    // commas, as in "Ramen, Cafe".
    for (const Json &genre : *genres) {
        if (!genre.is_object())
            continue;
        const auto name = genre.find("Name");
        if (name != genre.end() && name->is_string())
            names.append(QString::fromStdString(name->get<std::string>()));
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

Json parseRawPayload(QStringView text)
{
    if (trimUnicodeWhiteSpace(text).isEmpty())
        return Json::object();
    // The non-throwing parse: passing false disables exceptions and marks bad input as discarded.
    Json parsed = Json::parse(text.toUtf8().toStdString(), nullptr, false);
    // A valid array or number counts as bad input too, since only an object has the members read
    // below.
    if (parsed.is_discarded() || !parsed.is_object())
        return Json::object();
    return parsed;
}

QString formatRawPayload(const QString &text)
{
    const Json payload = parseRawPayload(text);
    // An empty object, whether parsed as such or produced from bad text, shows the raw text
    // itself, or a placeholder when there is none.
    if (payload.empty())
        return text.isEmpty() ? QStringLiteral("No raw payload") : text;
    // Pretty-printed with a two-space indent.
    return QString::fromStdString(payload.dump(2, ' ', false, Json::error_handler_t::replace));
}

QList<DebugLine> buildYahooDebugSummary(const Place &place)
{
    const Json payload = parseRawPayload(place.rawPayload());
    const Json &property = objectMember(payload, "Property");
    const Json &building = objectMember(property, "Building");
    const Json &placeInfo = objectMember(property, "PlaceInfo");
    const Json &geometry = objectMember(payload, "Geometry");

    QString genre = genreNames(property);
    // Without any Genre names, the place's own category stands in.
    if (genre.isEmpty())
        genre = place.category();

    return {
        {QStringLiteral("ProviderPlaceId"), place.providerPlaceId()},
        {QStringLiteral("Name"), place.name()},
        {QStringLiteral("Address"), place.address()},
        {QStringLiteral("Genre"), genre},
        {QStringLiteral("Building.Name"), memberText(building, "Name")},
        {QStringLiteral("PlaceInfo.FloorName"), memberText(placeInfo, "FloorName")},
        {QStringLiteral("Building.Floor"), memberText(building, "Floor")},
        {QStringLiteral("Coordinates"), memberText(geometry, "Coordinates")},
    };
}

bool showsYahooDebugTools(const Place &place, bool debugEnabled)
{
    // Only for places whose provider is "yahoo", and only when debug is enabled.
    return debugEnabled && place.provider() == QLatin1String("yahoo");
}

} // namespace noonstride
