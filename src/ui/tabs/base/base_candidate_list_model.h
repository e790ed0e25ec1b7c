#pragma once

#include "records/place.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace noonstride {

// The base candidates of the last base search, as tiles: title, address, tags and whether the tile is the
// one that filled the form.
class BaseCandidateListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The base candidates belong to the Base tab's state.")

public:
    enum Role
    {
        PlaceIdRole = Qt::UserRole + 1,
        TitleRole,
        AddressRole,
        TagsRole,
        IsSelectedRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    // A new list resets the tiles; the same published list changes nothing.
    void setCandidates(const QList<Place> &candidates);
    // Marks the tile of that id (none when no tile has it).
    void setSelectedId(const QString &id);
    const QList<Place> &candidates() const { return m_candidates; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Place> m_candidates;
    QString m_selectedId;
};

} // namespace noonstride
