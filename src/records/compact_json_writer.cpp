#include "compact_json_writer.h"

#include "json_fields.h"

#include <QStringView>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace noonstride::json_fields {
namespace {

// How Json::dump() writes each byte of UTF-8 text: as it is, escaped, or (from 0x80) as part of a
// multi-byte sequence it checks.
enum class ByteKind : std::uint8_t
{
    plain,
    escaped,
    multiByte
};

constexpr std::array<ByteKind, 256> byteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (unsigned c = 0; c < 256; ++c)
        kinds[c] = c >= 0x80                           ? ByteKind::multiByte
                   : c < 0x20 || c == '"' || c == '\\' ? ByteKind::escaped
                                                       : ByteKind::plain;
    return kinds;
}();

bool isPlainAscii(unsigned char c)
{
    return byteKinds[c] == ByteKind::plain;
}

// Writes the escape Json::dump() writes for a control character, '"' or '\\'.
char *putEscaped(char *p, unsigned char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    *p++ = '\\';
    switch (c) {
    case '"':
    case '\\':
        *p++ = char(c);
        return p;
    case '\b':
        *p++ = 'b';
        return p;
    case '\t':
        *p++ = 't';
        return p;
    case '\n':
        *p++ = 'n';
        return p;
    case '\f':
        *p++ = 'f';
        return p;
    case '\r':
        *p++ = 'r';
        return p;
    default:
        *p++ = 'u';
        *p++ = '0';
        *p++ = '0';
        *p++ = hex[c >> 4];
        *p++ = hex[c & 0xF];
        return p;
    }
}

// The length of the UTF-8 sequence starting at `text[i]` when it is well formed by the rules Json::dump()
// applies (no overlong forms, no surrogates, nothing above U+10FFFF), else 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t at) {
        return at < text.size() ? unsigned(std::uint8_t(text[at])) : 0u;
    };
    const auto inRange = [](unsigned b, unsigned low, unsigned high) { return b >= low && b <= high; };
    const unsigned first = byte(i);
    if (inRange(first, 0xC2, 0xDF))
        return inRange(byte(i + 1), 0x80, 0xBF) ? 2 : 0;
    if (inRange(first, 0xE0, 0xEF)) {
        const unsigned low = first == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = first == 0xED ? 0x9F : 0xBF;
        return inRange(byte(i + 1), low, high) && inRange(byte(i + 2), 0x80, 0xBF) ? 3 : 0;
    }
    if (inRange(first, 0xF0, 0xF4)) {
        const unsigned low = first == 0xF0 ? 0x90 : 0x80;
        const unsigned high = first == 0xF4 ? 0x8F : 0xBF;
        return inRange(byte(i + 1), low, high) && inRange(byte(i + 2), 0x80, 0xBF) &&
                       inRange(byte(i + 3), 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// UTF-8 text as a JSON string, escaped as Json::dump() escapes it.
void putQuoted(TextOut &out, std::string_view utf8)
{
    const qsizetype start = out.size();
    char *p = out.room(qsizetype(2 + 6 * utf8.size()));
    *p++ = '"';
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        switch (byteKinds[c]) {
        case ByteKind::plain:
            *p++ = char(c);
            ++i;
            break;
        case ByteKind::escaped:
            p = putEscaped(p, c);
            ++i;
            break;
        case ByteKind::multiByte: {
            const std::size_t length = utf8SequenceLength(utf8, i);
            if (length == 0) {
                // Not UTF-8: the library's own serializer raises its error.
                out.truncate(start);
                out.put(Json(std::string(utf8)).dump());
                return;
            }
            std::memcpy(p, utf8.data() + i, length);
            p += length;
            i += length;
            break;
        }
        }
    }
    *p++ = '"';
    out.advance(p);
}

// A QString as a JSON string: the UTF-8 of QString::toUtf8 (a surrogate without its pair becomes "?"),
// escaped as Json::dump() escapes it.
void putQuoted(TextOut &out, QStringView text)
{
    char *p = out.room(2 + 6 * text.size());
    *p++ = '"';
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    while (unit != end) {
        const char32_t u = *unit++;
        if (u < 0x80) {
            if (isPlainAscii(static_cast<unsigned char>(u)))
                *p++ = char(u);
            else
                p = putEscaped(p, static_cast<unsigned char>(u));
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            const char32_t c = QChar::surrogateToUcs4(char16_t(u), *unit++);
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            *p++ = '?';
        } else {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    *p++ = '"';
    out.advance(p);
}

template<typename Integer> void putInteger(TextOut &out, Integer value)
{
    char *p = out.room(24);
    out.advance(std::to_chars(p, p + 24, value).ptr);
}

void putReal(TextOut &out, double value)
{
    if (!std::isfinite(value)) {
        out.put("null");
        return;
    }
    // The library's own digits and layout, from its public serializer: a shortest round-trip form of
    // another algorithm differs from them in the last digits of about one real in a thousand.
    out.put(Json(value).dump());
}

void putCompact(TextOut &out, const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        out.put('{');
        bool first = true;
        for (const auto &[name, member] : value.get_ref<const Json::object_t &>()) {
            if (!first)
                out.put(',');
            first = false;
            putQuoted(out, std::string_view(name));
            out.put(':');
            putCompact(out, member);
        }
        out.put('}');
        return;
    }
    case Json::value_t::array: {
        out.put('[');
        bool first = true;
        for (const Json &element : value.get_ref<const Json::array_t &>()) {
            if (!first)
                out.put(',');
            first = false;
            putCompact(out, element);
        }
        out.put(']');
        return;
    }
    case Json::value_t::string:
        putQuoted(out, std::string_view(value.get_ref<const std::string &>()));
        return;
    case Json::value_t::boolean:
        out.put(value.get<bool>() ? "true" : "false");
        return;
    case Json::value_t::number_integer:
        putInteger(out, value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        putInteger(out, value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        putReal(out, value.get<double>());
        return;
    case Json::value_t::null:
    case Json::value_t::discarded:
    case Json::value_t::binary:
        // Written by the library itself: null, and the forms a stored record never holds.
        out.put(value.dump());
        return;
    }
}

} // namespace

void TextOut::grow(qsizetype count)
{
    // The array's own capacity first (the caller may have reserved it), then half as much again.
    const qsizetype needed = m_used + count;
    m_out.resize(std::max(needed, m_out.capacity() >= needed ? m_out.capacity() : needed + needed / 2));
    m_data = m_out.data();
    m_available = m_out.size();
}

CompactObjectWriter::CompactObjectWriter(QByteArray &out, const char *type) : m_out(out), m_type(type)
{
    m_out.put('{');
}

void CompactObjectWriter::writeKey(const char *name)
{
    if (!m_first)
        m_out.put(',');
    m_first = false;
    putQuoted(m_out, std::string_view(name));
    m_out.put(':');
}

void CompactObjectWriter::text(const char *key, const QString &value)
{
    writeKey(key);
    putQuoted(m_out, QStringView(value));
}

void CompactObjectWriter::json(const char *key, const Json &value)
{
    writeKey(key);
    putCompact(m_out, value);
}

void CompactObjectWriter::dateTime(const char *key, const PreciseDateTime &value)
{
    const QString written = dateTimeText(value, m_type, key);
    writeKey(key);
    putQuoted(m_out, QStringView(written));
}

void CompactObjectWriter::integer(const char *key, qint64 value)
{
    writeKey(key);
    putInteger(m_out, value);
}

void CompactObjectWriter::optionalInteger(const char *key, const std::optional<qint64> &value)
{
    writeKey(key);
    if (value)
        putInteger(m_out, *value);
    else
        m_out.put("null");
}

void CompactObjectWriter::real(const char *key, double value)
{
    if (!std::isfinite(value))
        json_fields::real(value, m_type, key); // fails with the builder's error
    writeKey(key);
    putReal(m_out, value);
}

void CompactObjectWriter::boolean(const char *key, bool value)
{
    writeKey(key);
    m_out.put(value ? "true" : "false");
}

void CompactObjectWriter::finish()
{
    m_out.put('}');
}

} // namespace noonstride::json_fields
