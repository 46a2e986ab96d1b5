/*
 * Builds picture and metafile files byte by byte for the image tests. Most Make functions take a
 * PLBmp plus a layout of header choices and return the file as Bytes, writing header fields with
 * the little- and big-endian Put helpers and pixels either raw or through a run-length coder
 * (PackBits, RleLine, PcxEncode or the TGA packet loop). The Expect functions reduce a reference
 * picture to what a 16-bit file keeps, so a decoded file can be compared with it. EmfBuilder and
 * WmfBuilder collect hand-made records and fill in sizes and counts only in Finish. The Tiny and
 * Declaring functions write small files whose headers claim large pictures, and the Windows-only
 * part records metafiles through GDI.
 */
#include "TestFormats.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <png.h>
#include <tiffio.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testimg
{
// Only the low 16 bits of v are written, low byte first; higher bits are dropped.
void PutLE16(Bytes& out, unsigned v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Low half first, so 0x11223344 is written as 44 33 22 11.
void PutLE32(Bytes& out, uint32_t v)
{
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}

// High byte first, so 0x1234 is written as 12 34.
void PutBE16(Bytes& out, unsigned v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// High half first, so 0x11223344 is written as 11 22 33 44.
void PutBE32(Bytes& out, uint32_t v)
{
    PutBE16(out, v >> 16);
    PutBE16(out, v & 0xFFFF);
}

namespace
{
void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// Compares one unit of unit bytes, so 16-bit pixels count as equal only when both bytes match.
bool SameUnit(const uint8_t* a, const uint8_t* b, int unit)
{
    return std::memcmp(a, b, size_t(unit)) == 0;
}

// No bounds or depth check: pic must hold 32-bit pixels and x, y must lie inside it.
const PLPixel32& Pixel(const PLBmp& pic, int x, int y)
{
    return pic.GetLineArray32()[y][x];
}

// Reads the 8-bit line array, so pic must be an 8-bit picture.
uint8_t Index(const PLBmp& pic, int x, int y)
{
    return pic.GetLineArray()[y][x];
}
} // namespace

// Codes bytes / unit whole units; any bytes past the last whole unit are dropped. A run of 2 to
// 128 equal units becomes the byte 257 - run followed by one unit, so 4 equal units give 253. A
// literal of n units becomes n - 1 followed by those units.
Bytes PackBits(const uint8_t* data, size_t bytes, int unit)
{
    Bytes out;
    const size_t units = bytes / size_t(unit);
    size_t i = 0;
    while (i < units)
    {
        size_t run = 1;
        // Runs stop at 128 units, the most one count byte can express.
        while (i + run < units && run < 128 && SameUnit(data + (i + run) * unit, data + i * unit, unit))
            ++run;
        if (run >= 2)
        {
            out.push_back(uint8_t(257 - run));
            out.insert(out.end(), data + i * unit, data + (i + 1) * unit);
            i += run;
            continue;
        }
        // A literal stretch up to the next repeat.
        size_t n = 1;
        // A literal stops in front of two equal units so they can start a run. For A B C C this
        // gives the literal 1 A B, then the run 255 C.
        while (i + n < units && n < 128 &&
               !(i + n + 1 < units && SameUnit(data + (i + n) * unit, data + (i + n + 1) * unit, unit)))
            ++n;
        out.push_back(uint8_t(n - 1));
        out.insert(out.end(), data + i * unit, data + (i + n) * unit);
        i += n;
    }
    return out;
}

// --- BMP --------------------------------------------------------------------

namespace
{
// One line of RLE8 or RLE4 data (pixels as indices), ending with end-of-line.
void RleLine(Bytes& out, const uint8_t* px, int width, bool four)
{
    int x = 0;
    while (x < width)
    {
        int run = 1;
        while (x + run < width && run < 255 && px[x + run] == px[x])
            ++run;
        // Runs of two or more are written as encoded pairs, and so are the last one or two pixels
        // of a line, because an absolute run needs at least three. A lone pixel there is a run of
        // 1.
        if (run >= 2 || width - x < 3)
        {
            if (run < 2)
                run = 1;
            out.push_back(uint8_t(run));
            // In RLE4 the index fills both nibbles, so the decoded run repeats that one index.
            out.push_back(four ? uint8_t((px[x] << 4) | px[x]) : px[x]);
            x += run;
            continue;
        }
        int n = 1;
        // As in PackBits, the absolute stretch ends in front of an equal pair so the pair can be
        // coded as a run.
        while (x + n < width && n < 255 && !(x + n + 1 < width && px[x + n] == px[x + n + 1]))
            ++n;
        // Stretches shorter than three cannot be absolute runs, so one pixel is written as a run
        // of 1 and the rest is looked at again. A B C C at width 4 becomes 1 A, 1 B, 2 C.
        if (n < 3)
        {
            out.push_back(1);
            // A single RLE4 pixel uses the high nibble only.
            out.push_back(four ? uint8_t(px[x] << 4) : px[x]);
            ++x;
            continue;
        }
        out.push_back(0);
        out.push_back(uint8_t(n));
        Bytes bytes;
        if (four)
        {
            // Two indices per byte, the first in the high nibble; an odd count leaves the last low
            // nibble zero.
            for (int i = 0; i < n; i += 2)
                bytes.push_back(uint8_t((px[x + i] << 4) | (i + 1 < n ? px[x + i + 1] : 0)));
        }
        else
        {
            bytes.assign(px + x, px + x + n);
        }
        // Absolute data is padded to an even byte count.
        if (bytes.size() & 1)
            bytes.push_back(0);
        Append(out, bytes);
        x += n;
    }
    // 0,0 ends the line; the whole bitmap ends with 0,1 after the last line.
    out.push_back(0);
    out.push_back(0);
}
} // namespace

// Writes l.arrays 14-byte bitmap-array headers, then the file header, a 12-byte core header or a
// header of l.headerSize bytes, optional bit-field masks, the colour table, l.gap bytes of 0xEE
// and the pixels. The file header's offset counts all of these, so a decoder has to follow it past
// the gap to reach the pixels.
Bytes MakeBmp(const PLBmp& pic, const BmpLayout& l)
{
    const int width = pic.GetWidth();
    const int height = pic.GetHeight();
    // A 12-byte header is the core form, whose colour entries are three bytes with no reserved
    // byte.
    const bool core = l.headerSize == 12;
    const int entrySize = core ? 3 : 4;
    // Pictures of 8 bits or fewer get coloursUsed entries, or 2^bitCount when it is 0 (16 for 4
    // bpp); deeper pictures get no table.
    const uint32_t entries = l.bitCount <= 8 ? (l.coloursUsed ? l.coloursUsed : (1u << l.bitCount)) : 0;
    const bool bitFields = l.compression == 3;
    // With a 40-byte header the three masks follow it on their own; longer headers carry them
    // inside (see rest below).
    const uint32_t maskBytes = bitFields && l.headerSize == 40 ? 12 : 0;

    // Pixels in file order.
    Bytes pixels;
    // Rows are padded to 4 bytes: 3 pixels at 24 bpp are 72 bits, and (72 + 31) / 32 * 4 = 12
    // bytes.
    const int64_t pitch = ((int64_t(width) * l.bitCount + 31) / 32) * 4;
    for (int k = 0; k < height; ++k)
    {
        // Bottom-up files store the last picture row first.
        const int y = l.topDown ? k : height - 1 - k;
        // Compression 1 is RLE8 and 2 is RLE4. RLE lines have no fixed pitch, so they skip the
        // padded line.
        if (l.compression == 1 || l.compression == 2)
        {
            RleLine(pixels, pic.GetLineArray()[y], width, l.compression == 2);
            continue;
        }
        Bytes line(size_t(pitch), 0);
        for (int x = 0; x < width; ++x)
        {
            switch (l.bitCount)
            {
            case 1:
                // At 1 bpp the leftmost pixel goes into the high bit.
                line[size_t(x >> 3)] |= uint8_t((Index(pic, x, y) & 1) << (7 - (x & 7)));
                break;
            case 4:
                // At 4 bpp even x takes the high nibble.
                line[size_t(x >> 1)] |= uint8_t((Index(pic, x, y) & 15) << ((x & 1) ? 0 : 4));
                break;
            case 8:
                line[size_t(x)] = Index(pic, x, y);
                break;
            case 16:
            {
                const PLPixel32& p = Pixel(pic, x, y);
                // 5-6-5 or 5-5-5 packing to match the masks written below. Pure red packs to
                // 0xF800 or 0x7C00.
                unsigned v = l.fiveSixFive ? ((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3)
                                           : ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
                line[size_t(2 * x)] = uint8_t(v);
                line[size_t(2 * x + 1)] = uint8_t(v >> 8);
                break;
            }
            case 24:
            {
                const PLPixel32& p = Pixel(pic, x, y);
                line[size_t(3 * x)] = p.b;
                line[size_t(3 * x + 1)] = p.g;
                line[size_t(3 * x + 2)] = p.r;
                break;
            }
            default:
                // At 32 bpp the PLPixel32's four bytes are copied as they lie in memory.
                std::memcpy(&line[size_t(4 * x)], &Pixel(pic, x, y), 4);
                break;
            }
        }
        Append(pixels, line);
    }
    if (l.compression == 1 || l.compression == 2)
    {
        pixels.push_back(0);
        pixels.push_back(1);
    }

    // Every array header is 14 bytes. Two arrays, a 40-byte header and 256 four-byte entries give
    // an offset of 28 + 14 + 40 + 1024 = 1106 before the gap.
    const uint32_t arrays = uint32_t(l.arrays) * 14;
    const uint32_t offset = arrays + 14 + l.headerSize + maskBytes + entries * uint32_t(entrySize) + uint32_t(l.gap);
    Bytes out;
    for (int i = 0; i < l.arrays; ++i)
    {
        out.push_back('B');
        out.push_back('A');
        PutLE32(out, 40);
        // Each array header points at the next one's file offset; the last holds 0.
        PutLE32(out, i + 1 < l.arrays ? uint32_t(14 * (i + 1)) : 0);
        PutLE16(out, 640);
        PutLE16(out, 480);
    }
    out.push_back('B');
    out.push_back('M');
    // File size is the pixel offset plus the pixel bytes, RLE or raw.
    PutLE32(out, offset + uint32_t(pixels.size()));
    PutLE32(out, 0);
    PutLE32(out, offset);
    if (core)
    {
        PutLE32(out, 12);
        PutLE16(out, unsigned(width));
        PutLE16(out, unsigned(height));
        PutLE16(out, 1);
        PutLE16(out, unsigned(l.bitCount));
    }
    else
    {
        PutLE32(out, l.headerSize);
        PutLE32(out, uint32_t(width));
        // A negative height marks a top-down file.
        PutLE32(out, uint32_t(l.topDown ? -height : height));
        PutLE16(out, 1);
        PutLE16(out, unsigned(l.bitCount));
        PutLE32(out, l.compression);
        PutLE32(out, uint32_t(pixels.size()));
        PutLE32(out, uint32_t(l.pelsPerMeter));
        PutLE32(out, uint32_t(l.pelsPerMeter));
        PutLE32(out, l.coloursUsed);
        PutLE32(out, 0);
        // Header bytes beyond the standard 40 are zeros. With bit fields and a header of 52 bytes
        // or more, the masks fill the first 12 of them.
        Bytes rest(l.headerSize - 40, 0);
        if (bitFields && rest.size() >= 12)
        {
            testimg::PutLE32(&rest[0], l.fiveSixFive ? 0xF800 : 0x7C00);
            testimg::PutLE32(&rest[4], l.fiveSixFive ? 0x7E0 : 0x3E0);
            testimg::PutLE32(&rest[8], 0x1F);
        }
        Append(out, rest);
        if (maskBytes)
        {
            PutLE32(out, l.fiveSixFive ? 0xF800 : 0x7C00);
            PutLE32(out, l.fiveSixFive ? 0x7E0 : 0x3E0);
            PutLE32(out, 0x1F);
        }
    }
    for (uint32_t i = 0; i < entries; ++i)
    {
        // Entries past the picture's palette, or every entry when it has none, are black.
        const PLPixel32 e = pic.GetPalette() && int(i) < pic.GetNumColors() ? pic.GetPalette()[i] : PLPixel32();
        out.push_back(e.b);
        out.push_back(e.g);
        out.push_back(e.r);
        if (!core)
            out.push_back(0);
    }
    out.insert(out.end(), size_t(l.gap), 0xEE);
    Append(out, pixels);
    return out;
}

// Cuts every channel of pic to its top five bits and makes each pixel opaque with no alpha flag,
// as a 16-bit BMP decodes. For example, r 0x9D becomes 0x98.
void Expect16Bit(PLBmp& pic)
{
    for (int y = 0; y < pic.GetHeight(); ++y)
        for (int x = 0; x < pic.GetWidth(); ++x)
        {
            PLPixel32& p = pic.GetLineArray32()[y][x];
            p = PLPixel32(p.r & 0xF8, p.g & 0xF8, p.b & 0xF8, 255);
        }
    pic.SetHasAlpha(false);
}

// --- TGA --------------------------------------------------------------------

namespace
{
// 15- and 16-bit colours pack 5-5-5, and 16-bit sets bit 15 when alpha is at least 128. 24 bits
// are written as B, G, R; any other depth as B, G, R, A.
void TgaColour(Bytes& out, const PLPixel32& p, int bits)
{
    switch (bits)
    {
    case 15:
    case 16:
    {
        unsigned v = ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
        if (bits == 16 && p.a >= 128)
            v |= 0x8000;
        PutLE16(out, v);
        break;
    }
    case 24:
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        break;
    default:
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
        out.push_back(p.a);
        break;
    }
}
} // namespace

// Writes the 18-byte header, l.idLength ID bytes, the colour map and the pixels. Image types 1 and
// 9 are colour-mapped, and types from 9 up are run-length coded. Descriptor 0x20 marks the first
// row as the top.
Bytes MakeTga(const PLBmp& pic, const TgaLayout& l)
{
    const int width = pic.GetWidth();
    const int height = pic.GetHeight();
    const bool mapped = l.imageType == 1 || l.imageType == 9;
    // A negative mapLength takes the picture's colour count.
    const int mapLength = mapped ? (l.mapLength >= 0 ? l.mapLength : pic.GetNumColors()) : 0;

    Bytes out;
    out.push_back(uint8_t(l.idLength));
    out.push_back(mapped ? 1 : 0);
    out.push_back(uint8_t(l.imageType));
    PutLE16(out, unsigned(l.firstEntry));
    PutLE16(out, unsigned(mapLength));
    out.push_back(mapped ? uint8_t(l.mapEntrySize) : 0);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE16(out, unsigned(width));
    PutLE16(out, unsigned(height));
    out.push_back(uint8_t(l.pixelDepth));
    out.push_back(uint8_t(l.topFirst ? 0x20 : 0));
    // The ID field cycles 'a' to 'z', so its content is predictable.
    for (int i = 0; i < l.idLength; ++i)
        out.push_back(uint8_t('a' + i % 26));
    // Map entries start at firstEntry in the palette and wrap at 256. firstEntry 250 with length
    // 10 reads 250 to 255, then 0 to 3. The palette must have 256 entries.
    for (int k = 0; k < mapLength; ++k)
        TgaColour(out, pic.GetPalette()[(l.firstEntry + k) % 256], l.mapEntrySize);

    // Every pixel as its bytes, in stored order.
    std::vector<Bytes> stream;
    for (int k = 0; k < height; ++k)
    {
        const int y = l.topFirst ? k : height - 1 - k;
        for (int x = 0; x < width; ++x)
        {
            Bytes value;
            if (l.pixelDepth == 8)
                value.push_back(Index(pic, x, y));
            else
                TgaColour(value, Pixel(pic, x, y), l.pixelDepth);
            // Each pixel's bytes are kept whole, so runs compare entire pixel values, whatever the
            // depth.
            stream.push_back(value);
        }
    }
    // Types below 9 are stored raw.
    if (l.imageType < 9)
    {
        for (const Bytes& v : stream)
            Append(out, v);
        return out;
    }
    size_t i = 0;
    // The stream holds every row in one list, so packets may span the end of a row.
    while (i < stream.size())
    {
        size_t run = 1;
        while (i + run < stream.size() && run < 128 && stream[i + run] == stream[i])
            ++run;
        if (run >= 2)
        {
            // A run packet sets the high bit above count - 1 and is followed by one value, so 5
            // equal pixels give 0x84.
            out.push_back(uint8_t(0x80 | (run - 1)));
            Append(out, stream[i]);
            i += run;
            continue;
        }
        size_t n = 1;
        // A raw packet ends in front of an equal pair, which then starts a run.
        while (i + n < stream.size() && n < 128 && !(i + n + 1 < stream.size() && stream[i + n] == stream[i + n + 1]))
            ++n;
        // Raw packet header: count - 1 with the high bit clear, followed by every value.
        out.push_back(uint8_t(n - 1));
        for (size_t k = 0; k < n; ++k)
            Append(out, stream[i + k]);
        i += n;
    }
    return out;
}

// Matches what TgaColour keeps: the top five bits of each channel. At depth 16 alpha becomes 0x80
// or 0 from bit 15; at 15 it is opaque.
void ExpectTga16(PLBmp& pic, int pixelDepth)
{
    for (int y = 0; y < pic.GetHeight(); ++y)
        for (int x = 0; x < pic.GetWidth(); ++x)
        {
            PLPixel32& p = pic.GetLineArray32()[y][x];
            const uint8_t alpha = pixelDepth == 16 ? (p.a >= 128 ? 0x80 : 0) : 255;
            p = PLPixel32(p.r & 0xF8, p.g & 0xF8, p.b & 0xF8, alpha);
        }
}

// --- PCX --------------------------------------------------------------------

namespace
{
// Bytes from 0xC0 up are counts of 1 to 63 for the byte after them. A lone byte below 0xC0 goes
// out as it is, while a lone 0xC5 needs a count and becomes C1 C5. Five zeros become C5 00.
void PcxEncode(Bytes& out, const Bytes& data)
{
    size_t i = 0;
    while (i < data.size())
    {
        size_t run = 1;
        // 63 is the most the six count bits hold.
        while (i + run < data.size() && run < 63 && data[i + run] == data[i])
            ++run;
        if (run == 1 && data[i] < 0xC0)
        {
            out.push_back(data[i]);
        }
        else
        {
            out.push_back(uint8_t(0xC0 | run));
            out.push_back(data[i]);
        }
        i += run;
    }
}
} // namespace

// Fills a 128-byte header (window from xmin and ymin, dpi, a 16-colour palette at 16, planes at
// 65, bytes per line at 66), then codes each line of all its planes. An 8-bit single-plane picture
// gets a 256-colour palette at the end.
Bytes MakePcx(const PLBmp& pic, const PcxLayout& l)
{
    const int width = pic.GetWidth();
    const int height = pic.GetHeight();
    // 24-bit colour is 8 bits in 3 planes, one plane each for R, G and B.
    const bool trueColour = l.bitsPerPixel == 8 && l.planes == 3;
    // Bytes per plane line: the width for 24-bit, one bit per pixel for multi-plane indices,
    // otherwise width * bits rounded up to bytes. Extra bytes are added and the sum is rounded up
    // to even: width 10 at 1 bpp gives 2, and with 1 extra byte gives 4.
    int bytesPerLine = trueColour ? width : (width * (l.planes > 1 ? 1 : l.bitsPerPixel) + 7) / 8;
    bytesPerLine += l.extraBytesPerLine;
    bytesPerLine += bytesPerLine & 1;

    Bytes out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = uint8_t(l.bitsPerPixel);
    // One PutLE32 writes two 16-bit fields, xmin then ymin, and likewise the far corner and the
    // two dpi values.
    testimg::PutLE32(&out[4], uint32_t(l.xmin) | (uint32_t(l.ymin) << 16));
    testimg::PutLE32(&out[8], uint32_t(l.xmin + width - 1) | (uint32_t(l.ymin + height - 1) << 16));
    testimg::PutLE32(&out[12], uint32_t(l.dpi) | (uint32_t(l.dpi) << 16));
    if (!trueColour && pic.GetPalette())
        for (int i = 0; i < 16 && i < pic.GetNumColors(); ++i)
        {
            out[size_t(16 + 3 * i)] = pic.GetPalette()[i].r;
            out[size_t(17 + 3 * i)] = pic.GetPalette()[i].g;
            out[size_t(18 + 3 * i)] = pic.GetPalette()[i].b;
        }
    out[65] = uint8_t(l.planes);
    out[66] = uint8_t(bytesPerLine);
    out[67] = uint8_t(bytesPerLine >> 8);
    out[68] = 1;

    Bytes image;
    for (int y = 0; y < height; ++y)
    {
        // A line holds each plane in turn, each bytesPerLine long, so the padding is coded too.
        Bytes line(size_t(bytesPerLine) * size_t(l.planes), 0);
        for (int x = 0; x < width; ++x)
        {
            if (trueColour)
            {
                const PLPixel32& p = Pixel(pic, x, y);
                line[size_t(x)] = p.r;
                line[size_t(bytesPerLine + x)] = p.g;
                line[size_t(2 * bytesPerLine + x)] = p.b;
                continue;
            }
            const int index = Index(pic, x, y);
            if (l.planes > 1)
            {
                // Bit k of the index goes into plane k, with pixel x at bit 7 - (x & 7).
                for (int k = 0; k < l.planes; ++k)
                    if ((index >> k) & 1)
                        line[size_t(k * bytesPerLine + (x >> 3))] |= uint8_t(0x80 >> (x & 7));
                continue;
            }
            const int perByte = 8 / l.bitsPerPixel;
            // At 2 bpp pixel x = 5 lies in byte 1 with shift 8 - 2 * 2 = 4.
            const int shift = 8 - l.bitsPerPixel * (x % perByte + 1);
            line[size_t(x / perByte)] |= uint8_t(index << shift);
        }
        // With runsAcrossLines all lines are coded as one stream, so runs may cross line ends;
        // otherwise each line is coded alone.
        if (l.runsAcrossLines)
            Append(image, line);
        else
            PcxEncode(out, line);
    }
    if (l.runsAcrossLines)
        PcxEncode(out, image);
    // Marker byte 0x0C, then 256 entries. The picture must have a 256-entry palette.
    if (l.bitsPerPixel == 8 && l.planes == 1)
    {
        out.push_back(0x0C);
        for (int i = 0; i < 256; ++i)
        {
            out.push_back(pic.GetPalette()[i].r);
            out.push_back(pic.GetPalette()[i].g);
            out.push_back(pic.GetPalette()[i].b);
        }
    }
    return out;
}

// --- PGM / PPM ----------------------------------------------------------------

Bytes MakePnm(const PLBmp& pic, char kind, int maxValue, const std::string& sep)
{
    // Kinds 2 and 3 are text, 5 and 6 binary; 3 and 6 are colour.
    const bool text = kind == '2' || kind == '3';
    const bool colour = kind == '3' || kind == '6';
    // sep goes between the header fields so tests can vary the whitespace. The max value always
    // ends with a single newline.
    std::string head = std::string("P") + kind + sep + std::to_string(pic.GetWidth()) + sep +
                       std::to_string(pic.GetHeight()) + sep + std::to_string(maxValue) + "\n";
    Bytes out(head.begin(), head.end());
    auto sample = [&](uint8_t v) {
        // Scales 0..255 to 0..maxValue with rounding: v 128 at maxValue 15 gives (1920 + 127) /
        // 255 = 8, and 255 gives maxValue.
        const unsigned s = unsigned((v * maxValue + 127) / 255);
        if (text)
        {
            std::string t = std::to_string(s) + " ";
            out.insert(out.end(), t.begin(), t.end());
        }
        else if (maxValue > 255)
        {
            // Binary samples above 255 take two bytes, high first.
            PutBE16(out, s);
        }
        else
        {
            out.push_back(uint8_t(s));
        }
    };
    for (int y = 0; y < pic.GetHeight(); ++y)
    {
        for (int x = 0; x < pic.GetWidth(); ++x)
        {
            if (colour)
            {
                const PLPixel32& p = Pixel(pic, x, y);
                sample(p.r);
                sample(p.g);
                sample(p.b);
            }
            else
            {
                // Grey files take the 8-bit index as the grey level.
                sample(Index(pic, x, y));
            }
        }
        if (text)
            out.push_back('\n');
    }
    return out;
}

// --- PSD --------------------------------------------------------------------

namespace
{
// Channel c of a picture as rows: grey or index for 8 bpp; R, G, B, A for 32.
Bytes ChannelRow(const PLBmp& pic, int c, int y, int left, int width)
{
    Bytes row(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
    {
        if (pic.GetBitsPerPixel() == 8)
        {
            // Channels past the first of an 8-bit picture, and past the fourth of a 32-bit one,
            // get a pattern of x, y and c, so they hold distinct data.
            row[size_t(x)] = c == 0 ? Index(pic, left + x, y) : uint8_t(x * 7 + c);
            continue;
        }
        const PLPixel32& p = Pixel(pic, left + x, y);
        const uint8_t v[4] = {p.r, p.g, p.b, p.a};
        row[size_t(x)] = c < 4 ? v[c] : uint8_t(x + y + c);
    }
    return row;
}

// Packed-length table and packed rows of count channels from the first.
void PsdChannels(Bytes& out, const PLBmp& pic, int first, int count, int left, int top, int width, int height)
{
    // All rows are packed first, because the 16-bit length table for every channel's rows comes
    // before any packed data.
    std::vector<Bytes> packed;
    for (int c = first; c < first + count; ++c)
        for (int y = 0; y < height; ++y)
        {
            Bytes row = ChannelRow(pic, c, top + y, left, width);
            packed.push_back(PackBits(row.data(), row.size()));
        }
    for (const Bytes& p : packed)
        PutBE16(out, unsigned(p.size()));
    for (const Bytes& p : packed)
        Append(out, p);
}

// One layer channel: compression 1, then its own length table and rows.
Bytes PsdLayerChannel(const PLBmp& pic, int c, int left, int top, int width, int height)
{
    Bytes out;
    PutBE16(out, 1);
    PsdChannels(out, pic, c, 1, left, top, width, height);
    return out;
}
} // namespace

// Writes the signature, version 1, six reserved bytes, channels, height, width, depth 8 and mode.
// Then come colour mode data, image resources, layer data and the merged image, which is packed
// when compression is 1 and otherwise 0x33 bytes that do not depict the picture.
Bytes MakePsd(const PLBmp& pic, const PsdLayout& l)
{
    const int width = pic.GetWidth();
    const int height = pic.GetHeight();
    Bytes out = {'8', 'B', 'P', 'S'};
    PutBE16(out, 1);
    out.insert(out.end(), 6, 0);
    PutBE16(out, unsigned(l.channels));
    PutBE32(out, uint32_t(height));
    PutBE32(out, uint32_t(width));
    PutBE16(out, 8);
    PutBE16(out, unsigned(l.mode));

    if (l.mode == 2)
    {
        // Mode 2 has a 768-byte table of 256 reds, then greens, then blues; the extra bytes follow
        // it.
        PutBE32(out, uint32_t(768 + l.colourModeExtra));
        for (int part = 0; part < 3; ++part)
            for (int i = 0; i < 256; ++i)
            {
                const PLPixel32& e = pic.GetPalette()[i];
                out.push_back(part == 0 ? e.r : (part == 1 ? e.g : e.b));
            }
        out.insert(out.end(), size_t(l.colourModeExtra), 0x55);
    }
    else
    {
        PutBE32(out, uint32_t(l.colourModeExtra));
        out.insert(out.end(), size_t(l.colourModeExtra), 0x55);
    }

    Bytes resources;
    // An unrelated resource with a 3-character name (no pad byte) and odd data.
    resources.insert(resources.end(), {'8', 'B', 'I', 'M'});
    PutBE16(resources, 1028);
    // The length byte and three characters make 4 bytes, an even count, so no pad byte follows.
    resources.push_back(3);
    resources.insert(resources.end(), {'a', 'b', 'c'});
    PutBE32(resources, 5);
    // The sixth byte pads the 5 data bytes to an even size.
    resources.insert(resources.end(), {1, 2, 3, 4, 5, 0});
    if (l.resolution)
    {
        resources.insert(resources.end(), {'8', 'B', 'I', 'M'});
        PutBE16(resources, 1005);
        resources.push_back(0);
        resources.push_back(0);
        PutBE32(resources, 16);
        // Resolution resource: 16 bytes holding each resolution as 16.16 fixed point, each
        // followed by two 16-bit fields of 1.
        PutBE32(resources, uint32_t(l.resolution) << 16);
        PutBE16(resources, 1);
        PutBE16(resources, 1);
        PutBE32(resources, uint32_t(l.resolution) << 16);
        PutBE16(resources, 1);
        PutBE16(resources, 1);
    }
    PutBE32(out, uint32_t(resources.size()));
    Append(out, resources);

    if (l.layer)
    {
        // The layer covers the top-left quarter, rounded up: a 5 by 3 picture gives a 3 by 2
        // layer.
        const int lw = (width + 1) / 2, lh = (height + 1) / 2;
        std::vector<Bytes> channels;
        for (int c = 0; c < l.channels; ++c)
            channels.push_back(PsdLayerChannel(pic, c, 0, 0, lw, lh));
        Bytes info;
        // One layer with the rectangle top 0, left 0, bottom lh, right lw, then each channel's id
        // and data length.
        PutBE16(info, 1);
        PutBE32(info, 0);
        PutBE32(info, 0);
        PutBE32(info, uint32_t(lh));
        PutBE32(info, uint32_t(lw));
        PutBE16(info, unsigned(l.channels));
        for (int c = 0; c < l.channels; ++c)
        {
            PutBE16(info, unsigned(c));
            PutBE32(info, uint32_t(channels[size_t(c)].size()));
        }
        // Blend signature and key, opacity 255, three zero bytes, then 4 bytes of extra data that
        // are zeros.
        info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
        PutBE32(info, 4);
        info.insert(info.end(), {0, 0, 0, 0});
        for (const Bytes& c : channels)
            Append(info, c);
        // The layer info is padded to an even length before its length is taken.
        if (info.size() & 1)
            info.push_back(0);
        Bytes section;
        PutBE32(section, uint32_t(info.size()));
        Append(section, info);
        PutBE32(section, 0);  // global mask
        PutBE32(out, uint32_t(section.size()));
        Append(out, section);
    }
    else
    {
        PutBE32(out, 0);
    }

    PutBE16(out, unsigned(l.compression));
    // Mode and depth are not checked against the picture: ChannelRow reads whatever pic holds.
    if (l.compression == 1)
        PsdChannels(out, pic, 0, l.channels, 0, 0, width, height);
    else
        out.insert(out.end(), size_t(width) * size_t(height) * size_t(l.channels), 0x33);
    return out;
}

// --- PICT -------------------------------------------------------------------

namespace
{
void PictRect(Bytes& out, int top, int left, int bottom, int right)
{
    // A rectangle is top, left, bottom, right, each 16 bits high byte first; negative values wrap.
    PutBE16(out, unsigned(top));
    PutBE16(out, unsigned(left));
    PutBE16(out, unsigned(bottom));
    PutBE16(out, unsigned(right));
}

// File header, size, frame and version; version 2 with its header opcode.
Bytes PictStart(const PLBmp& pic, const PictLayout& l)
{
    // 512 zero bytes come first, then a size word of 0 and the frame.
    Bytes out(512, 0);
    PutBE16(out, 0);
    PictRect(out, 0, 0, pic.GetHeight(), pic.GetWidth());
    if (l.version == 1)
    {
        // Version 1 uses one-byte opcodes: 0x11 followed by version 1.
        out.push_back(0x11);
        out.push_back(0x01);
        if (l.vectorOpcodes)
        {
            out.push_back(0x01);  // clip region
            PutBE16(out, 10);
            PictRect(out, 0, 0, pic.GetHeight(), pic.GetWidth());
            out.push_back(0xA0);  // short comment
            PutBE16(out, 100);
            out.push_back(0x31);  // paint rectangle
            PictRect(out, 1, 1, 2, 2);
        }
        return out;
    }
    // Version 2 opens with the two-byte opcode 0x0011 and 0x02FF.
    PutBE16(out, 0x0011);
    PutBE16(out, 0x02FF);
    if (l.header)
    {
        // Header opcode, version, 0xFFFF, then both resolutions as 16.16 fixed point, the source
        // rectangle and 4 reserved bytes.
        PutBE16(out, 0x0C00);
        PutBE16(out, unsigned(l.headerVersion));
        PutBE16(out, 0xFFFF);
        PutBE32(out, uint32_t(l.dpi) << 16);
        PutBE32(out, uint32_t(l.dpi) << 16);
        PictRect(out, 0, 0, pic.GetHeight(), pic.GetWidth());
        PutBE32(out, 0);
    }
    if (l.vectorOpcodes)
    {
        PutBE16(out, 0x001E);  // default highlight
        PutBE16(out, 0x0001);  // clip region
        PutBE16(out, 10);
        PictRect(out, 0, 0, pic.GetHeight(), pic.GetWidth());
        PutBE16(out, 0x00A1);  // long comment
        PutBE16(out, 7);
        PutBE16(out, 3);
        out.insert(out.end(), {'x', 'y', 'z'});
        out.push_back(0);  // alignment
        PutBE16(out, 0x0031);  // paint rectangle
        PictRect(out, 1, 1, 2, 2);
        PutBE16(out, 0x0028);  // long text
        PictRect(out, 0, 0, 0, 0);
        // PictRect's first 4 bytes serve as the text's point, so the rest is cut off before the
        // count and "hi".
        out.resize(out.size() - 4);
        out.push_back(2);
        out.insert(out.end(), {'h', 'i'});
        out.push_back(0);  // alignment
        PutBE16(out, 0x8000);  // reserved, no data
        PutBE16(out, 0x0100);  // reserved, 2 bytes
        PutBE16(out, 0);
        PutBE16(out, 0x8201);  // reserved, 4-byte length
        PutBE32(out, 2);
        PutBE16(out, 0);
        PutBE16(out, 0x00B0);  // reserved, no data
        PutBE16(out, 0x0070);  // frame polygon
        PutBE16(out, 10);
        PictRect(out, 0, 0, 1, 1);
    }
    return out;
}

// In version 2 the end opcode must start on an even offset, counted from after the 512-byte
// preamble.
void PictEnd(Bytes& out, const PictLayout& l)
{
    if (l.version == 1)
    {
        out.push_back(0xFF);
        return;
    }
    if ((out.size() - 512) & 1)
        out.push_back(0);
    PutBE16(out, 0x00FF);
}

// Pixel type 16 marks direct pixels and 0 indexed ones. The resolutions are 16.16 fixed point, and
// the trailing zero fields take the remaining header words.
void PixMapHeader(Bytes& out, int packType, int pixelSize, int cmpCount, int cmpSize, int dpi)
{
    PutBE16(out, 0);  // version
    PutBE16(out, unsigned(packType));
    PutBE32(out, 0);
    PutBE32(out, uint32_t(dpi) << 16);
    PutBE32(out, uint32_t(dpi) << 16);
    PutBE16(out, pixelSize > 8 ? 16 : 0);  // pixel type
    PutBE16(out, unsigned(pixelSize));
    PutBE16(out, unsigned(cmpCount));
    PutBE16(out, unsigned(cmpSize));
    PutBE32(out, 0);
    PutBE32(out, 0);
    PutBE32(out, 0);
}

void PictRows(Bytes& out, const std::vector<Bytes>& rows, int rowBytes, bool packed, int unit)
{
    for (const Bytes& row : rows)
    {
        // Rows shorter than 8 bytes and unpacked opcodes are stored raw, cut or zero-padded to
        // rowBytes.
        if (!packed || rowBytes < 8)
        {
            Bytes stored = row;
            stored.resize(size_t(rowBytes), 0);
            Append(out, stored);
            continue;
        }
        Bytes p = PackBits(row.data(), row.size(), unit);
        // Each packed row starts with its packed length, in two bytes when rowBytes is above 250
        // and one byte otherwise.
        if (rowBytes > 250)
            PutBE16(out, unsigned(p.size()));
        else
            out.push_back(uint8_t(p.size()));
        Append(out, p);
    }
}
} // namespace

Bytes MakePict(const PLBmp& pic, const PictLayout& l)
{
    const int width = pic.GetWidth();
    const int height = pic.GetHeight();
    Bytes out = PictStart(pic, l);
    // Version 2 opcodes start on an even offset after the preamble.
    if (l.version == 2 && ((out.size() - 512) & 1))
        out.push_back(0);
    if (l.version == 1)
        out.push_back(uint8_t(l.opcode));
    else
        PutBE16(out, unsigned(l.opcode));
    // 0x90 and 0x91 carry unpacked rows; every other opcode packs them.
    const bool packed = l.opcode != 0x90 && l.opcode != 0x91;
    const int size = l.pixelSize;

    int rowBytes = l.rowBytes;
    if (rowBytes < 0)
    {
        // Default row length: width * 4 at 32 bits, otherwise bits rounded up to bytes, made even
        // at 1 and 8 bits. Width 5 at 8 bits gives 6.
        rowBytes = size == 32 ? width * 4 : (width * size + 7) / 8;
        if (size == 1 || size == 8)
            rowBytes += rowBytes & 1;
    }
    // The row buffer is at least the natural length, so pixels fit even when l.rowBytes is set
    // shorter.
    const int natural = size == 32 ? width * 4 : (width * size + 7) / 8;
    std::vector<Bytes> rows;
    for (int y = 0; y < height; ++y)
    {
        Bytes row(size_t(std::max(rowBytes, natural)), 0);
        for (int x = 0; x < width; ++x)
        {
            switch (size)
            {
            case 1:
                row[size_t(x >> 3)] |= uint8_t((Index(pic, x, y) & 1) << (7 - (x & 7)));
                break;
            case 8:
                row[size_t(x)] = Index(pic, x, y);
                break;
            case 16:
            {
                const PLPixel32& p = Pixel(pic, x, y);
                const unsigned v = ((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3);
                // 16-bit pixels are 5-5-5, stored high byte first.
                row[size_t(2 * x)] = uint8_t(v >> 8);
                row[size_t(2 * x + 1)] = uint8_t(v);
                break;
            }
            default:
            {
                const PLPixel32& p = Pixel(pic, x, y);
                // 32-bit rows are planar, each plane width bytes: alpha first when there are 4
                // components, then R, G, B.
                const int first = l.cmpCount == 4 ? 1 : 0;
                if (l.cmpCount == 4)
                    row[size_t(x)] = p.a;
                row[size_t((first + 0) * width + x)] = p.r;
                row[size_t((first + 1) * width + x)] = p.g;
                row[size_t((first + 2) * width + x)] = p.b;
                break;
            }
            }
        }
        // Only the planes of a 32-bit row are packed; other rows are as long
        // as the record says.
        row.resize(size == 32 ? size_t(width) * size_t(l.cmpCount) : size_t(rowBytes));
        rows.push_back(row);
    }

    if (l.opcode == 0x9A)
    {
        // Direct bits: a base address of 0xFF, then rowBytes with its high bit marking a pixmap.
        PutBE32(out, 0xFF);
        PutBE16(out, unsigned(rowBytes) | 0x8000);
        PictRect(out, 0, 0, height, width);
        // A negative packType picks 4 for 32 bits, 3 for 16 bits and 0 otherwise.
        const int packType = l.packType >= 0 ? l.packType : (size == 32 ? 4 : (size == 16 ? 3 : 0));
        PixMapHeader(out, packType, size, size > 8 ? l.cmpCount : 1, size == 16 ? 5 : 8, l.dpi);
    }
    else if (size == 1)
    {
        // A 1-bit bitmap has a plain rowBytes with no pixmap and no colour table.
        PutBE16(out, unsigned(rowBytes));
        PictRect(out, 0, 0, height, width);
    }
    else
    {
        PutBE16(out, unsigned(rowBytes) | 0x8000);
        PictRect(out, 0, 0, height, width);
        const int packType = l.packType >= 0 ? l.packType : 0;
        PixMapHeader(out, packType, size, 1, size, l.dpi);
        // Colour table: the picture's palette, indices in order.
        const int entries = pic.GetNumColors();
        // Colour table: seed 0, flags 0, entry count - 1, then each entry as its index and 16-bit
        // r, g, b. A channel of 255 times 257 gives 65535.
        PutBE32(out, 0);
        PutBE16(out, 0);
        PutBE16(out, unsigned(entries - 1));
        for (int i = 0; i < entries; ++i)
        {
            const PLPixel32& e = pic.GetPalette()[i];
            PutBE16(out, unsigned(i));
            PutBE16(out, e.r * 257u);
            PutBE16(out, e.g * 257u);
            PutBE16(out, e.b * 257u);
        }
    }
    // The source and destination rectangles and a mode of 0 follow the pixmap.
    PictRect(out, 0, 0, height, width);
    PictRect(out, 0, 0, height, width);
    PutBE16(out, 0);  // mode
    // The region variants 0x91 and 0x99 carry a 10-byte rectangular region.
    if (l.opcode == 0x91 || l.opcode == 0x99)
    {
        PutBE16(out, 10);
        PictRect(out, 0, 0, height, width);
    }
    // 16-bit rows are packed in 2-byte units, so runs never split a pixel.
    PictRows(out, rows, rowBytes, packed, size == 16 ? 2 : 1);
    PictEnd(out, l);
    return out;
}

// Writes a 16 by 16 version 2 frame and a header opcode with 24 zero bytes. Opcode 0x8200 then
// takes a 32-bit length covering a 154-byte description with "jpeg" at offset 4, followed by the
// JPEG data.
Bytes MakePictJpeg(const Bytes& jpeg)
{
    Bytes out(512, 0);
    PutBE16(out, 0);
    PictRect(out, 0, 0, 16, 16);
    PutBE16(out, 0x0011);
    PutBE16(out, 0x02FF);
    PutBE16(out, 0x0C00);
    out.insert(out.end(), 24, 0);
    PutBE16(out, 0x8200);
    // A QuickTime image description in front of the JPEG data.
    Bytes description(154, 0);
    description[0] = 0;
    description[3] = 86;
    std::memcpy(&description[4], "jpeg", 4);
    PutBE32(out, uint32_t(description.size() + jpeg.size()));
    Append(out, description);
    Append(out, jpeg);
    // The end opcode starts on an even offset after the preamble.
    if ((out.size() - 512) & 1)
        out.push_back(0);
    PutBE16(out, 0x00FF);
    return out;
}

// A version 2 picture with only a paint-rectangle opcode, so it has no pixel data to decode.
Bytes MakePictVectorOnly()
{
    Bytes out(512, 0);
    PutBE16(out, 0);
    PictRect(out, 0, 0, 10, 10);
    PutBE16(out, 0x0011);
    PutBE16(out, 0x02FF);
    PutBE16(out, 0x0031);
    PictRect(out, 1, 1, 5, 5);
    PutBE16(out, 0x00FF);
    return out;
}
// --- metafiles, byte by byte ----------------------------------------------------

EmfBuilder::EmfBuilder(unsigned handles)
{
    // Header record: bounds, frame, the " EMF" signature, version, then zero byte and record
    // counts that Finish fills, the handle count and zero description and palette fields. The
    // device size and size in millimetres come last.
    Add(1, {0, 0, 100, 100, 0, 0, 2000, 2000, 0x464D4520u, 0x10000u, 0, 0, handles, 0, 0, 0, 1024, 768, 320, 240});
    // Set after the Add, so the header counts as one record whatever the count held before.
    m_Records = 1;
}

EmfBuilder& EmfBuilder::Add(uint32_t type, std::initializer_list<uint32_t> words)
{
    Bytes body;
    for (uint32_t w : words)
        PutLE32(body, w);
    return AddBody(type, body);
}

EmfBuilder& EmfBuilder::AddBody(uint32_t type, const Bytes& body)
{
    PutLE32(m_Data, type);
    // The record size includes its own 8-byte type and size.
    PutLE32(m_Data, uint32_t(8 + body.size()));
    Append(m_Data, body);
    ++m_Records;
    return *this;
}

// Works on a copy, so it may be called more than once. Finish(false) leaves out the end record,
// and the header then counts only what was added.
Bytes EmfBuilder::Finish(bool withEnd) const
{
    Bytes out = m_Data;
    if (withEnd)
        AppendEnd(out);
    // Offsets 48 and 52 of the header record hold the file's byte count and record count.
    PutLE32(&out[48], uint32_t(out.size()));
    PutLE32(&out[52], m_Records + (withEnd ? 1 : 0));
    return out;
}

void EmfBuilder::AppendEnd(Bytes& out)
{
    // End record: type 14, size 20, no palette entries, palette offset 16, and the size again.
    for (uint32_t w : {14u, 20u, 0u, 16u, 20u})
        PutLE32(out, w);
}

Bytes EmfFont(uint32_t slot, int32_t height, int32_t escapement)
{
    Bytes font;
    // A create-font record body: slot, height, width 0, escapement twice (as escapement and
    // orientation), weight 700 and zeros, then the face name in UTF-16.
    for (uint32_t w : {slot, uint32_t(height), 0u, uint32_t(escapement), uint32_t(escapement), 700u, 0u, 0u})
        PutLE32(font, w);
    for (char c : std::string("Arial"))
    {
        font.push_back(uint8_t(c));
        font.push_back(0);
    }
    // 4 bytes of slot plus a 92-byte font structure, zero-filled after the name.
    font.resize(4 + 92, 0);
    return font;
}

Bytes EmfText(int32_t x, int32_t y, const std::string& text)
{
    // Bounds, graphics mode, scales, then the text's reference point, count,
    // offset, options, rectangle and (no) spacing.
    Bytes body;
    // The two 1.0f scales are 0x3F800000. The string offset 76 counts from the record start: 8
    // header bytes plus these 17 words (68 bytes), so the text follows them directly.
    for (uint32_t w : {0u, 0u, 0u, 0u, 1u, 0x3F800000u, 0x3F800000u, uint32_t(x), uint32_t(y), uint32_t(text.size()), 76u,
                       0u, 0u, 0u, 0u, 0u, 0u})
        PutLE32(body, w);
    for (char c : text)
    {
        body.push_back(uint8_t(c));
        body.push_back(0);
    }
    // The record is padded to a multiple of 4 bytes.
    while (body.size() % 4)
        body.push_back(0);
    return body;
}

WmfBuilder& WmfBuilder::Add(unsigned function, std::initializer_list<unsigned> params)
{
    // The size is in 16-bit words: 3 for the 32-bit size and the function word, plus one per
    // parameter.
    PutLE32(m_Records, uint32_t(3 + params.size()));
    PutLE16(m_Records, function);
    for (unsigned p : params)
        PutLE16(m_Records, p);
    return *this;
}

WmfBuilder& WmfBuilder::AddBytes(unsigned function, const Bytes& params)
{
    // Parameter bytes are rounded up to words, and an odd count gets a zero pad byte.
    PutLE32(m_Records, uint32_t(3 + (params.size() + 1) / 2));
    PutLE16(m_Records, function);
    Append(m_Records, params);
    if (params.size() & 1)
        m_Records.push_back(0);
    return *this;
}

// The 18-byte header holds type 1, header size 9 words, version 0x300, file size in words (header,
// records and the 6-byte end record), object count, 100 as largest record and 0. With 12 record
// bytes the file is (18 + 12 + 6) / 2 = 18 words.
Bytes WmfBuilder::Finish() const
{
    Bytes out;
    PutLE16(out, 1);
    PutLE16(out, 9);
    PutLE16(out, 0x300);
    PutLE32(out, uint32_t((18 + m_Records.size() + 6) / 2));
    PutLE16(out, m_Objects);
    PutLE32(out, 100);
    PutLE16(out, 0);
    Append(out, m_Records);
    PutLE32(out, 3);
    PutLE16(out, 0);
    return out;
}

// A 40-byte info header with the remaining 20 bytes zero. Depths of 8 bits or fewer get 4 << bpp
// table bytes of 0x40 (1024 at 8 bpp). The pixels are lineBytesGiven bytes of 0x11, or stride *
// |height| when it is 0.
Bytes MakeDib(int width, int height, int bpp, uint32_t compression, size_t lineBytesGiven)
{
    Bytes out;
    PutLE32(out, 40);
    PutLE32(out, uint32_t(width));
    PutLE32(out, uint32_t(height));
    PutLE16(out, 1);
    PutLE16(out, unsigned(bpp));
    PutLE32(out, compression);
    out.insert(out.end(), 20, 0);
    if (bpp <= 8)
        out.insert(out.end(), size_t(4) << bpp, 0x40);
    const size_t stride = ((size_t(width) * size_t(bpp) + 31) / 32) * 4;
    const size_t lines = size_t(height < 0 ? -height : height);
    out.insert(out.end(), lineBytesGiven ? lineBytesGiven : stride * lines, 0x11);
    return out;
}

PLPixel32 DibColour(int index)
{
    // Each index gets a distinct colour with alpha 0; channels wrap at 256.
    return PLPixel32(uint8_t(index * 4), uint8_t(255 - index * 3), uint8_t(index * 7 % 256), 0);
}

// An 8 by 8, 8-bit DIB whose table always has 256 entries; colourCount only goes into the
// colours-used field. Rows are stored bottom-up, so after flipping the top row holds indices 0 to
// 7.
Bytes MakeDib8(uint32_t colourCount)
{
    Bytes dib;
    PutLE32(dib, 40);
    PutLE32(dib, 8);
    PutLE32(dib, 8);
    PutLE16(dib, 1);
    PutLE16(dib, 8);
    PutLE32(dib, 0);
    PutLE32(dib, 0);
    PutLE32(dib, 0);
    PutLE32(dib, 0);
    PutLE32(dib, colourCount);
    PutLE32(dib, 0);
    for (int i = 0; i < 256; ++i)
    {
        const PLPixel32 c = DibColour(i);
        dib.insert(dib.end(), {c.b, c.g, c.r, 0});
    }
    for (int row = 7; row >= 0; --row)  // bottom-up
        for (int x = 0; x < 8; ++x)
            dib.push_back(uint8_t(row * 8 + x));
    return dib;
}

// --- a few bytes declaring a huge picture ------------------------------------------

Bytes TinyGif(int screenWidth, int screenHeight, int imageWidth, int imageHeight, size_t lzwBytes)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(out, unsigned(screenWidth));
    PutLE16(out, unsigned(screenHeight));
    // 0x80 flags a global map of 2 entries; its entries are black and white.
    out.insert(out.end(), {0x80, 0, 0});  // a global map of 2 entries
    out.insert(out.end(), {0, 0, 0, 255, 255, 255});
    out.push_back(0x2C);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE16(out, unsigned(imageWidth));
    PutLE16(out, unsigned(imageHeight));
    out.push_back(0);
    out.push_back(2);  // LZW code size
    // The LZW data is split into sub-blocks of at most 255 bytes, each led by its length. 600
    // bytes become blocks of 255, 255 and 90, followed by the 0 terminator and the 0x3B trailer.
    for (size_t at = 0; at < lzwBytes; at += 255)
    {
        const size_t n = std::min<size_t>(255, lzwBytes - at);
        out.push_back(uint8_t(n));
        for (size_t i = 0; i < n; ++i)
            out.push_back(uint8_t(0x55 + 7 * (at + i)));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

Bytes TinyTiff(uint32_t width, uint32_t height, int bits, int samples, int compression, size_t dataBytes,
               bool tiled)
{
    return MakeTiff([&](TIFF* tif) {
        // Three or more samples are RGB, a single bit is white-is-zero and everything else
        // black-is-zero. The bytes are written raw, so compression is only declared.
        SetBasicTags(tif, width, height, bits, samples,
                     samples >= 3 ? PHOTOMETRIC_RGB : (bits == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK),
                     compression);
        Bytes data(dataBytes);
        for (size_t i = 0; i < dataBytes; ++i)
            data[i] = uint8_t(0x80 + 13 * i);
        // Tiled files put all the data in one 2048 by 2048 tile; others put it in one strip
        // covering every row.
        if (tiled)
        {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, 2048);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, 2048);
            TIFFWriteRawTile(tif, 0, data.data(), tmsize_t(data.size()));
        }
        else
        {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
            TIFFWriteRawStrip(tif, 0, data.data(), tmsize_t(data.size()));
        }
    });
}

Bytes JpegDeclaring(const JpegLayout& layout, int width, int height)
{
    Bytes jpeg = MakeJpeg(layout);
    // The frame header (baseline, extended, progressive; Huffman or
    // arithmetic): length, precision, height, width.
    for (size_t at = 2; at + 9 < jpeg.size(); ++at)
    {
        const uint8_t m = jpeg[at + 1];
        // SOF markers C0, C1, C2, C9, CA. After the marker come a 2-byte length and a precision
        // byte, so height sits at at + 5 and width at at + 7. A missing frame header throws.
        if (jpeg[at] == 0xFF && (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA))
        {
            jpeg[at + 5] = uint8_t(height >> 8);
            jpeg[at + 6] = uint8_t(height);
            jpeg[at + 7] = uint8_t(width >> 8);
            jpeg[at + 8] = uint8_t(width);
            return jpeg;
        }
    }
    throw std::runtime_error("no frame header");
}

Bytes PngDeclaring(int colourType, uint32_t width, uint32_t height)
{
    Bytes png = MakePng(1, 1, colourType, 8, [](int, int, int c) { return unsigned(40 + 50 * c); }, false, -1,
                        colourType == PNG_COLOR_TYPE_PALETTE ? 2 : 0);
    // The header chunk's data follows the signature, length and type.
    PutBE32(&png[16], width);
    PutBE32(&png[20], height);
    FixPngCrcs(png);
    return png;
}

// Rebuilds a little-endian TIFF so the first directory sits at offset 8, followed by its
// out-of-line values and then its strips or tiles. Only that directory is kept, and its
// next-directory link is set to 0.
Bytes DirectoryFirst(const Bytes& tiff)
{
    if (tiff.size() < 8 || tiff[0] != 'I')
        throw std::runtime_error("not a little-endian TIFF");
    auto le16 = [&tiff](size_t at) { return unsigned(tiff[at] | (tiff[at + 1] << 8)); };
    // Byte sizes of TIFF types 0 to 12; unknown types count as 1 byte per value.
    static const unsigned kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    const size_t ifd = GetLE32(&tiff[4]);
    const unsigned entries = le16(ifd);
    const size_t ifdBytes = 2 + 12 * size_t(entries) + 4;

    // The values kept apart from their entries, in order, then the strips.
    Bytes out = {'I', 'I', 42, 0};
    PutLE32(out, 8);
    Bytes values;
    std::vector<size_t> valueAt(entries, 0);
    std::vector<uint32_t> offsets, counts;
    size_t offsetsEntry = 0, countsEntry = 0;
    for (unsigned i = 0; i < entries; ++i)
    {
        const size_t e = ifd + 2 + 12 * size_t(i);
        const unsigned tag = le16(e), type = le16(e + 2);
        const uint32_t count = GetLE32(&tiff[e + 4]);
        const size_t bytes = size_t(count) * (type < 13 ? kTypeBytes[type] : 1);
        // Values of up to 4 bytes sit inside the entry; larger ones are at the offset it holds.
        const size_t from = bytes > 4 ? GetLE32(&tiff[e + 8]) : e + 8;
        std::vector<uint32_t> list;
        // Offset and count lists are read only for SHORT (3) and LONG (4) entries.
        for (uint32_t k = 0; k < count && (type == 3 || type == 4); ++k)
            list.push_back(type == 3 ? le16(from + 2 * k) : GetLE32(&tiff[from + 4 * k]));
        if (tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_TILEOFFSETS)
        {
            offsets = list;
            offsetsEntry = i;
        }
        if (tag == TIFFTAG_STRIPBYTECOUNTS || tag == TIFFTAG_TILEBYTECOUNTS)
        {
            counts = list;
            countsEntry = i;
        }
        if (bytes > 4)
        {
            valueAt[i] = values.size();
            values.insert(values.end(), tiff.begin() + long(from), tiff.begin() + long(from + bytes));
            // Each copied value starts on an even offset.
            if (values.size() & 1)
                values.push_back(0);
        }
    }
    // With 10 entries the directory takes 2 + 120 + 4 = 126 bytes, so the values start at 134.
    const size_t valuesStart = 8 + ifdBytes;
    size_t data = valuesStart + values.size();
    // The strips in their new places.
    Bytes strips;
    std::vector<uint32_t> moved;
    // Strips are copied in order and their new offsets recorded; extra offsets or counts without a
    // partner are dropped.
    for (size_t k = 0; k < offsets.size() && k < counts.size(); ++k)
    {
        moved.push_back(uint32_t(data + strips.size()));
        strips.insert(strips.end(), tiff.begin() + long(offsets[k]), tiff.begin() + long(offsets[k] + counts[k]));
    }
    // The directory, pointing at the values and the moved strips.
    Bytes dir(tiff.begin() + long(ifd), tiff.begin() + long(ifd + ifdBytes));
    PutLE32(&dir[ifdBytes - 4], 0);
    for (unsigned i = 0; i < entries; ++i)
    {
        uint8_t* e = &dir[2 + 12 * size_t(i)];
        const unsigned type = unsigned(e[2] | (e[3] << 8));
        const uint32_t count = GetLE32(e + 4);
        const size_t bytes = size_t(count) * (type < 13 ? kTypeBytes[type] : 1);
        // Out-of-line entries are pointed at their copied values.
        if (bytes > 4)
            PutLE32(e + 8, uint32_t(valuesStart + valueAt[i]));
        if (i == offsetsEntry && !moved.empty())
        {
            // Offsets as longs, in place or among the values.
            if (type != 4)
                throw std::runtime_error("strip offsets are not longs");
            // The new offsets go into the copied values when out of line, or into the entry
            // itself. Both are written before being appended, so the output sees them.
            uint8_t* list = bytes > 4 ? &values[valueAt[i]] : e + 8;
            for (size_t k = 0; k < moved.size(); ++k)
                PutLE32(list + 4 * k, moved[k]);
        }
    }
    (void)countsEntry;
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), values.begin(), values.end());
    out.insert(out.end(), strips.begin(), strips.end());
    return out;
}

#ifdef _WIN32
// --- metafiles, recorded through GDI -------------------------------------------

namespace
{
// A red rectangle over the left half of the picture.
void DrawRedHalf(HDC dc, int width, int height)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r = {0, 0, width / 2, height};
    FillRect(dc, &r, red);
    DeleteObject(red);
}

} // namespace

// An enhanced metafile whose frame is the given size in 0.01 mm, drawn in
// logical units of 0.01 mm.
Bytes MakeEmf(int width, int height)
{
    HDC screen = GetDC(nullptr);
    RECT frame = {0, 0, width, height};
    HDC dc = CreateEnhMetaFileA(screen, nullptr, &frame, nullptr);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, width, height, nullptr);
    // HORZSIZE is in millimetres, so width in 0.01 mm times pixels per millimetre gives device
    // pixels. The viewport then makes one logical unit 0.01 mm.
    const int pxWidth = width * GetDeviceCaps(screen, HORZRES) / (GetDeviceCaps(screen, HORZSIZE) * 100);
    const int pxHeight = height * GetDeviceCaps(screen, VERTRES) / (GetDeviceCaps(screen, VERTSIZE) * 100);
    SetViewportExtEx(dc, pxWidth, pxHeight, nullptr);
    DrawRedHalf(dc, width, height);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ReleaseDC(nullptr, screen);
    const UINT bytes = GetEnhMetaFileBits(emf, 0, nullptr);
    Bytes out(bytes);
    GetEnhMetaFileBits(emf, bytes, out.data());
    DeleteEnhMetaFile(emf);
    return out;
}

namespace
{
// A Windows metafile of the drawing in logical units 0..width, 0..height.
template <typename Draw>
Bytes RecordWmf(int width, int height, Draw draw)
{
    // A metafile has no reference device, so only the window origin and extent set the drawing's
    // logical units.
    HDC dc = CreateMetaFileA(nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, width, height, nullptr);
    draw(dc);
    HMETAFILE wmf = CloseMetaFile(dc);
    const UINT bytes = GetMetaFileBitsEx(wmf, 0, nullptr);
    Bytes out(bytes);
    GetMetaFileBitsEx(wmf, bytes, out.data());
    DeleteMetaFile(wmf);
    return out;
}
} // namespace

Bytes MakeWmf(int width, int height)
{
    return RecordWmf(width, height, [&](HDC dc) { DrawRedHalf(dc, width, height); });
}

// Draws a red left half, then on the right a run of GDI calls meant to produce many kinds of
// metafile record: shapes under a saved and restored state, a polygon and polyline, region fills,
// text in a created font and two DIB transfers.
void DrawMany(HDC dc, int width, int height, uint32_t colourCount)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT left = {0, 0, width / 2, height};
    FillRect(dc, &left, red);
    DeleteObject(red);

    const int x = width / 2 + width / 20, top = height / 20, cell = width / 12;
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 255));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 128, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, hatch);
    SaveDC(dc);
    Ellipse(dc, x, top, x + cell, top + cell);
    Arc(dc, x + cell, top, x + 2 * cell, top + cell, x, top, x + 2 * cell, top + cell);
    Pie(dc, x + 2 * cell, top, x + 3 * cell, top + cell, x, top, x + 2 * cell, top + cell);
    RestoreDC(dc, -1);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The fourth point repeats the first, and Polyline uses only the first three.
    POINT points[4] = {{x, top + cell}, {x + cell, top + 2 * cell}, {x + 2 * cell, top + cell}, {x, top + cell}};
    Polygon(dc, points, 4);
    Polyline(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(hatch);

    HRGN region = CreateRectRgn(x, top + 2 * cell, x + cell, top + 3 * cell);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRgn(dc, region, blue);
    FrameRgn(dc, region, blue, 1, 1);
    DeleteObject(region);
    DeleteObject(blue);

    HFONT font = CreateFontA(-cell / 2, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, x + cell, top + 2 * cell, "Note", 4);
    SelectObject(dc, oldFont);
    DeleteObject(font);

    // Bitmaps without an image size.
    const Bytes dib = MakeDib8(colourCount);
    const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    // MakeDib8 always writes 256 table entries, so the pixels start after the 40-byte header and
    // 1024 table bytes whatever colourCount is.
    const uint8_t* bits = dib.data() + 40 + 1024;
    StretchDIBits(dc, x + 2 * cell, top + 2 * cell, cell, cell, 0, 0, 8, 8, bits, info, DIB_RGB_COLORS, SRCCOPY);
    SetDIBitsToDevice(dc, x + 3 * cell, top + 2 * cell, 8, 8, 0, 0, 0, 8, bits, info, DIB_RGB_COLORS);
}

Bytes MakeRecordedWmf(int width, int height)
{
    return RecordWmf(width, height, [&](HDC dc) { DrawMany(dc, width, height, 0); });
}

Bytes MakeRecordedEmf(int width, int height, Bytes* converted)
{
    HDC screen = GetDC(nullptr);
    // Converts the pixel size to a frame in 0.01 mm; the drawing itself is in device units.
    const int mmWidth = width * GetDeviceCaps(screen, HORZSIZE) * 100 / GetDeviceCaps(screen, HORZRES);
    const int mmHeight = height * GetDeviceCaps(screen, VERTSIZE) * 100 / GetDeviceCaps(screen, VERTRES);
    RECT frame = {0, 0, mmWidth, mmHeight};
    HDC dc = CreateEnhMetaFileA(screen, nullptr, &frame, nullptr);
    DrawMany(dc, width, height, 256);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    UINT bytes = GetEnhMetaFileBits(emf, 0, nullptr);
    Bytes out(bytes);
    GetEnhMetaFileBits(emf, bytes, out.data());
    if (converted)
    {
        // The WMF copy is converted from the recorded EMF, so both hold the same drawing.
        bytes = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, screen);
        converted->assign(bytes, 0);
        GetWinMetaFileBits(emf, bytes, converted->data(), MM_ANISOTROPIC, screen);
    }
    DeleteEnhMetaFile(emf);
    ReleaseDC(nullptr, screen);
    return out;
}

Bytes MakePlaceable(const Bytes& wmf, int left, int top, int right, int bottom, int unitsPerInch)
{
    Bytes out;
    PutLE32(out, 0x9AC6CDD7u);
    PutLE16(out, 0);
    PutLE16(out, unsigned(left));
    PutLE16(out, unsigned(top));
    PutLE16(out, unsigned(right));
    PutLE16(out, unsigned(bottom));
    PutLE16(out, unsigned(unitsPerInch));
    PutLE32(out, 0);
    // The checksum is the XOR of the ten 16-bit words before it: key, handle, the four bounds,
    // units per inch and the reserved field.
    unsigned sum = 0;
    for (size_t i = 0; i < 20; i += 2)
        sum ^= unsigned(out[i] | (out[i + 1] << 8));
    PutLE16(out, sum);
    out.insert(out.end(), wmf.begin(), wmf.end());
    return out;
}
#endif
} // namespace testimg
