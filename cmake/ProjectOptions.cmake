# Warnings and sanitizers as interface targets that each target links PRIVATE.
add_library(tarnwick_warnings INTERFACE)
target_compile_options(tarnwick_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                       -Wconversion)
# A function that no header declares must be file-local, where the compiler
# sees whether anything calls it (-Wunused-function).
target_compile_options(tarnwick_warnings INTERFACE
                       $<$<CXX_COMPILER_ID:GNU>:-Wmissing-declarations>
                       $<$<CXX_COMPILER_ID:Clang,AppleClang>:-Wmissing-prototypes>)
if(TARNWICK_WERROR)
    target_compile_options(tarnwick_warnings INTERFACE -Werror)
endif()

add_library(tarnwick_sanitizers INTERFACE)
if(TARNWICK_SANITIZE)
    target_compile_options(tarnwick_sanitizers INTERFACE -fsanitize=address,undefined
                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(tarnwick_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
