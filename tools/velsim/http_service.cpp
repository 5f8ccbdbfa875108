/*
 * Serves the units' pages over HTTP and takes their setup posts. Bind makes one server per address
 * and port, its routes tied to the unit of that address, or a bare listening socket for a silent
 * unit. Start gives each server a thread that accepts, while the connections themselves run on one
 * shared pool. A post changes the unit's state and the configuration page is drawn from it, so the
 * units and the post log must outlive the service. Stop ends accepting first, then the pool, and
 * only then destroys the servers.
 */
#include "velsim/http_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "velsim/form_decoding.h"
#include "velsim/page_rendering.h"
#include "velsim/unit_parameters.h"

namespace vel::velsim {
namespace {

// Enough for a slow unit's late answers not to hold up the rest of a site.
constexpr std::size_t kConnectionThreads = 64;
constexpr auto kSlowAnswerDelay = std::chrono::seconds(1);
constexpr int kStatusServerError = 500;
// An idle kept-alive connection holds a pool thread; let it go soon.
constexpr time_t kKeepAliveSeconds = 1;
constexpr std::string_view kContentType = "text/html";

// Each server asks for a task queue of its own and deletes it when it stops listening. This one
// only forwards to the common pool and does not own it, so one server's end leaves the others'
// connections running.
class SharedQueue : public httplib::TaskQueue {
public:
    explicit SharedQueue(httplib::ThreadPool& pool) : m_pool(pool) {}
    void enqueue(std::function<void()> fn) override { m_pool.enqueue(std::move(fn)); }
    // The service shuts the pool down once every server has stopped.
    void shutdown() override {}

private:
    httplib::ThreadPool& m_pool;
};

// SO_REUSEADDR alone: the library's default SO_REUSEPORT would let a second simulator bind
// the same address and port silently and take half of the connections.
void ListeningSocketOptions(socket_t socket)
{
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// Folds only A to Z, so the result does not depend on the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string Path(std::string_view page)
{
    return "/" + std::string(page);
}

} // namespace

HttpService::HttpService(UnitKind kind, const std::string& password, PostLog& postLog)
    : m_kind(kind), m_postLog(postLog)
{
    // The helper gives "Basic " and the Base64 form of ":password"; for the password "a" that is
    // "Basic OmE=", of which "OmE=" is kept. Requests are then compared in encoded form and never
    // decoded.
    const std::string header = httplib::make_basic_authentication_header("", password).second;
    m_expectedCredentials = header.substr(header.find(' ') + 1);
}

HttpService::~HttpService()
{
    Stop();
}

std::string HttpService::Bind(std::deque<Unit>& units, const std::vector<int>& ports,
                              const std::map<std::string, Fault>& faults)
{
    // The pool must exist before any server listens, since the queue factory below dereferences
    // it. Its threads start running here, not in Start.
    m_pool = std::make_unique<httplib::ThreadPool>(kConnectionThreads);
    for (auto& unit : units) {
        std::optional<Fault> fault;
        // Addresses are matched as text, so the fault's key must be spelled exactly like the
        // unit's address.
        if (const auto found = faults.find(unit.identity.address); found != faults.end())
            fault = found->second;
        if (fault == Fault::Refuse)
            continue;
        for (const int port : ports) {
            if (fault == Fault::Silent) {
                if (std::string error = BindSilent(unit.identity.address, port); !error.empty())
                    return error;
                continue;
            }
            auto server = std::make_unique<httplib::Server>();
            server->set_socket_options(ListeningSocketOptions);
            server->set_keep_alive_timeout(kKeepAliveSeconds);
            // Runs when the server begins to listen; the server takes ownership of the returned
            // queue.
            server->new_task_queue = [this] { return new SharedQueue(*m_pool); };
            AddRoutes(*server, unit, fault);
            // bind_to_port tells only success or failure and can fail without setting errno;
            // clearing it keeps an older error out of the message.
            errno = 0;
            if (!server->bind_to_port(unit.identity.address, port)) {
                const int error = errno;
                return "cannot listen on " + unit.identity.address + ":" + std::to_string(port) +
                       (error != 0 ? std::string(": ") + std::strerror(error) : std::string());
            }
            m_servers.push_back(std::move(server));
        }
    }
    return {};
}

std::string HttpService::BindSilent(const std::string& address, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    int yes = 1;
    // The kernel completes handshakes for a listening socket by itself until the backlog is full,
    // so clients connect although accept is never called.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        if (fd >= 0)
            close(fd);
        return "cannot listen on " + address + ":" + std::to_string(port) + ": " +
               std::strerror(error);
    }
    // Kept open until Stop; closing it earlier would turn silence into refused connections.
    m_silentSockets.push_back(fd);
    return {};
}

void HttpService::Start()
{
    // listen_after_bind blocks until the server is stopped, hence a thread for each. The raw
    // pointer stays valid because m_servers is cleared only after the threads are joined.
    for (auto& server : m_servers)
        m_threads.emplace_back([s = server.get()] { s->listen_after_bind(); });
}

// May be called again, as the destructor does after an explicit Stop: by then the lists are empty
// and the pool is gone.
void HttpService::Stop()
{
    for (auto& server : m_servers)
        server->stop();
    // A joined thread does not mean finished connections: SharedQueue's shutdown does nothing, so
    // handlers may still be running on the pool until it is shut down below.
    for (auto& thread : m_threads)
        thread.join();
    m_threads.clear();
    // The pool runs the servers' connections: end it before the servers go.
    if (m_pool)
        m_pool->shutdown();
    m_pool.reset();
    m_servers.clear();
    for (const int fd : m_silentSockets)
        close(fd);
    m_silentSockets.clear();
}

// Splits the header at its first space, compares the scheme without regard to case and the
// credentials exactly. When it gives false the response already holds the 401, so a caller only
// has to return. A missing header reads as empty text, has no space and is refused.
bool HttpService::Authorize(const httplib::Request& request, httplib::Response& response) const
{
    const std::string header = request.get_header_value("Authorization");
    const auto space = header.find(' ');
    if (space != std::string::npos &&
        EqualsIgnoringCase(std::string_view(header).substr(0, space), "Basic")) {
        std::string_view credentials = std::string_view(header).substr(space + 1);
        while (credentials.starts_with(' '))
            credentials.remove_prefix(1);
        while (credentials.ends_with(' '))
            credentials.remove_suffix(1);
        if (credentials == m_expectedCredentials)
            return true;
    }
    Refuse(response);
    return false;
}

void HttpService::Refuse(httplib::Response& response)
{
    response.status = 401;
    response.set_header("WWW-Authenticate", "Basic realm=\"VEL-500\"");
    response.set_content(RenderUnauthorized(), std::string(kContentType));
}

// The handlers run long after this method has returned, so they copy contentType but refer to the
// unit, which all ports of its address share.
void HttpService::AddRoutes(httplib::Server& server, Unit& unit, std::optional<Fault> fault)
{
    const std::string contentType(kContentType);
    if (fault == Fault::Slow) {
        // Unhandled lets the normal routing go on after the sleep, so pages, 401 and 404 answers
        // are all late. The sleep holds a pool thread.
        server.set_pre_routing_handler([](const auto&, auto&) {
            std::this_thread::sleep_for(kSlowAnswerDelay);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    if (fault == Fault::Always401) {
        server.set_pre_routing_handler([](const auto&, auto& res) {
            Refuse(res);
            return httplib::Server::HandlerResponse::Handled;
        });
        return;
    }
    server.Get(Path(params::kConfigPage), [this, &unit, contentType](const auto& req, auto& res) {
        if (Authorize(req, res))
            res.set_content(RenderConfigPage(m_kind, unit.state.Snapshot()), contentType);
    });
    server.Get(Path(params::kStatusPage), [this, &unit, contentType](const auto& req, auto& res) {
        if (!Authorize(req, res))
            return;
        // Counted from the construction of the service, so all units show the same uptime.
        const auto uptime = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::steady_clock::now() - m_started);
        res.set_content(RenderStatusPage(m_kind, unit.identity, uptime.count()), contentType);
    });
    // Read through a content reader: the library refuses a form body above 8 KiB otherwise.
    server.Post(Path(params::kSetupPage), [this, &unit, contentType, fault](
                                              const httplib::Request& req, httplib::Response& res,
                                              const httplib::ContentReader& reader) {
        // The body is read before the password check, so that a refused post leaves no unread
        // bytes in front of the next request on a kept-alive connection.
        std::string body;
        reader([&body](const char* data, std::size_t length) {
            body.append(data, length);
            return true;
        });
        if (!Authorize(req, res))
            return;
        // Logged ahead of the fault check: a post500 unit records the body but never applies it.
        m_postLog.Append(body);
        if (fault == Fault::Post500) {
            res.status = kStatusServerError;
            return;
        }
        unit.state.Apply(DecodeFormBody(body));
        res.set_content(RenderSetupAnswer(m_kind), contentType);
    });
    // Everything else is missing, but only an authorised client learns that.
    const auto notFound = [this, contentType](const auto& req, auto& res) {
        if (!Authorize(req, res))
            return;
        res.status = 404;
        res.set_content(RenderNotFound(), contentType);
    };
    // Routes are tried in the order they were added; placed before the pages, this pattern would
    // take every GET.
    server.Get(".*", notFound);
    server.Post(".*", notFound);
}

} // namespace vel::velsim
