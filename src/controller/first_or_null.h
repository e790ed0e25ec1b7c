#pragma once

#include <iterator>
#include <optional>
#include <type_traits>

namespace noonstride {

// The first element of any sequence, or none when it is empty.
template<typename Sequence>
auto firstOrNull(const Sequence &sequence)
    -> std::optional<std::remove_cvref_t<decltype(*std::begin(sequence))>>
{
    if (std::begin(sequence) == std::end(sequence))
        return std::nullopt;
    return *std::begin(sequence);
}

} // namespace noonstride
