#pragma once

#include "json.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace noonstride {

// A lunch place, a search candidate or a building. Immutable: changes make a new value.
class Place
{
public:
    struct Fields
    {
        QString id;
        QString provider;
        QString providerPlaceId;
        QString name;
        double lat = 0.0;
        double lng = 0.0;
        QString address;
        QString buildingName;
        QString floorLabel;
        std::optional<qint64> floorNumber;
        QString entranceFloorLabel;
        std::optional<qint64> entranceFloorNumber;
        bool hasElevator = true;
        std::optional<qint64> elevatorRideCount;
        QString category;
        QString rawPayload; // the provider's data as JSON text, or empty

        bool operator==(const Fields &) const = default;
    };

    Place() = default;
    explicit Place(Fields fields) : m(std::move(fields)) {}

    const QString &id() const { return m.id; }
    const QString &provider() const { return m.provider; }
    const QString &providerPlaceId() const { return m.providerPlaceId; }
    const QString &name() const { return m.name; }
    double lat() const { return m.lat; }
    double lng() const { return m.lng; }
    const QString &address() const { return m.address; }
    const QString &buildingName() const { return m.buildingName; }
    const QString &floorLabel() const { return m.floorLabel; }
    std::optional<qint64> floorNumber() const { return m.floorNumber; }
    const QString &entranceFloorLabel() const { return m.entranceFloorLabel; }
    std::optional<qint64> entranceFloorNumber() const { return m.entranceFloorNumber; }
    bool hasElevator() const { return m.hasElevator; }
    std::optional<qint64> elevatorRideCount() const { return m.elevatorRideCount; }
    const QString &category() const { return m.category; }
    const QString &rawPayload() const { return m.rawPayload; }
    const Fields &fields() const { return m; }

    // The same place under another identity.
    Place copyWith(QString id) const;

    // All sixteen keys in field order; fails with JsonWriteError on a non-finite coordinate.
    Json toJson() const;
    // Appends exactly toJson().dump(), failing where toJson fails, without building the object.
    void appendCompactJson(QByteArray &out) const;
    // Fails with JsonReadError naming the key when the object does not have the stored form.
    static Place fromJson(const Json &object);

    bool operator==(const Place &) const = default;

private:
    Fields m;
};

} // namespace noonstride
