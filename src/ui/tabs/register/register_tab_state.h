#pragma once

#include "controller/noonstride_controller.h"
#include "ui/common/sheet_request.h"
#include "ui/common/transient_messages.h"
#include "ui/map/map_camera.h"
#include "ui/tabs/register/place_tile_model.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The Register tab's state: the two search fields, the walk-radius switch, the debug check box, the
// selected candidate with the map camera that follows it, the tiles, and the record and debug sheets it
// opens. Created by RegisterTab.qml with the controller and the home screen's messages; what it shows
// follows the controller's notifications.
class RegisterTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(noonstride::NoonstrideController *controller READ controller WRITE setController NOTIFY
                   controllerChanged REQUIRED)
    Q_PROPERTY(noonstride::TransientMessages *messages READ messages WRITE setMessages NOTIFY messagesChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString buildingSearchText READ buildingSearchText WRITE setBuildingSearchText NOTIFY changed)
    Q_PROPERTY(bool limitToWalkRadius READ limitToWalkRadius WRITE setLimitToWalkRadius NOTIFY changed)
    Q_PROPERTY(bool showDebug READ showDebug WRITE setShowDebug NOTIFY changed)
    // Null while nothing was selected.
    Q_PROPERTY(QString selectedPlaceId READ selectedPlaceId NOTIFY changed)
    // The trimmed text of the last lunch search started here; null before the first.
    Q_PROPERTY(QString lastQuery READ lastQuery NOTIFY changed)

    Q_PROPERTY(bool hasBase READ hasBase NOTIFY changed)
    // "基準地点: " and the base's name; empty without a base.
    Q_PROPERTY(QString baseLine READ baseLine NOTIFY changed)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY changed)
    Q_PROPERTY(QString searchMessage READ searchMessage NOTIFY changed)
    Q_PROPERTY(bool isSearchingBuildings READ isSearchingBuildings NOTIFY changed)
    Q_PROPERTY(QString buildingSearchMessage READ buildingSearchMessage NOTIFY changed)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY changed)
    // The empty state: its first line, and whether a search was made (then the building search shows).
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(bool hasQuery READ hasQuery NOTIFY changed)

    Q_PROPERTY(noonstride::PlaceTileModel *candidates READ candidates CONSTANT)
    Q_PROPERTY(noonstride::PlaceTileModel *buildings READ buildings CONSTANT)
    // The radar's and the map's inputs: the results and the base as maps of their JSON form.
    Q_PROPERTY(QVariantList resultPlaces READ resultPlaces NOTIFY resultPlacesChanged)
    Q_PROPERTY(QVariant baseLocationMap READ baseLocationMap NOTIFY baseLocationMapChanged)
    Q_PROPERTY(noonstride::MapCamera *mapCamera READ mapCamera CONSTANT)

    Q_PROPERTY(noonstride::SheetRequest *recordSheet READ recordSheet CONSTANT)
    Q_PROPERTY(noonstride::SheetRequest *debugSheet READ debugSheet CONSTANT)

public:
    // Around the base and the selected place when the camera fits both.
    static constexpr double cameraPadding = 56.0;
    // On the selected place when there is no base.
    static constexpr double placeZoom = 16.0;

    explicit RegisterTabState(QObject *parent = nullptr);

    NoonstrideController *controller() const { return m_controller; }
    void setController(NoonstrideController *controller);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString buildingSearchText() const { return m_buildingSearchText; }
    void setBuildingSearchText(const QString &text);
    bool limitToWalkRadius() const { return m_limitToWalkRadius; }
    // Changed only while a base location exists; without one the switch keeps its value.
    void setLimitToWalkRadius(bool limit);
    bool showDebug() const { return m_showDebug; }
    void setShowDebug(bool show);
    QString selectedPlaceId() const { return m_selectedPlaceId; }
    QString lastQuery() const { return m_lastQuery; }

    bool hasBase() const { return m_base.has_value(); }
    QString baseLine() const;
    bool isSearching() const { return m_controller && m_controller->isSearching(); }
    QString searchMessage() const { return m_controller ? m_controller->searchMessage() : QString(); }
    bool isSearchingBuildings() const { return m_controller && m_controller->isSearchingBuildings(); }
    QString buildingSearchMessage() const
    {
        return m_controller ? m_controller->buildingSearchMessage() : QString();
    }
    bool hasResults() const { return !m_results.isEmpty(); }
    QString emptyText() const;
    bool hasQuery() const { return !m_lastQuery.isEmpty(); }

    PlaceTileModel *candidates() { return &m_candidateTiles; }
    PlaceTileModel *buildings() { return &m_buildingTiles; }
    QVariantList resultPlaces() const { return m_resultPlaces; }
    QVariant baseLocationMap() const { return m_baseLocationMap; }
    MapCamera *mapCamera() { return &m_mapCamera; }
    SheetRequest *recordSheet() { return &m_recordSheet; }
    SheetRequest *debugSheet() { return &m_debugSheet; }

    // "検索" and Enter in the search field: a lunch search with the field's text, then the first result
    // selected. A blank field does nothing.
    Q_INVOKABLE void search() { runSearch(); }
    QCoro::Task<> runSearch();
    // "建物検索" and Enter in the building field.
    Q_INVOKABLE void searchBuildings() { runBuildingSearch(); }
    QCoro::Task<> runBuildingSearch();

    // A tap on a tile (by its row), or on a radar dot or map pin (the place as the views hand it back).
    // Both select with the camera moved.
    Q_INVOKABLE void selectCandidate(int row);
    Q_INVOKABLE void selectPlace(const QVariant &place);
    void selectPlace(const Place &place, bool moveMap = true);

    // "この候補で記録", "手入力登録" and "この建物情報で記録".
    Q_INVOKABLE void recordCandidate(int row);
    Q_INVOKABLE void recordByHand() { openRecordSheet(std::nullopt); }
    Q_INVOKABLE void recordBuilding(int row);
    // Opens the record sheet; after a save the tab says so.
    QCoro::Task<> openRecordSheet(std::optional<Place> place);

    // "Debug" on a candidate tile: the debug sheet of that candidate.
    Q_INVOKABLE void openDebugSheet(int row);

    // The map view was created (a search brought results into view): it opens where the selection is.
    Q_INVOKABLE void showSelectionOnMap();

Q_SIGNALS:
    void controllerChanged();
    void messagesChanged();
    void changed();
    void resultPlacesChanged();
    void baseLocationMapChanged();

private:
    void refresh();
    void refreshCandidateTiles();
    void refreshBuildingTiles();
    void moveCameraTo(const Place &place);
    std::optional<Place> resultAt(int row) const;

    QPointer<NoonstrideController> m_controller;
    QPointer<TransientMessages> m_messages;

    QString m_searchText;
    QString m_buildingSearchText;
    bool m_limitToWalkRadius = true;
    bool m_showDebug = false;
    QString m_selectedPlaceId;
    QString m_lastQuery;

    // What the tab shows, as last read from the controller: a new list is told by its identity.
    std::optional<BaseLocation> m_base;
    QList<Place> m_results;
    QList<Place> m_buildingCandidates;

    PlaceTileModel m_candidateTiles;
    PlaceTileModel m_buildingTiles;
    QVariantList m_resultPlaces;
    QVariant m_baseLocationMap;
    MapCamera m_mapCamera;
    SheetRequest m_recordSheet;
    SheetRequest m_debugSheet;
};

} // namespace noonstride
