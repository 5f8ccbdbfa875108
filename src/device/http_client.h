#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <curl/curl.h>

namespace vel::device {

// How a request ended, as far as the exchange has to tell the endings apart.
enum class TransferEnd {
    Answered,     // a whole answer arrived, whatever its status
    NotConnected, // no connection could be made: refused, unreachable, connect time-out
    Broken,       // connected, but the answer was malformed, broken off or stalled
    Failed,       // anything else: no libcurl handle, out of memory
};

struct Answer {
    TransferEnd end = TransferEnd::Failed;
    int status = 0;   // status code of this answer's header, 0 when none arrived
    std::string body; // byte for byte, as far as it arrived
};

struct CurlLibrary;

// A blocking HTTP/1.1 client on one libcurl handle, for one unit address. A connection it
// opens is kept for its next request. It follows no redirects, uses no proxy and sends no
// credentials of its own: authentication is a header the caller sets.
class HttpClient {
public:
    // On the system's libcurl, loaded at the first client made.
    HttpClient();
    // On the given functions; without any, every request ends as TransferEnd::Failed.
    explicit HttpClient(const CurlLibrary* curl);
    virtual ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // A request fails when, once connected, no data arrives for this long.
    void SetIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }
    // A call (Get with its repeat, or Post) fails when it has not ended after this long,
    // connecting included.
    void SetTotalTimeout(std::chrono::milliseconds timeout) { m_totalTimeout = timeout; }
    // Adds a request header, replacing one of the same name.
    void SetHeader(std::string_view name, std::string_view value);
    // A stop request ends a request under way at once, as TransferEnd::Failed.
    void SetStopToken(std::stop_token stop) { m_stop = std::move(stop); }
    [[nodiscard]] bool HasHeader(std::string_view name) const;

    // After a whole answer of status 401 the request goes out once more if PasswordHandle
    // asks for it.
    [[nodiscard]] Answer Get(const std::string& url);
    // The answer body is not kept.
    [[nodiscard]] Answer Post(const std::string& url, const std::string& body,
                              std::string_view contentType);

    // Status of the last answer header this client received, 0 when none.
    [[nodiscard]] int LastStatus() const { return m_lastStatus; }

protected:
    // Called after a complete answer of status 401; true sends the request once more.
    virtual bool PasswordHandle() { return false; }

private:
    struct TransferResult {
        CURLcode code = CURLE_OK;
        bool stalled = false; // given up for lack of data
    };

    void StartDeadline();
    void ApplyDeadline();
    Answer Perform(bool keepBody);
    TransferResult RunTransfer();

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static int OnConnected(void* self, char* remoteIp, char* localIp, int remotePort,
                           int localPort);

    const CurlLibrary* m_curl = nullptr;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::optional<std::chrono::milliseconds> m_idleTimeout;
    std::optional<std::chrono::milliseconds> m_totalTimeout;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::stop_token m_stop;
    int m_lastStatus = 0;

    // State of the request under way, written by libcurl's callbacks.
    Answer* m_answer = nullptr;
    bool m_keepBody = false;
    bool m_connected = false;
    bool m_headerEnded = false;
    bool m_finalHeaderEnded = false; // later lines are a chunked body's trailer
    bool m_interimHeader = false;    // the header block under way has a 1xx status
    std::chrono::steady_clock::time_point m_lastActivity;
};

} // namespace vel::device
