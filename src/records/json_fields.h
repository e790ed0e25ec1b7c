#pragma once

// Helpers shared by the record readers and writers. Each reader names the record type and the key in
// its error, and applies one of the stored form's rules: required, lenient (absent or null gives a
// default), or nullable.
#include "json.h"
#include "precise_date_time.h"

#include <QByteArray>
#include <QString>
#include <cstring>
#include <optional>
#include <string_view>

namespace noonstride::json_fields {

// The member `key` of `object`, or nullptr when it is absent or null.
const Json *member(const Json &object, const char *key);

[[noreturn]] void fail(const char *type, const char *key, const char *problem);

void requireObject(const Json &value, const char *type);

QString requiredText(const Json &object, const char *type, const char *key);
QString textOrEmpty(const Json &object, const char *type, const char *key);
double requiredReal(const Json &object, const char *type, const char *key);
std::optional<double> optionalReal(const Json &object, const char *type, const char *key);
qint64 requiredInteger(const Json &object, const char *type, const char *key);
std::optional<qint64> optionalInteger(const Json &object, const char *type, const char *key);
bool boolOrTrue(const Json &object, const char *type, const char *key);

// Writers. A real that is not finite has no JSON form and fails the write.
Json text(const QString &value);
Json real(double value, const char *type, const char *key);
Json optionalInteger(const std::optional<qint64> &value);
// ISO 8601 text; a date-time whose text would not read back (invalid, or a year beyond six digits)
// fails the write instead of leaving a stored list that can no longer be read.
Json dateTime(const PreciseDateTime &value, const char *type, const char *key);
QString dateTimeText(const PreciseDateTime &value, const char *type, const char *key);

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

// The two ways a record writes its stored form. A record lists its keys once, in order, as calls on a
// writer (text, json, dateTime, integer, optionalInteger, real, boolean), so that the JSON object of
// toJson and the compact text of the store can never disagree. Both refuse what the free writers above
// refuse, with the same errors, at the same key.

// Builds the JSON object. Keys are appended as given, without the lookup of Json's operator[].
class ObjectBuilder
{
public:
    ObjectBuilder(const char *type, std::size_t keyCount);

    void text(const char *key, const QString &value) { add(key, json_fields::text(value)); }
    void json(const char *key, const Json &value) { add(key, value); }
    void dateTime(const char *key, const PreciseDateTime &value)
    {
        add(key, json_fields::dateTime(value, m_type, key));
    }
    void integer(const char *key, qint64 value) { add(key, value); }
    void optionalInteger(const char *key, const std::optional<qint64> &value)
    {
        add(key, json_fields::optionalInteger(value));
    }
    void real(const char *key, double value) { add(key, json_fields::real(value, m_type, key)); }
    void boolean(const char *key, bool value) { add(key, value); }

    Json take() { return std::move(m_object); }

private:
    void add(const char *key, Json value);

    const char *m_type;
    Json m_object = Json::object();
};

// Appends the compact text of the object, byte for byte what Json::dump() gives for ObjectBuilder's
// object, without building it: the store writes thousands of records on every change.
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

// Appends the compact text of `value`, byte for byte what value.dump() gives (and failing where it fails,
// on text that is not UTF-8, with its error converted to JsonWriteError by the caller's rule).
void appendCompact(QByteArray &out, const Json &value);
// Appends `utf8` as a JSON string, quoted and escaped as Json::dump() does.
void appendQuoted(QByteArray &out, std::string_view utf8);

} // namespace noonstride::json_fields
