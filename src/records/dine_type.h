#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace noonstride {

// How a lunch was eaten. The underlying values are the stored indexes and take part in the score.
enum class DineType
{
    dineIn = 0,
    takeout = 1
};

// The stored name: "dineIn" or "takeout".
QString dineTypeName(DineType type);
// The diagnostic text form, "DineType." followed by the name.
QString dineTypeText(DineType type);
// The value whose stored name equals `name` exactly, or none.
std::optional<DineType> dineTypeFromName(QStringView name);

} // namespace noonstride
