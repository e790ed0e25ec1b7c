#include "place_ranking.h"

#include "rules/distance_calculator.h"
#include "rules/unicode_text.h"

#include <QStringView>
#include <algorithm>
#include <cmath>
#include <utility>

namespace noonstride {
namespace {

bool isBlank(const QString &text)
{
    return trimUnicodeWhiteSpace(text).isEmpty();
}

// The address patterns are matched by hand rather than with QRegularExpression: PCRE's \d and \s are
// either ASCII-only or fully Unicode, while these patterns need an ASCII digit next to ECMAScript's white
// space (which includes U+3000 and U+FEFF). A scanner states both classes exactly and tries every start
// position left to right, as a global replace does; neither pattern can match the empty text.

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// End of "\d+\s*<unit>" beginning at `from`, or -1. Greedy matching needs no backtracking here: the
// digits, the white space and the unit are disjoint sets.
template<typename IsUnit> qsizetype matchDigitsThenUnit(QStringView text, qsizetype from, IsUnit isUnit)
{
    qsizetype i = from;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    if (i == from)
        return -1;
    while (i < text.size() && isEcmaScriptWhiteSpace(text[i].unicode()))
        ++i;
    if (i < text.size() && isUnit(text[i].unicode()))
        return i + 1;
    return -1;
}

// "(?:地下)?\d+\s*階", case-sensitive.
qsizetype matchJapaneseFloor(QStringView text, qsizetype at)
{
    const auto isKai = [](char16_t c) { return c == u'階'; };
    if (text.sliced(at).startsWith(u"地下")) {
        const qsizetype end = matchDigitsThenUnit(text, at + 2, isKai);
        if (end >= 0)
            return end;
    }
    return matchDigitsThenUnit(text, at, isKai);
}

// "B?\d+\s*F", case-insensitive. Without the Unicode flag only b and f fold onto B and F.
qsizetype matchWesternFloor(QStringView text, qsizetype at)
{
    const auto isF = [](char16_t c) { return c == u'F' || c == u'f'; };
    if (text[at] == u'B' || text[at] == u'b') {
        const qsizetype end = matchDigitsThenUnit(text, at + 1, isF);
        if (end >= 0)
            return end;
    }
    return matchDigitsThenUnit(text, at, isF);
}

// Linear in the text's length. Both patterns, tried at a digit, read the digit run to its end, the white
// space after it and the character after that; so when the attempt at the run's first digit fails, the
// attempts at its later digits fail the same way and are skipped (a long digit run would otherwise be
// read once per digit).
template<typename Matcher> QString removeMatches(const QString &text, Matcher match)
{
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype end = match(QStringView(text), i);
        if (end > i) {
            i = end;
            continue;
        }
        qsizetype next = i + 1;
        if (isAsciiDigit(text[i])) {
            while (next < text.size() && isAsciiDigit(text[next]))
                ++next;
        }
        result.append(QStringView(text).sliced(i, next - i));
        i = next;
    }
    return result;
}

double distanceToBase(const Place &place, const BaseLocation &base)
{
    return calculateDistanceMeters(place.lat(), place.lng(), base.lat(), base.lng());
}

// Smaller first; a distance that is not a number comes after every number and ties with another one.
int compareDistanceValues(double a, double b)
{
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return int(aNaN) - int(bNaN);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Two distances that differ by the band or less tie; otherwise the nearer first.
int compareBanded(double distanceA, double distanceB)
{
    if (std::abs(distanceA - distanceB) <= placeDistanceBandMeters)
        return 0;
    return compareDistanceValues(distanceA, distanceB);
}

int compareNames(const Place &a, const Place &b)
{
    // QString::compare orders by UTF-16 code units.
    return QString::compare(a.name(), b.name());
}

QString fourDecimals(double value)
{
    return QString::number(value, 'f', 4);
}

// Whether the current place should take the stored duplicate's slot.
bool isBetterDuplicate(const Place &stored, const Place &current)
{
    const bool storedHasFloor = hasFloorMetadata(stored);
    const bool currentHasFloor = hasFloorMetadata(current);
    if (storedHasFloor != currentHasFloor)
        return currentHasFloor;
    return placeMetadataScore(current) > placeMetadataScore(stored);
}

// The normalised texts de-duplication compares.
struct DedupForm
{
    QString name;
    QString address;
};

DedupForm dedupFormOf(const Place &place)
{
    return {normalizePlaceText(place.name()), normalizePlaceAddress(place.address())};
}

QString dedupKeyOf(const Place &place, const DedupForm &form)
{
    if (!form.address.isEmpty())
        return form.name + u'|' + form.address;
    return form.name + u'|' + fourDecimals(place.lat()) + u'|' + fourDecimals(place.lng());
}

bool areLikelyDuplicates(const Place &a, const DedupForm &formA, const Place &b, const DedupForm &formB)
{
    if (formA.name != formB.name)
        return false;
    if (!formA.address.isEmpty() && formA.address == formB.address)
        return true;
    const double distance = calculateDistanceMeters(a.lat(), a.lng(), b.lat(), b.lng());
    return distance <= duplicatePlaceDistanceMeters; // false for NaN
}

// Stable insertion sort. The distance band makes the ranking comparison non-transitive, and
// std::sort / std::stable_sort are undefined for such a comparison (they may even run off the range).
// Insertion sort only ever looks at neighbours inside [0, i], moves each element left past those that
// compare greater, and stops after n(n-1)/2 comparisons at most whatever the answers are. A search ranks
// at most a few hundred places (maxYahooFeaturesPerReply per request), so the quadratic count of cheap
// comparisons does not matter. Within a band the result depends on the input order, like any sort given
// such a comparison.
template<typename T, typename Compare> void insertionSort(QList<T> &items, Compare compare)
{
    for (qsizetype i = 1; i < items.size(); ++i) {
        T current = items[i];
        qsizetype j = i;
        while (j > 0 && compare(items[j - 1], current) > 0) {
            items[j] = std::move(items[j - 1]);
            --j;
        }
        items[j] = std::move(current);
    }
}

// A place with what the ranking compares, computed once instead of at every comparison.
struct RankedPlace
{
    Place place;
    int queryScore = 0;
    int buildingScore = 0;
    double distance = 0.0;
    int metadataScore = 0;
};

} // namespace

QString normalizePlaceText(const QString &text)
{
    const QString lower = text.toLower();
    QString result;
    result.reserve(lower.size());
    for (const QChar c : lower) {
        if (!isEcmaScriptWhiteSpace(c.unicode()))
            result.append(c);
    }
    return result;
}

QString normalizePlaceAddress(const QString &address)
{
    QString text = address;
    text.remove(u'(').remove(u')').remove(u'（').remove(u'）');
    text = removeMatches(text, matchJapaneseFloor);
    text = removeMatches(text, matchWesternFloor);
    return normalizePlaceText(text);
}

bool hasFloorMetadata(const Place &place)
{
    return !isBlank(place.floorLabel()) || place.floorNumber().has_value();
}

int placeMetadataScore(const Place &place)
{
    int score = 0;
    if (!isBlank(place.buildingName()))
        score += 2;
    if (hasFloorMetadata(place))
        score += 3;
    if (!isBlank(place.category()))
        score += 1;
    if (!isBlank(place.address()))
        score += 1;
    return score;
}

int baseLocationBuildingScore(const Place &place)
{
    int score = 0;
    if (!isBlank(place.buildingName()))
        score += 3;
    if (!isBlank(place.address()))
        score += 1;
    return score;
}

int baseLocationQueryScore(const Place &place, const QString &query)
{
    const QString q = normalizePlaceText(query);
    const QString name = normalizePlaceText(place.name());
    const QString building = normalizePlaceText(place.buildingName());
    const QString address = normalizePlaceText(place.address());
    int score = 0;
    if (name == q || building == q)
        score += 6;
    // Every text contains the empty text, as with any substring test.
    if (name.contains(q) || building.contains(q))
        score += 4;
    if (address.contains(q))
        score += 2;
    return score;
}

QString buildPlaceDedupKey(const Place &place)
{
    return dedupKeyOf(place, dedupFormOf(place));
}

bool areLikelyDuplicatePlaces(const Place &a, const Place &b)
{
    return areLikelyDuplicates(a, dedupFormOf(a), b, dedupFormOf(b));
}

QList<Place> deduplicatePlaces(const QList<Place> &places)
{
    // Insertion-ordered map; a replacement keeps the slot of the place it replaces. Each place is
    // normalised once: the comparisons below are pairwise.
    struct Entry
    {
        QString key;
        Place place;
        DedupForm form;
    };
    QList<Entry> entries;
    for (const Place &current : places) {
        DedupForm form = dedupFormOf(current);
        qsizetype slot = -1;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (areLikelyDuplicates(entries[i].place, entries[i].form, current, form)) {
                slot = i;
                break;
            }
        }
        if (slot < 0) {
            // Another place may already sit under the same key without being a likely duplicate (its
            // slot was taken over by a duplicate with another address): the key still decides.
            const QString key = dedupKeyOf(current, form);
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (entries[i].key == key) {
                    slot = i;
                    break;
                }
            }
            if (slot < 0) {
                entries.append({key, current, std::move(form)});
                continue;
            }
        }
        if (isBetterDuplicate(entries[slot].place, current)) {
            entries[slot].place = current;
            entries[slot].form = std::move(form);
        }
    }
    QList<Place> result;
    result.reserve(entries.size());
    for (Entry &entry : entries)
        result.append(std::move(entry.place));
    return result;
}

int compareDistance(const Place &a, const Place &b, const std::optional<BaseLocation> &baseLocation)
{
    if (!baseLocation)
        return 0;
    return compareBanded(distanceToBase(a, *baseLocation), distanceToBase(b, *baseLocation));
}

int comparePlaces(const Place &a, const Place &b, const std::optional<BaseLocation> &baseLocation,
                  SearchPurpose purpose, const QString &query)
{
    if (purpose == SearchPurpose::baseLocation) {
        if (const int byQuery = baseLocationQueryScore(b, query) - baseLocationQueryScore(a, query))
            return byQuery;
        if (const int byBuilding = baseLocationBuildingScore(b) - baseLocationBuildingScore(a))
            return byBuilding;
        return compareNames(a, b);
    }
    if (const int byDistance = compareDistance(a, b, baseLocation))
        return byDistance;
    if (const int byMetadata = placeMetadataScore(b) - placeMetadataScore(a))
        return byMetadata;
    return compareNames(a, b);
}

QList<Place> sortPlaces(QList<Place> places, const std::function<int(const Place &, const Place &)> &compare)
{
    insertionSort(places, compare);
    return places;
}

QList<Place> rankPlaces(const std::optional<BaseLocation> &baseLocation, bool deduplicate,
                        const QList<Place> &places, SearchPurpose purpose, const QString &query)
{
    // The order of comparePlaces, with each place's scores and distance computed once.
    QList<RankedPlace> ranked;
    const QList<Place> candidates = deduplicate ? deduplicatePlaces(places) : places;
    ranked.reserve(candidates.size());
    for (const Place &place : candidates) {
        RankedPlace entry{.place = place};
        if (purpose == SearchPurpose::baseLocation) {
            entry.queryScore = baseLocationQueryScore(place, query);
            entry.buildingScore = baseLocationBuildingScore(place);
        } else {
            entry.distance = baseLocation ? distanceToBase(place, *baseLocation) : 0.0;
            entry.metadataScore = placeMetadataScore(place);
        }
        ranked.append(std::move(entry));
    }
    insertionSort(ranked, [&](const RankedPlace &a, const RankedPlace &b) {
        if (purpose == SearchPurpose::baseLocation) {
            if (const int byQuery = b.queryScore - a.queryScore)
                return byQuery;
            if (const int byBuilding = b.buildingScore - a.buildingScore)
                return byBuilding;
            return compareNames(a.place, b.place);
        }
        if (baseLocation) {
            if (const int byDistance = compareBanded(a.distance, b.distance))
                return byDistance;
        }
        if (const int byMetadata = b.metadataScore - a.metadataScore)
            return byMetadata;
        return compareNames(a.place, b.place);
    });
    QList<Place> result;
    result.reserve(ranked.size());
    for (RankedPlace &entry : ranked)
        result.append(std::move(entry.place));
    return result;
}

} // namespace noonstride
