/*
 * Backs the Base tab by mirroring the controller's stored base and search results into form fields
 * and a candidate list, and runs search, save and delete as coroutines. Setting a controller
 * subscribes refresh to its changed signal. refresh prefills the form once the stored data has
 * loaded, and reloads the candidates each time. Whole-form changes all pass through setFields,
 * which keeps the candidate model's selected id in step with the form and emits formChanged. Each
 * coroutine holds a QPointer to itself across awaits and reports its outcome through the optional
 * messages object.
 */
#include "base_tab_state.h"

#include "records/errors.h"
#include "ui/common/form_rules.h"

#include <cmath>
#include <limits>

namespace noonstride {

BaseTabState::BaseTabState(QObject *parent) : QObject(parent), m_candidates(this), m_prompt(this) {}

void BaseTabState::setController(NoonstrideController *controller)
{
    if (controller == m_controller)
        return;
    // Drops every connection from the old controller to this object, so its changes stop
    // refreshing this tab.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    if (m_controller)
        connect(m_controller, &NoonstrideController::changed, this, &BaseTabState::refresh);
    // Runs even when the controller is cleared, which empties the candidate list.
    refresh();
    Q_EMIT controllerChanged();
}

void BaseTabState::setMessages(TransientMessages *messages)
{
    if (messages == m_messages)
        return;
    m_messages = messages;
    Q_EMIT messagesChanged();
}

void BaseTabState::setName(const QString &text)
{
    if (text == m_fields.name)
        return;
    m_fields.name = text;
    // The error stays until the name is given; it is checked again only on saving.
    if (!m_nameError.isEmpty() && baseNameError(m_fields).isEmpty())
        m_nameError.clear();
    Q_EMIT formChanged();
}

double BaseTabState::selectedLat() const
{
    return m_fields.selectedLat.value_or(std::numeric_limits<double>::quiet_NaN());
}

double BaseTabState::selectedLng() const
{
    return m_fields.selectedLng.value_or(std::numeric_limits<double>::quiet_NaN());
}

QString BaseTabState::formSubtitle() const
{
    return isEditMode()
               ? QStringLiteral("現在の基準地点を修正して保存できます。削除すると、この基準地点に紐づく登録地"
                                "と記録も削除されます。")
               : QStringLiteral("Yahoo検索ベースで基準地点候補を探し、選んだ地点を拠点として保存します。");
}

QString BaseTabState::saveButtonText() const
{
    return isEditMode() ? QStringLiteral("修正を保存") : QStringLiteral("保存");
}

QVariantList BaseTabState::currentBaseRowsList() const
{
    QVariantList rows;
    if (!m_controller)
        return rows;
    // Each row becomes a map with label and value keys so QML can read it as a plain list; without
    // a controller the list is empty.
    for (const MetricRow &row : currentBaseRows(m_controller->baseLocation(), m_controller->recordCount()))
        rows.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}});
    return rows;
}

QString BaseTabState::currentBaseCoordinateText() const
{
    return m_controller ? currentBaseCoordinateLine(m_controller->baseLocation()) : QString();
}

void BaseTabState::selectCandidate(int row)
{
    // Rows outside the current candidate list, such as -1, are ignored.
    if (row < 0 || row >= m_candidates.candidates().size())
        return;
    setFields(withBaseCandidate(m_fields, m_candidates.candidates().at(row)));
}

void BaseTabState::selectBasePoint(double lat, double lng)
{
    if (!std::isfinite(lat) || !std::isfinite(lng))
        return;
    setFields(withBasePoint(m_fields, lat, lng));
}

void BaseTabState::useTypedAddressAsBase()
{
    setFields(withTypedAddress(m_fields));
}

QCoro::Task<> BaseTabState::searchBase()
{
    const QString query = trimmedFieldText(m_fields.searchText);
    if (query.isEmpty() || !m_controller)
        co_return;
    // If this object is destroyed while the search runs, self becomes null and the code after the
    // await returns before touching any member.
    QPointer<BaseTabState> self(this);
    co_await m_controller->searchBaseLocations(query);
    if (!self || !m_controller)
        co_return;
    // The first candidate fills the form after every search that found one.
    const QList<Place> candidates = m_controller->baseCandidates();
    if (!candidates.isEmpty())
        setFields(withBaseCandidate(m_fields, candidates.first()));
}

QCoro::Task<> BaseTabState::saveBase()
{
    if (!m_controller)
        co_return;
    // The name is validated on every save attempt, and formChanged is sent even when the error
    // text is unchanged.
    m_nameError = baseNameError(m_fields);
    Q_EMIT formChanged();
    if (!m_nameError.isEmpty())
        co_return;
    if (!m_fields.hasSelectedPoint()) {
        showMessage(QStringLiteral("先に基準地点候補を選んでください。"));
        co_return;
    }
    // Several requests during one save collapse into a single rerun, which reads the form as it
    // stands when the running save ends.
    if (m_saving) {
        m_saveAgain = true;
        co_return;
    }

    QPointer<BaseTabState> self(this);
    m_saving = true;
    QString message;
    try {
        co_await m_controller->saveBaseLocation(baseLocationInput(m_fields));
        message = QStringLiteral("基準地点を保存しました。");
    } catch (const std::exception &error) {
        message = failureText(error);
    }
    if (!self)
        co_return;
    m_saving = false;
    showMessage(message);
    // The flag is cleared before the rerun, so the rerun starts with no pending request and goes
    // through every check again.
    if (std::exchange(m_saveAgain, false))
        co_await saveBase();
}

QCoro::Task<> BaseTabState::deleteBaseLocation()
{
    if (!m_controller)
        co_return;
    const std::optional<BaseLocation> base = m_controller->baseLocation();
    if (!base)
        co_return;
    // Only records tied to the stored base's id are counted, and the count goes into the
    // confirmation question.
    const QList<LunchChallengeRecord> records = m_controller->records();
    const qsizetype ofThisBase =
        std::count_if(records.cbegin(), records.cend(),
                      [&](const LunchChallengeRecord &r) { return r.baseLocationId() == base->id(); });

    QPointer<BaseTabState> self(this);
    const bool confirmed =
        co_await m_prompt.ask(QStringLiteral("基準地点を削除しますか？"), baseDeletionQuestion(ofThisBase));
    // The controller is checked again because its QPointer can turn null while the prompt waits.
    if (!self || !confirmed || !m_controller)
        co_return;

    int deleted = 0;
    try {
        // The returned count goes into baseDeletedMessage.
        deleted = co_await m_controller->deleteBaseLocation();
    } catch (const std::exception &error) {
        if (self)
            showMessage(failureText(error));
        co_return;
    }
    if (!self)
        co_return;
    // The name error is cleared and afterBaseDeleted resets the fields, so no stale error remains
    // after a delete.
    m_nameError.clear();
    setFields(afterBaseDeleted(m_fields));
    showMessage(baseDeletedMessage(deleted));
}

void BaseTabState::setFields(BaseFormFields fields)
{
    if (fields == m_fields)
        return;
    m_fields = std::move(fields);
    m_candidates.setSelectedId(m_fields.selectedCandidateId);
    Q_EMIT formChanged();
}

void BaseTabState::refresh()
{
    // m_prefilled is never reset, so the prefill happens at most once per object, even across a
    // new controller, and only after loading ends without an error; the typed search text is
    // carried over.
    if (m_controller && !m_prefilled && !m_controller->isLoading() && m_controller->loadError().isEmpty()) {
        m_prefilled = true;
        BaseFormFields fields = prefilledBaseForm(m_controller->baseLocation());
        fields.searchText = m_fields.searchText;
        setFields(std::move(fields));
    }
    // The selected id is applied again after each replacement, because the new list can contain
    // the candidate the form already holds.
    m_candidates.setCandidates(m_controller ? m_controller->baseCandidates() : QList<Place>());
    m_candidates.setSelectedId(m_fields.selectedCandidateId);
    // changed drives the controller-derived properties such as edit mode, subtitle, search state
    // and the current base rows.
    Q_EMIT changed();
}

void BaseTabState::showMessage(const QString &text)
{
    if (m_messages)
        m_messages->show(text);
}

} // namespace noonstride
