# Cross build for 32-bit ARM Linux (Debian armhf: ARMv7 with hardware floating point,
# as 32-bit Raspberry Pi systems run), tests under qemu-arm-static.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ZEICHENWERT_CROSS_TRIPLET arm-linux-gnueabihf)
set(ZEICHENWERT_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
