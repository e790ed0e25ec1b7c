/*
 * Shows the base candidate places to QML as tiles and marks the one whose id is selected.
 * setCandidates resets the whole model, while setSelectedId signals only the rows whose mark
 * changes.
 */
#include "base_candidate_list_model.h"

#include "ui/tabs/base/base_form.h"

namespace noonstride {

void BaseCandidateListModel::setCandidates(const QList<Place> &candidates)
{
    // A list that shares its data with the current one and has the same size counts as unchanged,
    // so publishing the same list again does not reset the tiles.
    if (candidates.isSharedWith(m_candidates) && candidates.size() == m_candidates.size())
        return;
    beginResetModel();
    m_candidates = candidates;
    endResetModel();
}

void BaseCandidateListModel::setSelectedId(const QString &id)
{
    if (id == m_selectedId)
        return;
    // Only the tile losing the mark and the tile gaining it are signalled, and only for
    // IsSelectedRole; an id that no tile has signals just the previous tile.
    const QString previous = std::exchange(m_selectedId, id);
    for (qsizetype row = 0; row < m_candidates.size(); ++row) {
        const QString &candidateId = m_candidates.at(row).id();
        if (candidateId == previous || candidateId == id) {
            const QModelIndex changed = index(int(row));
            Q_EMIT dataChanged(changed, changed, {IsSelectedRole});
        }
    }
}

int BaseCandidateListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_candidates.size());
}

QVariant BaseCandidateListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Place &candidate = m_candidates.at(index.row());
    switch (role) {
    case PlaceIdRole:
        return candidate.id();
    case TitleRole:
        return baseCandidateTitle(candidate);
    case AddressRole:
        return candidate.address();
    case TagsRole:
        return baseCandidateTags(candidate);
    case IsSelectedRole:
        // An empty selected id marks no tile, not even one whose own id is empty.
        return !m_selectedId.isEmpty() && candidate.id() == m_selectedId;
    default:
        return {};
    }
}

QHash<int, QByteArray> BaseCandidateListModel::roleNames() const
{
    return {{PlaceIdRole, "placeId"},
            {TitleRole, "title"},
            {AddressRole, "address"},
            {TagsRole, "tags"},
            {IsSelectedRole, "isSelected"}};
}

} // namespace noonstride
