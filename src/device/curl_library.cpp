/*
 * Binds libcurl at run time and shares one table of its functions across the process. The first
 * call of Curl opens the platform's library, resolves each function into the table and runs the
 * global initialisation; later calls return the same table. A failure at any of these steps leaves
 * no table, so callers get either a complete one or nullptr.
 */
#include "device/curl_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vel::device {
namespace {

#if defined(_WIN32)
constexpr const char* kSystemCurl = "libcurl.dll";
#elif defined(__APPLE__)
constexpr const char* kSystemCurl = "libcurl.4.dylib";
#else
constexpr const char* kSystemCurl = "libcurl.so.4"; // the ABI version, not the -dev symlink
#endif

#ifdef _WIN32
using Module = HMODULE;

// From the application's folder and the system folder only: never the current directory or
// PATH, where a planted DLL could be waiting.
Module Open(const char* fileName)
{
    return LoadLibraryExA(fileName, nullptr,
                          LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
void Close(Module module)
{
    FreeLibrary(module);
}

// The slot's type decides the cast, and nothing checks it against the name: a name paired with the
// wrong slot would still compile if the name exists.
template <typename Function> bool Resolve(Module module, const char* name, Function& slot)
{
    const FARPROC symbol = GetProcAddress(module, name);
    // Through void (*)(), the type that converts to any function type without a warning.
    slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(symbol));
    return symbol != nullptr;
}
#else
using Module = void*;

// Bound at once so that a broken installation fails here, not in the middle of a request.
Module Open(const char* fileName)
{
    // RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    return dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}
void Close(Module module)
{
    dlclose(module);
}

template <typename Function> bool Resolve(Module module, const char* name, Function& slot)
{
    void* const symbol = dlsym(module, name);
    slot = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}
#endif

} // namespace

std::optional<CurlLibrary> LoadCurlLibrary(const char* fileName)
{
    const Module module = Open(fileName);
    if (module == nullptr)
        return std::nullopt;
    CurlLibrary curl;
    // The chain stops at the first missing name and leaves the later slots null; such a partial
    // table is dropped below.
    const bool complete = Resolve(module, "curl_global_init", curl.globalInit) &&
                          Resolve(module, "curl_global_cleanup", curl.globalCleanup) &&
                          Resolve(module, "curl_slist_append", curl.slistAppend) &&
                          Resolve(module, "curl_slist_free_all", curl.slistFreeAll) &&
                          Resolve(module, "curl_easy_init", curl.easyInit) &&
                          Resolve(module, "curl_easy_setopt", curl.easySetopt) &&
                          Resolve(module, "curl_easy_getinfo", curl.easyGetinfo) &&
                          Resolve(module, "curl_easy_cleanup", curl.easyCleanup) &&
                          Resolve(module, "curl_multi_init", curl.multiInit) &&
                          Resolve(module, "curl_multi_add_handle", curl.multiAddHandle) &&
                          Resolve(module, "curl_multi_remove_handle", curl.multiRemoveHandle) &&
                          Resolve(module, "curl_multi_perform", curl.multiPerform) &&
                          Resolve(module, "curl_multi_info_read", curl.multiInfoRead) &&
                          Resolve(module, "curl_multi_poll", curl.multiPoll) &&
                          Resolve(module, "curl_multi_wakeup", curl.multiWakeup) &&
                          Resolve(module, "curl_multi_cleanup", curl.multiCleanup);
    if (!complete) {
        Close(module);
        return std::nullopt;
    }
    // The module handle is not kept, so nothing here unloads the library and the pointers in the
    // returned table stay valid.
    return curl;
}

const CurlLibrary* Curl()
{
    struct Initialised {
        std::optional<CurlLibrary> curl;
        Initialised() : curl(LoadCurlLibrary(kSystemCurl))
        {
            // Dropping the table after a failed initialisation also keeps the destructor from
            // calling globalCleanup without a matching globalInit.
            if (curl && curl->globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
                curl.reset();
        }
        ~Initialised()
        {
            if (curl)
                curl->globalCleanup();
        }
        // A copy would run globalCleanup a second time for a single globalInit.
        Initialised(const Initialised&) = delete;
        Initialised& operator=(const Initialised&) = delete;
    };
    // A function-local static is constructed once, and threads that arrive meanwhile wait for it.
    // A failed load is kept as well: later calls return nullptr without another try.
    static const Initialised initialised;
    return initialised.curl ? &*initialised.curl : nullptr;
}

} // namespace vel::device
