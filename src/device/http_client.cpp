#include "device/http_client.h"

#include <algorithm>
#include <memory>

#include "device/curl_library.h"

namespace vel::device {
namespace {

constexpr long kConnectTimeoutMs = 3000;
// An answer beyond this size is refused rather than held in memory.
constexpr std::size_t kMaxAnswerBytes = 8 * 1024 * 1024;
// Longest single wait inside a transfer; libcurl's own timers shorten it.
constexpr int kMaxWaitMs = 1000;

struct SlistFree {
    const CurlLibrary* curl = nullptr;
    void operator()(curl_slist* list) const { curl->slistFreeAll(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

bool AppendHeader(HeaderList& list, const std::string& line)
{
    curl_slist* longer = list.get_deleter().curl->slistAppend(list.get(), line.c_str());
    if (longer == nullptr)
        return false;
    static_cast<void>(list.release());
    list.reset(longer);
    return true;
}

// "HTTP/1.1 100 Continue": a 1xx status, after which the real answer's header follows.
bool IsInterimStatusLine(std::string_view line)
{
    const auto space = line.find(' ');
    return space != std::string_view::npos && space + 1 < line.size() && line[space + 1] == '1';
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Header names compare without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace

HttpClient::HttpClient() : HttpClient(Curl()) {}

HttpClient::HttpClient(const CurlLibrary* curl) : m_curl(curl)
{
    if (m_curl == nullptr)
        return;
    m_easy = m_curl->easyInit();
    m_multi = m_curl->multiInit();
    if (m_easy == nullptr || m_multi == nullptr)
        return;
    m_curl->easySetopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    m_curl->easySetopt(m_easy, CURLOPT_PROTOCOLS_STR, "http");
    m_curl->easySetopt(m_easy, CURLOPT_PROXY, "");
    m_curl->easySetopt(m_easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    m_curl->easySetopt(m_easy, CURLOPT_FOLLOWLOCATION, 0L);
    m_curl->easySetopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    m_curl->easySetopt(m_easy, CURLOPT_HEADERFUNCTION, &HttpClient::OnHeader);
    m_curl->easySetopt(m_easy, CURLOPT_HEADERDATA, this);
    m_curl->easySetopt(m_easy, CURLOPT_WRITEFUNCTION, &HttpClient::OnBody);
    m_curl->easySetopt(m_easy, CURLOPT_WRITEDATA, this);
    m_curl->easySetopt(m_easy, CURLOPT_PREREQFUNCTION, &HttpClient::OnConnected);
    m_curl->easySetopt(m_easy, CURLOPT_PREREQDATA, this);
}

HttpClient::~HttpClient()
{
    if (m_easy != nullptr)
        m_curl->easyCleanup(m_easy);
    if (m_multi != nullptr)
        m_curl->multiCleanup(m_multi);
}

void HttpClient::StartDeadline()
{
    if (m_totalTimeout)
        m_deadline = std::chrono::steady_clock::now() + *m_totalTimeout;
}

void HttpClient::ApplyDeadline()
{
    if (!m_deadline)
        return;
    // What is left of the call's time, at least 1 ms: 0 would mean no limit to libcurl.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        *m_deadline - std::chrono::steady_clock::now());
    m_curl->easySetopt(m_easy, CURLOPT_TIMEOUT_MS,
                       static_cast<long>(std::max<long long>(1, left.count())));
}

void HttpClient::SetHeader(std::string_view name, std::string_view value)
{
    const auto same = [name](const auto& header) { return SameName(header.first, name); };
    const auto it = std::find_if(m_headers.begin(), m_headers.end(), same);
    if (it != m_headers.end())
        it->second = value;
    else
        m_headers.emplace_back(name, value);
}

bool HttpClient::HasHeader(std::string_view name) const
{
    const auto same = [name](const auto& header) { return SameName(header.first, name); };
    return std::any_of(m_headers.begin(), m_headers.end(), same);
}

Answer HttpClient::Get(const std::string& url)
{
    if (m_easy == nullptr || m_multi == nullptr)
        return {};
    m_curl->easySetopt(m_easy, CURLOPT_URL, url.c_str());
    m_curl->easySetopt(m_easy, CURLOPT_HTTPGET, 1L);
    // One bound for the whole call, the repeat with the password included.
    StartDeadline();
    Answer answer = Perform(true);
    // Only a whole 401 answer leads to a repeat; a broken one is final.
    if (answer.end == TransferEnd::Answered && answer.status == 401 && PasswordHandle())
        answer = Perform(true);
    return answer;
}

Answer HttpClient::Post(const std::string& url, const std::string& body,
                        std::string_view contentType)
{
    if (m_easy == nullptr || m_multi == nullptr)
        return {};
    SetHeader("Content-Type", contentType);
    // An empty value removes libcurl's own header: the body goes out at once, without
    // waiting for a "100 Continue".
    SetHeader("Expect", "");
    m_curl->easySetopt(m_easy, CURLOPT_URL, url.c_str());
    m_curl->easySetopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    m_curl->easySetopt(m_easy, CURLOPT_POSTFIELDS, body.c_str());
    StartDeadline();
    return Perform(false);
}

Answer HttpClient::Perform(bool keepBody)
{
    Answer answer;
    HeaderList headers(nullptr, SlistFree{m_curl});
    for (const auto& [name, value] : m_headers) {
        if (!AppendHeader(headers, name + ":" + (value.empty() ? "" : " " + value)))
            return answer;
    }
    m_curl->easySetopt(m_easy, CURLOPT_HTTPHEADER, headers.get());
    ApplyDeadline();

    m_answer = &answer;
    m_keepBody = keepBody;
    m_connected = false;
    m_headerEnded = false;
    m_finalHeaderEnded = false;
    m_interimHeader = false;
    const TransferResult transfer = RunTransfer();
    m_answer = nullptr;
    m_curl->easySetopt(m_easy, CURLOPT_HTTPHEADER, nullptr);

    long status = 0;
    m_curl->easyGetinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    answer.status = static_cast<int>(status);
    if (answer.status != 0)
        m_lastStatus = answer.status;

    if (!m_connected) {
        const bool noConnection =
            transfer.code == CURLE_COULDNT_CONNECT || transfer.code == CURLE_OPERATION_TIMEDOUT;
        answer.end = noConnection ? TransferEnd::NotConnected : TransferEnd::Failed;
    } else if (transfer.stalled || transfer.code != CURLE_OK || !m_headerEnded) {
        // libcurl takes a header cut off by the end of the connection for a whole one.
        answer.end = TransferEnd::Broken;
    } else {
        answer.end = TransferEnd::Answered;
    }
    return answer;
}

HttpClient::TransferResult HttpClient::RunTransfer()
{
    // The multi interface drives the one handle so that the wait can end at the idle
    // deadline: the blocking easy call only looks at its clock once a second.
    TransferResult result;
    if (m_curl->multiAddHandle(m_multi, m_easy) != CURLM_OK) {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    // A stop request wakes the wait below from whatever thread makes it.
    const std::stop_callback wake(m_stop, [this] { m_curl->multiWakeup(m_multi); });
    for (;;) {
        if (m_stop.stop_requested()) {
            result.code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (m_curl->multiPerform(m_multi, &running) != CURLM_OK) {
            result.code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            const CURLMsg* message = m_curl->multiInfoRead(m_multi, &left);
            result.code = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                             : CURLE_FAILED_INIT;
            break;
        }
        int waitMs = kMaxWaitMs;
        if (m_connected && m_idleTimeout) {
            const auto idle = std::chrono::steady_clock::now() - m_lastActivity;
            if (idle >= *m_idleTimeout) {
                result.stalled = true;
                break;
            }
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*m_idleTimeout - idle).count();
            waitMs = static_cast<int>(std::min<long long>(left, kMaxWaitMs));
        }
        if (m_curl->multiPoll(m_multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) {
            result.code = CURLE_FAILED_INIT;
            break;
        }
    }
    m_curl->multiRemoveHandle(m_multi, m_easy);
    return result;
}

std::size_t HttpClient::OnHeader(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* client = static_cast<HttpClient*>(self);
    const std::string_view line(data, size * count);
    client->m_lastActivity = std::chrono::steady_clock::now();
    // Lines after the final header are the trailer of a chunked body, and libcurl does not
    // pass the empty line that closes it: they leave the answer whole.
    if (client->m_finalHeaderEnded)
        return size * count;
    // Every header line of an answer, interim ones included; the last block must end with
    // its empty line for the answer to count as whole.
    if (line == "\r\n" || line == "\n") {
        client->m_headerEnded = true;
        client->m_finalHeaderEnded = !client->m_interimHeader;
    } else {
        client->m_headerEnded = false;
        if (line.starts_with("HTTP/"))
            client->m_interimHeader = IsInterimStatusLine(line);
    }
    return size * count;
}

std::size_t HttpClient::OnBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* client = static_cast<HttpClient*>(self);
    const std::size_t length = size * count;
    client->m_lastActivity = std::chrono::steady_clock::now();
    if (!client->m_keepBody)
        return length;
    std::string& body = client->m_answer->body;
    if (body.size() + length > kMaxAnswerBytes)
        return 0; // ends the transfer with a write error
    body.append(data, length);
    return length;
}

int HttpClient::OnConnected(void* self, char*, char*, int, int)
{
    auto* client = static_cast<HttpClient*>(self);
    client->m_connected = true;
    client->m_lastActivity = std::chrono::steady_clock::now();
    return CURL_PREREQFUNC_OK;
}

} // namespace vel::device
