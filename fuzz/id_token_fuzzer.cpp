// The ID token reader on arbitrary bytes, once as the whole token text and once as the claims of a
// token around them. Only a GoogleSignInException may end it, and an accepted token names an account
// and was issued to this client by an expected issuer.

#include "records/json.h"
#include "services/signin/id_token.h"

#include <QByteArray>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace noonstride;

namespace {

const QString clientId = QStringLiteral("client-1");

void check(const QString &token)
{
    const IdTokenExpectations expected{
        .clientId = clientId,
        .issuers = {QStringLiteral("https://issuer.example"), QStringLiteral("accounts.google.com")},
        .nowSecondsSinceEpoch = 1'700'000'000,
    };
    GoogleAccount account;
    try {
        account = accountFromIdToken(token, expected);
    } catch (const GoogleSignInException &failure) {
        if (failure.kind() != GoogleSignInErrorKind::invalidResponse) {
            std::fprintf(stderr, "finding: refused with another kind\n");
            std::abort();
        }
        return;
    }
    if (account.id.isEmpty() || account.idToken != token) {
        std::fprintf(stderr, "finding: an accepted token without an account\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(QString::fromLatin1(bytes));
    const QByteArray claims = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    check(QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") + QString::fromLatin1(claims) + QStringLiteral(".c2ln"));
    return 0;
}
