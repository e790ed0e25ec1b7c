#pragma once

#include "records/lunch_challenge_record.h"
#include "ui/tabs/records/records_texts.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace noonstride {

// The history list: one row per record, in the order given. A row's texts are built when the view first
// asks for them and kept until its record changes, so that only the rows on screen cost anything.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A record list belongs to its screen's state.")

public:
    enum Role
    {
        RecordIdRole = Qt::UserRole + 1,
        PlaceNameRole,
        DateTextRole,
        AddressRole,
        TagsRole,
        FloorsLineRole,
        MenuLineRole,
        PriceLineRole,
        PaymentLineRole,
        MemoRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    // Shows `records`, changing the rows as little as possible so that the view stays where it is: the
    // same identities in the same order only refresh the rows whose record was replaced (an edit); rows
    // missing from an otherwise unchanged order are removed (a deletion) and new ones inserted (a new
    // record); the same identities in another order move the rows (a new sort, or an edit that moved its
    // record). Anything else resets the list.
    void setRecords(const QList<LunchChallengeRecord> &records);
    const QList<LunchChallengeRecord> &records() const { return m_records; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const RecordRow &rowAt(qsizetype row) const;
    bool removeMissingRows(const QList<LunchChallengeRecord> &records);
    bool insertNewRows(const QList<LunchChallengeRecord> &records);
    bool reorderRows(const QList<LunchChallengeRecord> &records);
    // Takes `records`, whose identities are those shown, and refreshes the rows whose record was replaced.
    void refreshReplacedRows(const QList<LunchChallengeRecord> &records);

    QList<LunchChallengeRecord> m_records;
    mutable std::vector<std::optional<RecordRow>> m_rows;
};

} // namespace noonstride
