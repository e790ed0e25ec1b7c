#pragma once

// Reading a reply of the Yahoo local search service: its text, its JSON, and one Place per feature.

#include "records/errors.h"
#include "records/json.h"
#include "records/place.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace noonstride {

// The reply is not JSON, is not in the charset it declares, or a member read has the wrong kind.
class YahooResponseFormatFailure : public JsonReadError
{
public:
    using JsonReadError::JsonReadError;
};

// Features read from one reply; later ones are ignored. The request asks for 20, and 100 is the most
// the service ever gives for one request (its largest "results"), so a reply with more does not come
// from the service as documented: reading all of them (a 4 MiB reply holds 50,000 small ones) would
// only hold the screen while the ranking compares them.
inline constexpr qsizetype maxYahooFeaturesPerReply = 100;
// Deeper replies are refused: writing such a value back as text would exhaust the stack.
inline constexpr int maxYahooJsonNestingDepth = 256;

// The text of a reply body decoded by the charset its Content-Type declares; JSON without a charset is
// UTF-8, anything else without one (or with a charset this system cannot decode) Latin-1. Fails with
// YahooResponseFormatFailure when the bytes are not valid in that charset.
QString decodeYahooReplyText(const QByteArray &body, const QByteArray &contentType);

// The places of a reply's text, one per element of "Feature" in order (at most
// maxYahooFeaturesPerReply); `queryVariant` names the places without a "Name". Fails with
// YahooResponseFormatFailure.
QList<Place> placesFromYahooReply(const QString &text, const QString &queryVariant);

// The place made from one element of "Feature"; fails with YahooResponseFormatFailure naming the member
// that has the wrong kind. `featureIndex` only serves the message.
Place placeFromYahooFeature(const Json &feature, const QString &queryVariant, qsizetype featureIndex);

// The first element of a list when it is an object, an object itself, otherwise an empty object.
Json firstYahooMap(const Json &value);

// A coordinate as the shortest decimal text that reads back to the same double, with ".0" on integral
// values ("35.0", "139.6941"); never in exponent form.
QString formatYahooCoordinate(double value);

} // namespace noonstride
