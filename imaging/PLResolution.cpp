/*
 * Converts between pixels per metre and dots per inch with integer fixed-point products: multiply
 * by the scaled constant, add half of 2^shift, then shift right to round to the nearest value.
 */
#include "imaging/PLResolution.h"

namespace {
// The single-precision constants as the exact fractions they are.
const uint64_t kInchPerMetre = 13636549;  // / 2^29: 0.025400052f
const int kInchPerMetreShift = 29;
const uint64_t kInchesInMetre = 10320609;  // / 2^18: 39.37f
const int kInchesInMetreShift = 18;
} // namespace

int64_t PLResolution::DotsPerInch(uint32_t pixelsPerMetre)
{
    // 11811 pixels per metre gives 300.00001, so 300.
    return int64_t((pixelsPerMetre * kInchPerMetre + (uint64_t(1) << (kInchPerMetreShift - 1))) >>
                   kInchPerMetreShift);
}

int64_t PLResolution::PixelsPerMetreRounded(int dpi)
{
    if (dpi <= 0)
        return 0;
    return int64_t((uint64_t(dpi) * kInchesInMetre + (uint64_t(1) << (kInchesInMetreShift - 1))) >>
                   kInchesInMetreShift);
}

int64_t PLResolution::PixelsPerMetre(int dpi)
{
    if (dpi <= 0)
        return 0;
    // 300 dpi gives 300 x 3937 / 100 = 11811, with the division truncating.
    return int64_t(dpi) * 3937 / 100;
}
