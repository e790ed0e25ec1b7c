#pragma once

#include "ui/tabs/register/register_rules.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace noonstride {

// The tiles of a list of places (lunch candidates or building candidates), in list order. A new list of
// the same length only refreshes the rows that changed (a new selection, the debug switch), so that
// the tiles stay where they are; another length resets the list.
class PlaceTileModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A tile list belongs to its screen's state.")

public:
    enum Role
    {
        TitleRole = Qt::UserRole + 1,
        AddressRole,
        TagsRole,
        IsSelectedRole,
        ShowsDebugRole,
        // A list of {label, value} maps.
        DebugLinesRole,
        NoteRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    void setTiles(const QList<PlaceTile> &tiles);
    const QList<PlaceTile> &tiles() const { return m_tiles; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<PlaceTile> m_tiles;
};

} // namespace noonstride
