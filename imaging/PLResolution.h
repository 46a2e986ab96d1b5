#pragma once

#include <cstdint>

// Conversions between dots per inch and the pixels per metre that BMP and
// PNG files hold. Computed exactly in integers: in floating point the 32-bit
// build's extended precision rounds some of them the other way (300 dpi
// written as 11810 pixels per metre where the 64-bit build wrote 11811).
class PLResolution
{
public:
    // pixels per metre x 0.025400052 (the single-precision value of
    // 1 / 39.37), rounded to the nearest integer (halves up).
    static int64_t DotsPerInch(uint32_t pixelsPerMetre);
    // trunc(dpi x 39.37 + 0.5), 39.37 as its single-precision value; 0 for
    // dpi 0 or less.
    static int64_t PixelsPerMetreRounded(int dpi);
    // trunc(dpi x 39.37); 0 for dpi 0 or less.
    static int64_t PixelsPerMetre(int dpi);
};
