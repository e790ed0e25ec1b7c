/*
 * Turns QML inputs (base location, candidate list, selected id and area size) into a list model
 * with one row per readable candidate. Each setter stores the raw value for its getter, parses it
 * and calls relayout. relayout recomputes the square and the nodes, then either announces the
 * changed row ranges or resets the model. It records the selection and candidate indexes it
 * announced, so rowChanged can compare what views last saw with the new state. data derives the
 * selection-dependent roles on demand.
 */
#include "candidate_radar_model.h"

#include "radar_layout.h"
#include "ui/common/place_variant.h"

#include <QJSValue>
#include <utility>

namespace noonstride {
namespace {

// QML hands `var` values over either plain or wrapped in a QJSValue.
QVariant unwrapped(const QVariant &value)
{
    // Unwrapping lets the checks below see the underlying string or list, not the wrapper.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant();
    return value;
}

std::optional<QString> readSelectedPlaceId(const QVariant &value)
{
    const QVariant plain = unwrapped(value);
    // Anything that is not a string, null and numbers included, means no selection.
    if (plain.metaType().id() != QMetaType::QString)
        return std::nullopt;
    return plain.toString();
}

} // namespace

CandidateRadarModel::CandidateRadarModel(QObject *parent) : QAbstractListModel(parent) {}

void CandidateRadarModel::setBaseLocation(const QVariant &baseLocation)
{
    // Unlike setAreaSize, this setter does not compare with the previous value, so every write
    // relayouts and emits.
    m_baseLocationInput = baseLocation;
    m_baseLocation = baseLocationFromVariant(baseLocation);
    relayout();
    emit baseLocationChanged();
}

void CandidateRadarModel::setCandidates(const QVariant &candidates)
{
    m_candidatesInput = candidates;
    m_places.clear();
    m_candidateIndexes.clear();
    // A value that does not convert to a list yields no candidates.
    const QVariantList list = unwrapped(candidates).toList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (std::optional<Place> place = placeFromVariant(list[i])) {
            m_places.append(*std::move(place));
            // Keeps the position in the input list: with input [readable, unreadable, readable]
            // the places get indexes 0 and 2, which CandidateIndexRole reports.
            m_candidateIndexes.append(int(i));
        }
    }
    relayout();
    emit candidatesChanged();
}

void CandidateRadarModel::setSelectedPlaceId(const QVariant &selectedPlaceId)
{
    m_selectedPlaceIdInput = selectedPlaceId;
    m_selectedPlaceId = readSelectedPlaceId(selectedPlaceId);
    relayout();
    emit selectedPlaceIdChanged();
}

void CandidateRadarModel::setAreaSize(QSizeF areaSize)
{
    if (areaSize == m_areaSize)
        return;
    m_areaSize = areaSize;
    relayout();
    emit areaSizeChanged();
}

QString CandidateRadarModel::headerTitle() const
{
    return radarHeaderTitle(m_places, m_selectedPlaceId);
}

void CandidateRadarModel::relayout()
{
    // The square is updated even without content, so the square property follows the area either
    // way.
    m_square = radarSquare(m_areaSize);
    QList<RadarNode> nodes;
    if (hasContent()) {
        // Nodes are laid out in the square's own coordinates, centred at (radius, radius), not in
        // the area's.
        const double radius = m_square.width() / 2.0;
        nodes =
            buildRadarNodes(*m_baseLocation, QPointF(radius, radius), m_places, m_selectedPlaceId, radius);
    }
    // Only the counts are compared. A same-sized list of other places takes this path and is
    // announced through dataChanged, because rowChanged compares the nodes.
    if (nodes.size() == m_nodes.size()) {
        // Same rows: the views keep their delegates and animate to the new values. Only rows that read
        // differently are announced, so a new selection touches the two rows concerned, not every dot.
        const QList<RadarNode> previous = std::exchange(m_nodes, std::move(nodes));
        const int rows = int(m_nodes.size());
        int firstChanged = -1;
        // The loop runs one past the last row so that a run ending at the last row is still
        // closed. With five rows where rows 1, 2 and 4 changed, it emits 1 to 2, then 4 to 4.
        for (int row = 0; row <= rows; ++row) {
            const bool changed = row < rows && rowChanged(previous, row);
            if (changed && firstChanged < 0)
                firstChanged = row;
            if (!changed && firstChanged >= 0) {
                emit dataChanged(index(firstChanged), index(row - 1));
                firstChanged = -1;
            }
        }
    } else {
        beginResetModel();
        m_nodes = std::move(nodes);
        endResetModel();
    }
    // Recorded after announcing, on both paths, so the next relayout compares against what these
    // rows now show.
    m_publishedSelection = m_selectedPlaceId;
    m_publishedCandidateIndexes = m_candidateIndexes;
    emit radarChanged();
}

bool CandidateRadarModel::rowChanged(const QList<RadarNode> &previous, int row) const
{
    // Selection is read from the current id when data is asked, so a change of selection alone
    // alters a row even when its node compares equal. The candidate index also lives outside the
    // node, so it is compared by position, with -1 for a missing row.
    return previous[row] != m_nodes[row] ||
           isRadarPlaceSelected(previous[row].place, m_publishedSelection) !=
               isRadarPlaceSelected(m_nodes[row].place, m_selectedPlaceId) ||
           m_publishedCandidateIndexes.value(row, -1) != m_candidateIndexes.value(row, -1);
}

QString CandidateRadarModel::rangeCaption() const
{
    return radarRangeCaption();
}

QVariantList CandidateRadarModel::legend() const
{
    QVariantList entries;
    for (const RadarLegendEntry &entry : radarLegendEntries())
        entries.append(
            QVariantMap{{QStringLiteral("label"), entry.label}, {QStringLiteral("color"), entry.color}});
    return entries;
}

QColor CandidateRadarModel::baseColor() const
{
    return radarBaseDotStyle().color;
}

double CandidateRadarModel::baseDiameter() const
{
    return radarBaseDotStyle().diameter;
}

double CandidateRadarModel::baseGlowRadius() const
{
    return radarBaseDotStyle().glowRadius;
}

double CandidateRadarModel::blipBoxSize() const
{
    return radarBlipBoxSize;
}

double CandidateRadarModel::labelMaxWidth() const
{
    return radarLabelMaxWidth;
}

int CandidateRadarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_nodes.size());
}

QVariant CandidateRadarModel::data(const QModelIndex &index, int role) const
{
    // Rejects indexes of other models, rows out of range and child indexes, so the lookups below
    // stay inside m_nodes.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RadarNode &node = m_nodes[index.row()];
    // Computed once because several roles below depend on it.
    const bool selected = isRadarPlaceSelected(node.place, m_selectedPlaceId);
    switch (Role(role)) {
    case CandidateIndexRole:
        // There is one node per place and one candidate index per place, so the row indexes this
        // list directly.
        return m_candidateIndexes[index.row()];
    case PlaceRole:
        return placeToVariantMap(node.place);
    case PlaceIdRole:
        return node.place.id();
    case NameRole:
        return node.place.name();
    case PointRole:
        return node.point;
    case BlipXRole:
        // The blip's box is derived from the dot's centre on each read, not stored.
        return radarBlipTopLeft(node.point).x();
    case BlipYRole:
        return radarBlipTopLeft(node.point).y();
    case DistanceMetersRole:
        return node.distanceMeters;
    case DistanceTextRole:
        return formatDistanceMeters(node.distanceMeters);
    case IsSelectedRole:
        return selected;
    case ShowLabelRole:
        return radarBlipShowsLabel(node, selected);
    case DotDiameterRole:
        return radarBlipDotStyle(selected).diameter;
    case DotGlowRadiusRole:
        return radarBlipDotStyle(selected).glowRadius;
    case DotColorRole:
        return radarBlipDotStyle(selected).color;
    }
    return {};
}

QHash<int, QByteArray> CandidateRadarModel::roleNames() const
{
    // These names are what QML delegates use to read each role.
    return {
        {CandidateIndexRole, "candidateIndex"},
        {PlaceRole, "place"},
        {PlaceIdRole, "placeId"},
        {NameRole, "name"},
        {PointRole, "point"},
        {BlipXRole, "blipX"},
        {BlipYRole, "blipY"},
        {DistanceMetersRole, "distanceMeters"},
        {DistanceTextRole, "distanceText"},
        {IsSelectedRole, "isSelected"},
        {ShowLabelRole, "showLabel"},
        {DotDiameterRole, "dotDiameter"},
        {DotGlowRadiusRole, "dotGlowRadius"},
        {DotColorRole, "dotColor"},
    };
}

} // namespace noonstride
