#pragma once

#include "dine_type.h"
#include "json.h"
#include "precise_date_time.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>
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

    LunchChallengeRecord() : m(std::make_shared<const Stored>()) {}
    explicit LunchChallengeRecord(Fields fields) : m(std::make_shared<const Stored>(std::move(fields))) {}
    // Copies share the fields; there is no separate move, so a record is never left without them.
    LunchChallengeRecord(const LunchChallengeRecord &) = default;
    LunchChallengeRecord &operator=(const LunchChallengeRecord &) = default;

    const QString &id() const { return m->fields.id; }
    const QString &baseLocationId() const { return m->fields.baseLocationId; }
    const QString &placeId() const { return m->fields.placeId; }
    const Json &placeSnapshot() const { return m->fields.placeSnapshot; }
    const PreciseDateTime &visitedAt() const { return m->fields.visitedAt; }
    qint64 timeLimitMinutes() const { return m->fields.timeLimitMinutes; }
    DineType dineType() const { return m->fields.dineType; }
    const QString &menu() const { return m->fields.menu; }
    std::optional<qint64> price() const { return m->fields.price; }
    const QString &paymentMethod() const { return m->fields.paymentMethod; }
    const QString &memo() const { return m->fields.memo; }
    double straightLineDistanceMeters() const { return m->fields.straightLineDistanceMeters; }
    double routeDistanceMeters() const { return m->fields.routeDistanceMeters; }
    qint64 baseVerticalFloors() const { return m->fields.baseVerticalFloors; }
    qint64 placeVerticalFloors() const { return m->fields.placeVerticalFloors; }
    double difficultyScore() const { return m->fields.difficultyScore; }
    qint64 scoreVersion() const { return m->fields.scoreVersion; }
    const Fields &fields() const { return m->fields; }

    // A re-scored copy: the five measured values replaced and the score version set to the current one.
    LunchChallengeRecord copyWith(qint64 baseVerticalFloors, qint64 placeVerticalFloors,
                                  double difficultyScore, double routeDistanceMeters,
                                  double straightLineDistanceMeters) const;

    // All seventeen keys in field order; fails with JsonWriteError on a non-finite real or a visit time
    // that has no readable ISO 8601 form.
    Json toJson() const;
    // Appends exactly toJson().dump(), failing where toJson fails, without building the object. The text
    // is kept with the record (and its copies) once written: the store rewrites every record on each change.
    void appendCompactJson(QByteArray &out) const;
    // Writes and keeps that text now (safe from any thread), so that a later appendCompactJson only copies
    // it. Fails as toJson fails.
    void prepareCompactJson() const;
    // That text itself, shared rather than copied.
    QByteArray compactJson() const;
    // Fails with JsonReadError naming the key when the object does not have the stored form.
    // The rvalue overload moves the snapshot out instead of copying it.
    static LunchChallengeRecord fromJson(const Json &object);
    static LunchChallengeRecord fromJson(Json &&object);

    bool operator==(const LunchChallengeRecord &other) const
    {
        return m == other.m || m->fields == other.m->fields;
    }

private:
    // Records are immutable, so copies share one set of fields: lists of records are copied (sorted,
    // filtered, replaced) far more often than records are made, and a place snapshot is costly to copy.
    struct Stored
    {
        Stored() = default;
        explicit Stored(Fields f) : fields(std::move(f)) {}

        Fields fields;
        // The compact JSON text, written at most once (a failed write leaves it unwritten).
        mutable std::once_flag compactJsonOnce;
        mutable QByteArray compactJson;
    };
    std::shared_ptr<const Stored> m;
};

} // namespace noonstride
