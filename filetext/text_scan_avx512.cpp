// AVX-512 kernels of the file-text engine, for processors with AVX-512BW: the vector
// kernels of text_scan_generic.h on 64-byte vectors, whose tests give bit masks.
// The whole file after its includes is one target region, and the set is chosen at
// run time, so the program still runs on any x86 processor; elsewhere the set does
// not exist. Loads and stores are unaligned throughout.
#include "filetext/text_scan.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "filetext/target_region.h"
#include "filetext/text_scan_bytes.h"

FILETEXT_TARGET_REGION("avx512f,avx512bw,popcnt")

namespace filetext::avx512 {
namespace {

constexpr std::size_t kVector = 64;
using TMask = std::uint64_t;

struct TVector {
  __m512i V;
};
// A bit for each byte for which a test holds, and for each 16-bit unit. Both stay in
// mask registers, combined and tested by the mask instructions: a 32-bit build can
// move a 64-bit mask to its general registers only through memory, and a mask
// widened or narrowed in C++ goes there too.
struct TFlags {
  __mmask64 K;
};
struct TFlags16 {
  __mmask32 K;
};

inline TVector Load(const std::uint8_t* At) { return {_mm512_loadu_si512(At)}; }
inline void Store(std::uint64_t* At, TVector Vector) { _mm512_storeu_si512(At, Vector.V); }
inline TVector Splat(std::uint8_t Byte) { return {_mm512_set1_epi8(static_cast<char>(Byte))}; }
inline TVector Splat16(std::uint16_t Unit) { return {_mm512_set1_epi16(static_cast<short>(Unit))}; }

// A 16-entry table for Lookup, in every 128-bit lane of the register.
inline TVector Table(const std::uint8_t (&Entries)[16]) {
  std::uint8_t Repeated[kVector];
  for (std::size_t i = 0; i < kVector; ++i) Repeated[i] = Entries[i % 16];
  return Load(Repeated);
}
// The entries of Table at the indices 0 to 15 in each byte of Index.
inline TVector Lookup(TVector Table, TVector Index) { return {_mm512_shuffle_epi8(Table.V, Index.V)}; }

inline TVector operator&(TVector A, TVector B) { return {_mm512_and_si512(A.V, B.V)}; }
inline TVector operator|(TVector A, TVector B) { return {_mm512_or_si512(A.V, B.V)}; }
inline TVector operator^(TVector A, TVector B) { return {_mm512_xor_si512(A.V, B.V)}; }
inline TFlags operator&(TFlags A, TFlags B) { return {_kand_mask64(A.K, B.K)}; }
inline TFlags operator^(TFlags A, TFlags B) { return {_kxor_mask64(A.K, B.K)}; }
inline TFlags16 operator^(TFlags16 A, TFlags16 B) { return {_kxor_mask32(A.K, B.K)}; }

inline TVector HighNibbles(TVector Input) { return {_mm512_and_si512(_mm512_srli_epi16(Input.V, 4), Splat(0x0F).V)}; }
inline TVector LowNibbles(TVector Input) { return Input & Splat(0x0F); }
// Each byte of A less that of B, or 0 where it is smaller.
inline TVector SubSat(TVector A, TVector B) { return {_mm512_subs_epu8(A.V, B.V)}; }
inline TVector Min(TVector A, TVector B) { return {_mm512_min_epu8(A.V, B.V)}; }
inline TVector Max(TVector A, TVector B) { return {_mm512_max_epu8(A.V, B.V)}; }
inline TVector Min16(TVector A, TVector B) { return {_mm512_min_epu16(A.V, B.V)}; }

inline TFlags Equal(TVector A, TVector B) { return {_mm512_cmpeq_epi8_mask(A.V, B.V)}; }
inline TFlags16 Equal16(TVector A, TVector B) { return {_mm512_cmpeq_epi16_mask(A.V, B.V)}; }
inline TFlags AtLeast(TVector Input, std::uint8_t Least) { return {_mm512_cmpge_epu8_mask(Input.V, Splat(Least).V)}; }
// The bytes below Limit as signed numbers: 80..BF are those below C0.
inline TFlags SignedBelow(TVector Input, std::uint8_t Limit) {
  return {_mm512_cmplt_epi8_mask(Input.V, Splat(Limit).V)};
}

inline TMask Bits(TFlags Flags) { return Flags.K; }
// The top bit of each byte.
inline TMask TopBits(TVector Input) { return _mm512_movepi8_mask(Input.V); }
inline bool Any(TVector Input) { return _mm512_test_epi8_mask(Input.V, Input.V) != 0; }
inline bool Any(TFlags Flags) { return _kortestz_mask64_u8(Flags.K, Flags.K) == 0; }
inline bool Any(TFlags16 Flags) { return _kortestz_mask32_u8(Flags.K, Flags.K) == 0; }

// Counters: one more in each eight-bit (16-bit) counter whose flag is set.
inline TVector Tally(TVector Counts, TFlags Flags) {
  return {_mm512_mask_sub_epi8(Counts.V, Flags.K, Counts.V, _mm512_set1_epi8(-1))};
}
inline TVector Tally16(TVector Counts, TFlags16 Flags) {
  return {_mm512_mask_sub_epi16(Counts.V, Flags.K, Counts.V, _mm512_set1_epi16(-1))};
}
inline TVector AddBytes(TVector Counts, TVector More) { return {_mm512_add_epi8(Counts.V, More.V)}; }
// The eight-bit (16-bit) counters of Counts added to the 64-bit sums of Sums.
inline TVector SumBytes(TVector Sums, TVector Counts) {
  return {_mm512_add_epi64(Sums.V, _mm512_sad_epu8(Counts.V, _mm512_setzero_si512()))};
}
// (The masked shift, as every intrinsic here, takes no operand left unset: GCC 12
// warns of the unset operand of the unmasked one.)
inline TVector SumWords(TVector Sums, TVector Counts) {
  const __m512i Pairs = _mm512_madd_epi16(Counts.V, _mm512_set1_epi16(1));
  const __m512i Low = _mm512_and_si512(Pairs, _mm512_set1_epi64(0xFFFFFFFF));
  const __m512i High = _mm512_maskz_srli_epi64(0xFF, Pairs, 32);
  return {_mm512_add_epi64(Sums.V, _mm512_add_epi64(Low, High))};
}

}  // namespace
}  // namespace filetext::avx512

#define FILETEXT_VECTOR_SET avx512
#include "filetext/text_scan_generic.h"
#undef FILETEXT_VECTOR_SET

FILETEXT_TARGET_REGION_END

namespace filetext {

const TScanKernels* Avx512ScanKernels() {
  static const bool Supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("popcnt") != 0;
  }();
  static const TScanKernels Kernels{"avx512", avx512::CountBytes, avx512::CountUtf8, avx512::CountUtf8Replacing,
                                    avx512::ValidUtf8, avx512::CountUnits16};
  return Supported ? &Kernels : nullptr;
}

}  // namespace filetext

#else

namespace filetext {
const TScanKernels* Avx512ScanKernels() { return nullptr; }
}  // namespace filetext

#endif
