# A mingw-w64 build's bin/ folder is what an operator unpacks and runs: every DLL the programs
# load sits beside them (the mingw runtime, libcurl.dll opened at run time and, with the
# windows, Qt with its plugins and Russian translations), release DLLs stripped.
if(NOT (WIN32 AND MINGW))
    return()
endif()

set(vel_deploy_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(vel_deploy_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
        message(FATAL_ERROR "mingw runtime ${dll} not found")
    endif()
    list(APPEND vel_deploy_dlls ${path})
endforeach()
list(APPEND vel_deploy_dlls $<TARGET_FILE:CURL::libcurl>)

set(vel_deploy_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vel_deploy_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${vel_deploy_dlls} ${vel_deploy_dir})

if(TARGET Qt6::Core)
    set(vel_qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        $<TARGET_FILE:Qt6::Test>)
    get_target_property(vel_qt_platform Qt6::QWindowsIntegrationPlugin LOCATION)
    get_target_property(vel_qt_style Qt6::QWindowsVistaStylePlugin LOCATION)
    # The window tests run on the offscreen platform, as on Linux.
    get_target_property(vel_qt_offscreen Qt6::QOffscreenIntegrationPlugin LOCATION)
    set(vel_qt_translations /usr/share/qt6/translations/qtbase_ru.qm)
    list(APPEND vel_deploy_commands
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${vel_qt_dlls} ${vel_deploy_dir}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${vel_deploy_dir}/plugins/platforms
            ${vel_deploy_dir}/plugins/styles ${vel_deploy_dir}/translations
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${vel_qt_platform} ${vel_qt_offscreen}
            ${vel_deploy_dir}/plugins/platforms
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${vel_qt_style}
            ${vel_deploy_dir}/plugins/styles
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${vel_qt_translations}
            ${vel_deploy_dir}/translations
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/cmake/qt.conf
            ${vel_deploy_dir})
endif()

# Copied anew and stripped on each build: the cached builds of the dependencies keep symbols.
list(APPEND vel_deploy_commands
    COMMAND ${CMAKE_COMMAND} -D STRIP=${CMAKE_STRIP} -D DIR=${vel_deploy_dir}
        -P ${PROJECT_SOURCE_DIR}/cmake/StripDlls.cmake)

add_custom_target(vel_windows_deploy ALL ${vel_deploy_commands}
    COMMENT "Copying the DLLs the Windows programs need into ${vel_deploy_dir}" VERBATIM)

# The operator's copy (cmake --install, cmake/Packaging.cmake): the stripped DLLs of the folder
# above, without what only the tests load (Qt Test, the offscreen platform).
set(vel_install_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll
            $<TARGET_FILE_NAME:CURL::libcurl>)
    list(APPEND vel_install_dlls ${vel_deploy_dir}/${dll})
endforeach()
if(TARGET Qt6::Core)
    foreach(qt Core Gui Widgets)
        list(APPEND vel_install_dlls ${vel_deploy_dir}/$<TARGET_FILE_NAME:Qt6::${qt}>)
    endforeach()
    get_filename_component(platform ${vel_qt_platform} NAME)
    get_filename_component(style ${vel_qt_style} NAME)
    get_filename_component(translations ${vel_qt_translations} NAME)
    install(PROGRAMS ${vel_deploy_dir}/plugins/platforms/${platform} DESTINATION plugins/platforms)
    install(PROGRAMS ${vel_deploy_dir}/plugins/styles/${style} DESTINATION plugins/styles)
    install(FILES ${vel_deploy_dir}/translations/${translations} DESTINATION translations)
    install(FILES ${vel_deploy_dir}/qt.conf DESTINATION .)
endif()
install(PROGRAMS ${vel_install_dlls} DESTINATION .)
