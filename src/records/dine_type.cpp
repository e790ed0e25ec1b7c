/*
 * Maps each DineType to and from its stored name; dineTypeText puts "DineType." before that name
 * for diagnostics.
 */
#include "dine_type.h"

namespace noonstride {

QString dineTypeName(DineType type)
{
    switch (type) {
    case DineType::dineIn:
        return QStringLiteral("dineIn");
    case DineType::takeout:
        return QStringLiteral("takeout");
    }
    // A value outside the two enumerators gets an empty name.
    return {};
}

QString dineTypeText(DineType type)
{
    return QStringLiteral("DineType.") + dineTypeName(type);
}

std::optional<DineType> dineTypeFromName(QStringView name)
{
    // Matches against dineTypeName's output, so "Takeout" or "DineType.takeout" gives none.
    for (DineType type : {DineType::dineIn, DineType::takeout}) {
        if (name == dineTypeName(type))
            return type;
    }
    return std::nullopt;
}

} // namespace noonstride
