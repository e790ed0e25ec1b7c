#include "map_tab_state.h"

#include "records/errors.h"
#include "ui/common/place_variant.h"
#include "ui/common/record_place.h"
#include "ui/tabs/map/map_tab_layout.h"

namespace noonstride {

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
    if (!m_selected)
        return QVariant::fromValue(nullptr);
    return m_entries.at(*m_selected).place.id();
}

QVariantMap MapTabState::summary() const
{
    if (!m_selected)
        return {};
    const SharedPlaceEntry &entry = m_entries.at(*m_selected);
    return {{QStringLiteral("name"), entry.place.name()},
            {QStringLiteral("address"), entry.place.address()},
            {QStringLiteral("tags"), summaryTags(entry)}};
}

std::optional<SharedPlaceEntry> MapTabState::selectedEntry() const
{
    if (!m_selected)
        return std::nullopt;
    return m_entries.at(*m_selected);
}

void MapTabState::selectMode(int mode)
{
    if (mode != int(MapMode::myMap) && mode != int(MapMode::nearby))
        return;
    if (MapMode(mode) == m_mode)
        return;
    m_mode = MapMode(mode);
    publishRanking();
    Q_EMIT modeChanged();
    Q_EMIT changed();
}

void MapTabState::select(const QString &placeId)
{
    for (const SharedPlaceEntry &entry : std::as_const(m_entries)) {
        if (entry.place.id() == placeId) {
            selectEntry(entry);
            return;
        }
    }
}

void MapTabState::selectEntry(const SharedPlaceEntry &entry)
{
    m_pickedPlaceId = entry.place.id();
    updateSelection();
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
        arguments = {{QStringLiteral("place"), placeToVariantMap(recordPlace(record))},
                     {QStringLiteral("recordId"), record.id()}};
    } catch (const Failure &failure) {
        showMessage(failure.message());
        co_return;
    }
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
    const std::optional<BaseLocation> base = m_controller->baseLocation();
    if (!base)
        co_return;
    QString message;
    try {
        const int deleted = co_await m_controller->deleteRecordsForPlace(placeId, base->id());
        if (self && m_pickedPlaceId == placeId) {
            m_pickedPlaceId.reset();
            updateSelection();
        }
        message = placeRecordsDeletedMessage(deleted);
    } catch (const Failure &failure) {
        message = failure.message();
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
    if (m_built && records.isSharedWith(m_groupedRecords) && base == m_base)
        return;
    m_built = true;
    m_groupedRecords = records;
    m_base = base;
    m_baseValue = QVariant::fromValue(nullptr);
    if (m_base) {
        try {
            m_baseValue = baseLocationToVariantMap(*m_base);
        } catch (const Failure &) {
            // A base without a writable position shows no pin and no radar centre.
        }
    }
    m_entries = m_base ? buildMapEntries(records, m_base->id()) : QList<SharedPlaceEntry>();
    m_recordCount = 0;
    QVariantList places;
    places.reserve(m_entries.size());
    for (const SharedPlaceEntry &entry : std::as_const(m_entries)) {
        m_recordCount += entry.visitCount;
        try {
            places.append(placeToVariantMap(entry.place));
        } catch (const Failure &) {
            // A place without a writable position cannot be drawn; it stays in the ranking.
        }
    }
    // The same places keep the same list, so the map and the radar keep what they drew.
    if (places != m_places) {
        m_places = std::move(places);
        Q_EMIT placesChanged();
    }
    m_selected = effectiveSelection(m_entries, m_pickedPlaceId);
    publishRanking();
    Q_EMIT selectionChanged();
    Q_EMIT changed();
}

void MapTabState::publishRanking()
{
    m_ranking.setEntries(showsRanking() ? m_entries : QList<SharedPlaceEntry>(), m_selected);
}

void MapTabState::updateSelection()
{
    const std::optional<qsizetype> selected = effectiveSelection(m_entries, m_pickedPlaceId);
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_ranking.setSelected(m_selected);
    Q_EMIT selectionChanged();
}

void MapTabState::showMessage(const QString &text)
{
    if (m_messages)
        m_messages->show(text);
}

} // namespace noonstride
