// An HTTP/1.0 client for one request at a time, run synchronously in the calling thread:
// Get and Post return when the request has ended, and every event fires in that thread.
// Abort may be called from any thread; it is handed to the owning thread's poll loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>

#include "net/HttpResponseReader.h"
#include "net/Socket.h"
#include "net/TlsStream.h"

namespace tessaly {

struct TUrlParts {
    std::string scheme = "http";
    std::string user;
    std::string password;
    bool hasCredentials = false;
    std::string host;
    std::string port;  // empty when the URL names none
    std::string path;  // from the first "/" on, query text included
};

// Splits "scheme://user:password@host:port/path". The scheme defaults to "http"; a host in
// square brackets is an IPv6 literal.
TUrlParts SplitUrl(const std::string& url);

// True for "https" in any case: the URL is fetched over TLS.
bool IsSecureScheme(const std::string& scheme);

// Standard Base64 with "=" padding.
std::string Base64Encode(const std::string& bytes);

class THttpClient {
  public:
    enum class TRequestKind { Abort = 0, Get = 1, Post = 2 };
    enum class TState {
        Ready,
        NotConnected,
        Connected,
        DnsLookup,
        DnsLookupDone,
        WaitingHeader,
        WaitingBody,
        Aborting
    };
    static constexpr size_t kSendPiece = 8193;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Published properties.
    std::string URL;
    std::string Proxy;  // host, optionally ":port"; empty for a direct connection
    std::string ProxyPort = "80";
    std::string Agent;
    std::string Username;
    std::string Password;
    std::string ProxyUsername;
    std::string ProxyPassword;
    std::string Cookie;
    std::string ContentTypePost = "application/x-www-form-urlencoded";
    // A CA file trusted for "https" on top of the system's store; empty for the store only.
    std::string CAFile;
    bool MultiThreaded = false;  // the request always runs in the calling thread here
    std::string* ReceiveStream = nullptr;
    std::istream* SendStream = nullptr;
    // OnTick fires every TickMs while a request runs (the owner's timers ride on it).
    int TickMs = 1000;

    std::function<void(TState)> OnStateChange;
    std::function<void()> OnSessionConnected;
    std::function<void()> OnRequestHeaderBegin;
    std::function<void()> OnRequestHeaderEnd;
    std::function<void(const std::string& line)> OnCommand;
    std::function<void()> OnHeaderBegin;
    std::function<void(const std::string& line)> OnHeaderData;
    std::function<void()> OnHeaderEnd;
    std::function<void()> OnDocBegin;
    std::function<void(const char* data, size_t size)> OnDocData;
    std::function<void()> OnDocEnd;
    std::function<void()> OnSendBegin;
    std::function<void(const char* data, size_t size)> OnSendData;
    std::function<void()> OnSendEnd;
    std::function<void()> OnLocationChange;
    std::function<void(TRequestKind kind, int error)> OnRequestDone;
    std::function<void(const std::string& text)> OnTrace;
    std::function<void()> OnTick;

    void Get();
    void Post();
    // Ends the request in progress with "Connection aborted on request" (status 404).
    // Safe from any thread; a ready client is left alone.
    void Abort();

    TState State() const { return state_.load(); }
    const TStrings& ReceivedHeader() const { return reader_.ReceivedHeader(); }
    int StatusCode() const { return statusCode_; }
    const std::string& ReasonPhrase() const { return reasonPhrase_; }
    int64_t ContentLength() const { return reader_.ContentLength(); }
    const std::string& ContentType() const { return reader_.ContentType(); }
    // The raw value of the last "location" header, and the URL fetched last.
    const std::string& Location() const { return reader_.Location(); }
    std::string CurrentUrl() const;
    int64_t DocBytes() const { return reader_.DocBytes(); }

  private:
    struct TAborted {};
    struct TFailed {};

    void DoRequest(TRequestKind kind);
    void RunHop(TRequestKind kind);
    void SetState(TState state);
    void Fail(int status, const std::string& reason);
    // Polls `fd` for `events` together with the wake-up channel, firing ticks; returns when
    // the descriptor is ready. Throws TAborted on an abort.
    void WaitFor(int fd, short events);
    void CheckAbort();
    void SendAll(const char* data, size_t size);
    std::string RequestTarget() const;
    void ApplyLocation(const std::string& value);
    // "https": the CONNECT tunnel through a proxy, then the TLS handshake.
    void OpenTunnel();
    void StartTls();
    // One read from the connection, waiting as needed: bytes read, 0 at the close (or a
    // failure), -EAGAIN when the wait was only for the stream's own traffic.
    long ReceiveSome(char* buffer, size_t size);
    void CloseConnection();

    THttpResponseReader reader_;
    TTcpSocket socket_;
    TTlsStream tls_;
    bool secure_ = false;  // this hop runs over TLS
    TWakeChannel wake_;
    std::mutex abortLock_;
    std::atomic<TState> state_{TState::Ready};
    std::atomic<bool> abortRequested_{false};
    int statusCode_ = 0;
    std::string reasonPhrase_;
    TUrlParts target_;
    bool absoluteTarget_ = false;
    int64_t nextTick_ = 0;
};

}  // namespace tessaly
