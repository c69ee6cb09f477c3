#pragma once

#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define ORVO_FOUR_LANES 1
#else
 #define ORVO_FOUR_LANES 0
#endif

#if defined (__GNUC__) && defined (__x86_64__)
 #include <immintrin.h>
 #define ORVO_EIGHT_LANES 1
#else
 #define ORVO_EIGHT_LANES 0
#endif

// ORVO_BEGIN_AVX2 ... ORVO_END_AVX2 compiles every function between them for AVX2, whatever the
// rest of the build targets. A function's instruction set is fixed where it is defined, and
// the lambdas and the member functions of class templates in such a region must get it too, so
// the region is marked as a whole: GCC by its target pragma, clang (which ignores that pragma)
// by its own pragma that gives each function the target attribute.
#if ORVO_EIGHT_LANES && defined (__clang__)
 #define ORVO_BEGIN_AVX2 _Pragma ("clang attribute push (__attribute__ ((target (\"avx2\"))), apply_to = function)")
 #define ORVO_END_AVX2   _Pragma ("clang attribute pop")
#elif ORVO_EIGHT_LANES
 #define ORVO_BEGIN_AVX2 _Pragma ("GCC push_options") _Pragma ("GCC target (\"avx2\")")
 #define ORVO_END_AVX2   _Pragma ("GCC pop_options")
#endif

/**
    The lanes a DSP kernel runs in: one float, four in an SSE2 register or eight in an AVX2 one.

    A kernel that runs several independent filters or delay lines side by side is written once
    against these types and instantiated per width, so that the arithmetic is the same operation
    for operation at every width and the output does not depend on which width ran it. Each type
    offers the same operations: arithmetic lane by lane (never a fused multiply-add, which would
    round differently), comparisons giving a mask, selection by a mask, the int lanes the delay
    lines' positions need, and reads and writes of one sample per lane in lines of their own.

    OneLane does with plain comparisons what the registers do with masks; its min and max are
    juce::jmin and juce::jmax, so a kernel on one lane computes exactly what the scalar loops of
    the effects always did. EightLanes needs a processor with AVX2: its operations are compiled
    for it alone, so they may only run inside a function compiled for AVX2 as well, behind a
    check of the processor at run time.
*/
struct OneLane
{
    static constexpr int width = 1;
    using Float = float;
    using Int = int;
    using Mask = bool;

    static Float broadcast (float value) noexcept                   { return value; }
    static Int broadcastInt (int value) noexcept                    { return value; }
    template <typename ValueOf> static Float fromLanes (ValueOf&& valueOf) noexcept        { return valueOf (0); }
    template <typename ValueOf> static Int intFromLanes (ValueOf&& valueOf) noexcept       { return valueOf (0); }
    template <typename IsSet> static Mask maskFromLanes (IsSet&& isSet) noexcept           { return isSet (0); }

    static Float load (const float* source) noexcept                { return *source; }
    static void store (float* destination, Float value) noexcept    { *destination = value; }
    static void toLanes (Float value, float* lanes) noexcept        { lanes[0] = value; }
    static void intToLanes (Int value, int* lanes) noexcept         { lanes[0] = value; }

    /** Stores lane l at groups[l / 4][offset]: the lanes of four-lane groups kept apart. */
    static void storeByFour (float* const* groups, int offset, Float value) noexcept { groups[0][offset] = value; }

    static Float add (Float a, Float b) noexcept                    { return a + b; }
    static Float sub (Float a, Float b) noexcept                    { return a - b; }
    static Float mul (Float a, Float b) noexcept                    { return a * b; }
    static Float div (Float a, Float b) noexcept                    { return a / b; }
    static Float min (Float a, Float b) noexcept                    { return b < a ? b : a; }
    static Float max (Float a, Float b) noexcept                    { return a < b ? b : a; }
    static Float abs (Float a) noexcept                             { return std::abs (a); }

    static Mask less (Float a, Float b) noexcept                    { return a < b; }
    static Mask greater (Float a, Float b) noexcept                 { return a > b; }
    static Mask notLess (Float a, Float b) noexcept                 { return a >= b; }
    static Float select (Mask mask, Float ifSet, Float ifClear) noexcept { return mask ? ifSet : ifClear; }
    static Float keepWhere (Mask mask, Float value) noexcept        { return mask ? value : 0.0f; }
    static Float zeroWhere (Mask mask, Float value) noexcept        { return mask ? 0.0f : value; }
    static Float addWhere (Mask mask, Float a, Float b) noexcept    { return mask ? a + b : a; }
    static Float subWhere (Mask mask, Float a, Float b) noexcept    { return mask ? a - b : a; }

    static Float toFloat (Int value) noexcept                       { return (float) value; }
    static Int truncate (Float value) noexcept                      { return (int) value; }
    static Int addInt (Int a, Int b) noexcept                       { return a + b; }
    static Int subInt (Int a, Int b) noexcept                       { return a - b; }
    static Int minInt (Int a, Int b) noexcept                       { return a > b ? b : a; }
    /** a, less b where a is above `above`. */
    static Int subIntAbove (Int a, Int above, Int b) noexcept       { return a > above ? a - b : a; }

    static Float gather (float* const* buffers, Int index) noexcept { return buffers[0][index]; }
    static void scatter (float* const* buffers, Int index, Float value) noexcept { buffers[0][index] = value; }
};

#if ORVO_FOUR_LANES
struct FourLanes
{
    static constexpr int width = 4;
    using Float = __m128;
    using Int = __m128i;
    using Mask = __m128;

    static Float broadcast (float value) noexcept                   { return _mm_set1_ps (value); }
    static Int broadcastInt (int value) noexcept                    { return _mm_set1_epi32 (value); }

    template <typename ValueOf> static Float fromLanes (ValueOf&& valueOf) noexcept
    {
        return _mm_setr_ps (valueOf (0), valueOf (1), valueOf (2), valueOf (3));
    }

    template <typename ValueOf> static Int intFromLanes (ValueOf&& valueOf) noexcept
    {
        return _mm_setr_epi32 (valueOf (0), valueOf (1), valueOf (2), valueOf (3));
    }

    template <typename IsSet> static Mask maskFromLanes (IsSet&& isSet) noexcept
    {
        return _mm_castsi128_ps (_mm_setr_epi32 (-(int) isSet (0), -(int) isSet (1), -(int) isSet (2), -(int) isSet (3)));
    }

    static Float load (const float* source) noexcept                { return _mm_loadu_ps (source); }
    static void store (float* destination, Float value) noexcept    { _mm_storeu_ps (destination, value); }
    static void toLanes (Float value, float* lanes) noexcept        { _mm_storeu_ps (lanes, value); }
    static void intToLanes (Int value, int* lanes) noexcept         { _mm_storeu_si128 (reinterpret_cast<__m128i*> (lanes), value); }
    static void storeByFour (float* const* groups, int offset, Float value) noexcept { _mm_store_ps (groups[0] + offset, value); }

    static Float add (Float a, Float b) noexcept                    { return _mm_add_ps (a, b); }
    static Float sub (Float a, Float b) noexcept                    { return _mm_sub_ps (a, b); }
    static Float mul (Float a, Float b) noexcept                    { return _mm_mul_ps (a, b); }
    static Float div (Float a, Float b) noexcept                    { return _mm_div_ps (a, b); }
    static Float min (Float a, Float b) noexcept                    { return _mm_min_ps (a, b); }
    static Float max (Float a, Float b) noexcept                    { return _mm_max_ps (a, b); }
    static Float abs (Float a) noexcept                             { return _mm_and_ps (a, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }

    static Mask less (Float a, Float b) noexcept                    { return _mm_cmplt_ps (a, b); }
    static Mask greater (Float a, Float b) noexcept                 { return _mm_cmpgt_ps (a, b); }
    static Mask notLess (Float a, Float b) noexcept                 { return _mm_cmpge_ps (a, b); }
    static Float select (Mask mask, Float ifSet, Float ifClear) noexcept
    {
        return _mm_or_ps (_mm_and_ps (mask, ifSet), _mm_andnot_ps (mask, ifClear));
    }
    static Float keepWhere (Mask mask, Float value) noexcept        { return _mm_and_ps (mask, value); }
    static Float zeroWhere (Mask mask, Float value) noexcept        { return _mm_andnot_ps (mask, value); }
    static Float addWhere (Mask mask, Float a, Float b) noexcept    { return _mm_add_ps (a, _mm_and_ps (mask, b)); }
    static Float subWhere (Mask mask, Float a, Float b) noexcept    { return _mm_sub_ps (a, _mm_and_ps (mask, b)); }

    static Float toFloat (Int value) noexcept                       { return _mm_cvtepi32_ps (value); }
    static Int truncate (Float value) noexcept                      { return _mm_cvttps_epi32 (value); }
    static Int addInt (Int a, Int b) noexcept                       { return _mm_add_epi32 (a, b); }
    static Int subInt (Int a, Int b) noexcept                       { return _mm_sub_epi32 (a, b); }

    static Int minInt (Int a, Int b) noexcept
    {
        // SSE2 has no minimum of 32-bit ints.
        const __m128i beyond = _mm_cmpgt_epi32 (a, b);
        return _mm_or_si128 (_mm_and_si128 (beyond, b), _mm_andnot_si128 (beyond, a));
    }

    static Int subIntAbove (Int a, Int above, Int b) noexcept
    {
        return _mm_sub_epi32 (a, _mm_and_si128 (_mm_cmpgt_epi32 (a, above), b));
    }

    static Float gather (float* const* buffers, Int index) noexcept
    {
        alignas (16) int at[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
        return _mm_setr_ps (buffers[0][at[0]], buffers[1][at[1]], buffers[2][at[2]], buffers[3][at[3]]);
    }

    static void scatter (float* const* buffers, Int index, Float value) noexcept
    {
        alignas (16) int at[4];
        alignas (16) float values[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (at), index);
        _mm_store_ps (values, value);

        for (int lane = 0; lane < 4; ++lane)
            buffers[lane][at[lane]] = values[lane];
    }
};
#endif

#if ORVO_EIGHT_LANES
// Compiled for AVX2 whatever the rest of the build targets; see the class comment.
ORVO_BEGIN_AVX2

struct EightLanes
{
    static constexpr int width = 8;
    using Float = __m256;
    using Int = __m256i;
    using Mask = __m256;

    static Float broadcast (float value) noexcept                   { return _mm256_set1_ps (value); }
    static Int broadcastInt (int value) noexcept                    { return _mm256_set1_epi32 (value); }

    template <typename ValueOf> static Float fromLanes (ValueOf&& valueOf) noexcept
    {
        return _mm256_setr_ps (valueOf (0), valueOf (1), valueOf (2), valueOf (3), valueOf (4), valueOf (5), valueOf (6), valueOf (7));
    }

    template <typename ValueOf> static Int intFromLanes (ValueOf&& valueOf) noexcept
    {
        return _mm256_setr_epi32 (valueOf (0), valueOf (1), valueOf (2), valueOf (3), valueOf (4), valueOf (5), valueOf (6), valueOf (7));
    }

    template <typename IsSet> static Mask maskFromLanes (IsSet&& isSet) noexcept
    {
        return _mm256_castsi256_ps (intFromLanes ([&isSet] (int lane) { return -(int) isSet (lane); }));
    }

    static Float load (const float* source) noexcept                { return _mm256_loadu_ps (source); }
    static void store (float* destination, Float value) noexcept    { _mm256_storeu_ps (destination, value); }
    static void toLanes (Float value, float* lanes) noexcept        { _mm256_storeu_ps (lanes, value); }
    static void intToLanes (Int value, int* lanes) noexcept         { _mm256_storeu_si256 (reinterpret_cast<__m256i*> (lanes), value); }

    static void storeByFour (float* const* groups, int offset, Float value) noexcept
    {
        _mm_store_ps (groups[0] + offset, _mm256_castps256_ps128 (value));
        _mm_store_ps (groups[1] + offset, _mm256_extractf128_ps (value, 1));
    }

    static Float add (Float a, Float b) noexcept                    { return _mm256_add_ps (a, b); }
    static Float sub (Float a, Float b) noexcept                    { return _mm256_sub_ps (a, b); }
    static Float mul (Float a, Float b) noexcept                    { return _mm256_mul_ps (a, b); }
    static Float div (Float a, Float b) noexcept                    { return _mm256_div_ps (a, b); }
    static Float min (Float a, Float b) noexcept                    { return _mm256_min_ps (a, b); }
    static Float max (Float a, Float b) noexcept                    { return _mm256_max_ps (a, b); }
    static Float abs (Float a) noexcept                             { return _mm256_and_ps (a, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff))); }

    static Mask less (Float a, Float b) noexcept                    { return _mm256_cmp_ps (a, b, _CMP_LT_OQ); }
    static Mask greater (Float a, Float b) noexcept                 { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
    static Mask notLess (Float a, Float b) noexcept                 { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
    static Float select (Mask mask, Float ifSet, Float ifClear) noexcept
    {
        return _mm256_or_ps (_mm256_and_ps (mask, ifSet), _mm256_andnot_ps (mask, ifClear));
    }
    static Float keepWhere (Mask mask, Float value) noexcept        { return _mm256_and_ps (mask, value); }
    static Float zeroWhere (Mask mask, Float value) noexcept        { return _mm256_andnot_ps (mask, value); }
    static Float addWhere (Mask mask, Float a, Float b) noexcept    { return _mm256_add_ps (a, _mm256_and_ps (mask, b)); }
    static Float subWhere (Mask mask, Float a, Float b) noexcept    { return _mm256_sub_ps (a, _mm256_and_ps (mask, b)); }

    static Float toFloat (Int value) noexcept                       { return _mm256_cvtepi32_ps (value); }
    static Int truncate (Float value) noexcept                      { return _mm256_cvttps_epi32 (value); }
    static Int addInt (Int a, Int b) noexcept                       { return _mm256_add_epi32 (a, b); }
    static Int subInt (Int a, Int b) noexcept                       { return _mm256_sub_epi32 (a, b); }
    static Int minInt (Int a, Int b) noexcept                       { return _mm256_min_epi32 (a, b); }

    static Int subIntAbove (Int a, Int above, Int b) noexcept
    {
        return _mm256_sub_epi32 (a, _mm256_and_si256 (_mm256_cmpgt_epi32 (a, above), b));
    }

    static Float gather (float* const* buffers, Int index) noexcept
    {
        alignas (32) int at[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (at), index);
        return _mm256_setr_ps (buffers[0][at[0]], buffers[1][at[1]], buffers[2][at[2]], buffers[3][at[3]],
                               buffers[4][at[4]], buffers[5][at[5]], buffers[6][at[6]], buffers[7][at[7]]);
    }

    static void scatter (float* const* buffers, Int index, Float value) noexcept
    {
        alignas (32) int at[8];
        alignas (32) float values[8];
        _mm256_store_si256 (reinterpret_cast<__m256i*> (at), index);
        _mm256_store_ps (values, value);

        for (int lane = 0; lane < 8; ++lane)
            buffers[lane][at[lane]] = values[lane];
    }
};

ORVO_END_AVX2
#endif
