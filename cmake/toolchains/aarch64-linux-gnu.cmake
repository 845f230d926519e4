# Cross build for 64-bit ARM Linux (phones of the PinePhone and Librem 5 class, arm64 boards) on
# a Debian machine of another processor, against Debian's own arm64 packages: multiarch puts
# their libraries in /usr/lib/aarch64-linux-gnu and their headers in /usr/include, so the
# system root is the machine's own "/" (scripts/setup installs crossbuild-essential-arm64 and
# the -dev packages as :arm64). The arm64 preset uses this file:
#   cmake --preset arm64 && cmake --build --preset arm64
# Programs the build itself runs (flatc; the content tools are Python) are the build machine's.
# The target's programs run under qemu-user where it is installed: the build's test discovery,
# ctest and the manual pages go through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BRAWLER_TARGET_TRIPLET aarch64-linux-gnu)
set(BRAWLER_DEBIAN_ARCH arm64)  # the packages' Architecture (scripts/package arm64)

set(CMAKE_C_COMPILER ${BRAWLER_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${BRAWLER_TARGET_TRIPLET}-g++)
# CMake looks in lib/<architecture> of each prefix: /usr/lib/aarch64-linux-gnu, its cmake/ and
# pkgconfig/ folders, never the build machine's /usr/lib/x86_64-linux-gnu.
set(CMAKE_LIBRARY_ARCHITECTURE ${BRAWLER_TARGET_TRIPLET})

# pkg-config reads the arm64 .pc files alone (and the architecture-independent ones).
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${BRAWLER_TARGET_TRIPLET}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The emulator for the target's programs: qemu-aarch64-static, found on the build machine; unset
# when qemu is not there (the build still works, the tests cannot run). The programs load
# Debian's arm64 C library (libc6:arm64, which the -dev packages bring) with its own loader,
# /lib/ld-linux-aarch64.so.1, as on a phone. Only without it does qemu take the cross
# toolchain's (-L /usr/aarch64-linux-gnu): its loader with the other package's libc.so.6 is a
# mismatched pair (2.36-8cross1 and 2.36-9+deb12u15 on Debian 12) in which the first thread a
# program starts never runs.
find_program(BRAWLER_QEMU NAMES qemu-aarch64-static qemu-aarch64)
if(BRAWLER_QEMU AND EXISTS /lib/ld-linux-aarch64.so.1)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRAWLER_QEMU}
      CACHE STRING "How the build machine runs an arm64 program")
elseif(BRAWLER_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRAWLER_QEMU} -L /usr/${BRAWLER_TARGET_TRIPLET}
      CACHE STRING "How the build machine runs an arm64 program")
endif()
