/*
 * Turns a caught failure into display text, with "unknown error" when there is nothing better to
 * show.
 */
#include "errors.h"

namespace noonstride {

QString failureText(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

QString failureText(const std::exception_ptr &error)
{
    // Rethrowing is the only way to reach the object inside an exception_ptr; anything not derived
    // from std::exception falls through to the fixed text.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &exception) {
        return failureText(exception);
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

} // namespace noonstride
