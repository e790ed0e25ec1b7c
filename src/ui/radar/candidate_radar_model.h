#pragma once

#include "radar_geometry.h"

#include <QAbstractListModel>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace noonstride {

// The radar's dots for QML: one row per candidate, laid out by buildRadarNodes in the largest square that
// fits the available area. Inputs are the host's values as QML holds them: the base location and the
// candidates as maps in the records' JSON form (see place_variant.h), the selected id as a text or null.
// A base or a candidate that cannot be read as its record is left out (no base means an empty radar).
//
// A change of the selection or of the area keeps the rows and reports their new data, so that a dot's
// size and colour can animate; a change in the number of candidates resets the rows.
class CandidateRadarModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant baseLocation READ baseLocation WRITE setBaseLocation NOTIFY baseLocationChanged)
    Q_PROPERTY(QVariant candidates READ candidates WRITE setCandidates NOTIFY candidatesChanged)
    Q_PROPERTY(
        QVariant selectedPlaceId READ selectedPlaceId WRITE setSelectedPlaceId NOTIFY selectedPlaceIdChanged)
    Q_PROPERTY(QSizeF areaSize READ areaSize WRITE setAreaSize NOTIFY areaSizeChanged)

    Q_PROPERTY(bool hasContent READ hasContent NOTIFY radarChanged)
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY radarChanged)
    Q_PROPERTY(QRectF square READ square NOTIFY radarChanged)
    Q_PROPERTY(int count READ count NOTIFY radarChanged)

    Q_PROPERTY(QString rangeCaption READ rangeCaption CONSTANT)
    Q_PROPERTY(QVariantList legend READ legend CONSTANT)
    Q_PROPERTY(QColor baseColor READ baseColor CONSTANT)
    Q_PROPERTY(double baseDiameter READ baseDiameter CONSTANT)
    Q_PROPERTY(double baseGlowRadius READ baseGlowRadius CONSTANT)
    Q_PROPERTY(double blipBoxSize READ blipBoxSize CONSTANT)
    Q_PROPERTY(double labelMaxWidth READ labelMaxWidth CONSTANT)

public:
    enum Role
    {
        CandidateIndexRole = Qt::UserRole + 1, // index of the place in `candidates`
        PlaceRole,                             // the place as a map of its JSON form
        PlaceIdRole,
        NameRole,
        PointRole, // the dot's centre in the square
        BlipXRole, // top-left corner of the blip's box in the square
        BlipYRole,
        DistanceMetersRole,
        DistanceTextRole,
        IsSelectedRole,
        ShowLabelRole, // shown under the dot: selected, or not crowded
        DotDiameterRole,
        DotGlowRadiusRole,
        DotColorRole,
    };
    Q_ENUM(Role)

    explicit CandidateRadarModel(QObject *parent = nullptr);

    QVariant baseLocation() const { return m_baseLocationInput; }
    void setBaseLocation(const QVariant &baseLocation);
    QVariant candidates() const { return m_candidatesInput; }
    void setCandidates(const QVariant &candidates);
    QVariant selectedPlaceId() const { return m_selectedPlaceIdInput; }
    void setSelectedPlaceId(const QVariant &selectedPlaceId);
    QSizeF areaSize() const { return m_areaSize; }
    void setAreaSize(QSizeF areaSize);

    bool hasContent() const { return m_baseLocation.has_value() && !m_places.isEmpty(); }
    QString headerTitle() const;
    QRectF square() const { return m_square; }
    int count() const { return int(m_nodes.size()); }
    const QList<RadarNode> &nodes() const { return m_nodes; }

    QString rangeCaption() const;
    QVariantList legend() const;
    QColor baseColor() const;
    double baseDiameter() const;
    double baseGlowRadius() const;
    double blipBoxSize() const;
    double labelMaxWidth() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void baseLocationChanged();
    void candidatesChanged();
    void selectedPlaceIdChanged();
    void areaSizeChanged();
    void radarChanged();

private:
    void relayout();
    // Whether a row reads differently now than when the rows were last announced.
    bool rowChanged(const QList<RadarNode> &previous, int row) const;

    QVariant m_baseLocationInput;
    QVariant m_candidatesInput;
    QVariant m_selectedPlaceIdInput;
    QSizeF m_areaSize;

    std::optional<BaseLocation> m_baseLocation;
    QList<Place> m_places;
    QList<int> m_candidateIndexes; // of each readable place in `candidates`
    std::optional<QString> m_selectedPlaceId;
    QRectF m_square;
    QList<RadarNode> m_nodes;
    // What the rows were last announced with.
    std::optional<QString> m_publishedSelection;
    QList<int> m_publishedCandidateIndexes;
};

} // namespace noonstride
