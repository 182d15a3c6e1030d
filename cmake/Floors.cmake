# The core's floors, each a library of its own: io, then image on it,
# settings on image (its writes go through the image floor's one locked
# replace), edit on image, and display, the words, on top. A floor sees its own headers and
# those of the floors it links, and no others: each floor's folder is reached
# through a link of its own in the build tree, so an include of a floor above
# is not found and the build fails.
function(tarnwick_floor name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
    set(root ${PROJECT_BINARY_DIR}/floors/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
    add_library(tarnwick_${name} STATIC ${arg_SOURCES})
    target_include_directories(tarnwick_${name} PUBLIC ${root})
    target_link_libraries(tarnwick_${name} PUBLIC ${arg_LINKS} tarnwick_sanitizers
                          PRIVATE tarnwick_warnings)
endfunction()
