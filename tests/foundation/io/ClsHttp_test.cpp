// SPDX-License-Identifier: MIT
#include "foundation/io/ClsHttp.h"

#include "foundation/base/ClsBinData.h"
#include "tests/support/bytes.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recording_log.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace vantrel::test {

namespace {

constexpr const char* kHead = "HTTP/1.1 200 OK\r\n";
constexpr const char* kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Sends the body of the request back, framed in the way that the path of the URL names.
void echo(const Peer& peer, const std::string& request) {
    const std::string body = request.substr(request.find("\r\n\r\n") + 4);
    if (request.starts_with("POST /length ")) {
        peer.send(kHead + ("Content-Length: " + std::to_string(body.size())) + "\r\n\r\n" + body);
        peer.pause(150); // the length ends the body, not the connection
    } else if (request.starts_with("POST /chunked ")) {
        peer.send(kChunked);
        for (std::size_t i = 0; i < body.size(); i += 70000) {
            const std::string chunk = body.substr(i, 70000);
            char size[32];
            std::snprintf(size, sizeof(size), "%zx\r\n", chunk.size());
            peer.send(size + chunk + "\r\n");
        }
        peer.send("0\r\n\r\n");
        peer.pause(150);
    } else {
        peer.send(std::string(kHead) + "\r\n" + body);
    }
}

struct Answer {
    bool answered = false;
    HttpResponse response;
    std::string errors;
    long long ms = 0;
};

Answer post(ClsHttp& http, const std::string& url, ByteView body = {}, int timeoutMs = 0) {
    Answer answer;
    RecordingLog log;
    const auto start = std::chrono::steady_clock::now();
    answer.answered =
        http.post(url, "application/x", "application/y", body, timeoutMs, answer.response, log);
    answer.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start)
                    .count();
    answer.errors = log.errors;
    return answer;
}

} // namespace

TEST(ClsHttp, BodiesGoThereAndBackInEveryFraming) {
    const LoopbackServer server(echo);
    RandomBytes random(1);
    ClsHttp http;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{300000}}) {
        const Bytes body = random.bytes(size);
        for (const char* const path : {"/length", "/chunked", "/close"}) {
            const Answer answer = post(http, server.url(path), body);
            ASSERT_TRUE(answer.answered) << path << answer.errors;
            EXPECT_EQ(answer.response.status, 200);
            EXPECT_EQ(toHex(answer.response.body.view()), toHex(body)) << path;
        }
    }
}

TEST(ClsHttp, RequestIsAsRfc9112WritesIt) {
    std::string seen;
    const LoopbackServer server([&seen](const Peer& peer, const std::string& request) {
        seen = request;
        peer.send("HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n");
    });
    const std::unique_ptr<ClsHttp> http(ClsHttp::createNewCls());
    http->put_Login(XString("Aladdin"));
    http->put_Password(XString("open sesame"));
    const Bytes body = bytesOf("abc");
    const Answer answer = post(*http, server.url("/tsa?x=1#fragment"), body);
    ASSERT_TRUE(answer.answered) << answer.errors;
    EXPECT_EQ(answer.response.status, 302); // not followed
    EXPECT_EQ(http->get_LastStatus(), 302);
    // The credentials are the example of RFC 7617 2.
    EXPECT_EQ(seen, "POST /tsa?x=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                        "\r\nUser-Agent: vantrel\r\nAccept: application/y\r\n"
                        "Content-Type: application/x\r\nContent-Length: 3\r\nConnection: close\r\n"
                        "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\nabc");
    http->put_Login(XString("with:colon"));
    EXPECT_FALSE(post(*http, server.url()).answered);
}

TEST(ClsHttp, BadServersEndTheOperationInTime) {
    const auto dripping = [](const char* start, const char* drop) {
        return [start, drop](const Peer& peer, const std::string&) {
            peer.send(start);
            while (peer.pause(10) && peer.send(drop)) {}
        };
    };
    const auto flooding = [](const char* start) {
        return [start](const Peer& peer, const std::string&) {
            const std::string flood(65536, 'x');
            peer.send(start);
            while (peer.send(flood)) {}
        };
    };
    const struct {
        const char* what;
        LoopbackServer::Handler handler;
        const char* error;
    } cases[] = {
        {"silence", [](const Peer& peer, const std::string&) { peer.pause(3000); }, "timed out"},
        {"closes at once", [](const Peer&, const std::string&) {}, "cannot be used"},
        {"drips a header", dripping(kHead, "X: y\r\n"), "timed out"},
        {"drips a status line", dripping("", "H"), "timed out"},
        {"drips a body", dripping("HTTP/1.1 200 OK\r\n\r\n", "x"), "timed out"},
        {"drips chunks", dripping(kChunked, "1\r\nx\r\n"), "timed out"},
        {"endless body", flooding("HTTP/1.1 200 OK\r\n\r\n"), "cannot be used"},
        {"endless header", flooding(kHead), "cannot be used"},
        {"garbage", flooding("\x16\x03\x01garbage\n"), "cannot be used"},
        {"huge length",
         [](const Peer& peer, const std::string&) {
             peer.send("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n");
             peer.pause(3000);
         },
         "cannot be used"},
        {"stalls within the body",
         [](const Peer& peer, const std::string&) {
             peer.send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc");
             peer.pause(3000);
         },
         "timed out"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.what);
        const LoopbackServer server(one.handler);
        ClsHttp http;
        http.put_MaxResponseSize(1U << 20);
        const Answer answer = post(http, server.url(), {}, 250);
        EXPECT_FALSE(answer.answered);
        EXPECT_NE(answer.errors.find(one.error), std::string::npos) << answer.errors;
        EXPECT_LT(answer.ms, 1500);
        EXPECT_EQ(answer.response.status, 0);
        EXPECT_TRUE(answer.response.body.isEmpty());
    }
    // The wait between two pieces has a limit of its own.
    const LoopbackServer silent([](const Peer& peer, const std::string&) { peer.pause(3000); });
    ClsHttp http;
    http.put_ReadTimeoutMs(50);
    const Answer answer = post(http, silent.url());
    EXPECT_FALSE(answer.answered);
    EXPECT_LT(answer.ms, 1500);
}

TEST(ClsHttp, WhatCannotBeReachedOrSaidIsAnError) {
    std::uint16_t closedPort = 0;
    {
        const LoopbackServer gone(echo);
        closedPort = gone.port();
    }
    const struct {
        std::string url;
        const char* error;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/", "The HTTP connection failed."},
        {"https://127.0.0.1/", "https: needs a transport of the application"},
        {"gopher://127.0.0.1/", "The URL is not usable."},
        {"http://127.0.0.1/\r\nX: y", "The URL is not usable."},
    };
    ClsHttp http;
    for (const auto& one : cases) {
        const Answer answer = post(http, one.url, {}, 4000);
        EXPECT_FALSE(answer.answered) << one.url;
        EXPECT_NE(answer.errors.find(one.error), std::string::npos) << one.url << answer.errors;
    }
    // Without a network the resolver may take its time, but not more than it is given.
    const Answer unknown = post(http, "http://no-such-host.invalid/", {}, 500);
    EXPECT_FALSE(unknown.answered);
    EXPECT_LT(unknown.ms, 2000);
    EXPECT_TRUE(unknown.errors == "The host was not found.\n" ||
                unknown.errors == "The HTTP operation timed out.\n")
        << unknown.errors;
    HttpResponse response;
    RecordingLog log;
    EXPECT_FALSE(http.post("http://127.0.0.1/", "a/b\r\nX: y", "", {}, 100, response, log));
    EXPECT_TRUE(log.hasError("A media type holds characters"));
}

TEST(ClsHttp, NamesAndIpV6AddressesAreReached) {
    const LoopbackServer server(echo);
    ClsHttp http;
    const Bytes body = bytesOf("x");
    EXPECT_TRUE(
        post(http, "http://localhost:" + std::to_string(server.port()) + "/length", body).answered);
    std::unique_ptr<LoopbackServer> six;
    try {
        six = std::make_unique<LoopbackServer>(echo, AF_INET6);
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "this machine has no IPv6 loopback";
    }
    EXPECT_TRUE(post(http, six->url("/length"), body).answered);
}

TEST(ClsHttp, TheApplicationsTransportTakesThePlaceOfOurs) {
    ClsHttp http;
    http.put_MaxResponseSize(10);
    std::string seen;
    int timeout = 0;
    http.SetTransport([&](const HttpRequest& request) {
        seen = std::string(request.url) + " " + std::string(request.contentType) + " " +
               std::string(asText(request.body));
        timeout = request.timeoutMs;
        HttpResponse response;
        response.status = 201;
        response.body.append(request.body);
        return response;
    });
    ClsBinData body;
    ClsBinData answer;
    body.data().append(ByteView(bytesOf("data")));
    EXPECT_TRUE(http.PostBinary(XString("https://tsa.example/"), XString("a/b"), body, answer));
    EXPECT_TRUE(http.get_LastMethodSuccess());
    EXPECT_EQ(seen, "https://tsa.example/ a/b data");
    EXPECT_EQ(timeout, http.get_TotalTimeoutMs());
    EXPECT_EQ(asText(answer.data().view()), "data");
    EXPECT_EQ(http.get_LastStatus(), 201);

    const Bytes tooLong(11);
    EXPECT_NE(post(http, "https://x/", tooLong).errors.find("is too large"), std::string::npos);
    http.SetTransport([](const HttpRequest&) { return HttpResponse(); });
    EXPECT_NE(post(http, "https://x/").errors.find("got no answer"), std::string::npos);
    http.SetTransport([](const HttpRequest&) -> HttpResponse { throw std::runtime_error("TLS"); });
    EXPECT_NE(post(http, "https://x/").errors.find("exception"), std::string::npos);
    http.SetTransport([](const HttpRequest&) -> HttpResponse { throw 1; });
    EXPECT_FALSE(http.PostBinary(XString("https://x/"), XString("a/b"), body, answer));
    EXPECT_EQ(http.get_LastStatus(), 0);
    EXPECT_EQ(answer.data().getSize(), 0U);
    http.SetTransport({});
    EXPECT_NE(post(http, "https://x/").errors.find("needs a transport"), std::string::npos);
}

} // namespace vantrel::test
