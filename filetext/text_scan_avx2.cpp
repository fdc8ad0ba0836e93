// AVX2 kernels of the file-text engine: the vector kernels of text_scan_generic.h
// on 32-byte vectors. The whole file after its includes is one target region, and
// the set is chosen at run time, so the program still runs on any x86 processor;
// elsewhere the set does not exist. Loads and stores are unaligned throughout: the
// stack of 64-bit Windows is only 16-byte aligned.
#include "filetext/text_scan.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "filetext/target_region.h"
#include "filetext/text_scan_bytes.h"

FILETEXT_TARGET_REGION("avx2,popcnt")

namespace filetext::avx2 {
namespace {

constexpr std::size_t kVector = 32;
using TMask = std::uint32_t;

struct TVector {
  __m256i V;
};
// 0xFF in each byte (or 16-bit unit) for which a test holds, 0 in the others.
struct TFlags {
  __m256i V;
};

inline TVector Load(const std::uint8_t* At) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(At))}; }
inline void Store(std::uint64_t* At, TVector Vector) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(At), Vector.V); }
inline TVector Splat(std::uint8_t Byte) { return {_mm256_set1_epi8(static_cast<char>(Byte))}; }
inline TVector Splat16(std::uint16_t Unit) { return {_mm256_set1_epi16(static_cast<short>(Unit))}; }

// A 16-entry table for Lookup, in both halves of the register.
inline TVector Table(const std::uint8_t (&Entries)[16]) {
  return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Entries)))};
}
// The entries of Table at the indices 0 to 15 in each byte of Index.
inline TVector Lookup(TVector Table, TVector Index) { return {_mm256_shuffle_epi8(Table.V, Index.V)}; }

inline TVector operator&(TVector A, TVector B) { return {_mm256_and_si256(A.V, B.V)}; }
inline TVector operator|(TVector A, TVector B) { return {_mm256_or_si256(A.V, B.V)}; }
inline TVector operator^(TVector A, TVector B) { return {_mm256_xor_si256(A.V, B.V)}; }
inline TFlags operator&(TFlags A, TFlags B) { return {_mm256_and_si256(A.V, B.V)}; }
inline TFlags operator^(TFlags A, TFlags B) { return {_mm256_xor_si256(A.V, B.V)}; }

inline TVector HighNibbles(TVector Input) { return {_mm256_and_si256(_mm256_srli_epi16(Input.V, 4), Splat(0x0F).V)}; }
inline TVector LowNibbles(TVector Input) { return Input & Splat(0x0F); }
// Each byte of A less that of B, or 0 where it is smaller.
inline TVector SubSat(TVector A, TVector B) { return {_mm256_subs_epu8(A.V, B.V)}; }
inline TVector Min(TVector A, TVector B) { return {_mm256_min_epu8(A.V, B.V)}; }
inline TVector Max(TVector A, TVector B) { return {_mm256_max_epu8(A.V, B.V)}; }
inline TVector Min16(TVector A, TVector B) { return {_mm256_min_epu16(A.V, B.V)}; }

inline TFlags Equal(TVector A, TVector B) { return {_mm256_cmpeq_epi8(A.V, B.V)}; }
inline TFlags Equal16(TVector A, TVector B) { return {_mm256_cmpeq_epi16(A.V, B.V)}; }
inline TFlags AtLeast(TVector Input, std::uint8_t Least) {
  return {_mm256_cmpeq_epi8(_mm256_max_epu8(Input.V, Splat(Least).V), Input.V)};
}
// The bytes below Limit as signed numbers: 80..BF are those below C0.
inline TFlags SignedBelow(TVector Input, std::uint8_t Limit) { return {_mm256_cmpgt_epi8(Splat(Limit).V, Input.V)}; }

inline TMask Bits(TFlags Flags) { return static_cast<TMask>(_mm256_movemask_epi8(Flags.V)); }
// The top bit of each byte.
inline TMask TopBits(TVector Input) { return static_cast<TMask>(_mm256_movemask_epi8(Input.V)); }
inline bool Any(TVector Input) { return _mm256_testz_si256(Input.V, Input.V) == 0; }
inline bool Any(TFlags Flags) { return _mm256_testz_si256(Flags.V, Flags.V) == 0; }

// Counters: one more in each eight-bit (16-bit) counter whose flag is set.
inline TVector Tally(TVector Counts, TFlags Flags) { return {_mm256_sub_epi8(Counts.V, Flags.V)}; }
inline TVector Tally16(TVector Counts, TFlags Flags) { return {_mm256_sub_epi16(Counts.V, Flags.V)}; }
inline TVector AddBytes(TVector Counts, TVector More) { return {_mm256_add_epi8(Counts.V, More.V)}; }
// The eight-bit (16-bit) counters of Counts added to the 64-bit sums of Sums.
inline TVector SumBytes(TVector Sums, TVector Counts) {
  return {_mm256_add_epi64(Sums.V, _mm256_sad_epu8(Counts.V, _mm256_setzero_si256()))};
}
inline TVector SumWords(TVector Sums, TVector Counts) {
  const __m256i Pairs = _mm256_madd_epi16(Counts.V, _mm256_set1_epi16(1));
  const __m256i Low = _mm256_and_si256(Pairs, _mm256_set1_epi64x(0xFFFFFFFF));
  return {_mm256_add_epi64(Sums.V, _mm256_add_epi64(Low, _mm256_srli_epi64(Pairs, 32)))};
}

}  // namespace
}  // namespace filetext::avx2

#define FILETEXT_VECTOR_SET avx2
#include "filetext/text_scan_generic.h"
#undef FILETEXT_VECTOR_SET

FILETEXT_TARGET_REGION_END

namespace filetext {

const TScanKernels* Avx2ScanKernels() {
  static const bool Supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }();
  static const TScanKernels Kernels{"avx2", avx2::CountBytes, avx2::CountUtf8, avx2::CountUtf8Replacing,
                                    avx2::ValidUtf8, avx2::CountUnits16};
  return Supported ? &Kernels : nullptr;
}

}  // namespace filetext

#else

namespace filetext {
const TScanKernels* Avx2ScanKernels() { return nullptr; }
}  // namespace filetext

#endif
