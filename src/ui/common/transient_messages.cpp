/*
 * Shows one message at a time and clears it when a single-shot timer fires. show restarts the
 * timer, so each new text gets the full duration.
 */
#include "transient_messages.h"

namespace noonstride {

TransientMessages::TransientMessages(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(defaultDurationMs);
    connect(&m_timer, &QTimer::timeout, this, &TransientMessages::dismiss);
}

void TransientMessages::setDurationMs(int durationMs)
{
    if (durationMs == m_timer.interval())
        return;
    m_timer.setInterval(durationMs);
    Q_EMIT durationChanged();
}

void TransientMessages::show(const QString &text)
{
    // Empty text is ignored, because empty text is what marks no message as shown.
    if (text.isEmpty())
        return;
    m_text = text;
    m_timer.start();
    Q_EMIT changed();
}

void TransientMessages::dismiss()
{
    // The timer is stopped first, so a manual dismiss leaves no pending timeout behind.
    m_timer.stop();
    if (m_text.isEmpty())
        return;
    m_text.clear();
    Q_EMIT changed();
}

} // namespace noonstride
