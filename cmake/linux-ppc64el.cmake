# Cross build for 64-bit little-endian POWER Linux (Debian ppc64el; char unsigned,
# terminal settings laid out and numbered otherwise than on x86), tests under
# qemu-ppc64le-static.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(ZEICHENWERT_CROSS_TRIPLET powerpc64le-linux-gnu)
set(ZEICHENWERT_CROSS_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
