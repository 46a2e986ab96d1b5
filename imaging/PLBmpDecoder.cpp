/*
 * Reads a BMP file from a data source into a bitmap. ReadHeader skips any bitmap array headers,
 * parses the file header and the core or longer info header into a Header, fills the palette and
 * moves the source to the pixel data. DecodeBody then makes the bitmap and either converts each
 * stored line or hands run-length data to DecodeRle. Files of 8 bits or fewer per pixel become
 * 8-bit palette bitmaps, and deeper ones become 32-bit bitmaps. Bottom-up and top-down files share
 * one line loop through StoredLine.
 */
#include "imaging/PLBmpDecoder.h"

#include <climits>
#include <cstring>

#include "imaging/PLBmp.h"
#include "imaging/PLBmpLock.h"
#include "imaging/PLDataSource.h"
#include "imaging/PLDibTypes.h"
#include "imaging/PLResolution.h"
#include "imaging/PLTextException.h"

namespace
{
const uint32_t kCoreHeaderSize = 12;
const uint32_t kInfoHeaderSize = 40;

bool IsBitmapSignature(const uint8_t* p)
{
    // Only the first two bytes of the file header are compared, byte by byte, against each pair.
    static const char* const sigs[] = {"BM", "IC", "CI", "CP"};
    for (const char* sig : sigs)
        if (p[0] == uint8_t(sig[0]) && p[1] == uint8_t(sig[1]))
            return true;
    return false;
}

uint32_t LE32(const uint8_t* p)
{
    return PLPicDecoder::ReadLittleEndianLong(p);
}

// Line k of the file, counted from the first stored line.
uint8_t* StoredLine(PLBmp* bmp, const PLBmpDecoder::Header& h, int64_t k)
{
    return bmp->GetLineArray()[h.topDown ? k : h.height - 1 - k];
}

int ClampToInt(int64_t v)
{
    // Only the upper bound is clamped; negative values pass through unchanged.
    return v > INT_MAX ? INT_MAX : int(v);
}

// Pixel i of a 4-bit run or line, from its byte: the high nibble first.
uint8_t Nibble(uint8_t b, int i)
{
    return uint8_t((i & 1) ? (b & 0x0F) : (b >> 4));
}
} // namespace

PLBmpDecoder::PLBmpDecoder() = default;

PLBmpDecoder::~PLBmpDecoder() = default;

int PLBmpDecoder::Resolution(int32_t pelsPerMeter)
{
    // A missing or non-positive density, or one that rounds to 1 dpi or less, falls back to 150
    // dpi.
    if (pelsPerMeter <= 0)
        return 150;
    const int64_t rounded = PLResolution::DotsPerInch(uint32_t(pelsPerMeter));
    return rounded <= 1 ? 150 : int(rounded);
}

void PLBmpDecoder::ReadHeader(PLDataSource* source, Header& h)
{
    // Offsets in the file header count from the start of the file, bitmap
    // array headers included.
    const int base = source->GetBytesRead();

    // Each bitmap array header starts with "BA" and takes 14 bytes; they are passed over until the
    // next two bytes differ or fewer than two remain.
    for (;;)
    {
        int available = 0;
        const uint8_t* p = source->PeekBuffer(2, &available);
        if (available < 2 || p[0] != 'B' || p[1] != 'A')
            break;
        source->ReadBytes(14);
    }

    const uint8_t* fileHeader = source->ReadBytes(14);
    if (!IsBitmapSignature(fileHeader))
        ThrowError(PL_ERR_SIGNATURE, "Bitmap decoder: This isn't a bitmap.");
    // The pixel offset sits at byte 10 of the 14-byte file header.
    const uint32_t dataOffset = LE32(fileHeader + 10);

    h.headerSize = ReadLE32(source);
    int entrySize = 4;
    uint32_t coloursUsed = 0;
    bool bitFields = false;
    // A 12-byte core header has 16-bit fields and 3-byte colour entries.
    if (h.headerSize == kCoreHeaderSize)
    {
        h.width = ReadLE16(source);
        h.height = ReadLE16(source);
        ReadLE16(source);  // planes
        h.bitCount = ReadLE16(source);
        entrySize = 3;
    }
    else if (h.headerSize < kInfoHeaderSize)
    {
        ThrowError(PL_ERR_FORMAT, "Decoding bmp: Unknown header size.");
    }
    else
    {
        // The size field is already read, so offsets here count from the width: the bit count is
        // at 10 and the colours used at 28.
        const uint8_t* p = source->ReadBytes(int(kInfoHeaderSize - 4));
        h.width = int32_t(LE32(p));
        const int32_t height = int32_t(LE32(p + 4));
        h.bitCount = p[10] | (p[11] << 8);
        h.compression = LE32(p + 12);
        h.xPelsPerMeter = int32_t(LE32(p + 20));
        h.yPelsPerMeter = int32_t(LE32(p + 24));
        coloursUsed = LE32(p + 28);
        // Top-down files store a negative height.
        h.topDown = height < 0;
        // The negation is done in 64 bits, so the most negative height does not overflow.
        h.height = h.topDown ? -int64_t(height) : int64_t(height);

        // A header longer than 40 bytes has its remainder read as extra (a 108-byte header gives
        // 68 bytes); a file too short for it ends decoding.
        const int64_t rest = int64_t(h.headerSize) - kInfoHeaderSize;
        if (rest > source->GetBytesLeft())
            throw PLTextException(PL_ERR_END_OF_DATA, "End of file reached while decoding.\n");
        const uint8_t* extra = source->ReadBytes(int(rest));

        bitFields = (h.bitCount == 16 || h.bitCount == 32) && h.compression != PL_BI_RGB;
        if (bitFields)
        {
            // Longer headers hold the masks; a plain one is followed by them.
            const uint8_t* masks = rest >= 12 ? extra : source->ReadBytes(12);
            // Only the green mask separates the two 16-bit layouts: 0x3E0 is the 5-5-5 green, and
            // anything else is taken as 5-6-5.
            h.fiveSixFive = LE32(masks + 4) != 0x3E0;
        }
    }

    switch (h.bitCount)
    {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        ThrowError(PL_ERR_FORMAT, "Decoding bmp: Illegal bpp value.");
    }
    // Plain 16-bit data is always treated as 5-5-5.
    if (h.bitCount == 16 && !bitFields)
        h.fiveSixFive = false;

    // Entries the file leaves out stay opaque black.
    for (PLPixel32& e : h.palette)
        e = PLPixel32(0, 0, 0, 255);
    if (h.bitCount <= 8)
    {
        const uint32_t maxEntries = 1u << h.bitCount;
        if (coloursUsed > maxEntries)
            ThrowError(PL_ERR_FORMAT, "Decoding bmp: Too many entries in the colour table.");
        // A count of 0 means the full table: 256 entries at 8 bits, or 16 at 4 bits.
        h.colourCount = int(coloursUsed ? coloursUsed : maxEntries);
        const uint8_t* table = source->ReadBytes(h.colourCount * entrySize);
        for (int i = 0; i < h.colourCount; ++i)
        {
            const uint8_t* e = table + i * entrySize;
            // File entries are stored blue first.
            h.palette[i] = PLPixel32(e[2], e[1], e[0], 255);
        }
    }

    // The pixels start at the file header's offset when it lies ahead and
    // inside the file; an offset pointing back into the headers is damage.
    const int64_t position = int64_t(source->GetBytesRead()) - base;
    if (int64_t(dataOffset) < position)
        ThrowError(PL_ERR_FORMAT, "Decoding bmp: Pixel data offset lies inside the headers.");
    const int64_t ahead = int64_t(dataOffset) - position;
    // A positive gap no larger than the bytes left is skipped. An offset beyond the end leaves the
    // source where the headers end.
    if (ahead > 0 && ahead <= source->GetBytesLeft())
        source->ReadBytes(int(ahead));
}

void PLBmpDecoder::DecodeBody(PLDataSource* source, PLBmp* bmp)
{
    Header h;
    ReadHeader(source, h);

    // Palette depths map to 8-bit bitmaps; 16, 24 and 32 bits all map to 32-bit pixels.
    const int depth = h.bitCount > 8 ? 32 : 8;
    const bool rle = h.compression != PL_BI_RGB && (h.bitCount == 8 || h.bitCount == 4);
    // Uncompressed lines have a fixed length: a file too short for them is
    // refused before the bitmap (and its line table) is made. Run-length data
    // may end the bitmap early by design, but needs one escape at least.
    const int64_t fileLine = ((h.width * h.bitCount + 31) / 32) * 4;
    if (h.width > 0 && h.height > 0)
    {
        if (rle)
            RequireData(source, 2);
        else
            RequireData(source, h.height, fileLine);
        PLBmp::CheckDimensions(h.width, h.height, depth);
    }
    // A negative width is passed on as -1; other sizes are clamped to int.
    bmp->Create(h.width < 0 ? -1 : ClampToInt(h.width), ClampToInt(h.height), uint16_t(depth),
                h.bitCount == 32, PLPoint(Resolution(h.xPelsPerMeter), Resolution(h.yPelsPerMeter)));
    if (depth == 8)
        bmp->SetPalette(h.palette);

    {
        // The lock is released at the end of this block, before DropEmptyAlpha runs.
        PLBmpLock lock(bmp, false, true);
        if (rle)
        {
            DecodeRle(source, bmp, h);
        }
        else
        {
            // ReadBytes takes an int, so lines longer than INT_MAX bytes are refused.
            if (fileLine > INT_MAX)
                ThrowError(PL_ERR_NO_MEMORY, "Bitmap lines are too long.");
            const int width = int(h.width);
            for (int64_t k = 0; k < h.height; ++k)
            {
                const uint8_t* src = source->ReadBytes(int(fileLine));
                uint8_t* dst = StoredLine(bmp, h, k);
                PLPixel32* out = reinterpret_cast<PLPixel32*>(dst);
                switch (h.bitCount)
                {
                case 1:
                    for (int x = 0; x < width; ++x)
                        dst[x] = uint8_t((src[x >> 3] >> (7 - (x & 7))) & 1);
                    break;
                case 4:
                    for (int x = 0; x < width; ++x)
                        dst[x] = Nibble(src[x >> 1], x);
                    break;
                case 8:
                    std::memcpy(dst, src, size_t(width));
                    break;
                case 16:
                    for (int x = 0; x < width; ++x)
                    {
                        // Each pixel is a little-endian 16-bit word.
                        const unsigned v = src[2 * x] | (src[2 * x + 1] << 8);
                        const uint8_t blue = uint8_t((v & 0x1F) << 3);
                        // Each channel keeps its top five bits: 0xFFFF in 5-6-5 gives 0xF8 for
                        // red, green and blue, with green's lowest bit dropped.
                        if (h.fiveSixFive)
                            out[x] = PLPixel32(uint8_t((v >> 8) & 0xF8), uint8_t((v >> 3) & 0xF8), blue, 255);
                        else
                            out[x] = PLPixel32(uint8_t((v >> 7) & 0xF8), uint8_t((v >> 2) & 0xF8), blue, 255);
                    }
                    break;
                case 24:
                    for (int x = 0; x < width; ++x)
                        out[x] = PLPixel32(src[3 * x + 2], src[3 * x + 1], src[3 * x], 255);
                    break;
                default:
                    // 32-bit lines are copied as they are, four bytes a pixel.
                    std::memcpy(dst, src, size_t(width) * 4);
                    break;
                }
            }
        }
    }
    bmp->DropEmptyAlpha();
}

void PLBmpDecoder::DecodeRle(PLDataSource* source, PLBmp* bmp, const Header& h)
{
    // RLE4 holds two pixels a byte, RLE8 one.
    const bool four = h.bitCount == 4;
    const int width = int(h.width);
    int64_t row = 0;
    int x = 0;
    // Escapes after the last line would write above the bitmap: stop there.
    while (row < h.height)
    {
        uint8_t* line = StoredLine(bmp, h, row);
        // A count above 0 starts an encoded run: count pixels of one byte, with the two nibbles
        // alternating at 4 bits. Pixels past the width are dropped.
        const int count = ReadByte(source);
        if (count > 0)
        {
            const uint8_t value = ReadByte(source);
            for (int i = 0; i < count && x < width; ++i)
                line[x++] = four ? Nibble(value, i) : value;
            continue;
        }
        const int escape = ReadByte(source);
        switch (escape)
        {
        case 0:
            // End of line: the next pixels go to the start of the next stored line.
            ++row;
            x = 0;
            break;
        case 1:
            // End of bitmap: the lines not yet reached are left as they are.
            return;
        case 2:
            ThrowError(PL_ERR_UNSUPPORTED, "Encountered delta escape.");
        default:
        {
            // An absolute run: its bytes are padded to an even count.
            const int bytes = four ? (escape + 1) / 2 : escape;
            const uint8_t* run = source->ReadBytes(bytes);
            for (int i = 0; i < escape && x < width; ++i)
                line[x++] = four ? Nibble(run[i >> 1], i) : run[i];
            if (bytes & 1)
                ReadByte(source);
            break;
        }
        }
    }
}
