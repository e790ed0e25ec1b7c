#pragma once

#include "dine_type.h"
#include "json.h"
#include "precise_date_time.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace noonstride {

// One lunch outing with its measured distances, floors and difficulty score. Immutable.
class LunchChallengeRecord
{
public:
    struct Fields
    {
        QString id;
        QString baseLocationId;
        QString placeId;
        Json placeSnapshot = Json::object(); // the place in its stored form, unknown keys kept
        PreciseDateTime visitedAt;
        qint64 timeLimitMinutes = 0;
        DineType dineType = DineType::dineIn;
        QString menu;
        std::optional<qint64> price;
        QString paymentMethod;
        QString memo;
        double straightLineDistanceMeters = 0.0;
        double routeDistanceMeters = 0.0;
        qint64 baseVerticalFloors = 0;
        qint64 placeVerticalFloors = 0;
        double difficultyScore = 0.0;
        qint64 scoreVersion = 0;

        bool operator==(const Fields &) const = default;
    };

    LunchChallengeRecord() : m(std::make_shared<const Fields>()) {}
    explicit LunchChallengeRecord(Fields fields) : m(std::make_shared<const Fields>(std::move(fields))) {}
    // Copies share the fields (fields() is the same object for all of them); there is no separate move, so
    // a record is never left without them.
    LunchChallengeRecord(const LunchChallengeRecord &) = default;
    LunchChallengeRecord &operator=(const LunchChallengeRecord &) = default;

    const QString &id() const { return m->id; }
    const QString &baseLocationId() const { return m->baseLocationId; }
    const QString &placeId() const { return m->placeId; }
    const Json &placeSnapshot() const { return m->placeSnapshot; }
    const PreciseDateTime &visitedAt() const { return m->visitedAt; }
    qint64 timeLimitMinutes() const { return m->timeLimitMinutes; }
    DineType dineType() const { return m->dineType; }
    const QString &menu() const { return m->menu; }
    std::optional<qint64> price() const { return m->price; }
    const QString &paymentMethod() const { return m->paymentMethod; }
    const QString &memo() const { return m->memo; }
    double straightLineDistanceMeters() const { return m->straightLineDistanceMeters; }
    double routeDistanceMeters() const { return m->routeDistanceMeters; }
    qint64 baseVerticalFloors() const { return m->baseVerticalFloors; }
    qint64 placeVerticalFloors() const { return m->placeVerticalFloors; }
    double difficultyScore() const { return m->difficultyScore; }
    qint64 scoreVersion() const { return m->scoreVersion; }
    const Fields &fields() const { return *m; }

    // A re-scored copy: the five measured values replaced and the score version set to the current one.
    LunchChallengeRecord copyWith(qint64 baseVerticalFloors, qint64 placeVerticalFloors,
                                  double difficultyScore, double routeDistanceMeters,
                                  double straightLineDistanceMeters) const;

    // All seventeen keys in field order; fails with JsonWriteError on a non-finite real or a visit time
    // that has no readable ISO 8601 form.
    Json toJson() const;
    // Appends exactly toJson().dump(), failing where toJson or the dump fails, without building the object.
    void appendCompactJson(QByteArray &out) const;
    // Fails with JsonReadError naming the key when the object does not have the stored form.
    // The rvalue overload moves the snapshot out instead of copying it.
    static LunchChallengeRecord fromJson(const Json &object);
    static LunchChallengeRecord fromJson(Json &&object);

    bool operator==(const LunchChallengeRecord &other) const { return m == other.m || *m == *other.m; }

private:
    // Records are immutable, so copies share one set of fields: lists of records are copied (sorted,
    // filtered, replaced) far more often than records are made, and a place snapshot is costly to copy.
    std::shared_ptr<const Fields> m;
};

} // namespace noonstride
