# Language level, warnings and target definitions shared by every product and test target.
add_library(zeichenwert_settings INTERFACE)
target_compile_features(zeichenwert_settings INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(zeichenwert_settings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor)
if(ZEICHENWERT_WERROR)
  target_compile_options(zeichenwert_settings INTERFACE -Werror)
endif()
if(WIN32)
  target_compile_definitions(zeichenwert_settings INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
  # The exe runs alone, without the MinGW runtime DLLs beside it, and starts without
  # loading any of them.
  target_link_options(zeichenwert_settings INTERFACE -static)
  # The PE header's time stamp is 0, not the time of the link, so that the same sources
  # give the same exe. (The strip that packing runs writes SOURCE_DATE_EPOCH there:
  # PackageDate.cmake.)
  target_link_options(zeichenwert_settings INTERFACE LINKER:--no-insert-timestamp)
  # The 64-bit Windows stack is aligned to 16 bytes only, and GCC does not realign it
  # for a 32- or 64-byte vector that it spills: an aligned move there faults. The
  # assembler writes every aligned vector move as its unaligned twin, which costs
  # nothing on aligned data. (Debian's MinGW-w64 GCC writes unaligned moves itself;
  # this keeps the exe safe when built with a GCC that does not.)
  target_compile_options(zeichenwert_settings INTERFACE -Wa,-muse-unaligned-vector-move)
else()
  # 64-bit file offsets in every file of the build, GoogleTest's sources included, so
  # that all agree on off_t and struct stat: on a 32-bit C library stat, open and fstat
  # then work on files of 2 GiB and more instead of failing with EOVERFLOW. 64-bit
  # targets have them anyway; platform/posix checks the width at compile time.
  add_compile_definitions(_FILE_OFFSET_BITS=64)
  # How the programs are linked on Linux. Scripts call zeichenwert once per character,
  # so its start-up is most of its cost, and loading the shared C++ runtime costs more
  # than a lookup in a small file:
  #   dynamic         shared C, C++ and libgcc runtimes; for the sanitizer and fuzz
  #                   builds, whose runtimes need them shared.
  #   static-runtime  the C++ runtime and libgcc linked in, the C library shared: the
  #                   program loads what /bin/true loads, yet relocating it costs
  #                   about a third more than /bin/true's start.
  #   static-pie      everything linked in, still position independent: it loads no
  #                   shared library and starts faster than /bin/true. The release
  #                   and arm64 builds use it, and so their packages.
  #   static          everything linked in, at a fixed address: for a target whose C
  #                   library has no start file for a static PIE (rcrt1.o), as
  #                   Debian 12's armhf has none (the armhf build and its package).
  #                   The default of a cross build: its programs run under
  #                   qemu-user, and this machine registers no binfmt handler that
  #                   would find the target's shared libraries.
  if(CMAKE_CROSSCOMPILING)
    set(link_default static)
  else()
    set(link_default dynamic)
  endif()
  set(ZEICHENWERT_LINK ${link_default} CACHE STRING "Linking of the programs: dynamic, static-runtime, static-pie or static")
  set_property(CACHE ZEICHENWERT_LINK PROPERTY STRINGS dynamic static-runtime static-pie static)
  if(ZEICHENWERT_LINK STREQUAL "static-runtime")
    target_link_options(zeichenwert_settings INTERFACE -static-libstdc++ -static-libgcc)
  elseif(ZEICHENWERT_LINK STREQUAL "static-pie")
    # With -static as well, GCC links the start file of a fixed-address program into
    # the PIE, which then crashes at start.
    if(" ${CMAKE_EXE_LINKER_FLAGS} " MATCHES " -static ")
      message(FATAL_ERROR "CMAKE_EXE_LINKER_FLAGS holds -static, which breaks a static PIE: "
                          "remove it, or the build folder if an older toolchain file put it there")
    endif()
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    target_link_options(zeichenwert_settings INTERFACE -static-pie)
  elseif(ZEICHENWERT_LINK STREQUAL "static")
    target_link_options(zeichenwert_settings INTERFACE -static)
  elseif(NOT ZEICHENWERT_LINK STREQUAL "dynamic")
    message(FATAL_ERROR "ZEICHENWERT_LINK must be dynamic, static-runtime, static-pie or static, not ${ZEICHENWERT_LINK}")
  endif()

  # Hardening as Debian builds its packages: checked C library calls, a stack
  # protector, relocations read-only and bound at start. The optimised Linux presets
  # set it, so the packages are made from builds whose tests ran as they ship.
  # _FORTIFY_SOURCE needs optimisation.
  option(ZEICHENWERT_HARDEN "Harden the programs as Debian's packages are (optimised builds)" OFF)
  if(ZEICHENWERT_HARDEN)
    target_compile_definitions(zeichenwert_settings INTERFACE _FORTIFY_SOURCE=2)
    target_compile_options(zeichenwert_settings INTERFACE -fstack-protector-strong)
    target_link_options(zeichenwert_settings INTERFACE LINKER:-z,relro LINKER:-z,now)
  endif()

  # Where the processor has no instruction for an atomic operation (GCC 12 for
  # riscv64: an exchange of std::atomic<bool>, narrower than 32 bits), the compiler
  # calls libatomic, which only a program linked with it finds.
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles("#include <atomic>
    std::atomic<bool> Flag;
    int main() { return Flag.exchange(true) ? 1 : 0; }" ZEICHENWERT_ATOMICS_INLINE)
  if(NOT ZEICHENWERT_ATOMICS_INLINE)
    target_link_libraries(zeichenwert_settings INTERFACE atomic)
  endif()
endif()

# Sanitizers for every target, as -fsanitize= takes them: the asan and fuzz presets
# set address;undefined. The first finding ends the program, and frame pointers
# keep the reported stacks whole.
if(ZEICHENWERT_FUZZ)
  set(sanitize_default "address;undefined")
else()
  set(sanitize_default "")
endif()
set(ZEICHENWERT_SANITIZE "${sanitize_default}" CACHE STRING
  "Sanitizers for every target, e.g. address;undefined (empty: none)")
if(ZEICHENWERT_SANITIZE)
  list(JOIN ZEICHENWERT_SANITIZE "," sanitizers)
  target_compile_options(zeichenwert_settings INTERFACE
    -fsanitize=${sanitizers} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(zeichenwert_settings INTERFACE -fsanitize=${sanitizers})
  # The sanitizers report faults (SIGSEGV, SIGBUS, ...) themselves: the terminal's
  # signal handlers leave those signals to them.
  target_compile_definitions(zeichenwert_settings INTERFACE ZEICHENWERT_SANITIZED)
endif()
