#include "preferences_store.h"

namespace noonstride {

QCoro::Task<> PreferencesStore::writeTextPieces(QString key, QList<QByteArray> pieces)
{
    QByteArray text;
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    text.reserve(size);
    for (const QByteArray &piece : pieces)
        text.append(piece);
    co_await writeText(std::move(key), std::move(text));
}

} // namespace noonstride
