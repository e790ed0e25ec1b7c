#pragma once

// Shared body of the record fuzzers: any JSON the parser accepts is handed to a record's fromJson. A
// value it reads must write back, and the written form must read back to the same value and write the
// same text again. Only a noonstride::Failure may leave fromJson or toJson; anything else escapes
// LLVMFuzzerTestOneInput and is reported by libFuzzer as a finding.

#include "records/errors.h"
#include "records/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace noonstride::fuzz {

[[noreturn]] inline void finding(const char *what, const Json &written)
{
    std::fprintf(stderr, "finding: %s\nwritten: %s\n", what, written.dump().c_str());
    std::abort();
}

template<typename Record> void checkRoundTrip(const std::uint8_t *data, std::size_t size)
{
    Json document;
    try {
        document = Json::parse(data, data + size);
    } catch (const Json::exception &) {
        return; // not JSON: nothing to read
    }

    std::optional<Record> read;
    try {
        read = Record::fromJson(document);
    } catch (const Failure &) {
        return; // refused with a message, as it should be for a malformed object
    }

    Json written;
    try {
        written = read->toJson();
    } catch (const Failure &error) {
        // A value that reads but cannot be written would make every later save of its list fail.
        std::fprintf(stderr, "finding: a read value cannot be written: %s\n", error.what());
        std::abort();
    }

    std::optional<Record> reread;
    try {
        reread = Record::fromJson(written);
    } catch (const Failure &error) {
        std::fprintf(stderr, "finding: the written form does not read back: %s\n", error.what());
        finding("unreadable written form", written);
    }
    if (!(*reread == *read))
        finding("the written form reads back as another value", written);
    if (reread->toJson().dump() != written.dump())
        finding("writing the value again gives another text", written);
}

} // namespace noonstride::fuzz
