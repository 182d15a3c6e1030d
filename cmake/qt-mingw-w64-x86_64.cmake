# Builds Qt itself for 64-bit Windows (scripts/build-qt-windows.sh), with
# the program's compilers and flags.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-compilers.cmake)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
