/*
 * Checks that libcurl is loaded at run time and what happens when it cannot be. Curl() hands out
 * one shared table of library functions, while LoadCurlLibrary tries a library by name and gives
 * an empty optional on failure. HttpClient works through a pointer to such a table and accepts
 * null in its place.
 */
#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "device/curl_library.h"
#include "device/http_client.h"

namespace vel::device {
namespace {

TEST(CurlLibrary, SystemLibraryLoadsOnceWithEveryFunction)
{
    const CurlLibrary* curl = Curl();
    ASSERT_NE(curl, nullptr);
    // The same pointer from a second call shows that the table is kept and not loaded again.
    EXPECT_EQ(Curl(), curl);
    EXPECT_NE(curl->easyInit, nullptr);
    EXPECT_NE(curl->easySetopt, nullptr);
    EXPECT_NE(curl->multiPoll, nullptr);
    EXPECT_NE(curl->multiCleanup, nullptr);
}

TEST(CurlLibrary, MissingLibraryGivesNothing)
{
    EXPECT_FALSE(LoadCurlLibrary("libvelconfig-no-such-curl.so.4").has_value());
}

// Without libcurl a client sends nothing and every request fails, which the exchange
// reports as DeviceResult::OtherFailure.
TEST(CurlLibrary, ClientWithoutLibraryFailsEveryRequest)
{
    const std::optional<CurlLibrary> missing = LoadCurlLibrary("libvelconfig-no-such-curl.so.4");
    HttpClient client(missing ? &*missing : nullptr);
    client.SetTotalTimeout(std::chrono::milliseconds(100));
    client.SetHeader("Authorization", "Basic Og==");

    const Answer got = client.Get("http://127.0.0.1:9/index.htm");
    EXPECT_EQ(got.end, TransferEnd::Failed);
    // Status 0 means that no status was received.
    EXPECT_EQ(got.status, 0);
    EXPECT_TRUE(got.body.empty());

    const Answer posted =
        client.Post("http://127.0.0.1:9/setup.cgi", "a=1", "application/x-www-form-urlencoded");
    EXPECT_EQ(posted.end, TransferEnd::Failed);
    EXPECT_EQ(posted.status, 0);
    EXPECT_EQ(client.LastStatus(), 0);
}

} // namespace
} // namespace vel::device
