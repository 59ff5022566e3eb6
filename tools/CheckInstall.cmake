# Installs the build into a fresh prefix and checks that a desktop finds the
# program there: the executable, the MIB folder, the menu entry and the icons.
#
#     cmake -DBUILD_DIR=<build> -DPREFIX=<folder> -DVERSION=<x.y.z.w>
#           -DMIB_COUNT=<n> -DICON_SIZES="16;24;..." -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)

foreach(var BUILD_DIR PREFIX VERSION MIB_COUNT ICON_SIZES)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckInstall: ${var} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}\n${err}")
endif()

set(failures "")
macro(fail text)
    string(APPEND failures "  ${text}\n")
endmacro()

# The program.
set(exe "${PREFIX}/bin/orvane")
if(NOT EXISTS "${exe}" OR IS_DIRECTORY "${exe}")
    fail("missing bin/orvane")
endif()

# The MIB folder beside it, as the program looks for it (bin/../share/orvane/mibs).
set(mibs "${PREFIX}/share/orvane/mibs")
if(NOT IS_DIRECTORY "${mibs}")
    fail("missing share/orvane/mibs")
else()
    file(GLOB mib_files "${mibs}/*")
    list(LENGTH mib_files n)
    if(NOT n EQUAL MIB_COUNT)
        fail("share/orvane/mibs holds ${n} files, expected ${MIB_COUNT}")
    endif()
endif()

# The menu entry.
set(desktop "${PREFIX}/share/applications/orvane.desktop")
if(NOT EXISTS "${desktop}")
    fail("missing share/applications/orvane.desktop")
else()
    file(STRINGS "${desktop}" lines)
    list(GET lines 0 first)
    if(NOT first STREQUAL "[Desktop Entry]")
        fail("orvane.desktop: first line is '${first}'")
    endif()
    foreach(wanted "Type=Application" "Name=Orvane" "Exec=orvane" "Icon=orvane"
                   "X-Orvane-Version=${VERSION}")
        if(NOT wanted IN_LIST lines)
            fail("orvane.desktop: no line '${wanted}'")
        endif()
    endforeach()
    file(STRINGS "${desktop}" categories REGEX "^Categories=.*Network;")
    if(NOT categories)
        fail("orvane.desktop: not in the Network category")
    endif()
    file(STRINGS "${desktop}" comment REGEX "^Comment=.+")
    if(NOT comment)
        fail("orvane.desktop: no Comment")
    endif()
    find_program(VALIDATE desktop-file-validate)
    if(VALIDATE)
        execute_process(COMMAND "${VALIDATE}" "${desktop}" RESULT_VARIABLE vrc
                        OUTPUT_VARIABLE vout ERROR_VARIABLE vout)
        if(NOT vrc EQUAL 0)
            fail("orvane.desktop does not validate: ${vout}")
        endif()
    endif()
endif()

# The icons: PNG files of the size their folder names.
foreach(size ${ICON_SIZES})
    set(png "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/orvane.png")
    if(NOT EXISTS "${png}")
        fail("missing share/icons/hicolor/${size}x${size}/apps/orvane.png")
        continue()
    endif()
    # Signature (8 bytes), IHDR length and type (8), then width and height.
    file(READ "${png}" head LIMIT 24 HEX)
    string(SUBSTRING "${head}" 0 16 signature)
    string(SUBSTRING "${head}" 24 8 chunk)
    string(SUBSTRING "${head}" 32 8 width_hex)
    string(SUBSTRING "${head}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
        fail("${size}x${size}/apps/orvane.png is no PNG file")
    elseif(NOT width EQUAL size OR NOT height EQUAL size)
        fail("${size}x${size}/apps/orvane.png is ${width} x ${height}")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "The installation in ${PREFIX} is incomplete:\n${failures}")
endif()
message(STATUS "Installation in ${PREFIX} is complete")
