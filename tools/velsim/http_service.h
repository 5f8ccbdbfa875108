#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "options.h"
#include "post_log.h"
#include "unit_state.h"

namespace vel::velsim {

// The units' web service: one server per address and port, all handing their connections
// to one shared pool of threads, so that a thousand units do not cost a thousand pools.
class HttpService {
public:
    HttpService(UnitKind kind, const std::string& password, PostLog& postLog);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Binds every port on every unit's address. Gives the reason for the first that fails.
    [[nodiscard]] std::string Bind(std::deque<Unit>& units, const std::vector<int>& ports);
    // Starts accepting on everything bound.
    void Start();
    // Stops accepting, ends the open connections and waits for every thread.
    void Stop();

private:
    void AddRoutes(httplib::Server& server, Unit& unit);
    [[nodiscard]] bool Authorize(const httplib::Request& request,
                                 httplib::Response& response) const;

    UnitKind m_kind;
    std::string m_expectedCredentials; // the Base64 text after "Basic "
    PostLog& m_postLog;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::unique_ptr<httplib::ThreadPool> m_pool;
    std::vector<std::unique_ptr<httplib::Server>> m_servers;
    std::vector<std::thread> m_threads;
};

} // namespace vel::velsim
