#pragma once

// A region of a source file whose functions are compiled for an instruction set
// beyond the build's baseline, for kernels chosen at run time:
//
//   #include ...everything the file needs...
//   FILETEXT_TARGET_REGION("avx2,popcnt")
//   ...the kernel's own functions...
//   FILETEXT_TARGET_REGION_END
//
// Every header is included before the region opens: an inline function of a shared
// header compiled inside the region would be a copy with the wider instructions,
// and the linker may hand that copy to code that runs on any processor. The code
// that asks the processor what it supports stays outside the region for the same
// reason. GCC takes the target as a pragma; clang ignores that pragma (and then
// rejects the intrinsics), so it gets the target as an attribute of every function
// in the region.

#define FILETEXT_PRAGMA(Text) _Pragma(#Text)

#if defined(__clang__)
#define FILETEXT_TARGET_REGION(Target) \
  FILETEXT_PRAGMA(clang attribute push(__attribute__((target(Target))), apply_to = function))
#define FILETEXT_TARGET_REGION_END FILETEXT_PRAGMA(clang attribute pop)
#else
#define FILETEXT_TARGET_REGION(Target) FILETEXT_PRAGMA(GCC push_options) FILETEXT_PRAGMA(GCC target(Target))
#define FILETEXT_TARGET_REGION_END FILETEXT_PRAGMA(GCC pop_options)
#endif
