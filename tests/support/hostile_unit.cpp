/*
 * Builds the pages and raw HTTP answers with which a scripted server plays a unit, well-behaved or
 * not. Field lists become a configuration page, the page becomes the body of an answer, and the
 * answers become replies whose position decides which request they meet. The faulty variants spoil
 * one layer each: the length, the encoding, the page's content or the pace of sending. Nothing
 * here keeps state, so a test can combine the parts freely.
 */
#include "support/hostile_unit.h"

#include <algorithm>

namespace vel::test {
namespace {

using namespace std::chrono_literals;

// False for an empty text, so that ConfigPage writes an empty value as a pair of quotes. The
// parameter is an unsigned char because isalnum is undefined for negative values, which bytes
// above 127 could give as plain char.
bool AllWordCharacters(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_';
    });
}

// The page gzipped, served although the request asked for no encoding: the fields are in
// it, but not as text.
constexpr char kGzippedPage[] =
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\xc9\x28\xc9\xcd\xb1\xb3\x49\xcb"
    "\x2f\xca\xb5\xb3\xc9\xcc\x2b\x28\x2d\x51\x28\xa9\x2c\x48\xb5\x2d\x49\xad\x28"
    "\x51\xc8\x4b\xcc\x4d\xb5\x75\x32\x50\x28\xce\xac\x4a\xb5\x35\x56\x28\x4b\xcc"
    "\x29\x4d\xb5\x35\xb4\x34\xc2\xa5\xd2\x10\x4d\xa5\x99\x05\x2e\x95\x46\xa8\x2a"
    "\x0d\x70\xa9\x33\x46\x55\x67\x8a\x4b\xa1\x9f\x05\xba\x33\x8d\x4c\x4d\x71\xab"
    "\x35\x24\x41\xad\x11\x09\x6a\x8d\x89\xf4\x96\x09\xd1\x41\x6a\x4a\x74\x90\x9a"
    "\x11\x69\xb7\x39\x9a\x89\x76\x36\xfa\x90\xd8\xd7\x07\x27\x05\x00\xf9\xb3\x1f"
    "\x68\x11\x02\x00\x00";

} // namespace

std::string ConfigPage(const PageFields& fields)
{
    std::string page = "<html><body><form method=post action=setup.cgi>\n";
    for (const auto& [name, value] : fields) {
        // This field is a list, not a text input. An unselected option with value 8 comes first,
        // so a reader that takes the first value instead of the selected one gets 8 where the
        // field holds 16, say.
        if (name == "B505") {
            page += "<select name=B505 size=1><option value=8>64</option>"
                    "<option value=" +
                    value + " selected>" + value + "</option></select>\n";
            continue;
        }
        const std::string shown = AllWordCharacters(value) ? value : "\"" + value + "\"";
        page += "<input type=text name=" + name + " size=16 value=" + shown + ">\n";
    }
    return page + "</form></body></html>\n";
}

std::string StatusPage(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Terminal:
        return "<html>Device ID 6, firmware 01.6A</html>";
    case UnitKind::Central:
        return "<html>Device ID 43, firmware 02.1</html>";
    // Leaves the switch for the page below, whose ID differs from both known kinds and which names
    // no firmware.
    case UnitKind::Unknown:
        break;
    }
    return "<html>Device ID 99</html>";
}

PageFields UsualFields(UnitKind kind)
{
    PageFields fields = {
        {"B277b7", "0"},
        {"B0", "192"},
        {"B1", "168"},
        {"B2", "0"},
        {"B3", "50"},
        {"N8B0", "255"},
        {"N8B1", "255"},
        {"N8B2", "255"},
        {"N8B3", "0"},
        {"B4", "192"},
        {"B5", "168"},
        {"B6", "0"},
        {"B7", "1"},
        {"B64", "0"},
        {"B65", "0"},
        {"B66", "0"},
        {"B67", "0"},
        {"B244", "60"},
        {"S98", "hall"},
        {"S444", "hall"},
        {"S462", "floor"},
        {"S700", "rtp://0.0.0.0:5555"},
        {"S800", "rtp://239.1.2.3:4444"},
    };
    if (kind == UnitKind::Central)
        fields.insert(fields.end(), {{"S1042", "239.0.0.7"}, {"W513", "4444"}, {"B505", "16"}});
    return fields;
}

std::vector<Reply> UnitReplies(const std::string& configAnswer, UnitKind kind,
                               const std::string& writeAnswer)
{
    // Both answers passed in are sent as they are, status line and headers included, so they may
    // be malformed; only the status page is wrapped here.
    return {Send(configAnswer), Send(Ok(StatusPage(kind))), Send(writeAnswer)};
}

std::vector<Reply> UnitReplies(const std::string& configAnswer, UnitKind kind)
{
    return UnitReplies(configAnswer, kind, Ok("<html>saved</html>"));
}

std::string Ok(const std::string& body)
{
    return HttpAnswer(200, "OK", body);
}

std::string CutShortByContentLength(UnitKind kind)
{
    const std::string page = ConfigPage(UsualFields(kind));
    // The first 40 bytes end inside the opening form tag, which closes at byte 47, so a reader
    // that honours the length sees no field at all.
    return "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n" + page;
}

std::string UnaskedGzipBody()
{
    // The length is given because the data holds zero bytes, at which a plain C string would end;
    // the 1 taken off is the literal's own terminator.
    return HttpAnswer(200, "OK", std::string(kGzippedPage, sizeof kGzippedPage - 1),
                      "Content-Encoding: gzip\r\n");
}

std::string MaintenancePage()
{
    return Ok("<html><body><h1>Maintenance</h1><p>The unit is updating its firmware.</p>"
              "</body></html>");
}

Reply TrickledHeader(std::chrono::milliseconds pause, int lines)
{
    Reply reply;
    reply.pieces.push_back({"HTTP/1.1 200 OK\r\n", pause});
    for (int i = 0; i < lines; ++i)
        reply.pieces.push_back({"X-Slow-" + std::to_string(i) + ": 1\r\n", pause});
    // The empty line that ends the header comes only in this last piece. With 5 lines and a pause
    // of 100 ms, six pieces carry a pause, 600 ms in all.
    reply.pieces.push_back({"Content-Length: 0\r\n\r\n", 0ms});
    return reply;
}

Reply TrickledBody(std::chrono::milliseconds pause, int bytes)
{
    Reply reply;
    reply.pieces.push_back(
        {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes) + "\r\n\r\n", pause});
    // As many one-byte pieces as Content-Length announces, so the body is slow but complete.
    for (int i = 0; i < bytes; ++i)
        reply.pieces.push_back({"x", pause});
    return reply;
}

std::string ChunkedWithTrailer(int status, const std::string& body)
{
    char size[32];
    // Chunk sizes are hexadecimal: a body of 26 bytes is announced as 1a.
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "HTTP/1.1 " + std::to_string(status) +
           " OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Checksum\r\n\r\n" + size + "\r\n" +
           body + "\r\n0\r\nX-Checksum: 1234\r\n\r\n";
}

int Posts(const ScriptedHttpServer& server)
{
    // Kept in a local so that both iterators below belong to the same list.
    const std::vector<std::string> requests = server.Requests();
    return static_cast<int>(
        std::count_if(requests.begin(), requests.end(),
                      [](const std::string& r) { return r.starts_with("POST "); }));
}

} // namespace vel::test
