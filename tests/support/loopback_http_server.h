#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

// A real HTTP server (cpp-httplib) on one loopback address and port, for tests that need a
// well-behaved web service: keep-alive, proper framing, any status.
namespace vel::test {

struct SeenRequest {
    std::string method;
    std::string path;
    std::string authorization; // empty when the request carried none
    std::string body;
    int remotePort = 0; // tells connections apart
};

class LoopbackHttpServer {
public:
    using Routes = std::function<void(httplib::Server&)>;

    LoopbackHttpServer(const std::string& address, int port, const Routes& routes);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    [[nodiscard]] bool Bound() const { return m_bound; }
    [[nodiscard]] std::vector<SeenRequest> Requests() const;

private:
    httplib::Server m_server;
    bool m_bound = false;
    mutable std::mutex m_mutex;
    std::vector<SeenRequest> m_requests;
    std::thread m_thread;
};

// Routes that answer GETs like a unit's web service: 401 with a Basic challenge unless the
// request carries exactly the expected Authorization value, then the page of that path
// ("/uiadvanced.html" ...); 404 for any other path. served(path) runs before a page goes out.
[[nodiscard]] LoopbackHttpServer::Routes
UnitPages(std::string expectedAuthorization, std::map<std::string, std::string> pages,
          std::function<void(const std::string& path)> served = {});

} // namespace vel::test
