#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace noonstride {

// The one-line message at the bottom of the home screen. A message shows for `durationMs` (4 seconds);
// a newer message replaces the one shown and starts its own time.
class TransientMessages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool isShown READ isShown NOTIFY changed)
    Q_PROPERTY(int durationMs READ durationMs WRITE setDurationMs NOTIFY durationChanged)

public:
    static constexpr int defaultDurationMs = 4000;

    explicit TransientMessages(QObject *parent = nullptr);

    QString text() const { return m_text; }
    bool isShown() const { return !m_text.isEmpty(); }
    int durationMs() const { return m_timer.interval(); }
    void setDurationMs(int durationMs);
    // How long the shown message stays; -1 when none is shown.
    int remainingMs() const { return m_timer.remainingTime(); }

    Q_INVOKABLE void show(const QString &text);
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();
    void durationChanged();

private:
    QString m_text;
    QTimer m_timer;
};

} // namespace noonstride
