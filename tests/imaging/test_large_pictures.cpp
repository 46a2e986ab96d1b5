// Compressed pictures are refused before their bitmap is made when their
// data cannot fill them even at the greatest expansion of their coding:
// here real large pictures of one colour (what codes in the fewest bytes)
// and ones cut short still decode, and files of a few bytes declaring huge
// pictures are refused without a bitmap being made.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include "TestFormats.h"
#include "TestImages.h"
#include "imaging/PLAnyBmp.h"
#include "imaging/PLAnyPicDecoder.h"
#include "imaging/PLJPEGEncoder.h"
#include "imaging/PLPNGEncoder.h"
#include "imaging/PLTIFFEncoder.h"
#include "imaging/PLTiffHandle.h"

using namespace testimg;

namespace
{
// Counts the bitmaps a decoder asks for.
class CreateCounter : public PLAnyBmp
{
public:
    void Create(int width, int height, uint16_t bpp, bool alpha, const PLPoint& resolution) override
    {
        ++creates;
        PLAnyBmp::Create(width, height, bpp, alpha, resolution);
    }
    int creates = 0;
};

ImageError Decode(const Bytes& data, PLBmp& bmp)
{
    PLAnyPicDecoder decoder;
    return CatchImageError([&] { decoder.DecodeMemory(data.data(), int(data.size()), &bmp); });
}

// The file with part of its data: what comes before dataAt, and that part
// of the rest.
Bytes Cut(const Bytes& data, double part, size_t dataAt)
{
    return Bytes(data.begin(), data.begin() + long(dataAt + size_t(double(data.size() - dataAt) * part)));
}

// Where a TIFF's first strip or tile starts.
size_t FirstStripAt(const Bytes& tiff)
{
    PLTiffHandle handle;
    TIFF* tif = handle.OpenTiffInMemory(tiff.data(), int64_t(tiff.size()));
    return tif ? size_t(TIFFGetStrileOffset(tif, 0)) : 0;
}

PLPixel32 Colour(const PLBmp& bmp, int x, int y)
{
    PLPixel32 p = bmp.GetPixelColour(bmp.GetLineArray()[y], x);
    p.a = 0;
    return p;
}

bool Near(const PLPixel32& a, const PLPixel32& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A file of one colour decodes at its size, and so does the file with 60 per
// cent of its data (what follows dataAt; unless cut is false).
void ExpectWholeAndCut(const Bytes& file, int width, int height, const PLPixel32& colour, int tolerance,
                       const std::string& what, bool cut = true, size_t dataAt = 0)
{
    SCOPED_TRACE(what + ", " + std::to_string(file.size()) + " bytes");
    PLAnyBmp bmp;
    ImageError e = Decode(file, bmp);
    ASSERT_EQ(e.code, 0) << e.text;
    ASSERT_EQ(bmp.GetWidth(), width);
    ASSERT_EQ(bmp.GetHeight(), height);
    EXPECT_TRUE(Near(Colour(bmp, 0, 0), colour, tolerance));
    EXPECT_TRUE(Near(Colour(bmp, width - 1, height - 1), colour, tolerance));
    if (!cut)
        return;
    e = Decode(Cut(file, 0.6, dataAt), bmp);
    ASSERT_EQ(e.code, 0) << "cut short: " << e.text;
    EXPECT_EQ(bmp.GetWidth(), width);
    EXPECT_TRUE(Near(Colour(bmp, width / 2, 0), colour, tolerance)) << "cut short";
}

const PLPixel32 kRust(190, 80, 40, 0);
} // namespace

TEST(LargePictures, JpegsOfOneColourDecodeWholeAndCutShort)
{
    // Each block codes as its DC difference of 0 and its end of block:
    // with tables made for the picture, one bit each.
    JpegLayout grey;
    grey.width = 4000;
    grey.height = 3000;
    grey.components = 1;
    grey.sample = [](int, int, int) { return 120u; };
    ExpectWholeAndCut(MakeJpeg(grey), 4000, 3000, PLPixel32(120, 120, 120, 0), 2, "grey");
    grey.width = grey.height = 8000;
    grey.optimize = true;
    ExpectWholeAndCut(MakeJpeg(grey), 8000, 8000, PLPixel32(120, 120, 120, 0), 2, "grey 8000 x 8000, own tables");

    JpegLayout colour;
    colour.width = 4000;
    colour.height = 3000;
    colour.sample = [](int, int, int c) { return c == 0 ? 190u : (c == 1 ? 80u : 40u); };
    ExpectWholeAndCut(MakeJpeg(colour), 4000, 3000, kRust, 4, "colour");
    colour.optimize = true;
    ExpectWholeAndCut(MakeJpeg(colour), 4000, 3000, kRust, 4, "colour, own tables");
    colour.progressive = true;
    ExpectWholeAndCut(MakeJpeg(colour), 4000, 3000, kRust, 4, "progressive");

    // The program's own encoder, with tables made for the picture.
    PLAnyBmp flat;
    flat.Create(4000, 3000, 32, false);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            flat.GetLineArray32()[y][x] = PLPixel32(190, 80, 40, 255);
    PLJPEGEncoder encoder;
    encoder.SetOptimisedCoding(true);
    ExpectWholeAndCut(Encode(encoder, flat), 4000, 3000, kRust, 4, "the program's encoder");

    // Arithmetic coding of a picture with something in it, sequential and
    // progressive.
    JpegLayout arithmetic;
    arithmetic.width = 2000;
    arithmetic.height = 1500;
    arithmetic.arithmetic = true;
    arithmetic.sample = [](int x, int y, int c) { return unsigned((x / 7 + y / 5 + 40 * c) % 256); };
    for (bool progressive : {false, true})
    {
        arithmetic.progressive = progressive;
        const Bytes jpeg = MakeJpeg(arithmetic);
        PLAnyBmp bmp;
        ImageError e = Decode(jpeg, bmp);
        ASSERT_EQ(e.code, 0) << progressive << " " << e.text;
        EXPECT_EQ(bmp.GetWidth(), 2000);
        e = Decode(Cut(jpeg, 0.6, 0), bmp);
        EXPECT_EQ(e.code, 0) << progressive << " cut short: " << e.text;
    }
}

TEST(LargePictures, GifsOfOneColourDecodeWholeAndCutShort)
{
    // giflib's own writer: codes of 12 bits standing for up to some 4000 pixels.
    const Bytes gif = MakeLzwGif(4000, 3000, [](int, int) { return uint8_t(7); });
    ExpectWholeAndCut(gif, 4000, 3000, PLPixel32(7, 7, 7, 0), 0, "GIF of one colour");
    const Bytes stripes = MakeLzwGif(6000, 5000, [](int x, int) { return uint8_t(x / 1000); });
    PLAnyBmp bmp;
    ASSERT_EQ(Decode(stripes, bmp).code, 0);
    EXPECT_EQ(bmp.GetLineArray()[4999][5999], 5);
}

TEST(LargePictures, TiffsOfOneColourDecodeWholeAndCutShort)
{
    // 8-bit grey, read line by line, in every compression the library writes;
    // the directory first, so that a cut leaves the file readable.
    auto grey = [](int compression, uint32_t rowsPerStrip) {
        return DirectoryFirst(MakeTiff(
            [&](TIFF* tif) {
                SetBasicTags(tif, 4000, 3000, 8, 1, PHOTOMETRIC_MINISBLACK, compression);
                TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
                if (compression == COMPRESSION_JPEG)
                    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
                std::vector<uint8_t> row(4000, 150);
                for (uint32_t y = 0; y < 3000; ++y)
                    TIFFWriteScanline(tif, row.data(), y, 0);
            },
            16 << 20));
    };
    // (libtiff reads no strip that the file holds in part: a file of one
    // strip cut short is refused by it, as before.)
    const PLPixel32 grey150(150, 150, 150, 0);
    ExpectWholeAndCut(grey(COMPRESSION_NONE, 64), 4000, 3000, grey150, 0, "uncompressed");
    ExpectWholeAndCut(grey(COMPRESSION_PACKBITS, 64), 4000, 3000, grey150, 0, "PackBits");
    ExpectWholeAndCut(grey(COMPRESSION_LZW, 3000), 4000, 3000, grey150, 0, "LZW, one strip", false);
    ExpectWholeAndCut(grey(COMPRESSION_LZW, 16), 4000, 3000, grey150, 0, "LZW");
    ExpectWholeAndCut(grey(COMPRESSION_ADOBE_DEFLATE, 3000), 4000, 3000, grey150, 0, "Deflate, one strip", false);
    ExpectWholeAndCut(grey(COMPRESSION_ADOBE_DEFLATE, 64), 4000, 3000, grey150, 0, "Deflate");
    ExpectWholeAndCut(grey(COMPRESSION_JPEG, 16), 4000, 3000, grey150, 2, "JPEG");

    // A blank page of A4 at 600 dpi in fax codes: a bit or so a row.
    auto page = [](int compression, uint32_t options, uint32_t rowsPerStrip) {
        return DirectoryFirst(MakeTiff([&](TIFF* tif) {
            SetBasicTags(tif, 4960, 7016, 1, 1, PHOTOMETRIC_MINISWHITE, compression);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
            if (compression == COMPRESSION_CCITTFAX3)
                TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, options);
            std::vector<uint8_t> row(620, 0);
            for (uint32_t y = 0; y < 7016; ++y)
                TIFFWriteScanline(tif, row.data(), y, 0);
        }));
    };
    // Its directory is much of the file: 60 per cent of its strips are cut.
    const PLPixel32 white(255, 255, 255, 0);
    ExpectWholeAndCut(page(COMPRESSION_CCITTFAX4, 0, 7016), 4960, 7016, white, 0, "G4 page, one strip", false);
    for (const auto& fax : {std::make_pair(COMPRESSION_CCITTFAX4, 0u), std::make_pair(COMPRESSION_CCITTFAX3, 0u),
                            std::make_pair(COMPRESSION_CCITTFAX3, unsigned(GROUP3OPT_2DENCODING))})
    {
        const Bytes file = page(fax.first, fax.second, 256);
        ExpectWholeAndCut(file, 4960, 7016, white, 0, "fax page " + std::to_string(fax.first), true,
                          FirstStripAt(file));
    }

    // RGB in tiles through the RGBA reader.
    const Bytes tiles = MakeTiff([](TIFF* tif) {
        SetBasicTags(tif, 3000, 2000, 8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
        std::vector<uint8_t> tile(256 * 256 * 3);
        for (size_t i = 0; i < tile.size(); i += 3)
        {
            tile[i] = 190;
            tile[i + 1] = 80;
            tile[i + 2] = 40;
        }
        for (uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t)
            TIFFWriteEncodedTile(tif, t, tile.data(), tmsize_t(tile.size()));
    });
    PLAnyBmp bmp;
    ImageError e = Decode(tiles, bmp);
    ASSERT_EQ(e.code, 0) << e.text;
    EXPECT_EQ(Colour(bmp, 2999, 1999), kRust);

    // The program's own encoder.
    PLAnyBmp flat;
    flat.Create(3000, 2000, 32, false);
    for (int y = 0; y < 2000; ++y)
        for (int x = 0; x < 3000; ++x)
            flat.GetLineArray32()[y][x] = PLPixel32(190, 80, 40, 255);
    for (int compression : {COMPRESSION_PACKBITS, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE})
    {
        PLTIFFEncoder encoder;
        encoder.SetCompression(compression);
        e = Decode(Encode(encoder, flat), bmp);
        ASSERT_EQ(e.code, 0) << compression << " " << e.text;
        EXPECT_EQ(Colour(bmp, 2999, 1999), kRust) << compression;
    }
}

TEST(LargePictures, PngsOfOneColourDecode)
{
    // One bit a pixel deflated: some eight thousand pixels a byte.
    const Bytes bits = MakePng(8000, 8000, PNG_COLOR_TYPE_GRAY, 1, [](int, int, int) { return 1u; });
    PLAnyBmp bmp;
    ImageError e = Decode(bits, bmp);
    ASSERT_EQ(e.code, 0) << e.text;
    EXPECT_EQ(Colour(bmp, 7999, 7999), PLPixel32(255, 255, 255, 0));

    PLAnyBmp flat;
    flat.Create(4000, 3000, 32, false);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            flat.GetLineArray32()[y][x] = PLPixel32(190, 80, 40, 255);
    PLPNGEncoder encoder;
    e = Decode(Encode(encoder, flat), bmp);
    ASSERT_EQ(e.code, 0) << e.text;
    EXPECT_EQ(Colour(bmp, 3999, 2999), kRust);
}

TEST(LargePictures, FewBytesDeclaringHugePicturesAreRefusedBeforeTheirBitmap)
{
    struct Tiny
    {
        std::string name;
        Bytes data;
    };
    std::vector<Tiny> files;
    // A screen of 11008 x 65535 (721 MB) with one pixel drawn; an image of
    // 16000 x 16000 with 60 bytes of data.
    files.push_back({"gif screen", TinyGif(11008, 65535, 1, 1, 4)});
    files.push_back({"gif image", TinyGif(16000, 16000, 16000, 16000, 60)});
    files.push_back({"tiff LZW grey", TinyTiff(30000, 30000, 8, 1, COMPRESSION_LZW, 64)});
    files.push_back({"tiff Deflate RGB", TinyTiff(16000, 15000, 8, 3, COMPRESSION_ADOBE_DEFLATE, 64)});
    files.push_back({"tiff PackBits RGB tiles", TinyTiff(16000, 15000, 8, 3, COMPRESSION_PACKBITS, 64, true)});
    files.push_back({"tiff G4", TinyTiff(65000, 65000, 1, 1, COMPRESSION_CCITTFAX4, 64)});
    files.push_back({"tiff G4 tiles", TinyTiff(16000, 15000, 1, 1, COMPRESSION_CCITTFAX4, 64, true)});
    JpegLayout layout;
    layout.sample = [](int x, int y, int c) { return unsigned(x * 9 + y * 5 + c * 60); };
    files.push_back({"jpeg", JpegDeclaring(layout, 9741, 24780)});
    layout.progressive = true;
    files.push_back({"jpeg progressive", JpegDeclaring(layout, 9741, 24780)});
    layout.arithmetic = true;
    files.push_back({"jpeg arithmetic progressive", JpegDeclaring(layout, 9741, 24780)});
    layout.progressive = false;
    files.push_back({"jpeg arithmetic", JpegDeclaring(layout, 9741, 24780)});
    layout.components = 1;
    layout.arithmetic = false;
    files.push_back({"jpeg grey", JpegDeclaring(layout, 30000, 30000)});
    files.push_back({"png", PngDeclaring(PNG_COLOR_TYPE_RGB_ALPHA, 16000, 16000)});
    files.push_back({"png grey", PngDeclaring(PNG_COLOR_TYPE_GRAY, 30000, 30000)});

    for (const Tiny& t : files)
    {
        EXPECT_LT(t.data.size(), 1024u) << t.name;
        CreateCounter bmp;
        const ImageError e = Decode(t.data, bmp);
        EXPECT_EQ(e.code, 11) << t.name << ": " << e.text;
        EXPECT_EQ(bmp.creates, 0) << t.name;
        EXPECT_EQ(bmp.GetWidth(), 16) << t.name;
    }
}
