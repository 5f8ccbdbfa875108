#pragma once

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace vel::credentials {

// The device password sits in this process's memory: keep it out of core dumps and away
// from other users' debuggers where the platform allows.
inline void MarkProcessNotDumpable()
{
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace vel::credentials
