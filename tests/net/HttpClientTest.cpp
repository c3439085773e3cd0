// The HTTP client against a scripted loopback server, and its response reader on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "net/HttpClient.h"
#include "support/ClientRun.h"
#include "support/TestHttpServer.h"

namespace tessaly {
namespace {

using test::TTestHttpServer;
using TAnswer = TTestHttpServer::TAnswer;
using TRequest = TTestHttpServer::TRequest;

using TFetch = test::TClientRun;

// Runs one request and records the document, every event and the outcome.
TFetch Fetch(THttpClient& client, bool post = false) {
    return test::RunClient(client, post, [](THttpClient& c, std::vector<std::string>& events) {
        c.OnDocBegin = [&events] { events.push_back("DocBegin"); };
        c.OnDocEnd = [&events] { events.push_back("DocEnd"); };
        c.OnLocationChange = [&events, &c] { events.push_back("Location " + c.CurrentUrl()); };
        c.OnStateChange = [&events](THttpClient::TState state) {
            if (state == THttpClient::TState::Ready) events.push_back("RequestDone");
        };
    });
}

// Points the client at the root of `server` and runs one GET.
TFetch Fetch(THttpClient& client, const TTestHttpServer& server) {
    client.URL = server.Url();
    return Fetch(client);
}

// --- Request forms ---

TEST(HttpClientRequest, DirectGetSendsPathQueryAndHostOnly) {
    TTestHttpServer server([](const TRequest& r) { return TTestHttpServer::Echo(r); });
    THttpClient client;
    client.URL = server.Url("/jobs/list.asp?kw=c%2B%2B&page=2");
    TFetch f = Fetch(client);
    EXPECT_EQ(f.errorCode, -1);
    ASSERT_EQ(server.Requests().size(), 1u);
    const TRequest r = server.Requests()[0];
    EXPECT_EQ(r.requestLine, "GET /jobs/list.asp?kw=c%2B%2B&page=2 HTTP/1.0");
    // A port other than the default goes with the host.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(r.headers, std::vector<std::string>{host});
    EXPECT_EQ(f.document, r.head + "\r\n");
}

TEST(HttpClientRequest, EmptyPathBecomesRootAndHeadersComeInOrder) {
    TTestHttpServer server([](const TRequest& r) { return TTestHttpServer::Echo(r); });
    THttpClient client;
    client.URL = "http://bob:s3cret@127.0.0.1:" + std::to_string(server.Port());
    client.Agent = "Tessaly Jobs/98 [en]";
    client.Cookie = "id=42";
    Fetch(client);
    ASSERT_EQ(server.Requests().size(), 1u);
    const TRequest r = server.Requests()[0];
    EXPECT_EQ(r.requestLine, "GET / HTTP/1.0");
    EXPECT_EQ(
        r.headers,
        (std::vector<std::string>{
            "User-Agent: Tessaly Jobs/98 [en]", "Host: 127.0.0.1:" + std::to_string(server.Port()),
            "Authorization: Basic " + Base64Encode("bob:s3cret"), "Cookie: id=42"}));
    EXPECT_FALSE(r.HasHeader("Accept"));
    EXPECT_FALSE(r.HasHeader("Connection"));
}

TEST(HttpClientRequest, ProxySeesAbsoluteTargetAndProxyCredentials) {
    // The loopback server stands in for the proxy; the target host need not exist.
    TTestHttpServer proxy([](const TRequest& r) { return TTestHttpServer::Echo(r); });
    THttpClient client;
    client.URL = "http://jobs.example.invalid:8080/find?q=1";
    client.Proxy = "127.0.0.1";
    client.ProxyPort = std::to_string(proxy.Port());
    client.ProxyUsername = "user";
    TFetch f = Fetch(client);
    EXPECT_EQ(f.errorCode, -1) << f.message;
    ASSERT_EQ(proxy.Requests().size(), 1u);
    const TRequest r = proxy.Requests()[0];
    EXPECT_EQ(r.requestLine, "GET http://jobs.example.invalid:8080/find?q=1 HTTP/1.0");
    EXPECT_EQ(r.Header("Host"), "jobs.example.invalid:8080");
    EXPECT_EQ(r.Header("Proxy-Authorization"), "Basic dXNlcjo=");

    // The port may also come with the proxy's name.
    THttpClient second;
    second.URL = "http://elsewhere.invalid/";
    second.Proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    second.ProxyPort = "1";
    EXPECT_EQ(Fetch(second).errorCode, -1);
    EXPECT_EQ(proxy.Requests().size(), 2u);
}

TEST(HttpClientRequest, PostSendsTypeLengthAndBodyInBoundedPieces) {
    TTestHttpServer server([](const TRequest& r) { return TTestHttpServer::Echo(r); });
    std::string body;
    for (int i = 0; i < 20000; ++i)
        body += static_cast<char>('a' + i % 26);
    std::istringstream stream(body);
    THttpClient client;
    client.URL = server.Url("/cgi-bin/post");
    client.SendStream = &stream;
    TFetch f = Fetch(client, true);
    EXPECT_EQ(f.errorCode, -1) << f.message;
    ASSERT_EQ(server.Requests().size(), 1u);
    const TRequest r = server.Requests()[0];
    EXPECT_EQ(r.requestLine, "POST /cgi-bin/post HTTP/1.0");
    EXPECT_EQ(r.headers[0], "Content-Type: application/x-www-form-urlencoded");
    EXPECT_EQ(r.headers[1], "Host: 127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(r.headers[2], "Content-Length: 20000");
    EXPECT_EQ(r.body, body);
}

TEST(HttpClientRequest, RefusedAtOnceWhenBusyOrNothingToPost) {
    THttpClient client;
    try {
        client.Post();
        FAIL() << "no exception";
    } catch (EHttpException& e) {
        EXPECT_EQ(e.ErrorCode(), 2);
        EXPECT_STREQ(e.what(), "HTTP component has nothing to post");
    }
    TTestHttpServer server([](const TRequest&) { return TTestHttpServer::Normal("x"); });
    client.URL = server.Url();
    int busyCode = 0;
    client.OnDocBegin = [&] {
        try {
            client.Get();
        } catch (EHttpException& e) {
            busyCode = e.ErrorCode();
        }
    };
    client.Get();
    EXPECT_EQ(busyCode, 1);
}

TEST(HttpClientRequest, LineBreaksInAnAddressOrValueAreNeverSent) {
    // Addresses reach the client percent-encoded by the machine; what still holds a control
    // character or a line break here is refused before a byte of it goes out.
    TTestHttpServer server([](const TRequest& r) { return TTestHttpServer::Echo(r); });
    const std::string port = std::to_string(server.Port());
    struct TCase {
        std::string url, proxy, agent, cookie, reason;
    } cases[] = {
        {server.Url("/x\r\nX-Injected: yes"), "", "", "", "the address holds"},
        {server.Url("/tab\there"), "", "", "", "the address holds"},
        {"http://a.invalid\r\nX-Injected: yes/", "127.0.0.1:" + port, "", "", "the address holds"},
        {server.Url("/"), "", "agent\r\nX-Injected: yes", "", "a header value holds"},
        {"https://a.invalid/", "127.0.0.1:" + port, "agent\r\nX-Injected: yes", "",
         "a header value holds"},  // in the tunnel's CONNECT
        {server.Url("/"), "", "", std::string("a=1\0X-Injected: yes", 19), "a header value holds"},
    };
    for (const TCase& c : cases) {
        THttpClient client;
        client.URL = c.url;
        client.Proxy = c.proxy;
        client.Agent = c.agent;
        client.Cookie = c.cookie;
        TFetch f = Fetch(client);
        EXPECT_EQ(f.errorCode, 404) << c.url;
        EXPECT_EQ(f.message.rfind("Request failed: " + c.reason, 0), 0u) << f.message;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST(HttpClientRequest, CookieGoesOnlyToItsOwnHost) {
    TTestHttpServer elsewhere([](const TRequest& r) { return TTestHttpServer::Echo(r); });
    const std::string away = "http://localhost:" + std::to_string(elsewhere.Port()) + "/away";
    TTestHttpServer server([&](const TRequest& r) {
        if (r.requestLine == "GET /start HTTP/1.0") return TTestHttpServer::Redirect("/second");
        if (r.requestLine == "GET /second HTTP/1.0") return TTestHttpServer::Redirect(away);
        return TTestHttpServer::Echo(r);
    });
    // Redirected on its host and then to another one: only its own host is sent it.
    THttpClient client;
    client.URL = server.Url("/start");
    client.Cookie = "id=42";
    EXPECT_EQ(Fetch(client).errorCode, -1);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("Cookie"), "id=42");
    ASSERT_EQ(elsewhere.Requests().size(), 1u);
    EXPECT_FALSE(elsewhere.Requests()[0].HasHeader("Cookie"));
    // A cookie that belongs to another host is not sent to this one at all.
    client.URL = server.Url("/third");
    client.CookieHost = "localhost";
    EXPECT_EQ(Fetch(client).errorCode, -1);
    EXPECT_FALSE(server.Requests().back().HasHeader("Cookie"));
}

// --- Header reading ---

TEST(HttpClientHeader, StatusTypeLengthAndEventOrder) {
    TTestHttpServer server([](const TRequest&) {
        TAnswer a;
        a.bytes =
            "HTTP/1.1 200 Fine Thanks\r\nContent-Type: Text/HTML; Charset=X\r\n"
            "Content-Length: 5\r\nX-Other: y\r\n\r\nhello";
        return a;
    });
    THttpClient client;
    TFetch f = Fetch(client, server);
    EXPECT_EQ(client.StatusCode(), 200);
    EXPECT_EQ(client.ReasonPhrase(), "Fine Thanks");
    EXPECT_EQ(client.ContentType(), "text/html; charset=x");
    EXPECT_EQ(client.ContentLength(), 5);
    EXPECT_EQ(client.ReceivedHeader().size(), 4u);
    EXPECT_EQ(client.ReceivedHeader()[3], "X-Other: y");
    EXPECT_EQ(f.document, "hello");
    EXPECT_EQ(f.events, (std::vector<std::string>{"DocBegin", "DocEnd", "RequestDone"}));
    EXPECT_EQ(client.State(), THttpClient::TState::Ready);
}

TEST(HttpClientHeader, HeaderlessHtmlIsTheDocument) {
    TTestHttpServer server([](const TRequest&) {
        TAnswer a;
        a.bytes = "<html><body>\r\nno header here</body></html>";
        return a;
    });
    THttpClient client;
    TFetch f = Fetch(client, server);
    EXPECT_EQ(f.errorCode, -1);
    EXPECT_EQ(client.StatusCode(), 0);
    EXPECT_EQ(client.ContentType(), "text/html");
    EXPECT_TRUE(client.ReceivedHeader().empty());
    EXPECT_EQ(f.document, "<html><body>\r\nno header here</body></html>");
}

TEST(HttpClientHeader, OverlongLineOrBrokenStatusFailsTheRequest) {
    // Ending such an answer as if the server had closed would pass an empty page off as
    // the whole document.
    TTestHttpServer server([](const TRequest&) {
        return TTestHttpServer::Normal("body", "X-Long: " + std::string(9000, 'a') + "\r\n");
    });
    THttpClient client;
    client.URL = server.Url();
    TFetch f = Fetch(client);
    EXPECT_EQ(f.errorCode, 404);
    EXPECT_EQ(f.message, "HTTP line too long");
    EXPECT_EQ(client.Outcome(), THttpOutcome::BadAnswer);
    EXPECT_EQ(f.document, "");
    EXPECT_EQ(client.State(), THttpClient::TState::Ready);

    TTestHttpServer odd([](const TRequest&) {
        TAnswer a;
        a.bytes = "HTTP/1.0 2x0 Odd\r\n\r\nbody";
        return a;
    });
    client.URL = odd.Url();
    f = Fetch(client);
    EXPECT_EQ(f.errorCode, 404);
    EXPECT_EQ(f.message, "HTTP status code is not a number");
    EXPECT_EQ(f.document, "");
}

TEST(HttpClientHeader, ReaderSplitsLinesAcrossPiecesAndKeepsTheBufferBound) {
    THttpResponseReader reader;
    std::string doc;
    reader.OnDocData = [&](const char* d, size_t n) { doc.append(d, n); };
    std::string answer = "HTTP/1.0 301 Moved\nlocation:   /x\r\nSet-Cookie: a=1\r\n\r\nignored";
    for (char c : std::string(answer.substr(0, 40))) {
        ASSERT_EQ(reader.Feed(&c, 1), THttpResponseReader::TAction::Continue);
    }
    EXPECT_EQ(reader.Feed(answer.data() + 40, answer.size() - 40),
              THttpResponseReader::TAction::Close);
    EXPECT_TRUE(reader.RelocationPending());
    EXPECT_EQ(reader.Location(), "/x");
    EXPECT_EQ(reader.StatusCode(), 301);
    EXPECT_EQ(reader.ReceivedHeader().size(), 3u);
    EXPECT_EQ(doc, "");

    // A line of exactly the buffer's size is still a line; one byte more is not.
    reader.Reset();
    std::string fits = "X: " + std::string(THttpResponseReader::kLineBufferSize - 3, 'b');
    EXPECT_NO_THROW(reader.Feed(fits.data(), fits.size()));
    EXPECT_NO_THROW(reader.Feed("\n", 1));
    std::string over(THttpResponseReader::kLineBufferSize + 1, 'c');
    EXPECT_THROW(reader.Feed(over.data(), over.size()), EHttpException);

    reader.Reset();
    for (std::string bad : {"HTTP/1.0 2x0 Odd\r\n", "HTTP/1.1 -02 Minus\n", "HTTP/1.0 20\n"}) {
        reader.Reset();
        EXPECT_THROW(reader.Feed(bad.data(), bad.size()), EHttpException) << bad;
        EXPECT_EQ(reader.StatusCode(), 0);
    }
}

// --- Body reading ---

TEST(HttpClientBody, WrongContentLengthIsReadToTheClose) {
    TTestHttpServer server([](const TRequest&) {
        return TTestHttpServer::Normal("0123456789abcdef", "Content-Length: 4\r\n");
    });
    THttpClient client;
    TFetch f = Fetch(client, server);
    EXPECT_EQ(client.ContentLength(), 4);
    EXPECT_EQ(f.document, "0123456789abcdef");
}

TEST(HttpClientBody, CloseMidBodyEndsWithWhatArrived) {
    TTestHttpServer server([](const TRequest&) {
        return TTestHttpServer::Normal("partial", "Content-Length: 100000\r\n");
    });
    THttpClient client;
    TFetch f = Fetch(client, server);
    EXPECT_EQ(f.errorCode, -1);
    EXPECT_EQ(f.document, "partial");
    EXPECT_EQ(f.events.back(), "RequestDone");
}

TEST(HttpClientBody, DocumentBeyondTheLimitFails) {
    THttpResponseReader reader;
    std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    reader.Feed(head.data(), head.size());
    std::string mib(1024 * 1024, 'z');
    for (int i = 0; i < 64; ++i)
        ASSERT_NO_THROW(reader.Feed(mib.data(), mib.size()));
    EXPECT_EQ(reader.DocBytes(), THttpResponseReader::kMaxDocumentSize);
    try {
        reader.Feed("!", 1);
        FAIL() << "no exception";
    } catch (EHttpException& e) {
        EXPECT_EQ(e.ErrorCode(), 404);
    }
}

TEST(HttpClientBody, DocumentBeyondTheLimitFailsWithItsOwnReason) {
    // Announced by a chunk size, so the test need not send 64 MiB.
    TTestHttpServer server([](const TRequest&) {
        TAnswer a;
        a.bytes =
            "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n"
            "4000000\r\n";
        a.stallMs = 20000;
        return a;
    });
    THttpClient client;
    TFetch f = Fetch(client, server);
    EXPECT_EQ(f.errorCode, 404);
    EXPECT_EQ(f.message, "Document too large");
    EXPECT_EQ(client.Outcome(), THttpOutcome::TooLarge);
}

// --- Chunked bodies ---

// Feeds `answer` to a fresh reader in pieces of `step` bytes; returns the document.
std::string ReadChunked(const std::string& answer, size_t step,
                        THttpResponseReader::TAction* last = nullptr) {
    THttpResponseReader reader;
    std::string doc;
    reader.OnDocData = [&](const char* d, size_t n) { doc.append(d, n); };
    THttpResponseReader::TAction action = THttpResponseReader::TAction::Continue;
    for (size_t at = 0; at < answer.size(); at += step)
        action = reader.Feed(answer.data() + at, std::min(step, answer.size() - at));
    if (last) *last = action;
    EXPECT_EQ(reader.DocBytes(), static_cast<int64_t>(doc.size()));
    return doc;
}

TEST(HttpClientChunked, ReaderDecodesChunksCutAnywhere) {
    const std::string answer =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n"
        "5\r\nhello\r\n"
        "1D;name=value\r\n, and twenty-seven more bytes\r\n"  // upper-case hex, an extension
        "1\n!\n"                                              // bare LF line ends
        "0\r\nX-Trailer: t\r\n\r\n"
        "after the end";
    const std::string expected = "hello, and twenty-seven more bytes!";
    for (size_t step : {1u, 2u, 7u, 4096u}) {
        THttpResponseReader::TAction last;
        EXPECT_EQ(ReadChunked(answer, step, &last), expected) << "step " << step;
        // The last chunk ends the document; the rest is not read.
        EXPECT_EQ(last, THttpResponseReader::TAction::Close) << "step " << step;
    }
    // Without the header the same bytes are the document as they came.
    std::string plain = "HTTP/1.0 200 OK\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    EXPECT_EQ(ReadChunked(plain, 3), "5\r\nhello\r\n0\r\n\r\n");
}

TEST(HttpClientChunked, BrokenFramingAndOversizedChunksFail) {
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct TCase {
        std::string body;
        uint16_t code;
    } cases[] = {
        {"zz\r\n", THttpResponseReader::kBadChunk},
        {"\r\n", THttpResponseReader::kBadChunk},
        {"3\r\nabcdef\r\n", THttpResponseReader::kBadChunk},  // longer than announced
        {"4000001\r\n", THttpResponseReader::kTooLarge},      // over 64 MiB at once
        {"ffffffffffffffffffffffff\r\n", THttpResponseReader::kTooLarge},
        {std::string(9000, '1'), THttpResponseReader::kLineTooLong},
    };
    for (const TCase& c : cases) {
        THttpResponseReader reader;
        std::string answer = head + c.body;
        try {
            reader.Feed(answer.data(), answer.size());
            ADD_FAILURE() << "no error for " << c.body.substr(0, 30);
        } catch (EHttpException& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << c.body.substr(0, 30);
        }
    }
}

TEST(HttpClientChunked, ClientEndsWithTheLastChunkOnAConnectionKeptOpen) {
    TTestHttpServer server([](const TRequest&) {
        return TTestHttpServer::Chunked({"<p>", "jobs", "</p>"}, 20000);
    });
    THttpClient client;
    client.URL = server.Url();
    const auto start = std::chrono::steady_clock::now();
    TFetch f = Fetch(client);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(f.errorCode, -1) << f.message;
    EXPECT_EQ(f.document, "<p>jobs</p>");
    EXPECT_EQ(f.events, (std::vector<std::string>{"DocBegin", "DocEnd", "RequestDone"}));
}

TEST(HttpClientChunked, BodyCutShortBeforeItsLastChunkFails) {
    // Ending as if the server had closed would pass a part of the page off as all of it.
    TTestHttpServer server([](const TRequest&) {
        TAnswer a;
        a.bytes = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n";
        return a;
    });
    THttpClient client;
    TFetch f = Fetch(client, server);
    EXPECT_EQ(f.errorCode, 404);
    EXPECT_EQ(f.message, "connection closed before the document's last chunk");
    EXPECT_EQ(client.Outcome(), THttpOutcome::BadAnswer);
    EXPECT_EQ(std::count(f.events.begin(), f.events.end(), "DocEnd"), 0);
}

// --- Failures ---

TEST(HttpClientFailure, ServerErrorEndsWithReasonAndCodeWithoutBody) {
    TTestHttpServer server([](const TRequest&) {
        return TTestHttpServer::Status(404, "Not Found Here", "<html>missing</html>");
    });
    THttpClient client;
    client.URL = server.Url("/nope");
    TFetch f = Fetch(client);
    EXPECT_EQ(f.errorCode, 404);
    EXPECT_EQ(f.message, "Not Found Here");
    EXPECT_EQ(f.document, "");
    EXPECT_EQ(client.State(), THttpClient::TState::Ready);
}

TEST(HttpClientFailure, RefusedAndUnresolved) {
    THttpClient client;
    client.URL = "http://127.0.0.1:" + std::to_string(TTestHttpServer::UnusedPort()) + "/";
    TFetch f = Fetch(client);
    EXPECT_EQ(f.errorCode, 404);
    std::string tail = "Connection refused (Error #111)";
    EXPECT_TRUE(f.message == tail || f.message == "can't connect: " + tail) << f.message;

    client.URL = "http://no-such-host.invalid/";
    f = Fetch(client);
    EXPECT_EQ(f.errorCode, 404);
    EXPECT_EQ(f.message, "can't resolve hostname to IP address");
}

TEST(HttpClientFailure, ServerClosingWithoutAnyAnswerFails) {
    TTestHttpServer server([](const TRequest&) { return TTestHttpServer::Drop(); });
    THttpClient client;
    TFetch f = Fetch(client, server);
    EXPECT_EQ(f.errorCode, 404);
    EXPECT_EQ(f.message, "Connection closed by the server without an answer");
    EXPECT_EQ(f.document, "");
    // An orderly close without a byte is no answer either.
    TTestHttpServer silent([](const TRequest&) { return TTestHttpServer::TAnswer{}; });
    client.URL = silent.Url();
    f = Fetch(client);
    EXPECT_EQ(f.errorCode, 404);
    // One byte is an answer: a headerless document of that byte.
    TTestHttpServer terse([](const TRequest&) { return TTestHttpServer::TAnswer{"x", {}}; });
    client.URL = terse.Url();
    f = Fetch(client);
    EXPECT_EQ(f.errorCode, -1) << f.message;
}

TEST(HttpClientFailure, AbortFromAnotherThreadEndsAStalledRequest) {
    TTestHttpServer server([](const TRequest&) {
        TAnswer a = TTestHttpServer::Normal("first piece");
        a.stallMs = 10000;
        return a;
    });
    THttpClient client;
    client.URL = server.Url();
    std::atomic<bool> gotData{false};
    client.OnDocData = [&](const char*, size_t) { gotData = true; };
    std::thread aborter([&] {
        for (int i = 0; i < 500 && !gotData; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        client.Abort();
    });
    EXPECT_EQ(client.Get(), THttpOutcome::Aborted);
    aborter.join();
    EXPECT_TRUE(gotData);
    EXPECT_EQ(client.StatusCode(), 404);
    EXPECT_EQ(client.ReasonPhrase(), "Connection aborted on request");
    client.Abort();  // a ready client is left alone
    EXPECT_EQ(client.State(), THttpClient::TState::Ready);
}

// --- Redirections ---

TEST(HttpClientRedirect, PathAbsoluteAndBareNameForms) {
    TTestHttpServer final([](const TRequest& r) { return TTestHttpServer::Echo(r); });
    std::string finalUrl = final.Url("/landing");
    TTestHttpServer server([&](const TRequest& r) {
        if (r.requestLine == "GET /start HTTP/1.0") return TTestHttpServer::Redirect("/second");
        if (r.requestLine == "GET /second HTTP/1.0") return TTestHttpServer::Redirect("third.html");
        if (r.requestLine.find("/third.html ") != std::string::npos)
            return TTestHttpServer::Redirect(finalUrl);
        return TTestHttpServer::Status(500, "Unexpected", "");
    });
    THttpClient client;
    client.URL = server.Url("/start");
    TFetch f = Fetch(client);
    EXPECT_EQ(f.errorCode, -1) << f.message;
    auto hops = server.Requests();
    ASSERT_EQ(hops.size(), 3u);
    EXPECT_EQ(hops[2].requestLine, "GET " + server.Url("/third.html") + " HTTP/1.0");
    ASSERT_EQ(final.Requests().size(), 1u);
    EXPECT_EQ(final.Requests()[0].requestLine, "GET /landing HTTP/1.0");
    EXPECT_EQ(client.CurrentUrl(), finalUrl);
    EXPECT_EQ(f.events[0], "Location " + server.Url("/second"));
    EXPECT_EQ(std::count(f.events.begin(), f.events.end(), "RequestDone"), 1);
    EXPECT_EQ(f.document.substr(0, 22), "GET /landing HTTP/1.0\r");
    EXPECT_EQ(client.ReceivedHeader()[0], "HTTP/1.0 200 OK");
}

TEST(HttpClientRedirect, ControlCharactersOfALocationAreEncoded) {
    TTestHttpServer server([](const TRequest& r) {
        if (r.requestLine == "GET /start HTTP/1.0") {
            TAnswer a;
            a.bytes = "HTTP/1.0 302 Found\r\nLocation: /next\rX-Injected: yes \r\n\r\n";
            return a;
        }
        return TTestHttpServer::Echo(r);
    });
    THttpClient client;
    client.URL = server.Url("/start");
    EXPECT_EQ(Fetch(client).errorCode, -1);
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].requestLine, "GET /next%0DX-Injected:%20yes HTTP/1.0");
    EXPECT_FALSE(server.Requests()[1].HasHeader("X-Injected"));
}

// --- Pieces ---

TEST(HttpClientParts, UrlSplittingAndBase64) {
    TUrlParts p = SplitUrl("ftp://u:p:q@Host.example:81/a/b?c=d@e");
    EXPECT_EQ(p.scheme, "ftp");
    EXPECT_EQ(p.user, "u");
    EXPECT_EQ(p.password, "p:q");
    EXPECT_EQ(p.host, "Host.example");
    EXPECT_EQ(p.port, "81");
    EXPECT_EQ(p.path, "/a/b?c=d@e");
    p = SplitUrl("example.org");
    EXPECT_EQ(p.scheme, "http");
    EXPECT_EQ(p.host, "example.org");
    EXPECT_FALSE(p.hasCredentials);
    EXPECT_EQ(p.path, "");
    p = SplitUrl("http://[::1]:8080/x");
    EXPECT_EQ(p.host, "::1");
    EXPECT_EQ(p.port, "8080");
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("a"), "YQ==");
    EXPECT_EQ(Base64Encode("ab"), "YWI=");
    EXPECT_EQ(Base64Encode("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
    EXPECT_EQ(Base64Encode("\xff\xfe"), "//4=");
}

}  // namespace
}  // namespace tessaly
