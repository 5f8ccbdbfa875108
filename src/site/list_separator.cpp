#include "site/list_separator.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vel::site {

char ExcelListSeparator()
{
#ifdef _WIN32
    wchar_t separator[4] = {};
    // A separator Excel could write but our reader would not take falls back to ";".
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SLIST, separator, 4) == 2 &&
        (separator[0] == L',' || separator[0] == L';' || separator[0] == L'\t'))
        return static_cast<char>(separator[0]);
#endif
    return ';';
}

} // namespace vel::site
