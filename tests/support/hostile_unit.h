#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/scripted_http_server.h"

// Misbehaving units for the scripted loopback server: each scenario is the list of replies a
// unit gives to the configuration page, the status page and the write, in that order.
namespace vel::test {

enum class UnitKind { Terminal, Central, Unknown };

using PageFields = std::vector<std::pair<std::string, std::string>>;

// A unit's configuration page holding the fields given (values quoted where they hold more
// than word characters) and the status page of its kind.
[[nodiscard]] std::string ConfigPage(const PageFields& fields);
[[nodiscard]] std::string StatusPage(UnitKind kind);
// The fields of a well-configured unit of each kind: 192.168.0.50/24 with gateway .1.
[[nodiscard]] PageFields UsualFields(UnitKind kind);

// The replies of a unit that serves both pages whole and answers the write with writeAnswer.
[[nodiscard]] std::vector<Reply> UnitReplies(const std::string& configAnswer, UnitKind kind,
                                             const std::string& writeAnswer);
[[nodiscard]] std::vector<Reply> UnitReplies(const std::string& configAnswer, UnitKind kind);
[[nodiscard]] std::string Ok(const std::string& body);

// Configuration pages that hold none of the unit's fields where they should be.
[[nodiscard]] std::string CutShortByContentLength(UnitKind kind); // says 40 bytes, sends all
[[nodiscard]] std::string UnaskedGzipBody();                      // the page gzipped
[[nodiscard]] std::string MaintenancePage();

// An answer sent one header line every pause, for longer than any read may take.
[[nodiscard]] Reply TrickledHeader(std::chrono::milliseconds pause, int lines);
// A whole header, then the body one byte every pause.
[[nodiscard]] Reply TrickledBody(std::chrono::milliseconds pause, int bytes);
// A chunked answer whose last chunk is followed by a trailer field.
[[nodiscard]] std::string ChunkedWithTrailer(int status, const std::string& body);

// Requests of a scripted server that were writes.
[[nodiscard]] int Posts(const ScriptedHttpServer& server);

} // namespace vel::test
