#pragma once

#include <QString>
#include <QStringView>

namespace noonstride {

// Unicode White_Space (which includes the ideographic space U+3000) plus the byte-order mark U+FEFF.
bool isUnicodeWhiteSpace(char16_t c);
// ECMAScript's \s: the same set without NEXT LINE (U+0085).
bool isEcmaScriptWhiteSpace(char16_t c);
// `text` without Unicode white space at either end.
QStringView trimUnicodeWhiteSpace(QStringView text);

} // namespace noonstride
