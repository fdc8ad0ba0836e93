# Cross build for 32-bit x86 Linux (Debian i386: 32-bit pointers, 64-bit file offsets,
# the x86 vector kernels compiled for 32-bit mode and chosen at run time as on amd64).
# An x86-64 kernel often runs 32-bit programs itself: the tests then run natively,
# else under qemu-i386-static (linux-cross.cmake tries a small program first).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZEICHENWERT_CROSS_TRIPLET i686-linux-gnu)
set(ZEICHENWERT_CROSS_QEMU qemu-i386-static)
set(ZEICHENWERT_CROSS_MAY_RUN_NATIVELY ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
