/*
 * Serves the local demo OpenID provider's endpoints: discovery, published keys, the authorization
 * page and its form post, the token endpoint and revocation. A GET of the authorization path
 * checks the query and shows a sign-in page whose hidden fields carry the request on to the POST,
 * which checks it again, validates the name and e-mail, and redirects a one-time code to the
 * loopback redirect URI. The token endpoint trades that code, checked against its redirect URI and
 * PKCE verifier, for a refresh token, an access token and a signed ID token, or trades a refresh
 * token for a new access token and ID token. Codes, grants and access tokens live in three maps
 * keyed by the hash of the token and guarded by the provider's mutex; only grants are written to
 * the data folder, and only codes and access tokens expire.
 */
#include "demo_provider.h"

#include "secure_random.h"
#include "url.h"

#include <algorithm>
#include <fstream>
#include <httplib.h>
#include <iostream>
#include <sstream>

namespace noonstride::server {

namespace {

using Json = nlohmann::json;
using Form = std::map<std::string, std::string>;

// Prefilled on the sign-in page that the GET shows, so the user can continue without typing.
constexpr const char *defaultName = "デモ ユーザー";
constexpr const char *defaultEmail = "demo.user@example.com";
// Cap on the decoded length of any one parameter value, applied both to the query of the GET and
// to the body of each form POST; a longer value makes the whole request malformed.
constexpr std::size_t maxParameterBytes = 2048;

// Whole seconds since the Unix epoch, the form the ID token's iat and exp claims take.
std::int64_t secondsSinceEpoch(std::chrono::system_clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

// Two lower-case hex digits per byte, high nibble first: the byte 0xA7 becomes "a7", so the output
// is always twice as long as the input.
std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string result;
    for (const unsigned char c : bytes) {
        result += digits[c >> 4];
        result += digits[c & 0xF];
    }
    return result;
}

// Only this digest of a code or token is ever kept in the maps or in the grants file, so the
// stored state alone never yields a usable token; every lookup hashes the presented value the same
// way.
std::string tokenHash(const std::string &token)
{
    return base64Url(sha256(token));
}

// Covers the five characters that matter both in element text and inside double-quoted attribute
// values, which is where every caller puts the result.
std::string htmlEscape(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\'':
            result += "&#39;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

// Returns -1 for anything that is not a hex digit, which formDecode treats as a malformed escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Turns '+' into a space and %XX into the byte it names: "a%2Bb+c" decodes to "a+b c". An escape
// cut short or holding a non-hex digit makes the whole value fail; the decoded bytes are not
// checked as UTF-8 here.
std::optional<std::string> formDecode(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            result += ' ';
        } else if (text[i] == '%') {
            // At least two characters must follow the '%': for "%4" at the end, i is 0, i + 2
            // equals the size 2, and decoding fails.
            if (i + 2 >= text.size())
                return std::nullopt;
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            result += static_cast<char>(high * 16 + low);
            // Skips the two hex digits just consumed, so the loop's own increment moves past the
            // escape.
            i += 2;
        } else {
            result += text[i];
        }
    }
    return result;
}

// An application/x-www-form-urlencoded body; none when it is malformed or names a parameter twice
// (RFC 6749 3.1, 3.2).
std::optional<Form> parseForm(std::string_view body)
{
    Form form;
    std::size_t start = 0;
    // Splits on '&' and lets empty pieces pass: "a=1&&b" gives "a=1", an empty piece that is
    // skipped, and "b". The condition is <= so the piece after the last '&' is read, and start
    // then steps past the end to stop.
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string_view pair = body.substr(start, end - start);
        start = end + 1;
        if (pair.empty())
            continue;
        // A piece with no '=' becomes a name with an empty value, as "b" above does.
        const std::size_t equals = pair.find('=');
        const auto name = formDecode(pair.substr(0, equals));
        const auto value =
            formDecode(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1));
        // A second use of a name is refused because emplace leaves the first value in place and
        // reports false.
        if (!name || !value || value->size() > maxParameterBytes || !form.emplace(*name, *value).second)
            return std::nullopt;
    }
    return form;
}

// httplib keeps the query parameters in a multimap, so a name given twice shows up twice and fails
// here, just as it does in parseForm.
std::optional<Form> queryForm(const httplib::Request &request)
{
    Form form;
    for (const auto &[name, value] : request.params) {
        if (value.size() > maxParameterBytes || !form.emplace(name, value).second)
            return std::nullopt;
    }
    return form;
}

// An absent parameter reads as the empty string, so each check below treats a missing field the
// same as an empty one.
std::string field(const Form &form, const char *name)
{
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
}

// A prefix test, so a header such as "application/x-www-form-urlencoded; charset=UTF-8" is
// accepted too.
bool isFormRequest(const httplib::Request &request)
{
    const std::string type = request.get_header_value("Content-Type");
    return type.starts_with("application/x-www-form-urlencoded");
}

void sendJson(httplib::Response &response, int status, const Json &body)
{
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_header("Pragma", "no-cache");
    response.set_content(body.dump(), "application/json");
}

void sendOAuthError(httplib::Response &response, int status, const char *error,
                    const std::string &description)
{
    sendJson(response, status, Json{{"error", error}, {"error_description", description}});
}

// Adds each pair to the URI with '?' first or '&' when the URI already has a query. Values are
// percent-encoded; the names are fixed words and go in as they are.
std::string withQuery(const std::string &uri,
                      const std::vector<std::pair<std::string, std::string>> &parameters)
{
    std::string result = uri;
    char separator = uri.find('?') == std::string::npos ? '?' : '&';
    for (const auto &[name, value] : parameters) {
        result += separator + name + '=' + percentEncode(value);
        separator = '&';
    }
    return result;
}

void redirect(httplib::Response &response, const std::string &location)
{
    response.status = 302;
    response.set_header("Location", location);
    response.set_header("Cache-Control", "no-store");
    // The link as well, as servers commonly send with a redirect (and since some HTTP clients decode the
    // escapes of header values, the one place where the target's query is kept byte for byte).
    response.set_content("<!DOCTYPE html><p>Redirecting to <a id=\"redirect\" href=\"" +
                             htmlEscape(location) + "\">the application</a>.</p>",
                         "text/html; charset=utf-8");
}

// Length 43 to 128 of unreserved characters, the form RFC 7636 gives a code verifier. The same
// test is applied to code_challenge in checkAuthorizationRequest.
bool isPkceVerifier(const std::string &verifier)
{
    return verifier.size() >= 43 && verifier.size() <= 128 &&
           std::ranges::all_of(verifier, [](unsigned char c) {
               return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
           });
}

// Splits the scope on whitespace and compares whole words, so "openid email" contains openid while
// "openidx" does not.
bool hasScope(const std::string &scope, std::string_view wanted)
{
    std::stringstream words(scope);
    std::string word;
    while (words >> word)
        if (word == wanted)
            return true;
    return false;
}

// Reads the length of each sequence from its lead byte and requires every following byte to have
// the form 10xxxxxx. Among single bytes it refuses C0 controls and DEL; a stray continuation byte
// or a truncated sequence also fails.
bool isValidUtf8WithoutControls(const std::string &text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80           ? 1
                           : (c >> 5) == 0x6  ? 2
                           : (c >> 4) == 0xE  ? 3
                           : (c >> 3) == 0x1E ? 4
                                              : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size())
            return false;
        if (length == 1 && (c < 0x20 || c == 0x7f))
            return false;
        for (int k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// Counts every byte that does not start with the bits 10, so each code point counts once: "名前" is
// 6 bytes but counts 2.
std::size_t codePointCount(const std::string &text)
{
    return static_cast<std::size_t>(
        std::ranges::count_if(text, [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

// Removes spaces and tabs at both ends only. A value made only of blanks becomes empty, and the
// name check then refuses it for having length 0.
std::string trimSpaces(const std::string &text)
{
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// An authorization request, checked: either it may go on, or it fails on the page itself (an unknown
// client or redirect URI must never be redirected to), or it fails back to the client's redirect URI.
struct AuthorizationRequest
{
    // A copy of the parameters that were checked, returned with whichever error field is set.
    Form parameters;
    std::string pageError;     // shown on the page, status 400
    std::string redirectError; // sent back to the redirect URI
    std::string redirectErrorDescription;
};

// The order matters: the client and redirect URI are checked first and fail on the page, since
// only after both pass is the redirect URI known to belong to this client; the later checks send
// their error there.
AuthorizationRequest checkAuthorizationRequest(const Form &parameters)
{
    AuthorizationRequest request{.parameters = parameters};
    // Sets the redirect error and returns a copy of the request, so each failing check is one
    // return statement.
    const auto fail = [&](const char *error, const char *description) {
        request.redirectError = error;
        request.redirectErrorDescription = description;
        return request;
    };
    if (field(parameters, "client_id") != DemoProvider::clientId) {
        request.pageError = "This sign-in request comes from an unknown application.";
        return request;
    }
    if (!isDemoRedirectUri(field(parameters, "redirect_uri"))) {
        request.pageError = "This sign-in request names a return address that is not on this computer.";
        return request;
    }
    if (field(parameters, "response_type") != "code")
        return fail("unsupported_response_type", "Only response_type=code is supported.");
    if (!hasScope(field(parameters, "scope"), "openid"))
        return fail("invalid_scope", "The scope must include openid.");
    if (field(parameters, "code_challenge_method") != "S256" ||
        !isPkceVerifier(field(parameters, "code_challenge")))
        return fail("invalid_request", "PKCE with code_challenge_method=S256 is required.");
    return request;
}

// Inline styles only, which is all that the page's Content-Security-Policy allows (style-src
// 'unsafe-inline' with default-src 'none').
const char *pageStyle = R"(
body{font-family:system-ui,"Noto Sans CJK JP",sans-serif;background:#f4efe6;margin:0;padding:48px 16px;color:#1d2b2a}
main{max-width:420px;margin:auto;background:#fff;border-radius:28px;padding:28px;box-shadow:0 14px 24px rgba(0,0,0,.08)}
h1{font-size:1.3em;margin:0 0 4px}p{margin:4px 0 16px;color:#4a5a58}
label{display:block;margin:12px 0 4px;font-weight:600}
input[type=text],input[type=email]{width:100%;box-sizing:border-box;padding:10px;border:1px solid #b7c6c4;border-radius:10px;font-size:1em}
.buttons{display:flex;gap:12px;margin-top:20px}button{flex:1;padding:12px;border-radius:999px;font-size:1em;border:0;cursor:pointer}
button[value=continue]{background:#0f766e;color:#fff}button[value=cancel]{background:#ebf5f4;color:#0f766e}
.error{color:#b3261e;font-weight:600}
)";

std::string page(const std::string &body)
{
    return "<!DOCTYPE html><html lang=\"ja\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
           "content=\"width=device-width,initial-scale=1\"><title>Noonstride local demo</title><style>" +
           std::string(pageStyle) + "</style></head><body><main>" + body + "</main></body></html>";
}

// Each authorization parameter that is present rides along as an HTML-escaped hidden field, so the
// POST receives the same request and checks it again. Name and e-mail are prefilled with the
// values given, which lets a refused submission come back showing what the user typed.
std::string signInPage(const Form &parameters, const std::string &name, const std::string &email,
                       const std::string &error)
{
    std::string hidden;
    for (const char *key : {"client_id", "redirect_uri", "response_type", "scope", "state", "code_challenge",
                            "code_challenge_method", "nonce"}) {
        if (parameters.contains(key))
            hidden += "<input type=\"hidden\" name=\"" + std::string(key) + "\" value=\"" +
                      htmlEscape(field(parameters, key)) + "\">";
    }
    return page(
        std::string("<h1>Sign in to the local demo as</h1><p>ローカルデモにサインインします。"
                    "This demo server signs anyone in; nothing leaves this computer.</p>") +
        (error.empty() ? "" : "<p class=\"error\" id=\"error\">" + htmlEscape(error) + "</p>") +
        "<form method=\"post\" action=\"" + DemoProvider::authorizationPath + "\">" + hidden +
        "<label for=\"name\">Name 名前</label><input type=\"text\" id=\"name\" name=\"name\" value=\"" +
        htmlEscape(name) + "\" required maxlength=\"100\">" +
        "<label for=\"email\">E-mail メールアドレス</label><input type=\"email\" id=\"email\" "
        "name=\"email\" value=\"" +
        htmlEscape(email) + "\" required maxlength=\"254\">" +
        "<div class=\"buttons\"><button type=\"submit\" name=\"decision\" value=\"cancel\" "
        "formnovalidate>Cancel</button><button type=\"submit\" name=\"decision\" "
        "value=\"continue\">Continue</button></div></form>");
}

// form-action admits this server and any loopback port, the targets of the form and of the
// redirect that follows it; frame-ancestors 'none' and X-Frame-Options keep the page out of
// frames.
void sendPage(httplib::Response &response, int status, const std::string &html)
{
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Content-Security-Policy",
                        "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' "
                        "http://127.0.0.1:* http://[::1]:*; frame-ancestors 'none'");
    response.set_content(html, "text/html; charset=utf-8");
}

// Shown when no redirect can be trusted, so the error stays on this server with status 400.
void sendErrorPage(httplib::Response &response, const std::string &message)
{
    sendPage(response, 400,
             page("<h1>Sign-in cannot continue</h1><p class=\"error\" id=\"error\">" + htmlEscape(message) +
                  "</p>"));
}

} // namespace

// Lower-cases with std::tolower before hashing, so addresses that differ only in letter case sign
// in as the same subject. The SHA-256 digest in hex is cut to its first 24 digits (12 bytes),
// giving "demo-" followed by 24 hex characters.
std::string demoSubject(const std::string &email)
{
    std::string lowered = email;
    std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    return "demo-" + hex(sha256(lowered)).substr(0, 24);
}

bool isAcceptableDemoName(const std::string &name)
{
    // Counts code points rather than bytes, so 100 kana or kanji pass even though they take 300
    // bytes.
    const std::size_t length = codePointCount(name);
    return length >= 1 && length <= 100 && isValidUtf8WithoutControls(name);
}

bool isAcceptableDemoEmail(const std::string &email)
{
    const auto at = email.find('@');
    if (email.size() > 254 || at == std::string::npos || at == 0 ||
        email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    // When '@' is the last byte the domain is empty, find returns npos, and the test stops before
    // domain.back() reads it.
    if (dot == std::string::npos || dot == 0 || domain.back() == '.')
        return false;
    return std::ranges::all_of(
        email, [](unsigned char c) { return c > ' ' && c < 0x7f && c != '"' && c != '<' && c != '>'; });
}

bool isDemoRedirectUri(const std::string &uri)
{
    const auto url = Url::parse(uri);
    if (!url || url->scheme != "http" || (url->host != "127.0.0.1" && url->host != "::1") ||
        url->target != "/")
        return false;
    // The port must be written out: the client's listener picks one.
    const std::string expected = url->origin() + "/";
    // The text must equal the origin as Url writes it plus "/", so any other spelling that parses
    // the same is refused as well.
    return uri == expected;
}

std::string pkceChallenge(const std::string &verifier)
{
    return base64Url(sha256(verifier));
}

namespace {

// The data folder, made private to its owner, and the signing key kept in it.
SigningKey demoSigningKey(const std::filesystem::path &dataDir)
{
    // Sets the folder's permissions with replace, leaving read, write and search to the owner
    // only, before the key file is read or created inside it.
    std::filesystem::create_directories(dataDir);
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    return SigningKey::loadOrCreate(dataDir / "demo-signing-key.json");
}

} // namespace

// Members are initialised in declaration order, so m_options has been moved in before
// demoSigningKey and the grants path read m_options.dataDir; reading the options parameter there
// would find it moved from.
DemoProvider::DemoProvider(Options options)
    : m_options(std::move(options)), m_key(demoSigningKey(m_options.dataDir)),
      m_grantsFile(m_options.dataDir / "demo-sign-ins.json")
{
    loadGrants();
}

TrustedIssuer DemoProvider::trustedIssuer() const
{
    // Dereferences the parsed keys URL without a check, so the issuer plus keysPath must parse as
    // a URL.
    return TrustedIssuer{
        .names = {m_options.issuer},
        .keysUrl = *Url::parse(m_options.issuer + keysPath),
        .audiences = {clientId},
    };
}

Json DemoProvider::discoveryDocument() const
{
    const std::string &issuer = m_options.issuer;
    return Json{
        {"issuer", issuer},
        {"authorization_endpoint", issuer + authorizationPath},
        {"token_endpoint", issuer + tokenPath},
        {"revocation_endpoint", issuer + revocationPath},
        {"jwks_uri", issuer + keysPath},
        {"response_types_supported", {"code"}},
        {"subject_types_supported", {"public"}},
        {"id_token_signing_alg_values_supported", {"RS256"}},
        {"scopes_supported", {"openid", "email", "profile"}},
        {"claims_supported",
         {"iss", "sub", "aud", "azp", "exp", "iat", "email", "email_verified", "name", "nonce"}},
        {"grant_types_supported", {"authorization_code", "refresh_token"}},
        {"code_challenge_methods_supported", {"S256"}},
        {"token_endpoint_auth_methods_supported", {"none"}},
        {"revocation_endpoint_auth_methods_supported", {"none"}},
    };
}

std::string DemoProvider::idToken(const Identity &identity, const std::string &nonce) const
{
    // exp is iat plus the token lifetime: with the default 3600 s and iat 1000, exp is 4600.
    const auto now = m_options.clock();
    Json claims{
        {"iss", m_options.issuer},
        {"azp", clientId},
        {"aud", clientId},
        {"sub", identity.subject},
        {"email", identity.email},
        {"email_verified", true},
        {"name", identity.name},
        {"iat", secondsSinceEpoch(now)},
        {"exp", secondsSinceEpoch(now + m_options.tokenLifetime)},
    };
    // Refresh passes an empty nonce, so only the ID token from a code exchange carries the nonce
    // of the authorization request.
    if (!nonce.empty())
        claims["nonce"] = nonce;
    return m_key.sign(claims);
}

Json DemoProvider::tokenReply(const std::string &grantHash, const Grant &grant, const std::string &nonce,
                              const std::string *refreshToken)
{
    // A fresh access token on every call. Only its hash is kept, tied to the grant so that
    // revoking the grant takes the token with it.
    const std::string accessToken = randomToken(32);
    m_accessTokens[tokenHash(accessToken)] =
        AccessToken{.grantHash = grantHash, .expiresAt = m_options.clock() + m_options.tokenLifetime};
    Json reply{
        {"access_token", accessToken},
        {"token_type", "Bearer"},
        {"expires_in", m_options.tokenLifetime.count()},
        {"scope", grant.scope},
        {"id_token", idToken(grant.identity, nonce)},
    };
    // Only the code exchange passes a refresh token; refresh replies omit it, so the client keeps
    // using the one it has.
    if (refreshToken)
        reply["refresh_token"] = *refreshToken;
    return reply;
}

// Takes the grant and every access token issued under it. It does not write the grants file;
// callers call saveGrants when the grant existed.
void DemoProvider::revokeGrant(const std::string &grantHash)
{
    m_grants.erase(grantHash);
    std::erase_if(m_accessTokens, [&](const auto &entry) { return entry.second.grantHash == grantHash; });
}

// Grants are not touched: refresh tokens here last until revoked. Only authorizationDecision calls
// this, under the mutex.
void DemoProvider::forgetExpired(std::chrono::system_clock::time_point now)
{
    std::erase_if(m_codes, [&](const auto &entry) { return entry.second.expiresAt <= now; });
    std::erase_if(m_accessTokens, [&](const auto &entry) { return entry.second.expiresAt <= now; });
}

void DemoProvider::loadGrants()
{
    std::ifstream in(m_grantsFile, std::ios::binary);
    if (!in)
        return;
    // Parsing without exceptions yields a discarded value for bad JSON, which fails is_object and
    // leads to the message below instead of a throw.
    const Json document = Json::parse(in, nullptr, false);
    if (!document.is_object() || !document.contains("signIns") || !document["signIns"].is_array()) {
        std::cerr << "noonstride-server: " << m_grantsFile.string()
                  << " is unreadable; demo sign-ins start anew\n";
        return;
    }
    for (const Json &entry : document["signIns"]) {
        if (!entry.is_object())
            continue;
        const std::string hash = entry.value("refreshTokenHash", "");
        Grant grant{.identity = {.subject = entry.value("sub", ""),
                                 .email = entry.value("email", ""),
                                 .name = entry.value("name", "")},
                    .scope = entry.value("scope", "")};
        // Entries missing a hash or subject are skipped; for a hash listed twice, emplace keeps
        // the first entry.
        if (!hash.empty() && !grant.identity.subject.empty())
            m_grants.emplace(hash, std::move(grant));
    }
}

void DemoProvider::saveGrants() const
{
    Json signIns = Json::array();
    // Writes the whole grant map each time; only hashes are written, never refresh tokens.
    for (const auto &[hash, grant] : m_grants) {
        signIns.push_back(Json{{"refreshTokenHash", hash},
                               {"sub", grant.identity.subject},
                               {"email", grant.identity.email},
                               {"name", grant.identity.name},
                               {"scope", grant.scope}});
    }
    try {
        writeFileAtomically(m_grantsFile, Json{{"signIns", signIns}}.dump(2));
    } catch (const std::exception &error) {
        // The sign-in still works for this run.
        std::cerr << "noonstride-server: " << error.what() << '\n';
    }
}

// The handlers, with access to the provider's state.
struct DemoProviderRoutes
{
    static void authorizationPage(const httplib::Request &request, httplib::Response &response)
    {
        // Duplicated or oversized query parameters stop here with an error page, before anything
        // could be redirected.
        const auto parameters = queryForm(request);
        if (!parameters)
            return sendErrorPage(response, "The sign-in request is malformed.");
        const AuthorizationRequest checked = checkAuthorizationRequest(*parameters);
        if (!checked.pageError.empty())
            return sendErrorPage(response, checked.pageError);
        if (!checked.redirectError.empty())
            return redirect(response, withQuery(field(*parameters, "redirect_uri"),
                                                {{"error", checked.redirectError},
                                                 {"error_description", checked.redirectErrorDescription},
                                                 {"state", field(*parameters, "state")}}));
        // The page itself changes no state; nothing is stored until the form is posted.
        sendPage(response, 200, signInPage(*parameters, defaultName, defaultEmail, {}));
    }

    static void authorizationDecision(DemoProvider &provider, const httplib::Request &request,
                                      httplib::Response &response)
    {
        // A body of any other content type is treated as malformed, the same as a form that fails
        // to parse.
        const auto form = isFormRequest(request) ? parseForm(request.body) : std::nullopt;
        if (!form)
            return sendErrorPage(response, "The sign-in form is malformed.");
        // The hidden fields came back from the browser and could have been changed, so the whole
        // request is checked again here.
        const AuthorizationRequest checked = checkAuthorizationRequest(*form);
        if (!checked.pageError.empty())
            return sendErrorPage(response, checked.pageError);
        const std::string redirectUri = field(*form, "redirect_uri");
        const std::string state = field(*form, "state");
        if (!checked.redirectError.empty())
            return redirect(response,
                            withQuery(redirectUri, {{"error", checked.redirectError},
                                                    {"error_description", checked.redirectErrorDescription},
                                                    {"state", state}}));
        // Any decision other than "continue", including a missing one, ends in access_denied; the
        // Cancel button skips the browser's field validation so this path is reachable with empty
        // fields.
        if (field(*form, "decision") != "continue")
            return redirect(response,
                            withQuery(redirectUri, {{"error", "access_denied"},
                                                    {"error_description", "The user cancelled the sign-in."},
                                                    {"state", state}}));
        const std::string name = trimSpaces(field(*form, "name"));
        const std::string email = trimSpaces(field(*form, "email"));
        // A bad name or address does not redirect: the page is shown again with status 400, the
        // request's hidden fields and the values entered.
        if (!isAcceptableDemoName(name) || !isAcceptableDemoEmail(email))
            return sendPage(response, 400,
                            signInPage(*form, name, email,
                                       "Please give a name and an e-mail address such as name@example.com."));

        const std::string code = randomToken(32);
        {
            const std::lock_guard lock(provider.m_mutex);
            const auto now = provider.m_options.clock();
            // Clears out old codes and access tokens while the lock is held, the only place where
            // expired entries are dropped.
            provider.forgetExpired(now);
            // Keyed by the code's hash; everything the token request must match (redirect URI,
            // PKCE challenge) and everything it will issue (scope, nonce, identity) is kept with
            // it, valid for codeLifetime (300 s by default).
            provider.m_codes[tokenHash(code)] = DemoProvider::PendingCode{
                .redirectUri = redirectUri,
                .codeChallenge = field(*form, "code_challenge"),
                .scope = field(*form, "scope"),
                .nonce = field(*form, "nonce"),
                .identity = {.subject = demoSubject(email), .email = email, .name = name},
                .expiresAt = now + provider.m_options.codeLifetime,
            };
        }
        redirect(response, withQuery(redirectUri, {{"code", code}, {"state", state}}));
    }

    static void token(DemoProvider &provider, const httplib::Request &request, httplib::Response &response)
    {
        const auto form = isFormRequest(request) ? parseForm(request.body) : std::nullopt;
        if (!form)
            return sendOAuthError(response, 400, "invalid_request", "The body must be a form.");
        // A public client authenticates by naming itself (RFC 6749 3.2.1).
        if (field(*form, "client_id") != DemoProvider::clientId)
            return sendOAuthError(response, 401, "invalid_client", "Unknown client.");
        const std::string grantType = field(*form, "grant_type");
        // The lock covers both grant types through to the reply, so the maps and the grants file
        // are changed by one request at a time.
        const std::lock_guard lock(provider.m_mutex);
        const auto now = provider.m_options.clock();
        if (grantType == "authorization_code")
            return exchangeCode(provider, *form, now, response);
        if (grantType == "refresh_token")
            return refresh(provider, *form, response);
        sendOAuthError(response, 400, "unsupported_grant_type", "Use authorization_code or refresh_token.");
    }

    static void exchangeCode(DemoProvider &provider, const Form &form,
                             std::chrono::system_clock::time_point now, httplib::Response &response)
    {
        const auto it = provider.m_codes.find(tokenHash(field(form, "code")));
        // An expired code is erased and refused with the same message as an unknown one.
        if (it == provider.m_codes.end() || it->second.expiresAt <= now) {
            if (it != provider.m_codes.end())
                provider.m_codes.erase(it);
            return sendOAuthError(response, 400, "invalid_grant", "The code is unknown or has expired.");
        }
        DemoProvider::PendingCode &pending = it->second;
        if (pending.used) {
            // A code presented twice may have been stolen: what it gave is taken back (RFC 6749 4.1.2).
            const bool hadGrant = provider.m_grants.contains(pending.grantHash);
            provider.revokeGrant(pending.grantHash);
            if (hadGrant)
                provider.saveGrants();
            return sendOAuthError(response, 400, "invalid_grant", "The code has already been used.");
        }
        // Must match the redirect URI stored with the code exactly, byte for byte.
        if (field(form, "redirect_uri") != pending.redirectUri)
            return sendOAuthError(response, 400, "invalid_grant",
                                  "redirect_uri differs from the authorization request.");
        const std::string verifier = field(form, "code_verifier");
        // The verifier must itself be well formed, and its S256 challenge must equal the stored
        // one, compared in constant time.
        if (!isPkceVerifier(verifier) || !constantTimeEquals(pkceChallenge(verifier), pending.codeChallenge))
            return sendOAuthError(response, 400, "invalid_grant", "The code verifier does not match.");

        // The code stays in m_codes marked used until it expires, so a second presentation is
        // recognised and revokes what the first one issued.
        pending.used = true;
        const std::string refreshToken = randomToken(32);
        pending.grantHash = tokenHash(refreshToken);
        const DemoProvider::Grant grant{.identity = pending.identity, .scope = pending.scope};
        // Written to disk before the reply goes out, so a refresh token the client receives has
        // already been saved.
        provider.m_grants[pending.grantHash] = grant;
        provider.saveGrants();
        sendJson(response, 200, provider.tokenReply(pending.grantHash, grant, pending.nonce, &refreshToken));
    }

    static void refresh(DemoProvider &provider, const Form &form, httplib::Response &response)
    {
        // Unknown and revoked tokens are both simply absent from m_grants and get the same answer.
        const std::string hash = tokenHash(field(form, "refresh_token"));
        const auto it = provider.m_grants.find(hash);
        if (it == provider.m_grants.end())
            return sendOAuthError(response, 400, "invalid_grant", "The refresh token is unknown or revoked.");
        sendJson(response, 200, provider.tokenReply(hash, it->second, {}, nullptr));
    }

    static void revoke(DemoProvider &provider, const httplib::Request &request, httplib::Response &response)
    {
        const auto form = isFormRequest(request) ? parseForm(request.body) : std::nullopt;
        if (!form)
            return sendOAuthError(response, 400, "invalid_request", "The body must be a form.");
        // RFC 7009 2.1: the client authenticates (a public client names itself with client_id).
        if (field(*form, "client_id") != DemoProvider::clientId)
            return sendOAuthError(response, 400, "invalid_client",
                                  "The client must name itself with client_id.");
        // Checks only that the parameter is present: an empty token is hashed and looked up like
        // any other.
        if (!form->contains("token"))
            return sendOAuthError(response, 400, "invalid_request", "No token to revoke.");
        const std::string hash = tokenHash(field(*form, "token"));
        const std::lock_guard lock(provider.m_mutex);
        // A refresh token revokes its grant together with all of its access tokens; an access
        // token revokes only itself.
        if (provider.m_grants.contains(hash)) {
            provider.revokeGrant(hash);
            provider.saveGrants();
        } else if (const auto access = provider.m_accessTokens.find(hash);
                   access != provider.m_accessTokens.end()) {
            provider.m_accessTokens.erase(access);
        }
        // Unknown tokens too: the answer must not tell whether a token existed (RFC 7009 2.2).
        response.status = 200;
        response.set_header("Cache-Control", "no-store");
    }
};

void DemoProvider::installRoutes(httplib::Server &server)
{
    // Every handler captures this, so the provider must outlive the server it is installed on.
    server.Get(discoveryPath, [this](const httplib::Request &, httplib::Response &response) {
        // Discovery and keys change only with the issuer or the key, so clients may cache them for
        // 300 seconds.
        response.set_header("Cache-Control", "public, max-age=300");
        response.set_content(discoveryDocument().dump(), "application/json");
    });
    server.Get(keysPath, [this](const httplib::Request &, httplib::Response &response) {
        response.set_header("Cache-Control", "public, max-age=300");
        response.set_content(m_key.publicJwks().dump(), "application/json");
    });
    server.Get(authorizationPath, [this](const httplib::Request &request, httplib::Response &response) {
        DemoProviderRoutes::authorizationPage(request, response);
    });
    server.Post(authorizationPath, [this](const httplib::Request &request, httplib::Response &response) {
        DemoProviderRoutes::authorizationDecision(*this, request, response);
    });
    server.Post(tokenPath, [this](const httplib::Request &request, httplib::Response &response) {
        DemoProviderRoutes::token(*this, request, response);
    });
    server.Post(revocationPath, [this](const httplib::Request &request, httplib::Response &response) {
        DemoProviderRoutes::revoke(*this, request, response);
    });
}

} // namespace noonstride::server
