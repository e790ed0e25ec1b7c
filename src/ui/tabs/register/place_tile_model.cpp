/*
 * Exposes a list of PlaceTile values to QML as a flat list model, one row per tile and one role
 * per field. setTiles is the only writer: a list of another length resets the model, while one of
 * the same length swaps the data and signals dataChanged for each row whose tile compares unequal.
 * data maps each role to its field and turns the debug lines into maps QML can read.
 */
#include "place_tile_model.h"

#include <QVariantList>
#include <QVariantMap>

namespace noonstride {

void PlaceTileModel::setTiles(const QList<PlaceTile> &tiles)
{
    // Rows cannot be matched across a length change, so the model resets, with the assignment
    // between begin and end as the reset protocol requires.
    if (tiles.size() != m_tiles.size()) {
        beginResetModel();
        m_tiles = tiles;
        endResetModel();
        return;
    }
    // std::exchange installs the new list before any dataChanged, so views reading a signalled row
    // already get the new tile.
    const QList<PlaceTile> previous = std::exchange(m_tiles, tiles);
    for (qsizetype row = 0; row < m_tiles.size(); ++row) {
        if (!(m_tiles[row] == previous[row]))
            Q_EMIT dataChanged(index(int(row)), index(int(row)));
    }
}

int PlaceTileModel::rowCount(const QModelIndex &parent) const
{
    // Only the invalid root has rows; any valid parent has none.
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant PlaceTileModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects foreign, out-of-range and child indexes, which keeps m_tiles[index.row()]
    // in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PlaceTile &tile = m_tiles[index.row()];
    switch (role) {
    case TitleRole:
        return tile.title;
    case AddressRole:
        return tile.address;
    case TagsRole:
        return tile.tags;
    case IsSelectedRole:
        return tile.isSelected;
    case ShowsDebugRole:
        return tile.showsDebug;
    // Each DebugLine becomes a map with "label" and "value" keys.
    case DebugLinesRole: {
        QVariantList lines;
        lines.reserve(tile.debugLines.size());
        for (const DebugLine &line : tile.debugLines)
            lines.append(
                QVariantMap{{QStringLiteral("label"), line.label}, {QStringLiteral("value"), line.value}});
        return lines;
    }
    case NoteRole:
        return tile.note;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlaceTileModel::roleNames() const
{
    // These names are what QML delegates use to read each role.
    return {
        {TitleRole, "title"},
        {AddressRole, "address"},
        {TagsRole, "tags"},
        {IsSelectedRole, "isSelected"},
        {ShowsDebugRole, "showsDebug"},
        {DebugLinesRole, "debugLines"},
        {NoteRole, "note"},
    };
}

} // namespace noonstride
