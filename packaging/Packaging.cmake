# The Debian package and what a desktop installation has beside the program:
# AppStream metadata, the manual page, the copyright and changelog files.
#
#     cpack --preset deb                  (build/package/orvane_<version>_<arch>.deb)
#     cd build && cpack -G DEB
#
# The package holds what `cmake --install` installs, under /usr. Its
# dependencies are computed from the executable by dpkg-shlibdeps.

# The AppStream id; the desktop entry keeps its name orvane.desktop (the
# program announces it as its desktop file name).
set(ORVANE_APP_ID io.github.tessarow.orvane)
set(ORVANE_MAINTAINER "Orvane developers <orvane@tessarow.invalid>")
# The release date of this version, for the changelog, AppStream and the
# manual page: change it together with the project version.
set(ORVANE_RELEASE_DATE 2026-12-16)

# The Debian version: the project's major.minor.patch, with the fourth number
# appended only when it is not 0 (1.1.0.0 -> 1.1.0, 1.1.0.3 -> 1.1.0.3). The
# project packages itself, so the package is native (no Debian revision).
set(ORVANE_DEB_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
if(PROJECT_VERSION_TWEAK)
    string(APPEND ORVANE_DEB_VERSION ".${PROJECT_VERSION_TWEAK}")
endif()

execute_process(COMMAND date -u -R -d "${ORVANE_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE ORVANE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)

set(pkg_src "${CMAKE_CURRENT_LIST_DIR}")
set(pkg_out "${CMAKE_BINARY_DIR}/packaging")
set(pkg_doc "${CMAKE_INSTALL_DATADIR}/doc/orvane")

configure_file("${pkg_src}/metainfo.xml.in" "${pkg_out}/${ORVANE_APP_ID}.metainfo.xml" @ONLY)
configure_file("${pkg_src}/orvane.1.in" "${pkg_out}/orvane.1" @ONLY)
configure_file("${pkg_src}/changelog.in" "${pkg_out}/changelog" @ONLY)

# Manual page and changelog are installed compressed (gzip -n: no time stamp).
add_custom_command(
    OUTPUT "${pkg_out}/orvane.1.gz" "${pkg_out}/changelog.gz"
    COMMAND gzip -9 -n -k -f orvane.1 changelog
    DEPENDS "${pkg_out}/orvane.1" "${pkg_out}/changelog"
    WORKING_DIRECTORY "${pkg_out}"
    COMMENT "Compressing the manual page and the changelog"
    VERBATIM)
add_custom_target(orvane_packaging_files ALL DEPENDS "${pkg_out}/orvane.1.gz" "${pkg_out}/changelog.gz")

install(FILES "${pkg_out}/${ORVANE_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${pkg_out}/orvane.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${pkg_src}/copyright" "${pkg_out}/changelog.gz" DESTINATION "${pkg_doc}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION "${ORVANE_DEB_VERSION}")
set(CPACK_PACKAGE_VENDOR Tessarow)
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # orvane_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop SNMP manager: Get, GetNext and Walk over SNMPv1, v2c and v3")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvane queries SNMP agents from a window. Type an agent, a community (or an
SNMPv3 user) and an object identifier (numeric or a MIB name), choose Get,
GetNext or Walk, and every variable binding the agent returns appears as a
row: object identifier, name, type and value.
 * SNMPv1, SNMPv2c and SNMPv3 (USM) per agent; SNMPv3 passphrases are kept
   in memory or in the desktop's keyring (Secret Service), never in a file
 * a walked table shown as a table; rows copied, found and exported as CSV
 * the standard MIB-2 modules come with the program; the user's own and the
   system's MIB folders are read too, a window lists every module found and
   why one did not load, and the detail of a row shows what the MIB says
Queries run on a worker thread, so the window never freezes: rows appear as
the answers arrive and a walk can be stopped at any time. Walks read ahead
with GetBulk.")
include(CPack)

# The package test: build the package into a temporary folder and check its
# files and control fields (skipped where the Debian tools are missing). A
# sanitized build is not packaged.
if(NOT ORVANE_SANITIZE)
    list(LENGTH ORVANE_MIB_FILES pkg_mib_count)
    add_test(NAME package
        COMMAND sh "${pkg_src}/check-package.sh" "${CMAKE_CPACK_COMMAND}" "${CMAKE_BINARY_DIR}"
                "${ORVANE_DEB_VERSION}" "${ORVANE_APP_ID}" "${pkg_mib_count}" ${ORVANE_ICON_SIZES})
    set_tests_properties(package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
endif()
