# Cross build for IBM Z Linux (Debian s390x; big-endian, char unsigned), tests under
# qemu-s390x-static.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZEICHENWERT_CROSS_TRIPLET s390x-linux-gnu)
set(ZEICHENWERT_CROSS_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
