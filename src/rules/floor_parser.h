#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace noonstride {

// The floor written in a label such as "B1", "3F", "地下１階" or "12階"; basements are negative.
// None when the label holds no floor, or its number does not fit a 64-bit integer.
std::optional<qint64> parseFloorNumber(QStringView label);

} // namespace noonstride
