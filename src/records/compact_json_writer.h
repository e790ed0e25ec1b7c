#pragma once

// The compact JSON text of a record, written straight from its fields: byte for byte what Json::dump()
// gives for the record's toJson object, without building that object. The store writes every record on
// each save.
#include "json.h"
#include "precise_date_time.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <optional>
#include <string_view>

namespace noonstride::json_fields {

// Appends to a QByteArray by writing through a pointer into spare room at its end: a QByteArray::append
// per token costs more than the few bytes most tokens are. The array is resized to what was written when
// the writer goes away, also when a write fails half-way.
class TextOut
{
public:
    explicit TextOut(QByteArray &out) : m_out(out), m_used(out.size()) {}
    TextOut(const TextOut &) = delete;
    TextOut &operator=(const TextOut &) = delete;
    ~TextOut() { m_out.resize(m_used); }

    // Room for at least `count` more bytes; write them, then call advance() with the end of what was written.
    char *room(qsizetype count)
    {
        if (m_available - m_used < count)
            grow(count);
        return m_data + m_used;
    }
    void advance(const char *end) { m_used = end - m_data; }
    qsizetype size() const { return m_used; }
    void truncate(qsizetype size) { m_used = size; }

    void put(char c)
    {
        *room(1) = c;
        ++m_used;
    }
    void put(std::string_view bytes)
    {
        std::memcpy(room(qsizetype(bytes.size())), bytes.data(), bytes.size());
        m_used += qsizetype(bytes.size());
    }

private:
    void grow(qsizetype count);

    QByteArray &m_out;
    char *m_data = nullptr;
    qsizetype m_used;
    qsizetype m_available = 0;
};

// Appends the compact text of the object that ObjectBuilder (json_fields.h) builds from the same calls, and
// fails where it or Json::dump() fails: on text that is not UTF-8 with the library's own error (converted
// to JsonWriteError by the caller's rule), and on a non-finite real or an unwritable date-time with the
// builder's error.
class CompactObjectWriter
{
public:
    CompactObjectWriter(QByteArray &out, const char *type);
    CompactObjectWriter(const CompactObjectWriter &) = delete;
    CompactObjectWriter &operator=(const CompactObjectWriter &) = delete;

    void text(const char *key, const QString &value);
    void json(const char *key, const Json &value);
    void dateTime(const char *key, const PreciseDateTime &value);
    void integer(const char *key, qint64 value);
    void optionalInteger(const char *key, const std::optional<qint64> &value);
    void real(const char *key, double value);
    void boolean(const char *key, bool value);
    // Closes the object; call once, after the last key.
    void finish();

private:
    void writeKey(const char *name);

    TextOut m_out;
    const char *m_type;
    bool m_first = true;
};

} // namespace noonstride::json_fields
