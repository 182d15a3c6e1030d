# Builds each probe of the table in PROBES and says which did not do what
# the table expects. A row is "target text builds": a probe that must not
# build must fail with text in its output, so that it fails for its fault.
file(STRINGS ${PROBES} rows)
set(wrong "")
foreach(row IN LISTS rows)
    string(REPLACE " " ";" row "${row}")
    list(GET row 0 target)
    list(GET row 1 text)
    list(GET row 2 builds)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --config ${CONFIG}
                            --target ${target}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(builds STREQUAL "yes" AND NOT result EQUAL 0)
        string(APPEND wrong "${target}: should build (${text}), and did not:\n${out}\n")
    elseif(builds STREQUAL "no" AND result EQUAL 0)
        string(APPEND wrong "${target}: built, and should have failed on ${text}\n")
    elseif(builds STREQUAL "no")
        string(FIND "${out}" "${text}" named)
        if(named EQUAL -1)
            string(APPEND wrong "${target} failed, but not on ${text}:\n${out}\n")
        endif()
    endif()
endforeach()
if(wrong)
    message(FATAL_ERROR "${wrong}")
endif()
