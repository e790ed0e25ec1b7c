// The crash drill. A child process saves growing lists through the real file store and controller and
// is killed with SIGKILL at a random moment, again and again over the same store. After every kill the
// store must load, hold every save the child reported finished, and, once a store has been opened over
// it, hold no leftover file. The seed is printed (NOONSTRIDE_DRILL_SEED repeats a run; NOONSTRIDE_DRILL_KILLS
// sets the number of kills).

#include "await_task.h"
#include "services/store/file_preferences_store.h"
#include "services/store/persistence_service.h"
#include "temp_dir.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>

using namespace noonstride;

namespace {

qint64 environmentNumber(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

// The lines the child printed in full before it was killed.
QStringList completeLines(const QByteArray &output)
{
    QStringList lines = QString::fromUtf8(output).split(u'\n');
    lines.removeLast(); // the part after the last line feed was cut off (or is empty)
    return lines;
}

TEST(CrashDrill, EveryReportedSaveSurvivesASigkillAndNothingIsLeftOver)
{
    const quint64 seed =
        quint64(environmentNumber("NOONSTRIDE_DRILL_SEED", QRandomGenerator::system()->generate()));
    const int kills = int(environmentNumber("NOONSTRIDE_DRILL_KILLS", 60));
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> killDelayMs(0, 400);
    std::printf("crash drill: seed %llu, %d kills\n", static_cast<unsigned long long>(seed), kills);

    test::TempDir temp;
    const QString preferences = temp.filePath(QStringLiteral("preferences"));
    const QString data = temp.filePath(QStringLiteral("data"));
    QSet<QString> reported;
    int leftoversFound = 0;
    int lost = 0;
    int killsDuringSaves = 0;

    for (int run = 0; run < kills; ++run) {
        SCOPED_TRACE(QStringLiteral("run %1 of seed %2").arg(run).arg(seed).toStdString());
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(NOONSTRIDE_DRILL_CHILD), {preferences, data});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray output;
        while (!output.contains("ready") && child.waitForReadyRead(10000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready")) << output.toStdString();

        QThread::msleep(static_cast<unsigned long>(killDelayMs(random)));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        output += child.readAllStandardOutput();
        // Killed, not failed on its own: a child that aborted (a heap check, an assertion) says so here.
        const QByteArray errors = child.readAllStandardError();
        EXPECT_TRUE(errors.isEmpty()) << "the child reported: " << errors.toStdString();

        int savesThisRun = 0;
        for (const QString &line : completeLines(output)) {
            if (line.startsWith(QStringLiteral("saved "))) {
                reported.insert(line.mid(6));
                ++savesThisRun;
            }
        }
        killsDuringSaves += savesThisRun > 0 ? 1 : 0;

        // What a killed writer may have left: temporary files beside the values.
        const QStringList values = {QStringLiteral("base_location.json"), QStringLiteral("places.json"),
                                    QStringLiteral("records.json")};
        for (const QString &file : QDir(preferences).entryList(QDir::Files | QDir::Hidden))
            leftoversFound += values.contains(file) ? 0 : 1;

        // The next start: the store loads, with every reported save in it.
        FilePreferencesStore store(preferences);
        PersistenceService persistence(store);
        QList<LunchChallengeRecord> records;
        QList<Place> places;
        try {
            (void)test::await(persistence.loadBaseLocation());
            places = test::await(persistence.loadPlaces());
            records = test::await(persistence.loadRecords());
        } catch (const std::exception &error) {
            FAIL() << "the store does not load after a kill: " << error.what();
        }
        QSet<QString> recordIds;
        for (const LunchChallengeRecord &record : records)
            recordIds.insert(record.id());
        QSet<QString> placeIds;
        for (const Place &place : places)
            placeIds.insert(place.id());
        for (const QString &id : std::as_const(reported)) {
            if (!recordIds.contains(id)) {
                ++lost;
                ADD_FAILURE() << "a save reported finished is lost: " << id.toStdString();
            }
        }
        for (const LunchChallengeRecord &record : records)
            EXPECT_TRUE(placeIds.contains(record.placeId())) << "a record without its place";
        EXPECT_EQ(QDir(preferences).entryList(QDir::Files | QDir::Hidden), values) << "a leftover file";
        EXPECT_TRUE(QDir(data).entryList(QDir::Files | QDir::Hidden).isEmpty());
        persistence.waitForPreparedRecords();
        if (HasFatalFailure())
            return;
    }
    std::printf("crash drill: seed %llu, %d kills (%d during saves), %lld saves reported, %d lost, "
                "%d leftover files found after kills and removed at the next start, 0 left\n",
                static_cast<unsigned long long>(seed), kills, killsDuringSaves,
                static_cast<long long>(reported.size()), lost, leftoversFound);
    EXPECT_GE(killsDuringSaves, kills / 2) << "the kills came too early to test the saves";
}

} // namespace
