# The Debian package: whatever the install rules put down, under /usr, with
# the copyright and changelog files that Debian asks of every package.
# Build it with `make package` (or cpack -G DEB in a configured build).
set(TARNWICK_MAINTAINER "The Tarnwick developers <tarnwick@example.org>")
# The author's home page that the Info box names, when the window is built.
if(DEFINED TARNWICK_WORK_URL)
    set(TARNWICK_HOMEPAGE ${TARNWICK_WORK_URL})
else()
    set(TARNWICK_HOMEPAGE "https://example.org/tarnwick")
endif()
set(TARNWICK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(TARNWICK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

# The copyright file in the machine-readable format, its licence text taken
# from LICENSE: the body is the licence without its title and copyright line,
# each line indented by one space and each empty line written as " .".
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
list(FILTER license_lines EXCLUDE REGEX "^Copyright \\(c\\) ")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE holder REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" TARNWICK_COPYRIGHT "${holder}")
list(REMOVE_AT license_lines 0)
while(license_lines AND "${license_lines}" MATCHES "^;")
    list(REMOVE_AT license_lines 0)
endwhile()
set(TARNWICK_LICENSE_BODY)
foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
        string(APPEND TARNWICK_LICENSE_BODY " .\n")
    else()
        string(APPEND TARNWICK_LICENSE_BODY " ${line}\n")
    endif()
endforeach()
string(STRIP "${TARNWICK_LICENSE_BODY}" TARNWICK_LICENSE_BODY)
string(PREPEND TARNWICK_LICENSE_BODY " ")
configure_file(${TARNWICK_PACKAGING_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright
               @ONLY)

find_program(GZIP_PROGRAM gzip REQUIRED)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND ${GZIP_PROGRAM} -9n -c ${TARNWICK_PACKAGING_DIR}/changelog > ${changelog_gz}
                   DEPENDS ${TARNWICK_PACKAGING_DIR}/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(tarnwick_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${changelog_gz}
        DESTINATION ${TARNWICK_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tarnwick developers")
set(CPACK_PACKAGE_CONTACT ${TARNWICK_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${TARNWICK_HOMEPAGE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TARNWICK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TARNWICK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The first line is the synopsis; the rest, the long description, in lines
# short enough for a terminal.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "manager for the saves in a Marlix emulator save image
Tarnwick manages the 64 KB save-RAM image (.sav) of the Marlix handheld
emulator. It opens a source and a destination image side by side, copies
entries from one to the other, deletes and reorders destination entries,
shows each entry's title, play time, size, type and checksum and the
destination's free space, and writes the destination back as a complete
image.
.
tarnwick is the desktop window; tarnwick-cli offers the same operations
for scripts and terminals.")

include(CPack)

# The Debian package is Linux's; Windows gets the zip of make windows.
if(TARNWICK_TESTS AND NOT TARNWICK_SANITIZE AND NOT WIN32)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/package ${CMAKE_BINARY_DIR}/tests/package)
endif()
