// Whole stored values on arbitrary bytes: the texts under "records", "places" and "base_location" as the
// store reads them at start. Only a Failure may refuse them (the load then fails with its message);
// what is read must write back, and the written text must read back to the same values and write the
// same text again, or the first save after a start would change or lose data.

#include "records/errors.h"
#include "services/store/persistence_service.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace noonstride;

namespace {

[[noreturn]] void finding(const char *what, const char *key)
{
    std::fprintf(stderr, "finding: %s (%s)\n", what, key);
    std::abort();
}

template<typename Decode, typename Encode>
void checkRoundTrip(const QByteArray &text, const char *key, Decode decode, Encode encode)
{
    decltype(decode(text)) read;
    try {
        read = decode(text);
    } catch (const Failure &) {
        return;
    }
    QByteArray written;
    try {
        written = encode(read);
    } catch (const Failure &error) {
        std::fprintf(stderr, "%s\n", error.what());
        finding("a value that loads cannot be saved", key);
    }
    decltype(decode(text)) reread;
    try {
        reread = decode(written);
    } catch (const Failure &error) {
        std::fprintf(stderr, "%s\n", error.what());
        finding("a saved value does not load", key);
    }
    if (!(reread == read))
        finding("a saved value loads as another value", key);
    if (encode(reread) != written)
        finding("saving again writes another text", key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    checkRoundTrip(text, "records", PersistenceService::decodeRecords, PersistenceService::encodeRecords);
    checkRoundTrip(text, "places", PersistenceService::decodePlaces, PersistenceService::encodePlaces);
    checkRoundTrip(text, "base_location", PersistenceService::decodeBaseLocation,
                   [](const std::optional<BaseLocation> &base) {
                       return base ? PersistenceService::encodeBaseLocation(*base) : QByteArray();
                   });
    return 0;
}
