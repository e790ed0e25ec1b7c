#pragma once

// The compact text of the records, kept by the store between saves. The store writes the whole list on
// every change, and writing the text of 10,000 records takes about twice as long as writing the file
// itself; with the texts kept, a save writes only the records that changed since the last one.
//
// Right after a load no text is kept yet, so the first save would write them all: the loaded records'
// texts are therefore written on an idle-priority thread (the store's only thread of its own), and taken
// over by the next save. A save never waits for that thread: it stops it and writes what is still missing.
//
// A text is found by the record's shared fields (all copies of a record share them), and kept together
// with the record, so that the memory of those fields cannot be taken by another record while it is kept.
#include "records/lunch_challenge_record.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

namespace noonstride {

class RecordTextCache
{
public:
    RecordTextCache() = default;
    ~RecordTextCache();
    RecordTextCache(const RecordTextCache &) = delete;
    RecordTextCache &operator=(const RecordTextCache &) = delete;

    // Starts writing the texts of `records` (just loaded) on an idle-priority thread; a preparation still
    // running for an earlier load is stopped first.
    void prepareInBackground(QList<LunchChallengeRecord> records);
    // Blocks until that preparation has written every text (for benchmarks and tests).
    void waitForPreparation();

    // Writes and keeps the text of every record that has none kept yet. Fails as appendCompactJson fails,
    // at the first record without a stored form.
    void prepare(const QList<LunchChallengeRecord> &records);
    // The stored text of the list: "[", each record's text with "," between them, and "]". Texts not kept
    // are written first; afterwards only the texts of these records are kept. Fails as prepare() does.
    QList<QByteArray> listPieces(const QList<LunchChallengeRecord> &records);

private:
    struct Kept
    {
        LunchChallengeRecord record;
        QByteArray text;
    };
    // What the thread writes: one text per loaded record, in order; a record it could not write, or did
    // not reach, has none.
    struct Preparation
    {
        QList<LunchChallengeRecord> records;
        std::vector<QByteArray> texts;
        std::atomic_bool stop = false;
    };

    const QByteArray &textOf(const LunchChallengeRecord &record);
    // Ends the thread and keeps what it wrote.
    void takeOverPreparation();

    QHash<const LunchChallengeRecord::Fields *, Kept> m_kept;
    std::unique_ptr<QThread> m_thread;
    std::shared_ptr<Preparation> m_preparation;
};

} // namespace noonstride
