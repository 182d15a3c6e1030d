# Cross-build for 64-bit Windows, linked statically so the programs run under
# Wine or on Windows without the compiler's DLLs. Test programs run through
# Wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake)

# Libraries and headers only from the compiler's own root and the staged
# prefix (TARNWICK_WINDOWS_PREFIX): /usr/include would pull glibc in.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TARNWICK_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TARNWICK_WINDOWS_PREFIX})

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian puts wine64 outside PATH.
find_program(TARNWICK_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(TARNWICK_WINE NAMES wine64 wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_WINE})
