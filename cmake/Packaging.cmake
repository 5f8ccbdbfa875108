# What an installation holds: the three programs, and with the window its desktop entry and
# icons. On Linux `cpack` makes of it the .deb (scripts/package-deb.sh); on Windows the
# programs go into the top folder, beside the DLLs that cmake/WindowsDeploy.cmake installs, and
# scripts/package-windows.sh makes the ZIP and the installer from it. Test programs are never
# installed.
include(GNUInstallDirs)

set(vel_programs velctl)
foreach(program velconfig velsim)
    if(TARGET ${program})
        list(APPEND vel_programs ${program})
    endif()
endforeach()

if(WIN32)
    install(TARGETS ${vel_programs} RUNTIME DESTINATION .)
    # The names the installer (packaging/velconfig.nsi) shows, from the one place they are set.
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/installer-defines.nsh @ONLY CONTENT [[
!ifndef VERSION
!define VERSION "@PROJECT_VERSION@"
!endif
!define PRODUCT "@VEL_PRODUCT_NAME@"
!define PUBLISHER "@VEL_VENDOR@"
!define COPYRIGHT "@VEL_COPYRIGHT@"
!define ICON "@VEL_ICON_ICO@"
]])
    return()
endif()

install(TARGETS ${vel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET velconfig)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/velconfig.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size IN LISTS VEL_ICON_SIZES)
        install(FILES ${PROJECT_BINARY_DIR}/icons/velconfig-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME velconfig.png)
    endforeach()
    install(FILES ${VEL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velconfig)
set(CPACK_PACKAGE_VENDOR "${VEL_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${VEL_VENDOR} <${VEL_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for ВЕЛ-500 IP network audio units")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Finds the networked audio units of the ВЕЛ-500 line on a LAN, reads one unit's network\n"
    "and stream settings from its built-in web service, edits them and writes them back.\n"
    "Holds the configurator window (velconfig), its command-line tool for scripts and whole\n"
    "sites (velctl) and a simulator of units for trying both without hardware (velsim).")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The device layer opens libcurl.so.4 at run time, so no linked library names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
# Qt's own dialog texts in Russian, and the face the windows' fixed layout is measured for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wine")
include(CPack)
