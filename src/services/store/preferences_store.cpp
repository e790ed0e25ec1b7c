/*
 * Default writeTextPieces: joins the pieces into one text and stores it through writeText.
 */
#include "preferences_store.h"

namespace noonstride {

QCoro::Task<> PreferencesStore::writeTextPieces(QString key, QList<QByteArray> pieces)
{
    co_await writeText(std::move(key), pieces.join());
}

} // namespace noonstride
