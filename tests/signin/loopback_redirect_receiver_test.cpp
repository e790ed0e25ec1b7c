// The sign-in's redirect listener against other local programs: idle and flooding connections, a failed
// accept at the descriptor limit, and whatever bytes arrive as a request.

#include "services/signin/loopback_redirect_receiver.h"
#include "task_outcome.h"

#include <QDir>
#include <QTcpSocket>
#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace noonstride::testing {
namespace {

using namespace std::chrono_literals;

// The browser's redirect, sent once the listener is reachable.
QByteArray redirectRequest(const char *query = "code=4%2Fabc&state=s1")
{
    return QByteArray("GET /?") + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
}

// A connection opened past Qt, with a descriptor of its own; -1 when it could not be opened.
int rawConnection(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the other end has closed the connection (a read gives end of file or a reset).
bool closedByPeer(int fd)
{
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

quint16 portOf(const LoopbackRedirectReceiver &receiver)
{
    return static_cast<quint16>(QUrl(receiver.redirectUri()).port());
}

// Sends the redirect over a connection of its own and waits for the listener to take it.
std::optional<QUrlQuery> deliverRedirect(LoopbackRedirectReceiver &receiver)
{
    QTcpSocket browser;
    browser.connectToHost(QHostAddress(QHostAddress::LocalHost), portOf(receiver));
    if (!browser.waitForConnected(5000))
        return std::nullopt;
    browser.write(redirectRequest());
    return QCoro::waitFor(receiver.waitForRedirect(5s));
}

TEST(LoopbackRedirectReceiver, AFloodOfIdleConnectionsDoesNotKeepTheAnswerOut)
{
    LoopbackRedirectReceiver receiver({.maximumConnections = 4, .connectionTimeout = 10s});
    ASSERT_TRUE(receiver.listen());
    std::vector<int> idle;
    for (int i = 0; i < 40; ++i)
        idle.push_back(rawConnection(portOf(receiver)));
    QTest::qWait(200);
    EXPECT_LE(receiver.openConnections(), 4);

    const std::optional<QUrlQuery> answer = deliverRedirect(receiver);

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded), QStringLiteral("4/abc"));
    for (const int fd : idle)
        ::close(fd);
}

TEST(LoopbackRedirectReceiver, AConnectionThatSaysNothingIsDroppedAfterTheTimeOut)
{
    LoopbackRedirectReceiver receiver({.connectionTimeout = 300ms});
    ASSERT_TRUE(receiver.listen());
    const int silent = rawConnection(portOf(receiver));
    ASSERT_GE(silent, 0);
    const int halfRequest = rawConnection(portOf(receiver));
    ASSERT_GE(halfRequest, 0);
    ASSERT_GT(::send(halfRequest, "GET /?code=", 11, MSG_NOSIGNAL), 0);

    EXPECT_TRUE(QTest::qWaitFor([&] { return closedByPeer(silent) && closedByPeer(halfRequest); }, 5000));
    EXPECT_EQ(receiver.openConnections(), 0);
    EXPECT_TRUE(receiver.isListening());
    ::close(silent);
    ::close(halfRequest);
    EXPECT_TRUE(deliverRedirect(receiver));
}

// Lowers the limit of open descriptors to those open now, so that the next accept fails with EMFILE;
// restores it on destruction.
class DescriptorsExhausted
{
public:
    DescriptorsExhausted()
    {
        EXPECT_EQ(getrlimit(RLIMIT_NOFILE, &m_previous), 0);
        int highest = 0;
        for (const QString &entry :
             QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            highest = std::max(highest, entry.toInt());
        rlimit lowered = m_previous;
        lowered.rlim_cur = rlim_t(highest + 1);
        EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0) << std::strerror(errno);
        // Fills any gap below the limit, so that no descriptor at all is left.
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                break;
            m_fillers.push_back(fd);
        }
    }
    ~DescriptorsExhausted()
    {
        for (const int fd : m_fillers)
            ::close(fd);
        setrlimit(RLIMIT_NOFILE, &m_previous);
    }
    DescriptorsExhausted(const DescriptorsExhausted &) = delete;
    DescriptorsExhausted &operator=(const DescriptorsExhausted &) = delete;

private:
    rlimit m_previous{};
    std::vector<int> m_fillers;
};

// At the descriptor limit an accept fails; the listener must still take the real redirect afterwards.
TEST(LoopbackRedirectReceiver, KeepsListeningAfterAnAcceptFailed)
{
    LoopbackRedirectReceiver receiver({.acceptRetryDelay = 50ms});
    ASSERT_TRUE(receiver.listen());
    const int early = rawConnection(portOf(receiver)); // waits in the backlog
    ASSERT_GE(early, 0);
    {
        const DescriptorsExhausted exhausted;
        // The listener tries to accept the waiting connection and fails.
        QTest::qWait(300);
    }
    ::close(early);

    const std::optional<QUrlQuery> answer = deliverRedirect(receiver);

    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->queryItemValue(QStringLiteral("state")), QStringLiteral("s1"));
}

TEST(RedirectRequestHead, ReadsTheRequestLineOnly)
{
    using Status = RedirectRequestHead::Status;
    const QByteArray huge(maxRedirectRequestHeadBytes + 1, 'a');
    const struct
    {
        const char *name;
        QByteArray received;
        Status status;
        bool isAnswer;
        const char *code;
    } cases[] = {
        {"the answer", redirectRequest(), Status::complete, true, "4/abc"},
        {"an error answer", redirectRequest("error=access_denied&state=s1"), Status::complete, true, ""},
        {"not finished yet", "GET /?code=1 HTTP/1.1\r\nHost: x\r\n", Status::incomplete, false, ""},
        {"nothing yet", "", Status::incomplete, false, ""},
        {"a favicon", "GET /favicon.ico HTTP/1.1\r\n\r\n", Status::complete, false, ""},
        {"a query without code or error", "GET /?state=s1 HTTP/1.1\r\n\r\n", Status::complete, false, ""},
        {"another path with a code", "GET /x?code=1 HTTP/1.1\r\n\r\n", Status::complete, false, "1"},
        {"a POST", "POST /?code=1 HTTP/1.1\r\n\r\n", Status::complete, false, "1"},
        {"no version", "GET /?code=1\r\n\r\n", Status::complete, false, ""},
        {"an absolute target", "GET http://127.0.0.1:5000/?code=1 HTTP/1.1\r\n\r\n", Status::complete, false,
         ""},
        {"a target with a scheme of its own (a fuzzing finding)", "GET GET:/?code HTTP/1.1\r\n\r\n",
         Status::complete, false, ""},
        {"a target that names an authority", "GET //evil/?code=1 HTTP/1.1\r\n\r\n", Status::complete, false,
         ""},
        {"a head too long", huge, Status::tooLarge, false, ""},
        {"a head ending too late", QByteArray("GET /?code=1 HTTP/1.1\r\nX: ") + huge + "\r\n\r\n",
         Status::tooLarge, false, ""},
        {"binary bytes", QByteArray("\x16\x03\x01\x02\x00\x01\r\n\r\n", 10), Status::complete, false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RedirectRequestHead head = parseRedirectRequestHead(c.received);
        EXPECT_EQ(head.status, c.status);
        EXPECT_EQ(head.isAnswer, c.isAnswer);
        EXPECT_EQ(head.query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded),
                  QString::fromLatin1(c.code));
    }
}

} // namespace
} // namespace noonstride::testing
