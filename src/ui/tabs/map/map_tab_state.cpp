/*
 * Derives the Map tab's base, place marks, ranked entries, selection and summary from the
 * controller, and runs the edit and delete flows. refresh is the one rebuild path and is called
 * when the controller changes. It skips the work when the record list shares data with the last
 * build and the base is the same. The selection is kept as a picked place id, which
 * updateSelection resolves against the current entries, falling back to the first one, before the
 * ranking model is told. Edit and delete await the record sheet or the confirmation prompt and
 * guard against destruction with a QPointer.
 */
#include "map_tab_state.h"

#include "records/errors.h"
#include "ui/common/place_variant.h"
#include "ui/common/record_place.h"
#include "ui/tabs/map/map_tab_layout.h"

namespace noonstride {

PlaceMark placeMarkOf(const Place &place)
{
    return {place.id(), place.provider(), place.providerPlaceId(), place.name(), place.lat(), place.lng()};
}

QVariantMap PlaceMark::toVariantMap() const
{
    // The required keys of a place's stored form, so that the views read it back as a place.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("provider"), provider},
            {QStringLiteral("providerPlaceId"), providerPlaceId},
            {QStringLiteral("name"), name},
            {QStringLiteral("lat"), lat},
            {QStringLiteral("lng"), lng}};
}

MapTabState::MapTabState(QObject *parent)
    : QObject(parent), m_camera(this), m_ranking(this), m_deletePrompt(this), m_recordSheet(this)
{
}

void MapTabState::setController(NoonstrideController *controller)
{
    if (controller == m_controller)
        return;
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &NoonstrideController::changed, this, &MapTabState::refresh);
    // Clearing m_built makes refresh rebuild everything for the new controller, including the
    // base.
    m_built = false;
    refresh();
    Q_EMIT controllerChanged();
}

void MapTabState::setMessages(TransientMessages *messages)
{
    if (messages == m_messages)
        return;
    m_messages = messages;
    Q_EMIT messagesChanged();
}

QString MapTabState::baseBanner() const
{
    return m_base ? baseBannerText(m_base->name()) : QString();
}

QVariant MapTabState::selectedPlaceId() const
{
    // A null QVariant, so QML sees null rather than an empty string.
    if (!m_selectedId)
        return QVariant::fromValue(nullptr);
    return *m_selectedId;
}

std::optional<SharedPlaceEntry> MapTabState::selectedEntry() const
{
    if (!m_selected)
        return std::nullopt;
    // m_selected is recomputed by updateSelection after every change to m_entries, so it indexes
    // the current list.
    return m_entries.at(*m_selected);
}

void MapTabState::selectMode(int mode)
{
    // Any other integer is ignored.
    if (mode != int(MapMode::myMap) && mode != int(MapMode::nearby))
        return;
    if (MapMode(mode) == m_mode)
        return;
    m_mode = MapMode(mode);
    publishRanking();
    Q_EMIT modeChanged();
    Q_EMIT entriesChanged();
}

void MapTabState::select(const QString &placeId)
{
    // An id not among the entries changes nothing.
    for (const SharedPlaceEntry &entry : std::as_const(m_entries)) {
        if (entry.place.id() == placeId) {
            selectEntry(entry);
            return;
        }
    }
}

void MapTabState::selectEntry(const SharedPlaceEntry &entry)
{
    // The camera moves even when this place was already selected.
    m_pickedPlaceId = entry.place.id();
    updateSelection();
    m_ranking.setSelected(m_selected);
    m_camera.moveTo(entry.place.lat(), entry.place.lng(), selectedPlaceZoom);
}

void MapTabState::editSelected()
{
    if (const std::optional<SharedPlaceEntry> entry = selectedEntry())
        editRecord(entry->latestRecord);
}

void MapTabState::deleteSelected()
{
    if (const std::optional<SharedPlaceEntry> entry = selectedEntry())
        deletePlaceRecords(*entry);
}

QCoro::Task<> MapTabState::editRecord(LunchChallengeRecord record)
{
    QPointer<MapTabState> self(this);
    QVariantMap arguments;
    try {
        // If building the arguments throws, the failure is shown and the sheet is not opened.
        arguments = {{QStringLiteral("place"), placeToVariantMap(recordPlace(record))},
                     {QStringLiteral("recordId"), record.id()}};
    } catch (const std::exception &failure) {
        showMessage(failureText(failure));
        co_return;
    }
    // Waits for the sheet to close; the result says whether it saved.
    const bool saved = co_await m_recordSheet.open(std::move(arguments));
    // The entries follow the controller's notification; only the message is left to say.
    if (saved && self)
        showMessage(mapRecordUpdatedMessage());
}

QCoro::Task<> MapTabState::deletePlaceRecords(SharedPlaceEntry entry)
{
    if (!m_controller || !m_controller->hasBaseLocation())
        co_return;
    QPointer<MapTabState> self(this);
    const QString placeId = entry.place.id();
    const bool confirmed = co_await m_deletePrompt.ask(deletePlaceRecordsTitle(entry.place.name()),
                                                       deletePlaceRecordsMessage(entry.visitCount));
    if (!confirmed || !self || !m_controller)
        co_return;
    // The base is read again after the prompt, since it may have changed while waiting; the delete
    // is limited to this place at that base.
    const std::optional<BaseLocation> base = m_controller->baseLocation();
    if (!base)
        co_return;
    QString message;
    try {
        const int deleted = co_await m_controller->deleteRecordsForPlace(placeId, base->id());
        // The pick is cleared only when the deleted place was the picked one, so the selection
        // falls back to the first entry.
        if (self && m_pickedPlaceId == placeId) {
            m_pickedPlaceId.reset();
            updateSelection();
            m_ranking.setSelected(m_selected);
        }
        message = placeRecordsDeletedMessage(deleted);
    } catch (const std::exception &failure) {
        message = failureText(failure);
    }
    if (self)
        showMessage(message);
}

bool MapTabState::modeCardsSideBySide(double availableWidth) const
{
    return noonstride::modeCardsSideBySide(availableWidth);
}

QVariantMap MapTabState::overviewLayout(double availableWidth, double gap) const
{
    const MapOverviewLayout layout = mapOverviewLayout(availableWidth, gap);
    return {{QStringLiteral("sideBySide"), layout.sideBySide},
            {QStringLiteral("mapWidth"), layout.mapWidth},
            {QStringLiteral("radarWidth"), layout.radarWidth},
            {QStringLiteral("height"), layout.height}};
}

void MapTabState::refresh()
{
    const QList<LunchChallengeRecord> records =
        m_controller ? m_controller->records() : QList<LunchChallengeRecord>();
    const std::optional<BaseLocation> base = m_controller ? m_controller->baseLocation() : std::nullopt;
    // isSharedWith tests whether both lists use the same implicitly shared data, a cheap sign that
    // the controller returned the unchanged list.
    if (m_built && records.isSharedWith(m_groupedRecords) && base == m_base)
        return;
    const bool firstBuild = !m_built;
    m_built = true;
    m_groupedRecords = records;
    // The base and its variant form are republished only on the first build or when the base
    // differs.
    if (firstBuild || base != m_base) {
        m_base = base;
        m_baseValue = QVariant::fromValue(nullptr);
        if (m_base) {
            try {
                m_baseValue = baseLocationToVariantMap(*m_base);
            } catch (const Failure &) {
                // A base without a writable position shows no pin and no radar centre.
            }
        }
        Q_EMIT baseChanged();
    }

    m_entries = m_base ? buildMapEntries(records, m_base->id()) : QList<SharedPlaceEntry>();
    m_recordCount = 0;
    QList<PlaceMark> marks;
    marks.reserve(m_entries.size());
    for (const SharedPlaceEntry &entry : std::as_const(m_entries)) {
        // The record count is the sum of visit counts, which is the number of this base's records.
        m_recordCount += entry.visitCount;
        marks.append(placeMarkOf(entry.place));
    }
    // The same marks keep the same list, so the map and the radar keep what they drew.
    if (marks != m_marks) {
        m_marks = std::move(marks);
        m_places.clear();
        m_places.reserve(m_marks.size());
        for (const PlaceMark &mark : std::as_const(m_marks))
            m_places.append(mark.toVariantMap());
        Q_EMIT placesChanged();
    }
    // Selection is resolved before the ranking is published, so the model receives the fresh
    // index.
    updateSelection();
    publishRanking();
    Q_EMIT entriesChanged();
    Q_EMIT updated();
}

void MapTabState::updateSelection()
{
    m_selected = effectiveSelection(m_entries, m_pickedPlaceId);
    const std::optional<QString> selectedId =
        m_selected ? std::optional(m_entries.at(*m_selected).place.id()) : std::nullopt;
    QVariantMap summary;
    if (m_selected) {
        const SharedPlaceEntry &entry = m_entries.at(*m_selected);
        summary = {{QStringLiteral("name"), entry.place.name()},
                   {QStringLiteral("address"), entry.place.address()},
                   {QStringLiteral("tags"), summaryTags(entry)}};
    }
    // Each signal goes out only when its value really changed.
    if (selectedId != m_selectedId) {
        m_selectedId = selectedId;
        Q_EMIT selectedPlaceIdChanged();
    }
    if (summary != m_summary) {
        m_summary = std::move(summary);
        Q_EMIT summaryChanged();
    }
}

void MapTabState::publishRanking()
{
    // When showsRanking is false, the model gets an empty list and removes all its rows.
    m_ranking.setEntries(showsRanking() ? m_entries : QList<SharedPlaceEntry>(), m_selected);
}

void MapTabState::showMessage(const QString &text)
{
    if (m_messages)
        m_messages->show(text);
}

} // namespace noonstride
