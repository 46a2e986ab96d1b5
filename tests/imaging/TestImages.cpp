/*
 * Helpers that the imaging tests build on. They make repeatable pictures (a seeded pattern and a
 * smooth gradient), run them through a PLPicEncoder into memory or decode bytes with
 * PLAnyPicDecoder, and compare two pictures by their largest channel difference. GIF, PNG, JPEG
 * and TIFF files are written byte by byte or through giflib, libpng, libjpeg and libtiff, with
 * callbacks that send the output to a Bytes vector and turn library errors into
 * std::runtime_error. The file helpers share one per-process temporary folder that TempPath
 * creates on its first call.
 */
#include "TestImages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "imaging/PLAnyBmp.h"
#include "imaging/PLAnyPicDecoder.h"
#include "imaging/PLDataSink.h"
#include "imaging/PLPicEncoder.h"
#include "imaging/PLTiffHandle.h"

#ifdef _WIN32
#include <direct.h>
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace testimg
{
namespace
{
uint32_t Next(uint32_t& state)
{
    // A linear congruential step. Unsigned arithmetic wraps modulo 2^32, so the state stays in
    // range without a mask.
    state = state * 1664525u + 1013904223u;
    // Returns the top 24 bits. The low bits of a power-of-two-modulus generator repeat with short
    // periods, so callers that keep only the low byte still get varied values.
    return state >> 8;
}
} // namespace

void MakePattern(PLBmp& bmp, int width, int height, int bpp, bool alpha, unsigned seed)
{
    bmp.Create(width, height, uint16_t(bpp), alpha && bpp == 32, PLPoint());
    // Mixes the seed into the starting state, so each seed gives its own stream while the same
    // seed always gives the same picture.
    uint32_t state = seed * 2654435761u + 7;
    if (bpp <= 8)
    {
        const int n = bmp.GetNumColors();
        for (int i = 0; i < n; ++i)
        {
            // Two-colour pictures get index 0 white and index 1 black. Other depths derive each
            // entry from its index, wrapping modulo 256; for example, index 1 gives (48, 244, 78).
            if (bpp == 1)
                bmp.SetPaletteEntry(i, i ? 0 : 255, i ? 0 : 255, i ? 0 : 255, 255);
            else
                bmp.SetPaletteEntry(i, uint8_t(i * 37 + 11), uint8_t(255 - i * 11), uint8_t(i * 73 + 5), 255);
        }
    }
    for (int y = 0; y < height; ++y)
    {
        uint8_t* line = bmp.GetLineArray()[y];
        switch (bpp)
        {
        case 1:
        case 4:
        {
            // Packed depths fill whole bytes of the line. The last byte is then masked: for width
            // 10 at 1 bpp, 2 bytes are used, 10 % 8 = 2 bits are valid, and the mask is 0xC0.
            const int64_t bytes = PLBmp::PackedLineBytes(width, bpp);
            for (int64_t i = 0; i < bytes; ++i)
                line[i] = uint8_t(Next(state));
            // Bits past the width stay clear, as encoders write them.
            const int used = (width * bpp) % 8;
            if (used)
                line[bytes - 1] &= uint8_t(0xFF << (8 - used));
            break;
        }
        case 8:
            for (int x = 0; x < width; ++x)
                line[x] = uint8_t(Next(state));
            break;
        case 24:
            for (int x = 0; x < 3 * width; ++x)
                line[x] = uint8_t(Next(state));
            break;
        default:
        {
            // Any other depth is written as 32-bit pixels. One random value supplies r, g and b.
            // With alpha on, a second value is drawn for each pixel, so the same seed gives
            // different colours with and without alpha.
            PLPixel32* p = bmp.GetLineArray32()[y];
            for (int x = 0; x < width; ++x)
            {
                uint32_t v = Next(state);
                p[x] = PLPixel32(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16),
                                 alpha ? uint8_t(Next(state)) : 255);
            }
            break;
        }
        }
    }
}

// Fills a 32-bpp gradient in which red follows x, green follows y and blue follows x + y. Each
// channel stays below 256; red, for example, runs from 40 up to less than 200.
void MakeSmooth(PLBmp& bmp, int width, int height, int bpp)
{
    PLAnyBmp rgb;
    rgb.Create(width, height, 32, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgb.GetLineArray32()[y][x] = PLPixel32(uint8_t(40 + x * 160 / width), uint8_t(30 + y * 180 / height),
                                                   uint8_t(120 + (x + y) * 60 / (width + height)), 255);
    // At 32 bpp the gradient is copied as it is; depth 0 keeps the source depth.
    if (bpp == 32)
    {
        bmp.CopyAtDepth(rgb, 0);
        return;
    }
    if (bpp == 24)
    {
        bmp.CopyAtDepth(rgb, 24);
        return;
    }
    // Palette depths: grey levels through an explicit palette.
    bmp.Create(width, height, uint16_t(bpp), false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // At 8 bpp the index rises along the diagonal: for 64 x 64, pixel (63, 63) gets 126 *
            // 255 / 128 = 251. Otherwise bits are set, most significant first, for every 8 x 8
            // cell where x / 8 + y / 8 is odd, which gives a checkerboard.
            if (bpp == 8)
                bmp.GetLineArray()[y][x] = uint8_t((x + y) * 255 / (width + height));
            else if (((x / 8) + (y / 8)) & 1)
                bmp.GetLineArray()[y][x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
}

Bytes Encode(PLPicEncoder& encoder, PLBmp& bmp)
{
    // Sizes the buffer to the encoder's own capacity estimate for this bitmap, since the sink
    // writes into fixed memory.
    Bytes buffer(size_t(encoder.GetOutputCapacity(bmp)));
    PLDataSink sink;
    sink.Open("Mem", buffer.data(), int(buffer.size()));
    encoder.EncodeToSink(&bmp, &sink);
    // Trims the buffer to the bytes the sink actually received. This has to happen before Close.
    buffer.resize(size_t(sink.GetDataSize()));
    sink.Close();
    return buffer;
}

int DecodeAny(const Bytes& data, PLBmp& bmp)
{
    PLAnyPicDecoder decoder;
    decoder.DecodeMemory(data.data(), int(data.size()), &bmp);
    // Returns the decoder's code for the format it detected, so a test can check that a file was
    // recognised as what it was built to be.
    return decoder.LastFormatCode();
}

// Gives -1 when the sizes differ. Otherwise both pictures are converted to 32 bpp, so palette and
// depth differences drop out, and the result is the largest absolute difference in any of r, g, b
// (and a, if asked) over all pixels; identical pictures give 0.
int MaxColourDiff(const PLBmp& a, const PLBmp& b, bool compareAlpha)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return -1;
    PLAnyBmp ca, cb;
    ca.CopyAtDepth(a, 32);
    cb.CopyAtDepth(b, 32);
    int worst = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
        {
            const PLPixel32& p = ca.GetLineArray32()[y][x];
            const PLPixel32& q = cb.GetLineArray32()[y][x];
            int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            if (compareAlpha)
                d = std::max(d, std::abs(p.a - q.a));
            worst = std::max(worst, d);
        }
    return worst;
}

// --- GIF ------------------------------------------------------------------

namespace
{
void PutLE16(Bytes& out, int v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Returns the smallest bit count, at least 1, whose power of two holds the entries. For example, 3
// entries give 2 bits, and 0 or 1 entries give 1 bit.
int MapBits(size_t entries)
{
    int bits = 1;
    while ((size_t(1) << bits) < entries)
        ++bits;
    return bits;
}

void PutMap(Bytes& out, const std::vector<PLPixel32>& map)
{
    // GIF colour tables hold exactly 2^bits entries, so a map whose length is not a power of two
    // is padded with default-constructed pixels.
    const size_t n = size_t(1) << MapBits(map.size());
    for (size_t i = 0; i < n; ++i)
    {
        PLPixel32 c = i < map.size() ? map[i] : PLPixel32();
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
}

// Packs codes of varying width least significant bit first, the order GIF LZW data uses.
class BitWriter
{
public:
    void Put(unsigned code, int width)
    {
        // For example, Put(256, 9) into an empty writer sets the accumulator to 0x100, emits the
        // byte 0x00 and keeps one pending bit of value 1.
        m_Acc |= uint32_t(code) << m_Bits;
        m_Bits += width;
        while (m_Bits >= 8)
        {
            m_Data.push_back(uint8_t(m_Acc));
            m_Acc >>= 8;
            m_Bits -= 8;
        }
    }
    // Flushes any pending partial byte, with its unused high bits zero.
    Bytes Finish()
    {
        if (m_Bits)
            m_Data.push_back(uint8_t(m_Acc));
        return m_Data;
    }

private:
    Bytes m_Data;
    uint32_t m_Acc = 0;
    int m_Bits = 0;
};
} // namespace

Bytes MakeGif(const GifLayout& layout)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    PutLE16(out, layout.screenWidth);
    PutLE16(out, layout.screenHeight);
    // Bit 0x80 marks a global map. Its size field, bits minus 1, goes into both the
    // colour-resolution bits and the table-size bits.
    uint8_t flags = 0;
    if (!layout.globalMap.empty())
        flags = uint8_t(0x80 | ((MapBits(layout.globalMap.size()) - 1) << 4) | (MapBits(layout.globalMap.size()) - 1));
    out.push_back(flags);
    out.push_back(uint8_t(layout.background));
    // The pixel aspect ratio byte; 0 means no ratio is given.
    out.push_back(0);
    if (!layout.globalMap.empty())
        PutMap(out, layout.globalMap);

    for (const GifImage& image : layout.images)
    {
        if (layout.graphicsControl)
        {
            // A graphic control extension: introducer 0x21, label 0xF9, a 4-byte body and a zero
            // terminator. Its packed byte sets the transparency flag, with transparent index 0.
            const uint8_t gce[] = {0x21, 0xF9, 4, 0x01, 0, 0, 0, 0};
            out.insert(out.end(), gce, gce + sizeof(gce));
        }
        out.push_back(0x2C);
        PutLE16(out, image.left);
        PutLE16(out, image.top);
        PutLE16(out, image.width);
        PutLE16(out, image.height);
        // Bit 0x40 marks an interlaced image. A local map is flagged with 0x80 and its size field
        // in the low three bits.
        uint8_t imageFlags = image.interlace ? 0x40 : 0;
        if (!image.localMap.empty())
            imageFlags |= uint8_t(0x80 | (MapBits(image.localMap.size()) - 1));
        out.push_back(imageFlags);
        if (!image.localMap.empty())
            PutMap(out, image.localMap);

        // Pixels in stored order (interlaced rows by pass).
        std::vector<uint8_t> stored;
        if (image.interlace)
        {
            // The four interlace passes, with their start rows and steps. For a height of 5, rows
            // are stored in the order 0, 4, 2, 1, 3.
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < image.height; y += step[pass])
                    stored.insert(stored.end(), image.pixels.begin() + size_t(y) * size_t(image.width),
                                  image.pixels.begin() + size_t(y + 1) * size_t(image.width));
        }
        else
        {
            stored = image.pixels;
        }

        // Every pixel is sent as a literal 9-bit code, with no string matching. Clear is 256 and
        // end is 257.
        const int codeSize = 8;
        const unsigned clear = 1u << codeSize;
        BitWriter bits;
        bits.Put(clear, codeSize + 1);
        int sinceClear = 0;
        for (uint8_t p : stored)
        {
            // A decoder adds one table entry per code after a clear, starting at 258. Clearing
            // every 200 codes keeps the table below 512, so the code width never grows to 10 bits
            // and the 9-bit writes stay correct.
            if (sinceClear == 200)
            {
                bits.Put(clear, codeSize + 1);
                sinceClear = 0;
            }
            bits.Put(p, codeSize + 1);
            ++sinceClear;
        }
        bits.Put(clear + 1, codeSize + 1);
        Bytes data = bits.Finish();

        out.push_back(uint8_t(codeSize));
        // Splits the LZW bytes into sub-blocks of at most 255 bytes, each preceded by its length.
        for (size_t at = 0; at < data.size(); at += 255)
        {
            size_t n = std::min<size_t>(255, data.size() - at);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
        }
        // The zero-length block ends the image data.
        out.push_back(0);
    }
    // The trailer byte that ends the GIF.
    out.push_back(0x3B);
    return out;
}

namespace
{
// The giflib output callback; UserData is the Bytes vector passed to EGifOpen.
int GifOutput(GifFileType* gif, const GifByteType* data, int length)
{
    Bytes* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}
} // namespace

Bytes MakeLzwGif(int width, int height, const std::function<uint8_t(int x, int y)>& index)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifOutput, &error);
    if (!gif)
        throw std::runtime_error("EGifOpen failed");
    // A 256-entry map in which entry i is grey level i, so index values read back as grey levels.
    GifColorType grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i].Red = grey[i].Green = grey[i].Blue = GifByteType(i);
    ColorMapObject* map = GifMakeMapObject(256, grey);
    // The chain stops at the first failed call, and the loop below writes no lines once ok is
    // false.
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> row(static_cast<size_t>(width));
    for (int y = 0; ok && y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
            row[size_t(x)] = index(x, y);
        ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
    }
    // The close comes first in the expression so that it runs even after an earlier failure, and
    // it frees the gif structure.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    GifFreeMapObject(map);
    if (!ok)
        throw std::runtime_error("writing the GIF failed");
    return out;
}

// --- TIFF -----------------------------------------------------------------

Bytes MakeTiff(const std::function<void(TIFF*)>& write, size_t capacity)
{
    Bytes buffer(capacity);
    PLTiffHandle tiff;
    TIFF* tif = tiff.OpenTiffInMemory(buffer.data(), int64_t(buffer.size()), true);
    if (!tif)
        throw std::runtime_error(tiff.GetLastError());
    // The callback sets the tags and writes the data. The flush then writes out the directory
    // before the in-memory file is closed.
    write(tif);
    if (!TIFFFlush(tif))
        throw std::runtime_error(tiff.GetLastError());
    tiff.Close();
    // Shrinks the fixed-capacity buffer to the size the handle reports after closing.
    buffer.resize(size_t(tiff.GetSize()));
    return buffer;
}

// Stops the build if libtiff's COMPRESSION_NONE is not 1, the value the message names as the
// default compression of SetBasicTags.
static_assert(COMPRESSION_NONE == 1, "the default compression of SetBasicTags");

void SetBasicTags(TIFF* tif, uint32_t width, uint32_t height, int bits, int samples, int photometric,
                  int compression)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    // Samples are always interleaved within each pixel.
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
}

// --- PNG ------------------------------------------------------------------

namespace
{
// libpng's error handler. Throwing here sends the error to the catch in MakePng, which frees the
// structures and rethrows.
void PNGCBAPI PngFail(png_structp, png_const_charp message)
{
    throw std::runtime_error(message);
}

// Warnings are dropped.
void PNGCBAPI PngQuiet(png_structp, png_const_charp)
{
}

// Appends written bytes to the Bytes vector registered with png_set_write_fn.
void PNGCBAPI PngAppend(png_structp png, png_bytep data, png_size_t n)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void PNGCBAPI PngFlush(png_structp)
{
}
} // namespace

Bytes MakePng(int width, int height, int colourType, int bitDepth,
              const std::function<unsigned(int x, int y, int c)>& sample, bool interlace, int ppm,
              int paletteEntries)
{
    Bytes out;
    // Because the error callback throws, a failure in any libpng call below surfaces as
    // std::runtime_error.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngQuiet);
    png_infop info = png_create_info_struct(png);
    try
    {
        png_set_write_fn(png, &out, PngAppend, PngFlush);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                     interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> palette;
        // The palette entries follow from their index and wrap modulo 256; only paletteEntries of
        // them are written.
        if (colourType == PNG_COLOR_TYPE_PALETTE)
        {
            for (int i = 0; i < paletteEntries; ++i)
                palette.push_back(png_color{png_byte(i * 40), png_byte(255 - i * 30), png_byte(i * 7)});
            png_set_PLTE(png, info, palette.data(), paletteEntries);
        }
        // A pHYs chunk in pixels per metre is written only for a positive ppm.
        if (ppm > 0)
            png_set_pHYs(png, info, png_uint_32(ppm), png_uint_32(ppm), PNG_RESOLUTION_METER);
        png_write_info(png, info);

        const int channels = png_get_channels(png, info);
        // 16-bit samples take two bytes, stored most significant first as PNG requires.
        const int bytesPerSample = bitDepth == 16 ? 2 : 1;
        const size_t rowBytes = png_get_rowbytes(png, info);
        std::vector<Bytes> rows(size_t(height), Bytes(rowBytes, 0));
        std::vector<png_bytep> pointers;
        for (int y = 0; y < height; ++y)
        {
            Bytes& row = rows[size_t(y)];
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < channels; ++c)
                {
                    unsigned v = sample(x, y, c);
                    if (bitDepth < 8)
                    {
                        // Depths below 8 occur only with one channel (grey or palette), so the bit
                        // position depends on x alone. For depth 2 and x = 5, bit 10 falls in byte
                        // 1 with a shift of 8 - 2 - 2 = 4.
                        int bitPos = x * bitDepth;
                        row[size_t(bitPos / 8)] |= uint8_t(v << (8 - bitDepth - bitPos % 8));
                    }
                    else
                    {
                        size_t at = size_t((x * channels + c) * bytesPerSample);
                        if (bytesPerSample == 2)
                        {
                            row[at] = uint8_t(v >> 8);
                            row[at + 1] = uint8_t(v);
                        }
                        else
                        {
                            row[at] = uint8_t(v);
                        }
                    }
                }
            // The rows live in the rows vector, so these pointers stay valid until the image is
            // written.
            pointers.push_back(row.data());
        }
        // The whole image is handed over at once, so libpng itself performs the Adam7 passes when
        // interlacing is on.
        png_write_image(png, pointers.data());
        png_write_end(png, info);
    }
    catch (...)
    {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return out;
}

// --- JPEG -----------------------------------------------------------------

namespace
{
// Replaces libjpeg's default error exit, which ends the process, with an exception that carries
// the formatted message.
void JpegFail(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    throw std::runtime_error(text);
}
} // namespace

Bytes MakeJpeg(const JpegLayout& layout)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jerr.error_exit = JpegFail;
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    Bytes out;
    try
    {
        // jpeg_mem_dest allocates the output buffer itself; both exit paths release it with free.
        jpeg_mem_dest(&cinfo, &data, &size);
        cinfo.image_width = JDIMENSION(layout.width);
        cinfo.image_height = JDIMENSION(layout.height);
        cinfo.input_components = layout.components;
        // The input colour space has to be set before jpeg_set_defaults, which chooses the stored
        // colour space from it.
        cinfo.in_color_space = layout.components == 1 ? JCS_GRAYSCALE : (layout.components == 4 ? JCS_CMYK : JCS_RGB);
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, layout.quality, TRUE);
        // These settings come after jpeg_set_defaults, which would otherwise reset them. The same
        // holds for the density fields below.
        if (layout.components == 4 && layout.ycck)
            jpeg_set_colorspace(&cinfo, JCS_YCCK);
        else if (layout.components == 4)
            cinfo.write_Adobe_marker = layout.adobeMarker ? TRUE : FALSE;
        cinfo.density_unit = UINT8(layout.densityUnit);
        cinfo.X_density = UINT16(layout.xDensity);
        cinfo.Y_density = UINT16(layout.yDensity);
        if (layout.progressive)
            jpeg_simple_progression(&cinfo);
        cinfo.arith_code = layout.arithmetic ? TRUE : FALSE;
        cinfo.optimize_coding = layout.optimize ? TRUE : FALSE;
        jpeg_start_compress(&cinfo, TRUE);
        // One interleaved row buffer is refilled from layout.sample for each scanline, and each
        // sample is truncated to a byte.
        Bytes row(size_t(layout.width * layout.components));
        while (cinfo.next_scanline < cinfo.image_height)
        {
            const int y = int(cinfo.next_scanline);
            for (int x = 0; x < layout.width; ++x)
                for (int c = 0; c < layout.components; ++c)
                    row[size_t(x * layout.components + c)] = uint8_t(layout.sample(x, y, c));
            JSAMPROW p = row.data();
            jpeg_write_scanlines(&cinfo, &p, 1);
        }
        jpeg_finish_compress(&cinfo);
        out.assign(data, data + size);
    }
    catch (...)
    {
        jpeg_destroy_compress(&cinfo);
        std::free(data);
        throw;
    }
    jpeg_destroy_compress(&cinfo);
    std::free(data);
    return out;
}

// --- bytes and files --------------------------------------------------------

namespace
{
// The bitwise CRC-32 that PNG uses: reflected polynomial 0xEDB88320, starting at all ones, with a
// final inversion.
uint32_t Crc32(const uint8_t* p, size_t n)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
    {
        crc ^= p[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only on a set bit.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}
} // namespace

void FixPngCrcs(Bytes& png)
{
    // Skips the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, its data and a
    // 4-byte CRC, which is 12 + length bytes in all.
    size_t at = 8;
    while (at + 12 <= png.size())
    {
        const uint32_t length = GetBE32(&png[at]);
        // Stops at a chunk whose declared data runs past the end. The test is written as a
        // subtraction, which cannot underflow since at + 12 <= size.
        if (length > png.size() - at - 12)
            break;
        // The CRC covers the type and the data. For a 13-byte IHDR it spans 17 bytes from at + 4,
        // is written at at + 21, and the next chunk starts at at + 25.
        PutBE32(&png[at + 8 + length], Crc32(&png[at + 4], length + 4));
        at += 12 + length;
    }
}

void PutBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void PutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t GetBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

std::string TempPath(const std::string& name)
{
    // The folder is built once per process. Its name carries the process id, so concurrent test
    // runs do not share files.
    static const std::string folder = [] {
#ifdef _WIN32
        const char* base = std::getenv("TEMP");
        // Falls back to the current directory when TEMP is unset.
        std::string dir = std::string(base ? base : ".") + "\\qlc_imaging_" + std::to_string(_getpid());
        _mkdir(dir.c_str());
        return dir + "\\";
#else
        std::string dir = "/tmp/qlc_imaging_" + std::to_string(getpid());
        // A failed mkdir is ignored, so a folder that already exists is simply used.
        mkdir(dir.c_str(), 0700);
        return dir + "/";
#endif
    }();
    // The folder string already ends with a separator, so the name is appended directly.
    return folder + name;
}

void WriteFile(const std::string& path, const Bytes& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot create " + path);
    // Empty data leaves an empty file.
    if (!data.empty())
        std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

Bytes ReadFile(const std::string& path)
{
    Bytes data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty, the same result as an empty file.
    if (!f)
        return data;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

// Existence is tested by opening the file for reading, so an unreadable file counts as missing.
bool FileExists(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}
} // namespace testimg
