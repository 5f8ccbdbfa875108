#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "velsim/options.h"
#include "velsim/post_log.h"
#include "velsim/unit_state.h"

namespace vel::velsim {

// The units' web service: one server per address and port, all handing their connections
// to one shared pool of threads, so that a thousand units do not cost a thousand pools.
class HttpService {
public:
    HttpService(UnitKind kind, const std::string& password, PostLog& postLog);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Binds every port on every unit's address, as each unit's fault allows. Gives the
    // reason for the first that fails.
    [[nodiscard]] std::string Bind(std::deque<Unit>& units, const std::vector<int>& ports,
                                   const std::map<std::string, Fault>& faults);
    // Starts accepting on everything bound.
    void Start();
    // Stops accepting, ends the open connections and waits for every thread.
    void Stop();

private:
    void AddRoutes(httplib::Server& server, Unit& unit, std::optional<Fault> fault);
    // A socket that the system lets clients connect to but that is never accepted from.
    [[nodiscard]] std::string BindSilent(const std::string& address, int port);
    [[nodiscard]] bool Authorize(const httplib::Request& request,
                                 httplib::Response& response) const;
    static void Refuse(httplib::Response& response);

    UnitKind m_kind;
    std::string m_expectedCredentials; // the Base64 text after "Basic "
    PostLog& m_postLog;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::unique_ptr<httplib::ThreadPool> m_pool;
    std::vector<std::unique_ptr<httplib::Server>> m_servers;
    std::vector<std::thread> m_threads;
    std::vector<int> m_silentSockets;
};

} // namespace vel::velsim
