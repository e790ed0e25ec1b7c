// LocalConfigService::parse on arbitrary text, read both as UTF-8 and as UTF-16 (lone surrogates
// included). Every pair it gives must be one a line can hold: a key that is not empty and neither
// begins with "#" nor holds "=" or a line feed, a value without a line feed, and neither with white
// space at either end.

#include "rules/unicode_text.h"
#include "services/config/local_config_service.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace noonstride;

namespace {

[[noreturn]] void finding(const char *what, const QString &key)
{
    std::fprintf(stderr, "finding: %s (key \"%s\")\n", what, qUtf8Printable(key));
    std::abort();
}

bool trimmed(QStringView text)
{
    return text.isEmpty() ||
           (!isUnicodeWhiteSpace(text.front().unicode()) && !isUnicodeWhiteSpace(text.back().unicode()));
}

void check(QStringView text)
{
    const ConfigValues values = LocalConfigService::parse(text);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &key = it.key();
        const QString &value = it.value();
        if (key.isEmpty())
            finding("empty key", key);
        if (key.startsWith(u'#'))
            finding("a comment line was read as a pair", key);
        if (key.contains(u'=') || key.contains(u'\n') || value.contains(u'\n'))
            finding("a key with \"=\" or a pair across lines", key);
        if (!trimmed(key) || !trimmed(value))
            finding("white space around a key or value", key);
        if (!text.contains(key))
            finding("a key that is not in the text", key);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    std::vector<char16_t> units(size / 2);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    check(QStringView(units.data(), qsizetype(units.size())));
    return 0;
}
