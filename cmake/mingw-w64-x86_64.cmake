# Cross-builds for 64-bit Windows with Debian's mingw-w64 and runs what it
# builds (tests, test discovery) through Wine:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MNEMOVA_MINGW_TRIPLE x86_64-w64-mingw32)
# The -posix compilers: their libstdc++ has std::thread and the other
# threading parts that GoogleTest uses.
set(CMAKE_C_COMPILER ${MNEMOVA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MNEMOVA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MNEMOVA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MNEMOVA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ runtimes and winpthreads linked in, so that each program runs
# alone, with no DLL of the compiler's to find beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# zlib likewise: Debian's libz-mingw-w64-dev also has an import library for its DLL.
set(ZLIB_USE_STATIC_LIBS ON)

find_program(MNEMOVA_WINE NAMES wine wine64)
if(MNEMOVA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MNEMOVA_WINE})
endif()
