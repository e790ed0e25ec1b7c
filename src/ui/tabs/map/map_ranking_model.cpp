/*
 * Feeds the ranking list to QML from a list of entries and an optional selected index. setEntries
 * swaps the whole list but signals only the change in length at the end, plus a change for the
 * rows kept. setSelected signals only the rows whose highlight flips. The rank is derived from
 * each row's position.
 */
#include "map_ranking_model.h"

#include "ui/tabs/map/map_texts.h"

namespace noonstride {

void MapRankingModel::setEntries(const QList<SharedPlaceEntry> &entries, std::optional<qsizetype> selected)
{
    const int before = int(m_entries.size());
    const int after = int(entries.size());
    // Example: going from 5 rows to 3 removes rows 3 and 4, then reports rows 0 to 2 as changed;
    // the list is swapped between the begin and end calls.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_entries = entries;
        m_selected = selected;
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows({}, before, after - 1);
        m_entries = entries;
        m_selected = selected;
        endInsertRows();
    } else {
        m_entries = entries;
        m_selected = selected;
    }
    if (const int kept = std::min(before, after); kept > 0)
        Q_EMIT dataChanged(index(0), index(kept - 1));
}

void MapRankingModel::setSelected(std::optional<qsizetype> selected)
{
    if (selected == m_selected)
        return;
    const std::optional<qsizetype> previous = std::exchange(m_selected, selected);
    for (const std::optional<qsizetype> row : {previous, selected}) {
        // A row beyond the list, such as a stale selection, gets no signal.
        if (row && *row < m_entries.size())
            Q_EMIT dataChanged(index(int(*row)), index(int(*row)), {IsSelectedRole});
    }
}

int MapRankingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant MapRankingModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SharedPlaceEntry &entry = m_entries.at(index.row());
    switch (role) {
    case RankRole:
        return index.row() + 1;
    case PlaceIdRole:
        return entry.place.id();
    case NameRole:
        return entry.place.name();
    case AddressRole:
        return entry.place.address();
    case TagsRole:
        return rankingTags(entry);
    case IsSelectedRole:
        // An empty selection compares unequal to every row.
        return m_selected == index.row();
    default:
        return {};
    }
}

QHash<int, QByteArray> MapRankingModel::roleNames() const
{
    return {{RankRole, "rank"},       {PlaceIdRole, "placeId"}, {NameRole, "name"},
            {AddressRole, "address"}, {TagsRole, "tags"},       {IsSelectedRole, "isSelected"}};
}

} // namespace noonstride
