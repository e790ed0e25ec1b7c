/*
 * Keeps each record's compact JSON text, found by the address of the record's shared fields, so a
 * save writes only the records whose fields have no text yet. A background thread may fill the
 * texts of a just-loaded list into a shared Preparation. takeOverPreparation stops and joins that
 * thread and moves its finished texts into m_kept before a new preparation starts or the pieces of
 * a save are built. listPieces then keeps only the entries of the records it was given.
 */
#include "record_text_cache.h"

namespace noonstride {
namespace {

QByteArray compactText(const LunchChallengeRecord &record)
{
    QByteArray text;
    record.appendCompactJson(text);
    // The text is kept until a later save drops it, so spare capacity is released.
    text.squeeze();
    return text;
}

} // namespace

RecordTextCache::~RecordTextCache()
{
    if (m_thread) {
        // Only the thread reads the flag; wait() joins it before the shared Preparation can go
        // away.
        m_preparation->stop.store(true, std::memory_order_relaxed);
        m_thread->wait();
    }
}

void RecordTextCache::prepareInBackground(QList<LunchChallengeRecord> records)
{
    takeOverPreparation();
    auto preparation = std::make_shared<Preparation>();
    preparation->records = std::move(records);
    preparation->texts.resize(std::size_t(preparation->records.size()));
    m_preparation = preparation;
    // The lambda holds its own shared_ptr, so the Preparation outlives a reset of m_preparation
    // while the thread runs.
    m_thread.reset(QThread::create([preparation] {
        for (qsizetype i = 0; i < preparation->records.size(); ++i) {
            if (preparation->stop.load(std::memory_order_relaxed))
                return;
            try {
                // Each slot is written only by this thread, and the main thread reads them only
                // after wait() has joined it.
                preparation->texts[std::size_t(i)] = compactText(preparation->records[i]);
            } catch (const std::exception &) {
                // Left unwritten: the save that needs it writes it again and reports the failure.
            }
        }
    }));
    // Idle priority: the preparation must never slow down the screens drawn while it runs.
    m_thread->start(QThread::IdlePriority);
}

void RecordTextCache::waitForPreparation()
{
    if (m_thread)
        m_thread->wait();
}

void RecordTextCache::takeOverPreparation()
{
    if (!m_thread)
        return;
    m_preparation->stop.store(true, std::memory_order_relaxed);
    m_thread->wait();
    m_thread.reset();
    const std::shared_ptr<Preparation> preparation = std::move(m_preparation);
    for (qsizetype i = 0; i < preparation->records.size(); ++i) {
        QByteArray &text = preparation->texts[std::size_t(i)];
        // A null text was not reached before the stop, or failed; textOf writes it later if a save
        // needs it.
        if (text.isNull())
            continue;
        const LunchChallengeRecord &record = preparation->records[i];
        // Keeping the record keeps its fields alive, so their address cannot be reused by another
        // record while it serves as a key.
        m_kept.insert(&record.fields(), {record, std::move(text)});
    }
}

const QByteArray &RecordTextCache::textOf(const LunchChallengeRecord &record)
{
    auto kept = m_kept.find(&record.fields());
    if (kept == m_kept.end())
        kept = m_kept.insert(&record.fields(), {record, compactText(record)});
    return kept->text;
}

void RecordTextCache::prepare(const QList<LunchChallengeRecord> &records)
{
    for (const LunchChallengeRecord &record : records)
        textOf(record);
}

QList<QByteArray> RecordTextCache::listPieces(const QList<LunchChallengeRecord> &records)
{
    takeOverPreparation();
    QList<QByteArray> pieces;
    // One "[", one text per record, commas between them and one "]": 2n + 1 pieces at most.
    pieces.reserve(2 * records.size() + 1);
    pieces.append(QByteArrayLiteral("["));
    // A new map replaces m_kept, so texts of records no longer in the list are dropped.
    QHash<const LunchChallengeRecord::Fields *, Kept> written;
    written.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i > 0)
            pieces.append(QByteArrayLiteral(","));
        const QByteArray &text = textOf(records[i]);
        pieces.append(text);
        written.insert(&records[i].fields(), {records[i], text});
    }
    pieces.append(QByteArrayLiteral("]"));
    // The texts in `pieces` are separate QByteArray objects, so the list stays valid when the old
    // map's entries go.
    m_kept = std::move(written);
    return pieces;
}

} // namespace noonstride
