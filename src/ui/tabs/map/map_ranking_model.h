#pragma once

#include "ui/tabs/map/map_entries.h"

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace noonstride {

// The "Place Ranking" rows: one per entry in ranking order, with its rank, texts and whether it is the
// selected place. A new list keeps the rows where they are (the view does not jump) and reports them as
// changed; rows are only added or removed at the end.
class MapRankingModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The ranking belongs to the Map tab's state.")

public:
    enum Role
    {
        RankRole = Qt::UserRole + 1,
        PlaceIdRole,
        NameRole,
        AddressRole,
        TagsRole,
        IsSelectedRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    void setEntries(const QList<SharedPlaceEntry> &entries, std::optional<qsizetype> selected);
    void setSelected(std::optional<qsizetype> selected);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<SharedPlaceEntry> m_entries;
    std::optional<qsizetype> m_selected;
};

} // namespace noonstride
