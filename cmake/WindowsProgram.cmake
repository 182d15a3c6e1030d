# What a Windows program carries besides its code: version information, an
# application manifest (supported Windows versions, per-monitor DPI, long
# paths) and, when given, an icon; and in its PE header the oldest Windows
# its imports run on, so that an older one says so instead of failing to
# find an entry point.
#   tarnwick_windows_program(<target> DESCRIPTION <text> WINDOWS <major.minor> [ICON <file>])
set(TARNWICK_AUTHOR "The Tarnwick developers" CACHE STRING "Author named in the Info box")

function(tarnwick_windows_program target)
    cmake_parse_arguments(arg "" "DESCRIPTION;WINDOWS;ICON" "" ${ARGN})
    set(TARNWICK_PROGRAM ${target})
    set(TARNWICK_PROGRAM_DESCRIPTION ${arg_DESCRIPTION})
    set(TARNWICK_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.manifest)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${TARNWICK_MANIFEST}
                   @ONLY)
    set(TARNWICK_ICON_LINE "")
    if(arg_ICON)
        set(TARNWICK_ICON_LINE "1 ICON \"${arg_ICON}\"")
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/generated/${target}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${arg_ICON};${TARNWICK_MANIFEST}")
    target_sources(${target} PRIVATE ${rc})
    string(REPLACE "." ";" version ${arg_WINDOWS})
    list(GET version 0 major)
    list(GET version 1 minor)
    target_link_options(${target} PRIVATE
                        -Wl,--major-os-version,${major},--minor-os-version,${minor}
                        -Wl,--major-subsystem-version,${major},--minor-subsystem-version,${minor})
endfunction()
