# Cross build for 64-bit RISC-V Linux (Debian riscv64; char unsigned), tests under
# qemu-riscv64-static.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(ZEICHENWERT_CROSS_TRIPLET riscv64-linux-gnu)
set(ZEICHENWERT_CROSS_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
