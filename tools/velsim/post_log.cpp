#include "velsim/post_log.h"

namespace vel::velsim {

bool PostLog::Open(const std::string& path)
{
    if (path.empty())
        return true;
    m_file.open(path, std::ios::binary | std::ios::app);
    return m_file.is_open();
}

void PostLog::Append(std::string_view body)
{
    const std::lock_guard lock(m_mutex);
    if (!m_file.is_open())
        return;
    m_file.write(body.data(), static_cast<std::streamsize>(body.size()));
    m_file.put('\n');
    // A test reads the file while the unit keeps running.
    m_file.flush();
}

} // namespace vel::velsim
