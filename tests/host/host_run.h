#pragma once

// Starts the built program the way a user's desktop would, but with every per-user folder (home,
// configuration, cache, data) in a temporary directory and on the offscreen platform, and lets it end
// itself after its first frame (NOONSTRIDE_EXIT_AFTER_FIRST_FRAME=1).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace noonstride::test {

// The slowest start we wait for before calling the program hung (a guard, not a speed check).
inline constexpr int hostRunLimitMs = 120000;

struct HostRun
{
    bool started = false;
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    QString standardOutput;
    QString standardError;

    QString describe() const
    {
        return QStringLiteral(
                   "started=%1 finished=%2 crashed=%3 exit code=%4\n--- stdout ---\n%5--- stderr ---\n%6")
            .arg(started)
            .arg(finished)
            .arg(exitStatus == QProcess::CrashExit)
            .arg(exitCode)
            .arg(standardOutput, standardError);
    }
};

// The environment of a first start on a fresh account. With no session bus the keychain is missing, as on
// a headless CI machine.
inline QProcessEnvironment freshUserEnvironment(const QString &root)
{
    // Qt wants the runtime folder private to the user; it warns otherwise.
    const QString runtime = root + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + runtime + QStringLiteral("/no-session-bus"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("NOONSTRIDE_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    // A developer's logging rules must not hide warnings from the check.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    environment.remove(QStringLiteral("QT_FATAL_WARNINGS"));
    return environment;
}

inline HostRun runHost(const QString &program, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, {});
    HostRun run;
    run.started = process.waitForStarted(hostRunLimitMs);
    run.finished = run.started && process.waitForFinished(hostRunLimitMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.exitStatus = process.exitStatus();
    run.exitCode = process.exitCode();
    run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    run.standardError = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The lines of `standardError` that Qt's QML engine printed: errors in a QML file ("qrc:/.../X.qml:12:
// ..."), failed bindings, missing types or properties.
inline QStringList qmlWarnings(const QString &standardError)
{
    static const QRegularExpression qml(
        QStringLiteral(R"(\.qml\b|\bqml\b|QQml|QQuick|ReferenceError|TypeError)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    for (const QString &line : standardError.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (qml.match(line).hasMatch())
            found.append(line);
    }
    return found;
}

} // namespace noonstride::test
