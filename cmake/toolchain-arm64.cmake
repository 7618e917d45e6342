# Cross-compiles for 64-bit ARM (the phones' processor) with Debian's cross compiler and the
# :arm64 multiarch packages beside the native ones; programs built for it run under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for the arm64 packages")
# libpq-dev cannot be installed for two architectures at once: its headers are the native
# package's (the same on both 64-bit targets), the library is libpq5:arm64.
set(ENV{PKG_CONFIG_PATH} "${CMAKE_CURRENT_LIST_DIR}/arm64")

# Test discovery and ctest run the arm64 programs through the emulator (the arm64 C library
# beside the native one serves as its root).
find_program(ZUMBLO_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64)
if(ZUMBLO_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZUMBLO_QEMU_AARCH64})
endif()

# Programs (the emulator, the generator, the JDK's headers) are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
