/*
 * Runs a cpp-httplib server on a thread of its own and keeps a record of the requests it gets. The
 * constructor installs the recording handler and the caller's routes, binds, and only then starts
 * the thread; the destructor stops the server and joins. UnitPages builds routes that check the
 * Authorization header first and then look the path up in a fixed map.
 */
#include "support/loopback_http_server.h"

#include <chrono>

namespace vel::test {

LoopbackHttpServer::LoopbackHttpServer(const std::string& address, int port, const Routes& routes)
{
    m_server.set_keep_alive_timeout(2);
    m_server.set_read_timeout(std::chrono::seconds(5));
    // Runs ahead of the routes, so requests that end in 401 or 404 are recorded too. Unhandled
    // passes the request on to them.
    m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back({request.method, request.path,
                              request.get_header_value("Authorization"), request.body,
                              request.remote_port});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    routes(m_server);
    // Binding here, not on the thread, makes Bound() final once the constructor returns.
    m_bound = m_server.bind_to_port(address, port);
    if (m_bound)
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // No thread was started when binding failed.
    if (!m_thread.joinable())
        return;
    // listen_after_bind may not have started yet; stop() must come after it has.
    for (int i = 0; i < 500 && !m_server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    m_server.stop();
    m_thread.join();
}

std::vector<SeenRequest> LoopbackHttpServer::Requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

LoopbackHttpServer::Routes UnitPages(std::string expectedAuthorization,
                                     std::map<std::string, std::string> pages,
                                     std::function<void(const std::string& path)> served)
{
    auto answer = [expected = std::move(expectedAuthorization), pages = std::move(pages),
                   served = std::move(served)](const httplib::Request& request,
                                               httplib::Response& response) {
        // A missing header reads as an empty string, so an empty expected value admits requests
        // without one.
        if (request.get_header_value("Authorization") != expected) {
            response.status = 401;
            response.set_header("WWW-Authenticate", R"(Basic realm="unit")");
            response.set_content("<html>401 Unauthorized</html>", "text/html");
            return;
        }
        const auto page = pages.find(request.path);
        if (page == pages.end()) {
            response.status = 404;
            response.set_content("<html>404 Not Found</html>", "text/html");
            return;
        }
        // Called on a server thread, not on the test's.
        if (served)
            served(request.path);
        response.set_content(page->second, "text/html");
    };
    // The pattern matches every path, so unknown ones get the 404 above. The server keeps its own
    // copy of answer.
    return [answer = std::move(answer)](httplib::Server& server) { server.Get(".*", answer); };
}

} // namespace vel::test
