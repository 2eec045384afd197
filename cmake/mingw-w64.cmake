# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# so std::thread works over winpthreads), run under wine:
#
#   cmake -S . -B build/windows -G Ninja -DREPLIVO_GUI=OFF \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# Everything is linked statically: the programs and tests then import only
# system DLLs, which wine provides. (A test that needs libstdc++'s DLL fails
# under wine with exit code 53 and, with wine's messages off, no word why.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(REPLIVO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${REPLIVO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${REPLIVO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${REPLIVO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${REPLIVO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest and the test discovery run the .exe files through wine, with a prefix
# of the build folder's own (never the home folder's) and wine's chatter off
# except for a DLL that cannot be found. LANG must name UTF-8, or non-ASCII
# Linux file names reach the program mangled.
find_program(REPLIVO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT REPLIVO_WINE64)
  find_program(REPLIVO_WINE64 NAMES wine64 wine)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all,err+module LANG=C.UTF-8
        WINEDLLOVERRIDES=mscoree,mshtml= ${REPLIVO_WINE64})
# Listing a test's cases at build time would start wine (and create its
# prefix) inside the build; list them when ctest runs instead.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
