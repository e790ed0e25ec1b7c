#pragma once

#include "controller/noonstride_controller.h"
#include "ui/sheet/date_time_prompt.h"
#include "ui/sheet/record_form_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The record sheet's form: the fifteen field texts, the dine type, the visit time and the elevator
// switch, what is still missing, and saving through the controller. RecordSheet.qml creates one each
// time the sheet opens, with the controller and the sheet request's arguments: "place" (a place in its
// stored form, absent for an entry by hand) and "recordId" (the record edited, absent for a new one).
// The fields are filled once, when both are set; saving emits saved().
class RecordForm : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(noonstride::NoonstrideController *controller READ controller WRITE setController NOTIFY
                   controllerChanged REQUIRED)
    Q_PROPERTY(QVariantMap arguments READ arguments WRITE setArguments NOTIFY argumentsChanged)
    Q_PROPERTY(noonstride::DateTimePrompt *pickers READ pickers CONSTANT)

    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY changed)
    Q_PROPERTY(QString buildingName READ buildingName WRITE setBuildingName NOTIFY changed)
    Q_PROPERTY(QString floorLabel READ floorLabel WRITE setFloorLabel NOTIFY changed)
    Q_PROPERTY(QString entranceFloorLabel READ entranceFloorLabel WRITE setEntranceFloorLabel NOTIFY changed)
    Q_PROPERTY(QString elevatorRideCount READ elevatorRideCount WRITE setElevatorRideCount NOTIFY changed)
    Q_PROPERTY(QString latitude READ latitude WRITE setLatitude NOTIFY changed)
    Q_PROPERTY(QString longitude READ longitude WRITE setLongitude NOTIFY changed)
    Q_PROPERTY(QString routeDistance READ routeDistance WRITE setRouteDistance NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(QString menu READ menu WRITE setMenu NOTIFY changed)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY changed)
    Q_PROPERTY(QString paymentMethod READ paymentMethod WRITE setPaymentMethod NOTIFY changed)
    Q_PROPERTY(QString memo READ memo WRITE setMemo NOTIFY changed)
    Q_PROPERTY(QString timeLimit READ timeLimit WRITE setTimeLimit NOTIFY changed)
    // 0 eaten in, 1 taken out: the chips' indexes.
    Q_PROPERTY(int dineTypeIndex READ dineTypeIndex WRITE setDineTypeIndex NOTIFY changed)
    Q_PROPERTY(QStringList dineTypeLabels READ dineTypeLabels CONSTANT)
    Q_PROPERTY(bool hasElevator READ hasElevator WRITE setHasElevator NOTIFY changed)
    Q_PROPERTY(bool showPlaceDetails READ showPlaceDetails WRITE setShowPlaceDetails NOTIFY changed)
    Q_PROPERTY(bool showVisitDetails READ showVisitDetails WRITE setShowVisitDetails NOTIFY changed)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY changed)
    Q_PROPERTY(QStringList missingLabels READ missingLabels NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString saveBarText READ saveBarText NOTIFY changed)
    Q_PROPERTY(QString saveButtonText READ saveButtonText NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    // The save button: not while saving, and only with everything required.
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // Why the last save failed; empty otherwise.
    Q_PROPERTY(QString saveError READ saveError NOTIFY changed)
    Q_PROPERTY(QString straightLineText READ straightLineText NOTIFY changed)
    Q_PROPERTY(QString visitTimeText READ visitTimeText NOTIFY changed)
    Q_PROPERTY(QString placeDetailsSubtitle READ placeDetailsSubtitle NOTIFY changed)
    // The validators' messages under the required fields, shown once a save was tried with them failing.
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString latitudeError READ latitudeError NOTIFY changed)
    Q_PROPERTY(QString longitudeError READ longitudeError NOTIFY changed)
    Q_PROPERTY(QString timeLimitError READ timeLimitError NOTIFY changed)

public:
    // The current time as microseconds since the Unix epoch.
    using Clock = std::function<qint64()>;

    explicit RecordForm(QObject *parent = nullptr);

    NoonstrideController *controller() const { return m_controller; }
    void setController(NoonstrideController *controller);
    QVariantMap arguments() const { return m_arguments; }
    void setArguments(const QVariantMap &arguments);
    DateTimePrompt *pickers() { return &m_pickers; }
    // For tests: the time that "now" and the identities of places entered by hand are made from.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Fills the fields from the arguments, once; QML calls it when the form is complete.
    void start();
    void classBegin() override {}
    void componentComplete() override { start(); }

    RecordSheetMode mode() const { return m_mode; }
    const RecordFields &fields() const { return m_fields; }
    std::optional<Place> givenPlace() const { return m_place; }

    QString name() const { return m_fields.name; }
    void setName(const QString &text) { setText(m_fields.name, text); }
    QString address() const { return m_fields.address; }
    void setAddress(const QString &text) { setText(m_fields.address, text); }
    QString buildingName() const { return m_fields.buildingName; }
    void setBuildingName(const QString &text) { setText(m_fields.buildingName, text); }
    QString floorLabel() const { return m_fields.floorLabel; }
    void setFloorLabel(const QString &text) { setText(m_fields.floorLabel, text); }
    QString entranceFloorLabel() const { return m_fields.entranceFloorLabel; }
    void setEntranceFloorLabel(const QString &text) { setText(m_fields.entranceFloorLabel, text); }
    QString elevatorRideCount() const { return m_fields.elevatorRideCount; }
    void setElevatorRideCount(const QString &text) { setText(m_fields.elevatorRideCount, text); }
    QString latitude() const { return m_fields.latitude; }
    void setLatitude(const QString &text) { setText(m_fields.latitude, text); }
    QString longitude() const { return m_fields.longitude; }
    void setLongitude(const QString &text) { setText(m_fields.longitude, text); }
    QString routeDistance() const { return m_fields.routeDistance; }
    void setRouteDistance(const QString &text) { setText(m_fields.routeDistance, text); }
    QString category() const { return m_fields.category; }
    void setCategory(const QString &text) { setText(m_fields.category, text); }
    QString menu() const { return m_fields.menu; }
    void setMenu(const QString &text) { setText(m_fields.menu, text); }
    QString price() const { return m_fields.price; }
    void setPrice(const QString &text) { setText(m_fields.price, text); }
    QString paymentMethod() const { return m_fields.paymentMethod; }
    void setPaymentMethod(const QString &text) { setText(m_fields.paymentMethod, text); }
    QString memo() const { return m_fields.memo; }
    void setMemo(const QString &text) { setText(m_fields.memo, text); }
    QString timeLimit() const { return m_fields.timeLimit; }
    void setTimeLimit(const QString &text) { setText(m_fields.timeLimit, text); }
    int dineTypeIndex() const { return int(m_fields.dineType); }
    void setDineTypeIndex(int index);
    QStringList dineTypeLabels() const;
    bool hasElevator() const { return m_fields.hasElevator; }
    void setHasElevator(bool hasElevator);
    PreciseDateTime visitedAt() const { return m_fields.visitedAt; }
    bool showPlaceDetails() const { return m_showPlaceDetails; }
    void setShowPlaceDetails(bool show);
    bool showVisitDetails() const { return m_showVisitDetails; }
    void setShowVisitDetails(bool show);

    QString title() const { return recordSheetTitle(m_mode); }
    bool isEditing() const { return m_mode == RecordSheetMode::edit; }
    QStringList missingLabels() const { return missingRequiredLabels(m_fields); }
    bool canSubmit() const { return missingLabels().isEmpty(); }
    QString statusText() const { return requiredStatusText(missingLabels()); }
    QString saveBarText() const { return noonstride::saveBarText(missingLabels()); }
    QString saveButtonText() const { return noonstride::saveButtonText(m_mode, m_isSaving); }
    bool isSaving() const { return m_isSaving; }
    bool canSave() const { return !m_isSaving && canSubmit(); }
    QString saveError() const { return m_saveError; }
    std::optional<double> estimatedStraightLineMeters() const;
    QString straightLineText() const { return noonstride::straightLineText(estimatedStraightLineMeters()); }
    QString visitTimeText() const;
    QString placeDetailsSubtitle() const;
    QString nameError() const;
    QString latitudeError() const;
    QString longitudeError() const;
    QString timeLimitError() const;

    // "保存する" / "更新する": validates, saves through the controller and emits saved(). A failed save
    // shows its reason in saveError and leaves the form as it was, ready to be saved again.
    Q_INVOKABLE void save() { submit(); }
    QCoro::Task<> submit();
    // The visit time button: the date picker, then the time picker; either dismissed changes nothing.
    Q_INVOKABLE void pickVisitTime() { pickDateTime(); }
    QCoro::Task<> pickDateTime();

Q_SIGNALS:
    void controllerChanged();
    void argumentsChanged();
    void changed();
    void saved();

private:
    void setText(QString &field, const QString &text);
    // The record that a save attempt left in the controller's memory when a store write failed.
    void rememberUnsavedRecord(const QStringList &recordIdsBefore, const Place &place);

    QPointer<NoonstrideController> m_controller;
    QVariantMap m_arguments;
    DateTimePrompt m_pickers;
    Clock m_clock;
    bool m_started = false;

    RecordSheetMode m_mode = RecordSheetMode::byHand;
    std::optional<Place> m_place;
    std::optional<QString> m_recordId;
    RecordFields m_fields;
    bool m_showPlaceDetails = true;
    bool m_showVisitDetails = false;
    bool m_isSaving = false;
    bool m_showErrors = false;
    QString m_saveError;
    // Kept from the first save attempt, so that saving again after a failure stores one place and one
    // record, not one per attempt.
    std::optional<ManualPlaceIdentity> m_manualIdentity;
    std::optional<QString> m_unsavedRecordId;
};

} // namespace noonstride
