/*
 * Builds deterministic benchmark data: a fixed base, places and lunch records whose fields all
 * come from an integer index through modular picks from fixed tables, so the same index yields the
 * same value on every run. realisticPlaces and realisticRecords loop over realisticPlace and
 * realisticRecord. Each place carries a compact search feature built from its own fields as its
 * raw payload. Each record embeds its place's JSON snapshot and takes its distances, floor travel
 * and score from the rule calculators. Places must be built first, since realisticRecords picks
 * among them.
 */
#include "bench_data.h"

#include "rules/distance_calculator.h"
#include "rules/floor_parser.h"
#include "rules/score_calculator.h"

#include <QDate>
#include <array>

namespace noonstride::bench {
namespace {

// Name parts, genres (Yahoo genre code and name), buildings and payment methods seen around Shinjuku.
constexpr std::array shopPrefixes{u"麺処",         u"定食屋", u"喫茶",   u"中華料理", u"とんかつ", u"寿司処",
                                  u"カレー専門店", u"焼肉",   u"そば処", u"ビストロ", u"居酒屋",   u"天ぷら"};
// The tables have different lengths and are indexed by different divisors of the index, so
// neighbouring places mix different combinations of prefix, name, branch and building.
constexpr std::array shopNames{u"はなみち", u"さくら亭", u"一番星",   u"たけのこ", u"銀杏",
                               u"みやび",   u"大黒屋",   u"ひまわり", u"松風",     u"あおば",
                               u"こころ",   u"ふじ屋",   u"まるや"};
constexpr std::array branches{u"新宿西口店", u"西新宿店", u"都庁前店", u"新宿南口店", u"本店", u"初台店"};
// Pairs a provider genre code with its display name: the code goes into the feature's Genre entry,
// and the name goes there and into the place category.
struct Genre
{
    const char *code;
    const char16_t *name;
};
constexpr std::array genres{Genre{"0101001", u"ラーメン"},     Genre{"0106001", u"定食・食堂"},
                            Genre{"0115001", u"カフェ"},       Genre{"0103001", u"中華料理"},
                            Genre{"0102006", u"とんかつ"},     Genre{"0102001", u"寿司"},
                            Genre{"0107001", u"カレー"},       Genre{"0110005", u"焼肉"},
                            Genre{"0102003", u"そば・うどん"}, Genre{"0104001", u"フレンチ"}};
constexpr std::array buildings{u"新宿センタービル", u"新宿NSビル", u"新宿住友ビル",         u"新宿三井ビル",
                               u"新宿野村ビル",     u"京王プラザ", u"新宿アイランドタワー", u"小田急ハルク"};
constexpr std::array floorLabels{u"地下１階", u"B1F", u"1F", u"2F", u"3階", u"B2", u"53F", u"12階"};
constexpr std::array payments{u"現金", u"PayPay", u"交通系IC", u"クレジットカード", u"楽天ペイ"};
constexpr std::array menus{u"味玉らーめん（大盛り）",
                           u"日替わり定食",
                           u"ロースかつ定食",
                           u"海鮮ちらし",
                           u"バターチキンカレー",
                           u"天ざるそば",
                           u"ランチコース（前菜・メイン・デザート）"};
constexpr std::array memos{u"12時前に入店。行列なし。", u"エレベーターが混んでいて5分待った。",
                           u"雨の日は地下道経由が早い。", u"次は\"つけ麺\"を試す。\n並びは10人ほど。",
                           u"テイクアウトは注文から3分で受け取り。"};

// Wraps the index around the table length, e.g. pick(branches, 7) gives entry 7 % 6 = 1, the
// second branch.
template<typename Array> QString pick(const Array &values, int index)
{
    return QString::fromUtf16(values[std::size_t(index) % values.size()]);
}

// Pads with a leading zero to width 2, e.g. 7 becomes "07"; wider values are kept whole, not
// truncated.
QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

// A Yahoo local search feature as the search client keeps it (its compact dump), about 800 bytes.
QString yahooFeature(int index, const Place::Fields &place, const Genre &genre)
{
    // Hex of a base plus index × 7919, so each index gets its own uid.
    const std::string uid = QString::number(0x3f5c0d1a + index * 7919, 16).toStdString();
    Json feature = Json::object();
    feature["Id"] = place.providerPlaceId.toStdString();
    feature["Gid"] = "gJBt1Xb" + std::to_string(100000 + index);
    feature["Name"] = place.name.toStdString();
    // The coordinate string is longitude first, then latitude, each with six decimals.
    feature["Geometry"] = {
        {"Type", "point"},
        {"Coordinates",
         QStringLiteral("%1,%2").arg(place.lng, 0, 'f', 6).arg(place.lat, 0, 'f', 6).toStdString()}};
    feature["Category"] = Json::array();
    feature["Description"] = "";
    feature["Style"] = Json::array();
    // Each property varies with the index under its own modulus, e.g. index 10 gives Tel1
    // "03-3010-1010".
    feature["Property"] = {
        {"Uid", uid},
        {"CassetteId", "b4a7f9e1"},
        {"Country", {{"Code", "JP"}, {"Name", "日本"}}},
        {"Address", (place.address + u' ' + place.buildingName + place.floorLabel).toStdString()},
        {"GovernmentCode", "13104"},
        {"AddressMatchingLevel", "6"},
        {"Tel1", "03-" + std::to_string(3000 + index % 7000) + "-" + std::to_string(1000 + index % 9000)},
        {"Genre",
         Json::array({{{"Code", genre.code}, {"Name", QString::fromUtf16(genre.name).toStdString()}}})},
        {"Building", Json::array({{{"Id", "B00131040" + std::to_string(10 + index % 80)},
                                   {"Name", place.buildingName.toStdString()},
                                   {"Floor", place.floorLabel.toStdString()}}})},
        {"Station", Json::array({{{"Id", "22757"},
                                  {"Name", "都庁前"},
                                  {"Railway", "都営大江戸線"},
                                  {"Exit", "A" + std::to_string(1 + index % 8)},
                                  {"Distance", std::to_string(120 + index % 700)},
                                  {"Time", std::to_string(2 + index % 9)}}})},
        {"SmartPhoneCouponFlag", index % 5 == 0 ? "true" : "false"},
        {"KeepCount", std::to_string(index % 97)},
    };
    // realisticPlace stores this text as the place's rawPayload.
    return QString::fromStdString(feature.dump());
}

} // namespace

// The base sits on floor 12 and is entered on floor 1, with an elevator; the records' base floor
// travel is measured from it.
BaseLocation realisticBase()
{
    return BaseLocation({
        .id = QStringLiteral("1767000000000"),
        .name = QStringLiteral("新宿センタービル 本社"),
        .lat = 35.69173,
        .lng = 139.69468,
        .floorLabel = QStringLiteral("12階"),
        .floorNumber = 12,
        .entryFloorLabel = QStringLiteral("1F"),
        .entryFloorNumber = 1,
        .hasElevator = true,
        .elevatorRideCount = 1,
        .memo = QStringLiteral("西口改札から地下道で5分。昼は低層用エレベーターが混む。"),
    });
}

Place realisticPlace(int index)
{
    // Ten genres, so index 13 takes entry 13 % 10 = 3, the fourth.
    const Genre &genre = genres[std::size_t(index) % genres.size()];
    // The step of 13 keeps provider ids, and so the "yahoo-" ids, distinct per index.
    const QString providerPlaceId = QString::number(11856401 + index * 13);
    // Three consecutive places share a label, and the labels are written in several styles;
    // parseFloorNumber derives floorNumber from whichever one is picked.
    const QString floorLabel = pick(floorLabels, index / 3);
    // Example for index 7: prefix 7 % 12 = 7, name 7 / 2 = 3, branch 7 / 5 = 1. Places with an
    // index divisible by 3 have no elevator and zero rides, and the others ride 1 or 2 times by
    // parity (index 4 gives 1, index 5 gives 2).
    Place::Fields fields{
        .id = QStringLiteral("yahoo-") + providerPlaceId,
        .provider = QStringLiteral("yahoo"),
        .providerPlaceId = providerPlaceId,
        .name =
            pick(shopPrefixes, index) + u' ' + pick(shopNames, index / 2) + u' ' + pick(branches, index / 5),
        .lat = 35.6850 + (index % 97) * 0.00017,
        .lng = 139.6890 + (index % 89) * 0.00019,
        .address = QStringLiteral("東京都新宿区西新宿%1-%2-%3")
                       .arg(index % 8 + 1)
                       .arg(index % 27 + 1)
                       .arg(index % 11 + 1),
        .buildingName = pick(buildings, index / 4),
        .floorLabel = floorLabel,
        .floorNumber = parseFloorNumber(floorLabel),
        .entranceFloorLabel = QStringLiteral("1F"),
        .entranceFloorNumber = 1,
        .hasElevator = index % 3 != 0,
        .elevatorRideCount = index % 3 != 0 ? std::optional<qint64>(1 + index % 2) : std::optional<qint64>(0),
        .category = QString::fromUtf16(genre.name),
    };
    // Built last because the feature reads the name, coordinates, address, building and floor from
    // the finished fields.
    fields.rawPayload = yahooFeature(index, fields, genre);
    return Place(std::move(fields));
}

QList<Place> realisticPlaces(int count)
{
    QList<Place> places;
    places.reserve(count);
    for (int i = 0; i < count; ++i)
        places.append(realisticPlace(i));
    return places;
}

LunchChallengeRecord realisticRecord(int index, const Place &place, const BaseLocation &base)
{
    // Every fourth record is takeout, which changes the difficulty score below.
    const DineType dineType = index % 4 == 0 ? DineType::takeout : DineType::dineIn;
    const double straight = calculateDistanceMeters(place.lat(), place.lng(), base.lat(), base.lng());
    // A route estimate of 1.35 × the straight line plus 0 to 39 m, e.g. 400 m at index 45 gives
    // 540 + 5 = 545.
    const double route = straight * 1.35 + index % 40;
    // The base leg runs from the base's floor through its entry floor to the place's entrance; the
    // place leg runs from the entrance to the shop's floor, with no intermediate floor.
    const qint64 baseFloors = calculateVerticalFloorTravel(base.floorNumber(), base.entryFloorNumber(),
                                                           place.entranceFloorNumber());
    const qint64 placeFloors =
        calculateVerticalFloorTravel(place.entranceFloorNumber(), std::nullopt, place.floorNumber());
    // Visits go back one weekday lunch at a time, a few minutes apart, with microsecond stamps.
    const QDate day = QDate(2026, 6, 30).addDays(-index / 2);
    // Times fall between 11:40 and 13:59, with seconds from index % 60 and microseconds from
    // (index × 7919) % 1,000,000.
    const int minute = 40 + index % 20;
    // The id shrinks by a fixed step as the index grows, so record 0 has the largest id. Price
    // runs from 780 to 1660 in steps of 40. Memo example: index 15 takes memos[2] plus the date
    // suffix.
    return LunchChallengeRecord({
        .id = QString::number(1'782'800'000'000'000LL - qint64(index) * 43'200'000'123LL),
        .baseLocationId = base.id(),
        .placeId = place.id(),
        .placeSnapshot = place.toJson(),
        .visitedAt = PreciseDateTime::fromDateTime(day, 11 + index % 3, minute, index % 60,
                                                   (index * 7919) % 1'000'000),
        .timeLimitMinutes = 45 + 15 * (index % 3),
        .dineType = dineType,
        .menu = pick(menus, index),
        .price = 780 + (index % 23) * 40,
        .paymentMethod = pick(payments, index / 3),
        .memo =
            pick(memos, index / 7) + QStringLiteral(" (%1/%2)").arg(day.month()).arg(twoDigits(day.day())),
        .straightLineDistanceMeters = straight,
        .routeDistanceMeters = route,
        .baseVerticalFloors = baseFloors,
        .placeVerticalFloors = placeFloors,
        .difficultyScore = calculateDifficultyScore(baseFloors, base.hasElevator(), route, placeFloors,
                                                    place.hasElevator(), dineType),
        // A tenth were scored with the previous formula and wait for re-scoring.
        .scoreVersion = index % 10 == 9 ? 1 : currentScoreVersion,
    });
}

// places must not be empty, because each record indexes into it.
QList<LunchChallengeRecord> realisticRecords(int count, const QList<Place> &places, const BaseLocation &base)
{
    QList<LunchChallengeRecord> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Squaring skews the visits towards the first places: a few favourites and a long tail.
        const qint64 spread = qint64(i) * 7919 % 1000;
        // spread is below 1000, so the index stays below places.size(). With 500 places, spread
        // 500 gives 250,000 × 500 / 1,000,000 = 125: half the spread range lands on the first
        // quarter of the places.
        const auto placeIndex = qsizetype(spread * spread * places.size() / 1'000'000);
        records.append(realisticRecord(i, places[placeIndex], base));
    }
    return records;
}

} // namespace noonstride::bench
