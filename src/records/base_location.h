#pragma once

#include "json.h"

#include <QString>
#include <optional>

namespace noonstride {

// The user's starting point, typically the office. Immutable: changes make a new value.
class BaseLocation
{
public:
    struct Fields
    {
        QString id;
        QString name;
        double lat = 0.0;
        double lng = 0.0;
        QString floorLabel;
        std::optional<qint64> floorNumber;
        QString entryFloorLabel;
        std::optional<qint64> entryFloorNumber;
        bool hasElevator = true;
        std::optional<qint64> elevatorRideCount;
        QString memo;

        bool operator==(const Fields &) const = default;
    };

    BaseLocation() = default;
    explicit BaseLocation(Fields fields) : m(std::move(fields)) {}

    const QString &id() const { return m.id; }
    const QString &name() const { return m.name; }
    double lat() const { return m.lat; }
    double lng() const { return m.lng; }
    const QString &floorLabel() const { return m.floorLabel; }
    std::optional<qint64> floorNumber() const { return m.floorNumber; }
    const QString &entryFloorLabel() const { return m.entryFloorLabel; }
    std::optional<qint64> entryFloorNumber() const { return m.entryFloorNumber; }
    bool hasElevator() const { return m.hasElevator; }
    std::optional<qint64> elevatorRideCount() const { return m.elevatorRideCount; }
    const QString &memo() const { return m.memo; }
    const Fields &fields() const { return m; }

    // The same base under another identity.
    BaseLocation copyWith(QString id) const;

    // All eleven keys in field order; fails with JsonWriteError on a non-finite coordinate.
    Json toJson() const;
    // Fails with JsonReadError naming the key when the object does not have the stored form.
    static BaseLocation fromJson(const Json &object);

    bool operator==(const BaseLocation &) const = default;

private:
    Fields m;
};

} // namespace noonstride
