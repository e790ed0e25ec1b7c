/*
 * Declares the QML-registered object behind the Base tab. Its properties fall into two
 * notification groups: form values signal formChanged, and values derived from the controller
 * signal changed. Plain field setters go through the update template, which writes one member and
 * emits only on a real change; the name has its own setter so a stale error can clear. The
 * invokable methods start a coroutine and discard its task, so QML calls return at the first
 * await. The controller and messages objects are held through QPointer, so their destruction
 * leaves null rather than a dangling pointer.
 */
#pragma once

#include "controller/noonstride_controller.h"
#include "ui/common/confirmation_prompt.h"
#include "ui/common/transient_messages.h"
#include "ui/tabs/base/base_candidate_list_model.h"
#include "ui/tabs/base/base_form.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace noonstride {

// The Base tab's state: the form with its chosen point, the base search with its candidates, saving and
// deleting the base, and the "Current Base" summary. Created by BaseLocationTab.qml with the controller
// and the home screen's messages.
class BaseTabState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(noonstride::NoonstrideController *controller READ controller WRITE setController NOTIFY
                   controllerChanged REQUIRED)
    Q_PROPERTY(noonstride::TransientMessages *messages READ messages WRITE setMessages NOTIFY messagesChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY formChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY formChanged)
    Q_PROPERTY(QString floor READ floor WRITE setFloor NOTIFY formChanged)
    Q_PROPERTY(QString entryFloor READ entryFloor WRITE setEntryFloor NOTIFY formChanged)
    Q_PROPERTY(QString rideCount READ rideCount WRITE setRideCount NOTIFY formChanged)
    Q_PROPERTY(QString memo READ memo WRITE setMemo NOTIFY formChanged)
    Q_PROPERTY(bool hasElevator READ hasElevator WRITE setHasElevator NOTIFY formChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY formChanged)
    Q_PROPERTY(bool hasSelectedPoint READ hasSelectedPoint NOTIFY formChanged)
    // The chosen point for the picker map; NaN without one.
    Q_PROPERTY(double selectedLat READ selectedLat NOTIFY formChanged)
    Q_PROPERTY(double selectedLng READ selectedLng NOTIFY formChanged)
    Q_PROPERTY(QString selectedPointLine READ selectedPointLine NOTIFY formChanged)

    Q_PROPERTY(bool isEditMode READ isEditMode NOTIFY changed)
    Q_PROPERTY(QString formSubtitle READ formSubtitle NOTIFY changed)
    Q_PROPERTY(QString saveButtonText READ saveButtonText NOTIFY changed)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY changed)
    Q_PROPERTY(QString searchMessage READ searchMessage NOTIFY changed)
    Q_PROPERTY(noonstride::BaseCandidateListModel *candidates READ candidates CONSTANT)
    Q_PROPERTY(QVariantList currentBaseRows READ currentBaseRowsList NOTIFY changed)
    Q_PROPERTY(QString currentBaseCoordinateLine READ currentBaseCoordinateText NOTIFY changed)
    Q_PROPERTY(noonstride::ConfirmationPrompt *prompt READ prompt CONSTANT)

public:
    explicit BaseTabState(QObject *parent = nullptr);

    NoonstrideController *controller() const { return m_controller; }
    void setController(NoonstrideController *controller);
    TransientMessages *messages() const { return m_messages; }
    void setMessages(TransientMessages *messages);

    const BaseFormFields &fields() const { return m_fields; }
    QString searchText() const { return m_fields.searchText; }
    void setSearchText(const QString &text) { update(&BaseFormFields::searchText, text); }
    QString name() const { return m_fields.name; }
    void setName(const QString &text);
    QString address() const { return m_fields.address; }
    void setAddress(const QString &text) { update(&BaseFormFields::address, text); }
    QString floor() const { return m_fields.floor; }
    void setFloor(const QString &text) { update(&BaseFormFields::floor, text); }
    QString entryFloor() const { return m_fields.entryFloor; }
    void setEntryFloor(const QString &text) { update(&BaseFormFields::entryFloor, text); }
    QString rideCount() const { return m_fields.rideCount; }
    void setRideCount(const QString &text) { update(&BaseFormFields::rideCount, text); }
    QString memo() const { return m_fields.memo; }
    void setMemo(const QString &text) { update(&BaseFormFields::memo, text); }
    bool hasElevator() const { return m_fields.hasElevator; }
    void setHasElevator(bool on) { update(&BaseFormFields::hasElevator, on); }
    QString nameError() const { return m_nameError; }
    bool hasSelectedPoint() const { return m_fields.hasSelectedPoint(); }
    double selectedLat() const;
    double selectedLng() const;
    QString selectedPointLine() const { return noonstride::selectedPointLine(m_fields); }

    // Without a controller, this and the other controller-derived getters return false or an empty
    // string.
    bool isEditMode() const { return m_controller && m_controller->hasBaseLocation(); }
    QString formSubtitle() const;
    QString saveButtonText() const;
    bool isSearching() const { return m_controller && m_controller->isSearchingBase(); }
    QString searchMessage() const { return m_controller ? m_controller->baseSearchMessage() : QString(); }
    // The candidate model and prompt are members of this object, so the returned pointers stay
    // valid exactly as long as it does and the properties can be CONSTANT.
    BaseCandidateListModel *candidates() { return &m_candidates; }
    QVariantList currentBaseRowsList() const;
    QString currentBaseCoordinateText() const;
    ConfirmationPrompt *prompt() { return &m_prompt; }

    // Discards the task; the search keeps running on its own after its first await.
    Q_INVOKABLE void runBaseSearch() { searchBase(); }
    Q_INVOKABLE void selectCandidate(int row);
    Q_INVOKABLE void selectBasePoint(double lat, double lng);
    Q_INVOKABLE void useTypedAddressAsBase();
    Q_INVOKABLE void save() { saveBase(); }
    Q_INVOKABLE void deleteBase() { deleteBaseLocation(); }

    // The awaited operations behind the buttons.
    QCoro::Task<> searchBase();
    // Can await itself once more when a save was requested while it ran.
    QCoro::Task<> saveBase();
    QCoro::Task<> deleteBaseLocation();

Q_SIGNALS:
    void controllerChanged();
    void messagesChanged();
    // One signal covers every form property, so any edit makes QML read all of them again.
    void formChanged();
    void changed();

private:
    // Writes one field through a member pointer, e.g. update(&BaseFormFields::memo, text) sets
    // m_fields.memo; it leaves the candidate selection and the name error alone.
    template<typename T> void update(T BaseFormFields::*field, const T &value)
    {
        if (m_fields.*field == value)
            return;
        m_fields.*field = value;
        Q_EMIT formChanged();
    }
    void setFields(BaseFormFields fields);
    void refresh();
    void showMessage(const QString &text);

    // QPointer turns null when the controller is destroyed, which every getter and coroutine
    // checks.
    QPointer<NoonstrideController> m_controller;
    QPointer<TransientMessages> m_messages;
    BaseFormFields m_fields;
    // Set only by saveBase; cleared by setName once the name passes, and after a delete.
    QString m_nameError;
    // The form is filled from the stored base once, when the stored data is first there.
    bool m_prefilled = false;
    // A save asked for while one runs is done once that one has ended, so both write the same base.
    bool m_saving = false;
    // Pending-rerun flag, read and cleared with std::exchange when the running save ends.
    bool m_saveAgain = false;
    BaseCandidateListModel m_candidates;
    ConfirmationPrompt m_prompt;
};

} // namespace noonstride
