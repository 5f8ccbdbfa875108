#pragma once

#include <gtest/gtest.h>

// Skips the test when its server could not listen: port 80 needs root, and another program
// may hold a port.
#define SKIP_UNLESS_BOUND(server, address, port)                                                   \
    if (!(server).Bound())                                                                         \
    GTEST_SKIP() << "cannot listen on " << (address) << ":" << (port)                              \
                 << " (port 80 needs root; or the port is taken)"
