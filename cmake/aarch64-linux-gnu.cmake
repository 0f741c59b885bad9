# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu toolchain. Libraries
# and headers come from Debian's arm64 multiarch packages (/usr/lib/aarch64-linux-gnu,
# /usr/include); the test programs run under qemu's user-mode emulator (set in the root
# CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
