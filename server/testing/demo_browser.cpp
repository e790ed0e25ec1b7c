/*
 * Drives the demo provider's sign-in page over plain HTTP with cpp-httplib. visit() loads the
 * authorization page and scrapes its hidden inputs and form action with regular expressions. It
 * then posts those fields with the chosen name, e-mail and decision, reads the redirect target
 * from the page's link, and may request it. open() runs the same visit on a member thread, which
 * writes m_visit before setting m_finished. wait() or the destructor joins that thread, so m_visit
 * is read only after the join.
 */
#include "demo_browser.h"

#include <cctype>
#include <cstring>
#include <httplib.h>
#include <regex>

namespace noonstride::server::testing {

namespace {

struct Target
{
    std::string origin; // scheme://host:port
    std::string path;   // path and query
};

std::optional<Target> splitUrl(const std::string &url)
{
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return std::nullopt;
    const auto pathStart = url.find('/', schemeEnd + 3);
    if (pathStart == std::string::npos)
        return Target{url, "/"};
    return Target{url.substr(0, pathStart), url.substr(pathStart)};
}

std::string htmlUnescape(std::string text)
{
    static const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto &[entity, character] : entities) {
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::strlen(entity), character);
    }
    return text;
}

std::string percentEncode(const std::string &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            result += static_cast<char>(c);
        } else {
            result += '%';
            result += hex[c >> 4];
            result += hex[c & 0xF];
        }
    }
    return result;
}

// httplib::Params is a multimap, so the body lists the fields sorted by name, each name and value
// percent-encoded and the pairs joined with "&", as an HTML form submits them.
std::string formEncode(const httplib::Params &fields)
{
    std::string body;
    for (const auto &[name, value] : fields) {
        if (!body.empty())
            body += '&';
        body += percentEncode(name) + '=' + percentEncode(value);
    }
    return body;
}

} // namespace

DemoBrowserVisit DemoBrowser::visit(const std::string &authorizationUrl, const DemoSignInChoice &choice)
{
    DemoBrowserVisit visit;
    const auto page = splitUrl(authorizationUrl);
    if (!page) {
        visit.failure = "not an absolute URL: " + authorizationUrl;
        return visit;
    }
    httplib::Client provider(page->origin);
    const auto shown = provider.Get(page->path);
    if (!shown) {
        visit.failure = "the authorization page did not load: " + httplib::to_string(shown.error());
        return visit;
    }
    visit.pageStatus = shown->status;
    if (shown->status != 200) {
        visit.failure = "the authorization page answered " + std::to_string(shown->status);
        return visit;
    }

    // What a browser submits: the form's hidden fields as the page holds them, then the user's input.
    httplib::Params fields;
    // The pattern needs exactly this attribute order and double quoting. A page that writes its
    // hidden inputs another way yields no fields, and the provider then gets only the user's
    // input.
    static const std::regex hiddenInput(R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
    for (auto it = std::sregex_iterator(shown->body.begin(), shown->body.end(), hiddenInput);
         it != std::sregex_iterator(); ++it)
        fields.emplace(htmlUnescape((*it)[1].str()), htmlUnescape((*it)[2].str()));
    static const std::regex formAction(R"re(<form method="post" action="([^"]*)">)re");
    std::smatch action;
    if (!std::regex_search(shown->body, action, formAction)) {
        visit.failure = "the authorization page has no form";
        return visit;
    }
    // emplace on the multimap adds these entries even when the page carries hidden fields with the
    // same names.
    fields.emplace("name", choice.name);
    fields.emplace("email", choice.email);
    fields.emplace("decision", choice.cancel ? "cancel" : "continue");
    // The unescaped action is posted on the page's own origin, so it has to be a path rather than
    // a full URL.
    const auto decided =
        provider.Post(htmlUnescape(action[1].str()), formEncode(fields), "application/x-www-form-urlencoded");
    if (!decided) {
        visit.failure = "the form could not be submitted: " + httplib::to_string(decided.error());
        return visit;
    }
    visit.decisionStatus = decided->status;
    // cpp-httplib 0.11 decodes the escapes of header values, which changes a query such as
    // "state=a%26b": the page's own link to the target keeps it as sent.
    static const std::regex redirectLink(R"re(<a id="redirect" href="([^"]*)">)re");
    std::smatch link;
    if (std::regex_search(decided->body, link, redirectLink))
        visit.location = htmlUnescape(link[1].str());
    // Anything other than a 302 with a redirect link counts as a failure; decisionStatus and
    // location stay filled in for the caller either way.
    if (decided->status != 302 || visit.location.empty()) {
        visit.failure = "the provider answered " + std::to_string(decided->status) + " instead of a redirect";
        return visit;
    }
    // Without followRedirect the visit ends here, with location set and failure empty.
    if (!choice.followRedirect)
        return visit;

    const auto callback = splitUrl(visit.location);
    if (!callback) {
        visit.failure = "the redirect is not an absolute URL";
        return visit;
    }
    httplib::Client program(callback->origin);
    const auto answered = program.Get(callback->path);
    if (!answered) {
        visit.failure = "the program's listener did not answer: " + httplib::to_string(answered.error());
        return visit;
    }
    visit.callbackStatus = answered->status;
    return visit;
}

DemoBrowser::~DemoBrowser()
{
    if (m_thread.joinable())
        m_thread.join();
}

void DemoBrowser::open(const std::string &authorizationUrl)
{
    // Any earlier visit's thread is joined first, so only one visit runs at a time. This also
    // means a joinable std::thread is never assigned over, which would call std::terminate.
    if (m_thread.joinable())
        m_thread.join();
    m_finished = false;
    // The thread captures this, so the DemoBrowser must outlive it; the joins in wait() and the
    // destructor guarantee that.
    m_thread = std::thread([this, authorizationUrl] {
        m_visit = visit(authorizationUrl, m_choice);
        // This is set only after m_visit is written; finished() reads the atomic from the test's
        // thread.
        m_finished = true;
    });
}

DemoBrowserVisit DemoBrowser::wait()
{
    // Without an earlier open() nothing is joined, and the default visit with all statuses 0 is
    // returned.
    if (m_thread.joinable())
        m_thread.join();
    return m_visit;
}

} // namespace noonstride::server::testing
