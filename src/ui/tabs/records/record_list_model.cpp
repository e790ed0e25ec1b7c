#include "record_list_model.h"

#include <QHash>
#include <algorithm>

namespace noonstride {
namespace {

// Records are immutable values sharing their fields: the same fields object is the same record.
bool isSameRecord(const LunchChallengeRecord &a, const LunchChallengeRecord &b)
{
    return &a.fields() == &b.fields();
}

bool sameIdentity(const LunchChallengeRecord &a, const LunchChallengeRecord &b)
{
    return a.id() == b.id();
}

// The positions in `longer` of the records that are not in `shorter`, when `shorter` is `longer` with
// some records left out and the order of the others kept; none otherwise.
std::optional<std::vector<qsizetype>> leftOut(const QList<LunchChallengeRecord> &longer,
                                              const QList<LunchChallengeRecord> &shorter)
{
    if (shorter.size() >= longer.size())
        return std::nullopt;
    std::vector<qsizetype> positions;
    qsizetype next = 0;
    for (qsizetype i = 0; i < longer.size(); ++i) {
        if (next < shorter.size() && sameIdentity(longer.at(i), shorter.at(next)))
            ++next;
        else
            positions.push_back(i);
    }
    if (next != shorter.size())
        return std::nullopt;
    return positions;
}

// Whether both lists hold the same identities, each as often, in any order. Most records of the two lists
// are the very same objects (a new order, or one record replaced), so the objects are matched first and
// only the few left over are compared by identity.
bool sameIdentities(const QList<LunchChallengeRecord> &a, const QList<LunchChallengeRecord> &b)
{
    const auto objectsOf = [](const QList<LunchChallengeRecord> &records) {
        std::vector<const LunchChallengeRecord::Fields *> objects;
        objects.reserve(std::size_t(records.size()));
        for (const LunchChallengeRecord &record : records)
            objects.push_back(&record.fields());
        std::sort(objects.begin(), objects.end());
        return objects;
    };
    const std::vector<const LunchChallengeRecord::Fields *> left = objectsOf(a);
    const std::vector<const LunchChallengeRecord::Fields *> right = objectsOf(b);
    QStringList leftOver;
    QStringList rightOver;
    auto l = left.cbegin();
    auto r = right.cbegin();
    while (l != left.cend() || r != right.cend()) {
        if (r == right.cend() || (l != left.cend() && *l < *r)) {
            leftOver.append((*l++)->id);
        } else if (l == left.cend() || *r < *l) {
            rightOver.append((*r++)->id);
        } else {
            ++l;
            ++r;
        }
    }
    leftOver.sort();
    rightOver.sort();
    return leftOver == rightOver;
}

// Consecutive positions as [first, last] runs, in ascending order.
std::vector<std::pair<qsizetype, qsizetype>> runsOf(const std::vector<qsizetype> &positions)
{
    std::vector<std::pair<qsizetype, qsizetype>> runs;
    for (const qsizetype position : positions) {
        if (!runs.empty() && runs.back().second + 1 == position)
            runs.back().second = position;
        else
            runs.emplace_back(position, position);
    }
    return runs;
}

} // namespace

void RecordListModel::setRecords(const QList<LunchChallengeRecord> &records)
{
    const bool sameRows = records.size() == m_records.size() &&
                          std::equal(records.cbegin(), records.cend(), m_records.cbegin(), sameIdentity);
    if (sameRows) {
        refreshReplacedRows(records);
        return;
    }
    if (removeMissingRows(records) || insertNewRows(records) || reorderRows(records))
        return;
    beginResetModel();
    m_records = records;
    m_rows.assign(std::size_t(records.size()), std::nullopt);
    endResetModel();
}

bool RecordListModel::removeMissingRows(const QList<LunchChallengeRecord> &records)
{
    const auto removed = leftOut(m_records, records);
    if (!removed)
        return false;
    const auto runs = runsOf(*removed);
    // From the last run to the first, so that the positions of the runs still to remove stay valid.
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        beginRemoveRows({}, int(run->first), int(run->second));
        m_records.remove(run->first, run->second - run->first + 1);
        m_rows.erase(m_rows.begin() + run->first, m_rows.begin() + run->second + 1);
        endRemoveRows();
    }
    refreshReplacedRows(records);
    return true;
}

bool RecordListModel::insertNewRows(const QList<LunchChallengeRecord> &records)
{
    const auto added = leftOut(records, m_records);
    if (!added)
        return false;
    // From the first run to the last: every row before a run is then where it belongs.
    for (const auto &[first, last] : runsOf(*added)) {
        beginInsertRows({}, int(first), int(last));
        for (qsizetype i = first; i <= last; ++i)
            m_records.insert(i, records.at(i));
        m_rows.insert(m_rows.begin() + first, std::size_t(last - first + 1), std::nullopt);
        endInsertRows();
    }
    refreshReplacedRows(records);
    return true;
}

bool RecordListModel::reorderRows(const QList<LunchChallengeRecord> &records)
{
    if (records.size() != m_records.size() || !sameIdentities(m_records, records))
        return false;

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    if (!persistent.isEmpty()) {
        QHash<QString, int> newRowOf;
        for (qsizetype i = records.size() - 1; i >= 0; --i)
            newRowOf.insert(records.at(i).id(), int(i));
        QModelIndexList moved;
        for (const QModelIndex &index : persistent)
            moved.append(this->index(newRowOf.value(m_records.at(index.row()).id())));
        changePersistentIndexList(persistent, moved);
    }
    m_records = records;
    // Rows are built again when next shown; only those on screen are.
    m_rows.assign(std::size_t(records.size()), std::nullopt);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void RecordListModel::refreshReplacedRows(const QList<LunchChallengeRecord> &records)
{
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
