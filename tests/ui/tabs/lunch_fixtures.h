/*
 * Builds shared fixture data for the tab scene tests. lunchPlaces gives six places whose floor,
 * building, elevator and category details vary from full to none. lunchRecords turns eleven fixed
 * visits into records tied to the given base. Each record is measured from the base by
 * NoonstrideController::recalculateRecord, given a route of the straight-line distance times the
 * visit's factor, and then recalculated so its derived values follow that route. Visits name
 * places by index, so the order of lunchPlaces is part of the data.
 */
#pragma once

// A realistic lunch log for the tab scenes: six places around the office base in Nishi-Shinjuku, and
// eleven visits measured and scored by the controller's own rules, newest first as the controller keeps
// them.

#include "controller_harness.h"

namespace noonstride::test {

// Index order matters: lunchRecords refers to these places as 0 to 5. The last place sets no
// optional field, and the teishoku place only its address and category.
inline QList<Place> lunchPlaces()
{
    return {
        place(QStringLiteral("p-ramen"), QStringLiteral("麺処 西新宿"), 35.6925, 139.6960,
              {.address = QStringLiteral("東京都新宿区西新宿1-6-1 新宿エルタワー"),
               .buildingName = QStringLiteral("新宿エルタワー"),
               .floorLabel = QStringLiteral("B1F"),
               .floorNumber = -1,
               .entranceFloorLabel = QStringLiteral("1F"),
               .entranceFloorNumber = 1,
               .hasElevator = true,
               .category = QStringLiteral("ラーメン")}),
        place(QStringLiteral("p-curry"), QStringLiteral("カレー食堂 ガネーシャ"), 35.6868, 139.6885,
              {.address = QStringLiteral("東京都新宿区西新宿3-2-4"),
               .floorLabel = QStringLiteral("2F"),
               .floorNumber = 2,
               .hasElevator = false,
               .category = QStringLiteral("カレー")}),
        place(QStringLiteral("p-soba"), QStringLiteral("そば処 都庁前"), 35.6887, 139.6962,
              {.address = QStringLiteral("東京都新宿区西新宿2-8-1 都庁第一本庁舎"),
               .buildingName = QStringLiteral("都庁第一本庁舎"),
               .floorLabel = QStringLiteral("32F"),
               .floorNumber = 32,
               .entranceFloorLabel = QStringLiteral("1F"),
               .entranceFloorNumber = 1,
               .hasElevator = true,
               .elevatorRideCount = 2,
               .category = QStringLiteral("そば")}),
        place(QStringLiteral("p-teishoku"), QStringLiteral("定食屋 なかむら"), 35.6858, 139.6950,
              {.address = QStringLiteral("東京都渋谷区代々木3-1-5"), .category = QStringLiteral("定食")}),
        place(QStringLiteral("p-thai"), QStringLiteral("タイ料理 バーンタイ"), 35.6935, 139.6880,
              {.address = QStringLiteral("東京都新宿区西新宿4-15-7 パシフィックマークス 1F"),
               .floorLabel = QStringLiteral("1F"),
               .floorNumber = 1,
               .category = QStringLiteral("タイ料理")}),
        place(QStringLiteral("p-bakery"), QStringLiteral("ベーカリーカフェ 初台"), 35.6840, 139.6895, {}),
    };
}

inline QList<LunchChallengeRecord> lunchRecords(const BaseLocation &base)
{
    const QList<Place> places = lunchPlaces();
    struct Visit
    {
        // Index into lunchPlaces.
        int place;
        // Day of the month; each visit's full date and time are built from it with hour and
        // minute.
        int day;
        int hour;
        int minute;
        // Multiplier on the straight-line distance; 1.31 on 500 m gives a 655 m route.
        double routeFactor;
        DineType dineType;
        const char *menu;
        // std::nullopt means no price was entered, which is kept distinct from the 0 of the free
        // visit.
        std::optional<qint64> price;
        const char *payment;
        const char *memo;
    };
    // Listed newest day first, from 23 down to 8, so the list is already in the controller's
    // order.
    const Visit visits[] = {
        {0, 23, 12, 5, 1.31, DineType::dineIn, "味玉ラーメン", 1050, "PayPay",
         "12時台は行列。11時半までに出ると座れる。"},
        {1, 22, 11, 48, 1.22, DineType::dineIn, "チキンカレー 大盛り", 1100, "現金", ""},
        {2, 21, 12, 30, 1.45, DineType::dineIn, "天ざるそば", 1380, "Suica", "展望室の帰りに寄れる。"},
        {0, 20, 12, 15, 1.31, DineType::takeout, "つけ麺", 980, "PayPay", ""},
        {3, 19, 12, 0, 1.18, DineType::dineIn, "日替わり定食", 850, "現金", "ご飯おかわり無料"},
        {4, 16, 12, 40, 1.27, DineType::takeout, "ガパオライス", 0, "", "試食キャンペーンで無料だった"},
        {2, 15, 12, 10, 1.45, DineType::dineIn, "鴨南蛮", 1550, "クレジットカード", ""},
        {0, 14, 11, 55, 1.31, DineType::dineIn, "醤油ラーメン", 900, "現金", ""},
        {5, 13, 12, 20, 1.12, DineType::takeout, "", std::nullopt, "", ""},
        {1, 9, 12, 35, 1.22, DineType::dineIn, "キーマカレー", 1000, "PayPay", "辛さ3は本当に辛い"},
        {3, 8, 12, 5, 1.18, DineType::dineIn, "生姜焼き定食", 900, "現金", ""},
    };
    QList<LunchChallengeRecord> records;
    // Pre-incremented when used, so ids run from r-1 to r-11 in list order.
    int number = 0;
    for (const Visit &visit : visits) {
        const Place &visited = places.at(visit.place);
        LunchChallengeRecord::Fields fields{.visitedAt = PreciseDateTime::fromDateTime(
                                                QDate(2026, 1, visit.day), visit.hour, visit.minute, 0, 0),
                                            .timeLimitMinutes = 60,
                                            .dineType = visit.dineType,
                                            .menu = QString::fromUtf8(visit.menu),
                                            .price = visit.price,
                                            .paymentMethod = QString::fromUtf8(visit.payment),
                                            .memo = QString::fromUtf8(visit.memo),
                                            .scoreVersion = 2};
        LunchChallengeRecord measured =
            storedRecord(QStringLiteral("r-%1").arg(++number), base.id(), visited, std::move(fields));
        // Measured from the base by the rules, then walked a little farther than the straight line.
        measured = NoonstrideController::recalculateRecord(measured, base);
        fields = measured.fields();
        fields.routeDistanceMeters = fields.straightLineDistanceMeters * visit.routeFactor;
        // The second pass recomputes every value derived from the route, so the stored fields
        // agree with the longer walk.
        records.append(NoonstrideController::recalculateRecord(LunchChallengeRecord(fields), base));
    }
    return records;
}

} // namespace noonstride::test
