/*
 * Holds the Register tab's state between QML and the controller. refresh pulls the base, the lunch
 * results and the building candidates from the controller on each of its change notifications,
 * rebuilds the tile models and map inputs only for what changed, and signals changed. User actions
 * enter through the setters and invokables: searches are coroutines awaiting the controller,
 * selecting updates the tiles and moves the map camera, and the record and debug sheets open with
 * the chosen place as arguments. The controller and the messages are held by QPointer, so either
 * may be destroyed and then reads as null.
 */
#include "register_tab_state.h"

#include "records/errors.h"
#include "ui/common/form_rules.h"
#include "ui/common/place_variant.h"
#include "ui/debug/yahoo_debug.h"

#include <QVariantMap>
#include <array>

namespace noonstride {
namespace {

const QString savedMessage = QStringLiteral("ランチ記録を保存しました。");

} // namespace

RegisterTabState::RegisterTabState(QObject *parent)
    : QObject(parent), m_candidateTiles(this), m_buildingTiles(this), m_mapCamera(this), m_recordSheet(this),
      m_debugSheet(this)
{
}

void RegisterTabState::setController(NoonstrideController *controller)
{
    // Setting the same controller again does nothing; otherwise every connection from the old one
    // to this object is dropped before the new one's changed is wired to refresh.
    if (controller == m_controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &NoonstrideController::changed, this, &RegisterTabState::refresh);
    // refresh runs at once, so the tab shows the new controller's state, or empties itself when
    // the controller is null.
    refresh();
    Q_EMIT controllerChanged();
}

void RegisterTabState::setMessages(TransientMessages *messages)
{
    if (messages == m_messages)
        return;
    m_messages = messages;
    Q_EMIT messagesChanged();
}

void RegisterTabState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT changed();
}

void RegisterTabState::setBuildingSearchText(const QString &text)
{
    if (text == m_buildingSearchText)
        return;
    m_buildingSearchText = text;
    Q_EMIT changed();
}

void RegisterTabState::setLimitToWalkRadius(bool limit)
{
    // Without a base no signal goes out, so a QML binding that wrote the value may read back the
    // old one.
    if (limit == m_limitToWalkRadius || !hasBase())
        return;
    m_limitToWalkRadius = limit;
    Q_EMIT changed();
}

void RegisterTabState::setShowDebug(bool show)
{
    if (show == m_showDebug)
        return;
    m_showDebug = show;
    // The debug switch is part of every candidate tile, so the tiles are rebuilt; setTiles then
    // signals only the rows that differ.
    refreshCandidateTiles();
    Q_EMIT changed();
}

QString RegisterTabState::baseLine() const
{
    return m_base ? QStringLiteral("基準地点: ") + m_base->name() : QString();
}

QString RegisterTabState::emptyText() const
{
    return emptyCandidatesText(m_lastQuery);
}

QCoro::Task<> RegisterTabState::runSearch()
{
    // A blank field or a missing controller returns before m_lastQuery changes, so the empty state
    // keeps the previous query.
    const QString query = trimmedFieldText(m_searchText);
    if (query.isEmpty() || !m_controller)
        co_return;
    m_lastQuery = query;
    // Building tiles quote m_lastQuery in their note, so they are rebuilt for the new query.
    refreshBuildingTiles();
    Q_EMIT changed();

    // The QPointer tells the coroutine after resuming whether this object was destroyed during the
    // search.
    QPointer<RegisterTabState> self(this);
    co_await m_controller->searchPlaces(query, m_limitToWalkRadius);
    // The tab may have gone meanwhile; otherwise the first of the results present now is selected.
    if (!self || !m_controller)
        co_return;
    // The results are read straight from the controller rather than m_results; selectPlace also
    // moves the camera.
    if (const QList<Place> results = m_controller->searchResults(); !results.isEmpty())
        selectPlace(results.first());
}

QCoro::Task<> RegisterTabState::runBuildingSearch()
{
    const QString query = trimmedFieldText(m_buildingSearchText);
    if (query.isEmpty() || !m_controller)
        co_return;
    // The building results reach the tab through the controller's changed notification and
    // refresh.
    co_await m_controller->searchBuildingCandidates(query);
}

void RegisterTabState::selectCandidate(int row)
{
    if (const std::optional<Place> place = resultAt(row))
        selectPlace(*place);
}

void RegisterTabState::selectPlace(const QVariant &place)
{
    if (const std::optional<Place> selected = placeFromVariant(place))
        selectPlace(*selected);
}

void RegisterTabState::selectPlace(const Place &place, bool moveMap)
{
    // The null check lets the first selection through even for a place whose id is empty, which
    // would otherwise equal the null id.
    if (place.id() != m_selectedPlaceId || m_selectedPlaceId.isNull()) {
        m_selectedPlaceId = place.id();
        refreshCandidateTiles();
        Q_EMIT changed();
    }
    // The camera moves even when the selection is unchanged, so tapping the same place again
    // recentres it.
    if (moveMap)
        moveCameraTo(place);
}

void RegisterTabState::showSelectionOnMap()
{
    // Only the current results are searched; a selection no longer among them leaves the camera
    // where it is.
    for (const Place &place : std::as_const(m_results)) {
        if (place.id() == m_selectedPlaceId) {
            moveCameraTo(place);
            return;
        }
    }
}

void RegisterTabState::moveCameraTo(const Place &place)
{
    // With a base the camera fits both the base and the place; without one it centres on the place
    // at placeZoom.
    if (m_base) {
        const std::array<GeoCoordinate, 2> corners{GeoCoordinate{m_base->lat(), m_base->lng()},
                                                   GeoCoordinate{place.lat(), place.lng()}};
        m_mapCamera.fitCoordinates(corners, cameraPadding);
    } else {
        m_mapCamera.moveTo(place.lat(), place.lng(), placeZoom);
    }
}

void RegisterTabState::recordCandidate(int row)
{
    if (const std::optional<Place> place = resultAt(row))
        openRecordSheet(*place);
}

void RegisterTabState::recordBuilding(int row)
{
    // Rows outside the building candidates are ignored.
    if (row < 0 || row >= m_buildingCandidates.size())
        return;
    // The shop name is the last lunch query, not the building field's text.
    openRecordSheet(buildPlaceFromBuildingCandidate(m_buildingCandidates[row], m_lastQuery));
}

QCoro::Task<> RegisterTabState::openRecordSheet(std::optional<Place> place)
{
    QVariantMap arguments;
    // Without a place, as from recordByHand, the arguments stay empty.
    if (place)
        arguments.insert(QStringLiteral("place"), placeToVariantMap(*place));
    QPointer<RegisterTabState> self(this);
    const bool saved = co_await m_recordSheet.open(arguments);
    // self is checked before m_messages, since members cannot be read once this object is gone;
    // only a save shows the message.
    if (saved && self && m_messages)
        m_messages->show(savedMessage);
}

void RegisterTabState::openDebugSheet(int row)
{
    const std::optional<Place> place = resultAt(row);
    // Rows outside the results are ignored.
    if (!place)
        return;
    QVariantList lines;
    for (const DebugLine &line : buildYahooDebugSummary(*place))
        lines.append(
            QVariantMap{{QStringLiteral("label"), line.label}, {QStringLiteral("value"), line.value}});
    // Nothing comes back from the debug sheet.
    m_debugSheet.open({{QStringLiteral("name"), place->name()},
                       {QStringLiteral("lines"), lines},
                       {QStringLiteral("rawPayload"), formatRawPayload(place->rawPayload())}});
}

std::optional<Place> RegisterTabState::resultAt(int row) const
{
    if (row < 0 || row >= m_results.size())
        return std::nullopt;
    return m_results[row];
}

void RegisterTabState::refresh()
{
    // With no controller all three read as empty, which clears the tab.
    const std::optional<BaseLocation> base = m_controller ? m_controller->baseLocation() : std::nullopt;
    const QList<Place> results = m_controller ? m_controller->searchResults() : QList<Place>();
    const QList<Place> buildings = m_controller ? m_controller->buildingCandidates() : QList<Place>();

    const bool baseChanged = base != m_base;
    // Lists are compared by shared data and size, not element by element, so a list copied from
    // the held one counts as unchanged and no tiles are rebuilt.
    const bool resultsChanged = !results.isSharedWith(m_results) || results.size() != m_results.size();
    if (baseChanged) {
        m_base = base;
        m_baseLocationMap = m_base ? QVariant(baseLocationToVariantMap(*m_base)) : QVariant();
        Q_EMIT baseLocationMapChanged();
    }
    if (resultsChanged) {
        m_results = results;
        QVariantList places;
        places.reserve(m_results.size());
        for (const Place &place : std::as_const(m_results)) {
            // A place without finite coordinates has no JSON form and no position to draw.
            try {
                places.append(placeToVariantMap(place));
            } catch (const JsonWriteError &) {
            }
        }
        m_resultPlaces = places;
        Q_EMIT resultPlacesChanged();
    }
    // Candidate tiles depend on the base through the distance tag as well as on the results.
    if (baseChanged || resultsChanged)
        refreshCandidateTiles();
    if (!buildings.isSharedWith(m_buildingCandidates) || buildings.size() != m_buildingCandidates.size()) {
        m_buildingCandidates = buildings;
        refreshBuildingTiles();
    }
    // changed goes out on every notification, because properties such as isSearching and the
    // search messages are read through the controller.
    Q_EMIT changed();
}

void RegisterTabState::refreshCandidateTiles()
{
    QList<PlaceTile> tiles;
    tiles.reserve(m_results.size());
    for (const Place &place : std::as_const(m_results))
        tiles.append(candidateTile(place, m_base, m_showDebug, m_selectedPlaceId));
    m_candidateTiles.setTiles(tiles);
}

void RegisterTabState::refreshBuildingTiles()
{
    QList<PlaceTile> tiles;
    tiles.reserve(m_buildingCandidates.size());
    for (const Place &candidate : std::as_const(m_buildingCandidates))
        tiles.append(buildingTile(candidate, m_lastQuery));
    m_buildingTiles.setTiles(tiles);
}

} // namespace noonstride
