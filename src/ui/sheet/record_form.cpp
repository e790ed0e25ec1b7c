/*
 * The record sheet's form object. QML sets the controller and the arguments, and componentComplete
 * calls start, which fills the fields once from the given place, the stored record, the base and
 * the clock. Every setter edits the fields and emits the single changed signal that all derived
 * properties share. submit validates the fields, saves through the controller's coroutine and, on
 * failure, keeps the manual identity and the record id it left behind, so a retry replaces that
 * record rather than adding another. pickDateTime chains the date and time prompts.
 */
#include "record_form.h"

#include "records/errors.h"
#include "ui/common/display_formats.h"
#include "ui/common/form_rules.h"
#include "ui/common/place_variant.h"

#include <algorithm>

namespace noonstride {
namespace {

const QString placeKey = QStringLiteral("place");
const QString recordIdKey = QStringLiteral("recordId");

// A validator's message while errors are shown, else nothing.
QString shownError(bool showErrors, const QString &error)
{
    return showErrors ? error : QString();
}

} // namespace

RecordForm::RecordForm(QObject *parent)
    : QObject(parent), m_pickers(this), m_clock(&NoonstrideController::systemClock)
{
}

void RecordForm::setController(NoonstrideController *controller)
{
    if (controller == m_controller)
        return;
    // Drops every connection from the old controller to this form, so that its changes no longer
    // reach this form.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller;
    // The straight-line estimate follows the base.
    if (m_controller)
        connect(m_controller, &NoonstrideController::changed, this, &RecordForm::changed);
    Q_EMIT controllerChanged();
    // Derived texts such as the straight-line estimate depend on the controller, so they are
    // re-read too.
    Q_EMIT changed();
}

void RecordForm::setArguments(const QVariantMap &arguments)
{
    if (arguments == m_arguments)
        return;
    // The arguments are read only in start, so changing them after start leaves the fields as they
    // are.
    m_arguments = arguments;
    Q_EMIT argumentsChanged();
}

void RecordForm::start()
{
    // Without a controller, m_started stays false, so a later call can still fill the fields.
    if (m_started || !m_controller)
        return;
    m_started = true;

    m_place = placeFromVariant(m_arguments.value(placeKey));
    const QVariant recordId = m_arguments.value(recordIdKey);
    // A null, invalid or empty recordId counts as a new record.
    if (recordId.isValid() && !recordId.isNull() && !recordId.toString().isEmpty())
        m_recordId = recordId.toString();
    std::optional<LunchChallengeRecord> record;
    // An id that is no longer stored leaves record empty; the mode still follows the id's
    // presence.
    if (m_recordId) {
        for (const LunchChallengeRecord &stored : m_controller->records()) {
            if (stored.id() == *m_recordId) {
                record = stored;
                break;
            }
        }
    }

    m_mode = recordSheetMode(m_place.has_value(), m_recordId.has_value());
    const PreciseDateTime now =
        PreciseDateTime::fromMicrosSinceEpoch(m_clock(), PreciseDateTime::Zone::local);
    m_fields = prefilledFields(m_place, record, m_controller->baseLocation(), now);
    // Place details are open unless the place came from a candidate; visit details start open only
    // when editing.
    m_showPlaceDetails = m_mode != RecordSheetMode::fromCandidate;
    m_showVisitDetails = m_mode == RecordSheetMode::edit;
    Q_EMIT changed();
}

void RecordForm::setText(QString &field, const QString &text)
{
    if (field == text)
        return;
    field = text;
    Q_EMIT changed();
}

void RecordForm::setDineTypeIndex(int index)
{
    // Any index other than the two dine types is ignored.
    if (index != int(DineType::dineIn) && index != int(DineType::takeout))
        return;
    if (DineType(index) == m_fields.dineType)
        return;
    m_fields.dineType = DineType(index);
    Q_EMIT changed();
}

QStringList RecordForm::dineTypeLabels() const
{
    return {QStringLiteral("店内飲食"), QStringLiteral("テイクアウト")};
}

void RecordForm::setHasElevator(bool hasElevator)
{
    if (hasElevator == m_fields.hasElevator)
        return;
    m_fields.hasElevator = hasElevator;
    Q_EMIT changed();
}

void RecordForm::setShowPlaceDetails(bool show)
{
    if (show == m_showPlaceDetails)
        return;
    m_showPlaceDetails = show;
    Q_EMIT changed();
}

void RecordForm::setShowVisitDetails(bool show)
{
    if (show == m_showVisitDetails)
        return;
    m_showVisitDetails = show;
    Q_EMIT changed();
}

std::optional<double> RecordForm::estimatedStraightLineMeters() const
{
    // Without a controller, there is no base to measure from.
    return estimateStraightLineMeters(m_fields, m_controller ? m_controller->baseLocation() : std::nullopt);
}

QString RecordForm::visitTimeText() const
{
    return formatVisitTime(m_fields.visitedAt);
}

QString RecordForm::placeDetailsSubtitle() const
{
    return m_showPlaceDetails
               ? QStringLiteral("位置、階数、移動負荷を確認できます。")
               : QStringLiteral("候補の位置情報は入力済みです。必要な時だけ開いて修正できます。");
}

QString RecordForm::nameError() const
{
    return shownError(m_showErrors, validateRequired(m_fields.name));
}

QString RecordForm::latitudeError() const
{
    return shownError(m_showErrors, validateRequiredNumber(m_fields.latitude));
}

QString RecordForm::longitudeError() const
{
    return shownError(m_showErrors, validateRequiredNumber(m_fields.longitude));
}

QString RecordForm::timeLimitError() const
{
    return shownError(m_showErrors, validateRequiredWholeNumber(m_fields.timeLimit));
}

QCoro::Task<> RecordForm::submit()
{
    // A second call while saving, or a call before start, does nothing.
    if (m_isSaving || !m_controller || !m_started)
        co_return;
    if (!canSubmit()) {
        // The messages show under their fields and stay current from now on.
        m_showErrors = true;
        Q_EMIT changed();
        co_return;
    }

    // Only an edited record can be gone; a new record skips the check.
    const bool recordIsGone =
        m_recordId &&
        std::none_of(m_controller->records().cbegin(), m_controller->records().cend(),
                     [&](const LunchChallengeRecord &record) { return record.id() == *m_recordId; });
    if (recordIsGone) {
        m_saveError = QStringLiteral("この記録はすでに削除されているため更新できません。");
        Q_EMIT changed();
        co_return;
    }

    m_isSaving = true;
    m_saveError.clear();
    Q_EMIT changed();

    // The identity is made once from the clock and reused on every retry.
    if (!m_place && !m_manualIdentity)
        m_manualIdentity = manualPlaceIdentity(m_clock());
    const Place place = placeFromFields(m_fields, m_place, m_manualIdentity.value_or(ManualPlaceIdentity{}));
    // A new record reuses the id that a failed attempt left behind, so the controller replaces
    // that entry.
    const std::optional<QString> recordId = m_recordId ? m_recordId : m_unsavedRecordId;
    // A snapshot of the ids, taken to spot the entry that a failed save adds.
    QStringList recordIdsBefore;
    for (const LunchChallengeRecord &record : m_controller->records())
        recordIdsBefore.append(record.id());

    // The form may be deleted during the await; the guarded pointer becomes null then.
    QPointer<RecordForm> self(this);
    QString failure;
    // failure stays a null string unless saveRecord throws.
    try {
        co_await m_controller->saveRecord(recordInputFromFields(m_fields, place, recordId));
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // The sheet may have gone while the record was written.
    if (!self)
        co_return;
    if (failure.isNull()) {
        // m_isSaving stays true on success, so canSave stays false.
        Q_EMIT saved();
        co_return;
    }
    // Only a new record can leave an unknown entry behind; an edit already carries its own id.
    if (!recordId)
        rememberUnsavedRecord(recordIdsBefore, place);
    m_isSaving = false;
    m_saveError = QStringLiteral("保存に失敗しました: ") + failure;
    Q_EMIT changed();
}

void RecordForm::rememberUnsavedRecord(const QStringList &recordIdsBefore, const Place &place)
{
    // A failed write leaves the new record in the controller's memory, first in the list, although it was
    // not stored; saving again must replace it rather than add a second one.
    if (!m_controller)
        return;
    const QList<LunchChallengeRecord> records = m_controller->records();
    // An empty list, or a first entry that existed before the attempt, means nothing new was left.
    if (records.isEmpty() || recordIdsBefore.contains(records.first().id()))
        return;
    const Json &snapshot = records.first().placeSnapshot();
    const auto text = [&snapshot](const char *key) {
        return QString::fromStdString(snapshot.value(key, std::string()));
    };
    // Provider and provider place id must match this place, so an unrelated record is never
    // adopted; missing keys read as empty strings.
    if (text("provider") == place.provider() && text("providerPlaceId") == place.providerPlaceId())
        m_unsavedRecordId = records.first().id();
}

QCoro::Task<> RecordForm::pickDateTime()
{
    QPointer<RecordForm> self(this);
    // The pickers show the visit in local wall-clock terms.
    const PreciseDateTime shown = toLocalWallClock(m_fields.visitedAt);
    const std::optional<QDate> date = co_await m_pickers.askDate(firstVisitDate, lastVisitDate, shown.date());
    // A dismissed date or a deleted form ends here, before the time picker opens.
    if (!date || !self)
        co_return;
    const std::optional<QTime> time = co_await m_pickers.askTime(QTime(shown.hour(), shown.minute()));
    if (!time || !self)
        co_return;
    // The visit time is rebuilt from the picked day, hour and minute, with the two remaining
    // fields set to 0.
    m_fields.visitedAt = PreciseDateTime::fromDateTime(*date, time->hour(), time->minute(), 0, 0);
    Q_EMIT changed();
}

} // namespace noonstride
