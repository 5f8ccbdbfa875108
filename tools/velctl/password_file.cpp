/*
 * Turns a password file into a password or a worded reason for having none. The bounded read
 * settles size and file type first; only then is the first line cut out and checked for being
 * empty. Problem texts name the path and carry no prefix, which the caller adds.
 */
#include "velctl/password_file.h"

#include <cstring>

#include "site/bounded_file.h"

namespace vel::velctl {
namespace {

PasswordFileRead Refused(std::string problem)
{
    PasswordFileRead result;
    result.problem = std::move(problem);
    return result;
}

// Without a line feed, find gives npos and the whole content is the line. One trailing carriage
// return goes too, so "abc\r\nxyz" gives "abc".
std::string FirstLine(const std::string& content)
{
    std::string line = content.substr(0, content.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

PasswordFileRead ReadPasswordFile(const std::string& path)
{
    const site::BoundedFile file = site::ReadBoundedFile(path, kMaxPasswordFileBytes);
    switch (file.problem) {
    case site::BoundedFile::Problem::None:
        break;
    case site::BoundedFile::Problem::CannotOpen:
        return Refused("cannot open " + path + ": " + std::strerror(file.error));
    case site::BoundedFile::Problem::CannotRead:
        return Refused("cannot read " + path + ": " + std::strerror(file.error));
    case site::BoundedFile::Problem::Directory:
    case site::BoundedFile::Problem::NotRegular:
        return Refused(path + " is not a regular file");
    case site::BoundedFile::Problem::TooLarge:
        return Refused(path + " is longer than " + std::to_string(kMaxPasswordFileBytes) +
                       " bytes");
    }
    PasswordFileRead result;
    result.password = FirstLine(file.content);
    if (result.password.empty())
        return Refused("the first line of " + path + " is empty");
    result.ok = true;
    // Reported but no reason to refuse: ok stays true and the caller decides whether to warn.
    result.readableByOthers = file.readableByOthers;
    return result;
}

} // namespace vel::velctl
