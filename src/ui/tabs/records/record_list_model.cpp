#include "record_list_model.h"

namespace noonstride {
namespace {

// Records are immutable values sharing their fields: the same fields object is the same record.
bool isSameRecord(const LunchChallengeRecord &a, const LunchChallengeRecord &b)
{
    return &a.fields() == &b.fields();
}

} // namespace

void RecordListModel::setRecords(const QList<LunchChallengeRecord> &records)
{
    const bool sameRows = records.size() == m_records.size() &&
                          std::equal(records.cbegin(), records.cend(), m_records.cbegin(),
                                     [](const LunchChallengeRecord &a, const LunchChallengeRecord &b) {
                                         return a.id() == b.id();
                                     });
    if (!sameRows) {
        beginResetModel();
        m_records = records;
        m_rows.assign(std::size_t(records.size()), std::nullopt);
        endResetModel();
        return;
    }
    const QList<LunchChallengeRecord> previous = std::exchange(m_records, records);
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (isSameRecord(previous.at(i), records.at(i)))
            continue;
        m_rows[std::size_t(i)].reset();
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

const RecordRow &RecordListModel::rowAt(qsizetype row) const
{
    std::optional<RecordRow> &cached = m_rows[std::size_t(row)];
    if (!cached)
        cached = buildRecordRow(m_records.at(row));
    return *cached;
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RecordRow &row = rowAt(index.row());
    switch (role) {
    case RecordIdRole:
        return row.recordId;
    case PlaceNameRole:
        return row.placeName;
    case DateTextRole:
        return row.dateText;
    case AddressRole:
        return row.address;
    case TagsRole:
        return row.tags;
    case FloorsLineRole:
        return row.floorsLine;
    case MenuLineRole:
        return row.menuLine;
    case PriceLineRole:
        return row.priceLine;
    case PaymentLineRole:
        return row.paymentLine;
    case MemoRole:
        return row.memo;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecordListModel::roleNames() const
{
    return {{RecordIdRole, "recordId"}, {PlaceNameRole, "placeName"}, {DateTextRole, "dateText"},
            {AddressRole, "address"},   {TagsRole, "tags"},           {FloorsLineRole, "floorsLine"},
            {MenuLineRole, "menuLine"}, {PriceLineRole, "priceLine"}, {PaymentLineRole, "paymentLine"},
            {MemoRole, "memo"}};
}

} // namespace noonstride
