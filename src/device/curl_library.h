#pragma once

#include <optional>

#include <curl/curl.h>

namespace vel::device {

// The libcurl functions the device layer calls, resolved at run time: libcurl and the many
// libraries it depends on then load at the first request instead of at process start.
struct CurlLibrary {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_global_cleanup) globalCleanup = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_multi_poll) multiPoll = nullptr;
    decltype(&::curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
};

// Loads the named shared library and resolves every function above; nothing when the library
// or any one function is missing. A library once loaded stays loaded for the process.
[[nodiscard]] std::optional<CurlLibrary> LoadCurlLibrary(const char* fileName);

// The system's libcurl, loaded and globally initialised once, on the first call from any
// thread; nullptr when either failed. Cleaned up at exit, when no request runs any more.
[[nodiscard]] const CurlLibrary* Curl();

} // namespace vel::device
