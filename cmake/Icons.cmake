# The application icon, drawn once as packaging/velconfig.svg and rendered at build time:
#   VEL_ICON_PNGS  velconfig-N.png for every size in VEL_ICON_SIZES (the window's icon, the
#                  Linux desktop's hicolor theme)
#   VEL_ICON_ICO   velconfig.ico with 16 to 256 px (Windows: the programs' icon resource)
# Both are built by the target vel_icons; a target that uses them depends on it. Only the
# window and the Windows programs carry an icon.
if(NOT (VEL_BUILD_GUI OR WIN32))
    return()
endif()

set(VEL_ICON_SVG ${PROJECT_SOURCE_DIR}/packaging/velconfig.svg)
set(VEL_ICON_SIZES 16 24 32 48 64 128 256)
set(vel_icon_dir ${PROJECT_BINARY_DIR}/icons)

find_program(VEL_RSVG_CONVERT rsvg-convert REQUIRED)
set(VEL_ICON_PNGS)
set(vel_icon_commands)
foreach(size IN LISTS VEL_ICON_SIZES)
    set(png ${vel_icon_dir}/velconfig-${size}.png)
    list(APPEND VEL_ICON_PNGS ${png})
    list(APPEND vel_icon_commands
        COMMAND ${VEL_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${VEL_ICON_SVG})
endforeach()
add_custom_command(OUTPUT ${VEL_ICON_PNGS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vel_icon_dir}
    ${vel_icon_commands}
    DEPENDS ${VEL_ICON_SVG}
    COMMENT "Rendering the application icon" VERBATIM)
set(vel_icon_outputs ${VEL_ICON_PNGS})

if(WIN32)
    find_program(VEL_ICOTOOL icotool REQUIRED)
    set(VEL_ICON_ICO ${vel_icon_dir}/velconfig.ico)
    # 256 px goes in as PNG (as Windows' own icons do); the small sizes as bitmaps, which every
    # part of Windows reads.
    add_custom_command(OUTPUT ${VEL_ICON_ICO}
        COMMAND ${VEL_ICOTOOL} --create --output=${VEL_ICON_ICO}
            ${vel_icon_dir}/velconfig-16.png ${vel_icon_dir}/velconfig-24.png
            ${vel_icon_dir}/velconfig-32.png ${vel_icon_dir}/velconfig-48.png
            --raw=${vel_icon_dir}/velconfig-256.png
        DEPENDS ${VEL_ICON_PNGS}
        COMMENT "Packing the application icon into velconfig.ico" VERBATIM)
    list(APPEND vel_icon_outputs ${VEL_ICON_ICO})
endif()

add_custom_target(vel_icons DEPENDS ${vel_icon_outputs})

# vel_add_icon_resource(TARGET): the rendered icon as Qt resources of TARGET,
# :/velconfig/icon-N.png for every N of VEL_ICON_SIZES, for QIcon to pick the size it draws.
function(vel_add_icon_resource target)
    set(files)
    foreach(size IN LISTS VEL_ICON_SIZES)
        set(png ${vel_icon_dir}/velconfig-${size}.png)
        set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS icon-${size}.png)
        list(APPEND files ${png})
    endforeach()
    qt_add_resources(${target} velconfig_icon PREFIX /velconfig FILES ${files})
    add_dependencies(${target} vel_icons)
endfunction()
