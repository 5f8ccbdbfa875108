# vel_add_windows_resources(TARGET DESCRIPTION): on Windows, gives the program TARGET the
# application icon and a version block (packaging/version.rc.in) whose FileDescription is
# DESCRIPTION. Does nothing elsewhere.
function(vel_add_windows_resources target description)
    if(NOT WIN32)
        return()
    endif()
    set(VEL_RC_NAME ${target})
    set(VEL_RC_DESCRIPTION "${description}")
    set(rc ${PROJECT_BINARY_DIR}/generated/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
    # windres reads the icon when it compiles the script; the icon is made at build time.
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${VEL_ICON_ICO})
    add_dependencies(${target} vel_icons)
endfunction()
