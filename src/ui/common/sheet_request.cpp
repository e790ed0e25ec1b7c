/*
 * Opens a modal sheet and suspends the caller until QML calls finish; the result passes through a
 * PendingAnswer.
 */
#include "sheet_request.h"

namespace noonstride {

QCoro::Task<bool> SheetRequest::open(QVariantMap arguments)
{
    // wait() is called first, so a sheet that is still open resolves its earlier caller with false
    // before the new arguments replace it.
    auto result = m_result.wait();
    m_arguments = std::move(arguments);
    m_isOpen = true;
    Q_EMIT changed();
    co_return co_await result;
}

void SheetRequest::finish(bool result)
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    Q_EMIT changed();
    m_result.resolve(result);
}

} // namespace noonstride
