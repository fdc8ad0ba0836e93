# Cross build for 64-bit ARM Linux (Debian arm64; char is unsigned there), tests
# under qemu-aarch64-static.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZEICHENWERT_CROSS_TRIPLET aarch64-linux-gnu)
set(ZEICHENWERT_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
