#pragma once

#include "controller/noonstride_controller.h"
#include "ui/common/confirmation_prompt.h"
#include "ui/common/sheet_request.h"
#include "ui/common/transient_messages.h"
#include "ui/map/map_camera.h"
#include "ui/tabs/map/map_entries.h"
#include "ui/tabs/map/map_ranking_model.h"
#include "ui/tabs/map/map_texts.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// What the map and the radar are given of a place: its identity, name and position, which is all they
// read. Kept small on purpose: both views turn every place they are given into a script object, on every
// change of the selection.
struct PlaceMark
{
    QString id;
    QString provider;
    QString providerPlaceId;
    QString name;
    double lat = 0.0;
    double lng = 0.0;

    // The keys of the place's stored form that a place cannot be read without.
    QVariantMap toVariantMap() const;
    bool operator==(const PlaceMark &) const = default;
};
PlaceMark placeMarkOf(const Place &place);

// The Map tab's state, created once with the tab and kept as long as the home screen lives: the map's
// camera, the mode, and the place the user picked last. Everything else follows the controller: the
// current base's records grouped per place and ranked (once per published list), the places for the map
// and the radar, the effective selection with its summary, and the ranking rows. Editing goes through the
// record sheet, deleting a place's records through a confirmation.
class MapTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(noonstride::NoonstrideController *controller READ controller WRITE setController NOTIFY
                   controllerChanged REQUIRED)
    Q_PROPERTY(noonstride::TransientMessages *messages READ messages WRITE setMessages NOTIFY messagesChanged)
    Q_PROPERTY(noonstride::MapCamera *camera READ camera CONSTANT)
    // 0: マイマップ, 1: 近くの共有.
    Q_PROPERTY(int mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY modeChanged)
    // Each signal below is emitted only when what it announces changed: the map and the radar redo their
    // work for every new value they are given.
    Q_PROPERTY(bool hasBase READ hasBase NOTIFY baseChanged)
    // The base as a map of its JSON form, or null.
    Q_PROPERTY(QVariant baseLocation READ baseLocation NOTIFY baseChanged)
    Q_PROPERTY(QString baseBanner READ baseBanner NOTIFY baseChanged)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY entriesChanged)
    Q_PROPERTY(int placeCount READ placeCount NOTIFY entriesChanged)
    // Records at the current base.
    Q_PROPERTY(int recordCount READ recordCount NOTIFY entriesChanged)
    // The places in ranking order for the map and the radar, as maps of their stored form holding what the
    // views read (see PlaceMark).
    Q_PROPERTY(QVariantList places READ places NOTIFY placesChanged)
    // The effective selection's place id, or null without entries.
    Q_PROPERTY(QVariant selectedPlaceId READ selectedPlaceId NOTIFY selectedPlaceIdChanged)
    // The effective selection's {name, address, tags}; empty without entries.
    Q_PROPERTY(QVariantMap summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool showsRanking READ showsRanking NOTIFY entriesChanged)
    Q_PROPERTY(noonstride::MapRankingModel *ranking READ ranking CONSTANT)
    // Answered by the tab's ConfirmDialog and RecordSheet.
    Q_PROPERTY(noonstride::ConfirmationPrompt *deletePrompt READ deletePrompt CONSTANT)
    Q_PROPERTY(noonstride::SheetRequest *recordSheet READ recordSheet CONSTANT)

public:
    // The zoom a selected place is shown at.
    static constexpr double selectedPlaceZoom = 16.0;

    explicit MapTabState(QObject *parent = nullptr);

    NoonstrideController *controller() const { return m_controller; }
    void setController(NoonstrideController *controller);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);
    MapCamera *camera() { return &m_camera; }

    int mode() const { return int(m_mode); }
    QString subtitle() const { return mapCardSubtitle(m_mode); }
    bool hasBase() const { return m_base.has_value(); }
    QVariant baseLocation() const { return m_baseValue; }
    QString baseBanner() const;
    bool hasEntries() const { return !m_entries.isEmpty(); }
    int placeCount() const { return int(m_entries.size()); }
    int recordCount() const { return m_recordCount; }
    QVariantList places() const { return m_places; }
    QVariant selectedPlaceId() const;
    QVariantMap summary() const { return m_summary; }
    bool showsRanking() const { return hasBase() && m_mode == MapMode::myMap && hasEntries(); }
    MapRankingModel *ranking() { return &m_ranking; }
    ConfirmationPrompt *deletePrompt() { return &m_deletePrompt; }
    SheetRequest *recordSheet() { return &m_recordSheet; }

    const QList<SharedPlaceEntry> &entries() const { return m_entries; }
    // The place picked last, as kept (it may name no entry any more).
    const std::optional<QString> &pickedPlaceId() const { return m_pickedPlaceId; }
    std::optional<SharedPlaceEntry> selectedEntry() const;

    Q_INVOKABLE void selectMode(int mode);
    // A ranking row, a pin or a radar dot: picks the place of that id and moves the camera to it.
    Q_INVOKABLE void select(const QString &placeId);
    void selectEntry(const SharedPlaceEntry &entry);
    // The summary's buttons, for the selected place.
    Q_INVOKABLE void editSelected();
    Q_INVOKABLE void deleteSelected();
    // The record sheet for `record`, then "記録を更新しました。" once saved.
    QCoro::Task<> editRecord(LunchChallengeRecord record);
    // Asks, then deletes every record of the entry's place at the current base and says how many.
    QCoro::Task<> deletePlaceRecords(SharedPlaceEntry entry);

    // The layout rules for the width available to the mode cards and to the map with the radar.
    Q_INVOKABLE bool modeCardsSideBySide(double availableWidth) const;
    // {sideBySide, mapWidth, radarWidth, height}.
    Q_INVOKABLE QVariantMap overviewLayout(double availableWidth, double gap) const;

Q_SIGNALS:
    void controllerChanged();
    void messagesChanged();
    void modeChanged();
    void baseChanged();
    void entriesChanged();
    void placesChanged();
    void selectedPlaceIdChanged();
    void summaryChanged();
    // After every update of the tab's state from the controller.
    void updated();

private:
    void refresh();
    // Works out the effective selection and announces what changed of it.
    void updateSelection();
    // The ranking rows: the entries while the ranking is shown, none otherwise.
    void publishRanking();
    void showMessage(const QString &text);

    QPointer<NoonstrideController> m_controller;
    QPointer<TransientMessages> m_messages;
    MapCamera m_camera;
    MapRankingModel m_ranking;
    ConfirmationPrompt m_deletePrompt;
    SheetRequest m_recordSheet;
    MapMode m_mode = MapMode::myMap;
    std::optional<QString> m_pickedPlaceId;

    // What the entries were built from: only a new list or another base builds them again.
    QList<LunchChallengeRecord> m_groupedRecords;
    std::optional<BaseLocation> m_base;
    bool m_built = false;
    QVariant m_baseValue;
    QList<SharedPlaceEntry> m_entries;
    int m_recordCount = 0;
    QList<PlaceMark> m_marks;
    QVariantList m_places;
    std::optional<qsizetype> m_selected;
    std::optional<QString> m_selectedId;
    QVariantMap m_summary;
};

} // namespace noonstride
