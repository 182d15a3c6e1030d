# Says which includes of the file layer in the front ends (ROOT's src/cli and
# src/window) are not in ALLOWED, a file of "file header" lines, and fails
# when there is one: everything else reaches the file layer through the core.
get_filename_component(ROOT ${ROOT} ABSOLUTE)
file(STRINGS ${ALLOWED} allowed)
set(wrong "")
file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/src/cli/*.cpp ${ROOT}/src/cli/*.h
     ${ROOT}/src/window/*.cpp ${ROOT}/src/window/*.h)
if(NOT sources)
    message(FATAL_ERROR "No front end's sources under ${ROOT}")
endif()
list(SORT sources)
foreach(source IN LISTS sources)
    file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]io/")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"<]*[\"<](io/[^\">]*)[\">].*$" "\\1" header "${line}")
        list(FIND allowed "${source} ${header}" found)
        if(found EQUAL -1)
            string(APPEND wrong "${source}: ${header}\n")
        endif()
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "The front ends reach the file layer only for a platform need named in "
                        "the floors test; these go through the core instead:\n${wrong}")
endif()
