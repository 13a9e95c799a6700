// Small fixed-width SIMD values for the occluder's walk: four doubles, eight
// floats, and their lane masks. Every lane is a fixed-width type, so a mask of
// four doubles is four 64-bit lanes on every platform (a `long` is 32 bits on
// Windows, which would make it eight). GCC and Clang vector extensions underneath:
// the same source is SSE2 in the default build and AVX2 in the walk's AVX2 variant.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if !defined(__GNUC__)
#error "the occluder's walk needs the GCC or Clang vector extensions"
#endif

#define QUEMBRA_INLINE inline __attribute__((always_inline))

// Code built a second time for AVX2 where the compiler can target it; the caller
// picks the variant by what the processor has.
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#define QUEMBRA_WALK_AVX2 1
#define QUEMBRA_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define QUEMBRA_WALK_AVX2 0
#endif

// Passing 256-bit values changed ABI long ago; every use here is inlined.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quembra::core::detail {

// A member alias, since GCC drops attributes on an alias template.
template <class Lane, int N>
struct Native {
  using type [[gnu::vector_size(sizeof(Lane) * N)]] = Lane;
};
template <class Lane, int N>
using NativeVector = typename Native<Lane, N>::type;

// A lane mask: all bits set in a lane that holds, none in one that does not.
template <class Lane, int N>
struct Mask {
  NativeVector<Lane, N> v;

  // Every lane set, as a comparison of a value with itself: GCC builds a filled
  // constant lane by lane.
  static QUEMBRA_INLINE Mask all() {
    const NativeVector<Lane, N> zero{};
    return {zero == zero};
  }
  friend QUEMBRA_INLINE Mask operator&(const Mask& a, const Mask& b) { return {a.v & b.v}; }
  QUEMBRA_INLINE Mask& operator&=(const Mask& b) {
    v &= b.v;
    return *this;
  }
  // Bit i set when lane i holds. On x86 the lanes' sign bits are read two
  // 128-bit halves at a time rather than lane by lane.
  QUEMBRA_INLINE unsigned bits() const {
#if defined(__SSE2__)
    if constexpr (sizeof(v) == 32 && sizeof(Lane) == 8) {
      __m128d half[2];
      std::memcpy(half, &v, sizeof half);
      return static_cast<unsigned>(_mm_movemask_pd(half[0])) | (static_cast<unsigned>(_mm_movemask_pd(half[1])) << 2);
    } else if constexpr (sizeof(v) == 32 && sizeof(Lane) == 4) {
      __m128 half[2];
      std::memcpy(half, &v, sizeof half);
      return static_cast<unsigned>(_mm_movemask_ps(half[0])) | (static_cast<unsigned>(_mm_movemask_ps(half[1])) << 4);
    }
#endif
    unsigned out = 0;
    for (int i = 0; i < N; ++i) out |= static_cast<unsigned>(v[i] & (Lane{1} << i));
    return out;
  }
};

template <class Real, class MaskLane, int N>
struct Pack {
  static_assert(sizeof(Real) == sizeof(MaskLane), "a mask lane is as wide as its value lane");
  using MaskType = Mask<MaskLane, N>;
  NativeVector<Real, N> v;

  QUEMBRA_INLINE Pack() = default;
  QUEMBRA_INLINE Pack(NativeVector<Real, N> native) : v(native) {}
  // One value in every lane: lane 0 shuffled into all, which GCC broadcasts where
  // it builds {x, x, ...} lane by lane.
  QUEMBRA_INLINE Pack(Real x) {  // NOLINT: a scalar widens implicitly, as in the formulas
    static_assert(N == 4 || N == 8, "a broadcast is written out for four or eight lanes");
    const NativeVector<Real, N> first{x};
    if constexpr (N == 4) {
      v = __builtin_shufflevector(first, first, 0, 0, 0, 0);
    } else {
      v = __builtin_shufflevector(first, first, 0, 0, 0, 0, 0, 0, 0, 0);
    }
  }
  static QUEMBRA_INLINE Pack load(const Real* p) {
    Pack out;
    std::memcpy(&out.v, p, sizeof out.v);
    return out;
  }
  QUEMBRA_INLINE void store(Real* p) const { std::memcpy(p, &v, sizeof v); }
  QUEMBRA_INLINE Real operator[](int i) const { return v[i]; }

  friend QUEMBRA_INLINE Pack operator+(const Pack& a, const Pack& b) { return {a.v + b.v}; }
  friend QUEMBRA_INLINE Pack operator-(const Pack& a, const Pack& b) { return {a.v - b.v}; }
  friend QUEMBRA_INLINE Pack operator*(const Pack& a, const Pack& b) { return {a.v * b.v}; }
  friend QUEMBRA_INLINE Pack operator/(const Pack& a, const Pack& b) { return {a.v / b.v}; }
  friend QUEMBRA_INLINE Pack operator-(const Pack& a) { return {-a.v}; }
  friend QUEMBRA_INLINE MaskType operator<(const Pack& a, const Pack& b) { return {a.v < b.v}; }
  friend QUEMBRA_INLINE MaskType operator<=(const Pack& a, const Pack& b) { return {a.v <= b.v}; }
  friend QUEMBRA_INLINE MaskType operator>(const Pack& a, const Pack& b) { return {a.v > b.v}; }
  friend QUEMBRA_INLINE MaskType operator>=(const Pack& a, const Pack& b) { return {a.v >= b.v}; }

  // a where the mask holds, b elsewhere.
  friend QUEMBRA_INLINE Pack select(const MaskType& m, const Pack& a, const Pack& b) { return {m.v ? a.v : b.v}; }
  friend QUEMBRA_INLINE Pack min(const Pack& a, const Pack& b) { return {a.v < b.v ? a.v : b.v}; }
  friend QUEMBRA_INLINE Pack max(const Pack& a, const Pack& b) { return {a.v > b.v ? a.v : b.v}; }
  // The sign bit cleared, as one bitwise and.
  friend QUEMBRA_INLINE Pack abs(const Pack& a) {
    using Bits = NativeVector<MaskLane, N>;
    constexpr MaskLane magnitude = std::numeric_limits<MaskLane>::max();  // all but the sign bit
    return {reinterpret_cast<NativeVector<Real, N>>(reinterpret_cast<Bits>(a.v) & magnitude)};
  }
};

using Double4 = Pack<double, std::int64_t, 4>;
using Float8 = Pack<float, std::int32_t, 8>;
using Mask4 = Double4::MaskType;
using Mask8 = Float8::MaskType;

static_assert(sizeof(Double4) == 32 && sizeof(Float8) == 32 && sizeof(Mask4) == 32 && sizeof(Mask8) == 32,
              "each value is one 256-bit register");

}  // namespace quembra::core::detail
