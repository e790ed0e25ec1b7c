#pragma once

// What every form of the screens agrees on: how field texts are trimmed and read as numbers, the three
// validators of required fields, and the decoration (label, helper text) of a field.
#include <QString>
#include <QStringView>
#include <optional>

namespace noonstride {

// The text without white space at either end (the ideographic space included).
QString trimmedFieldText(QStringView text);

// A whole number: an optional sign and decimal digits, after trimming. Full-width digits and signs, as a
// Japanese input method types them, read as their ASCII forms. None for anything else, including
// numbers outside the 64-bit range.
std::optional<qint64> readWholeNumber(QStringView text);
// A finite decimal number ("12", "-0.5", ".5", "1e3"), after trimming, with the same full-width forms
// accepted. None for anything else, and for infinities and NaN, which no record can store.
std::optional<double> readNumber(QStringView text);

// The validators of required fields; each gives its error text, or a null text when the field is valid.
QString validateRequired(QStringView text);
QString validateRequiredWholeNumber(QStringView text);
QString validateRequiredNumber(QStringView text);

// A field's shown label: the label, then " *" when required.
QString fieldLabel(const QString &label, bool isRequired);
// The helper text under a field: "必須" when required, else "任意".
QString fieldHelperText(bool isRequired);

} // namespace noonstride
