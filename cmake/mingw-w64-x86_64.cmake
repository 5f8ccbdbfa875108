# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model: std::thread).
# VEL_MINGW_ROOTS lists the install prefixes of the dependencies built for mingw; the tests run
# under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VEL_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VEL_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${VEL_MINGW_TRIPLET}-strip CACHE FILEPATH "")

set(VEL_MINGW_ROOTS "$ENV{VEL_MINGW_ROOTS}" CACHE STRING "Install prefixes of the mingw builds of the dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEL_MINGW_ROOTS)
set(CMAKE_FIND_ROOT_PATH /usr/${VEL_MINGW_TRIPLET} ${VEL_MINGW_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the mingw builds, never the host's libraries.
set(vel_pkg_config_dirs "")
foreach(root IN LISTS VEL_MINGW_ROOTS)
    list(APPEND vel_pkg_config_dirs ${root}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" vel_pkg_config_dirs "${vel_pkg_config_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${vel_pkg_config_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

find_program(VEL_WINE NAMES wine wine64)
if(VEL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VEL_WINE})
endif()
