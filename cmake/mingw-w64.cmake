# Cross-builds the Windows programs with mingw-w64 (posix threads) on Linux:
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# Programs are linked static, so they need no DLL of the toolchain; tests run
# through Wine when CTest starts them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SEMBRIX_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${SEMBRIX_MINGW_PREFIX}-gcc-posix ${SEMBRIX_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${SEMBRIX_MINGW_PREFIX}-g++-posix ${SEMBRIX_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${SEMBRIX_MINGW_PREFIX}-windres)

# Libraries and headers for the target only; programs from the build machine.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${SEMBRIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The tests run through Wine: the project's CMakeLists sets it up as the
# emulator, with a Wine prefix of its own inside the build folder.
