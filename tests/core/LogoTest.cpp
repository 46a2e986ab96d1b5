// The notebook logo: a gzip stream of an image file, decoded when read and
// kept as it is when saved.
#include "CryptTestSupport.h"
#include "NotebookFileCheck.h"
#include "TestSupport.h"

#include "imaging/PLAnyBmp.h"
#include "imaging/PLDataSink.h"
#include "imaging/PLPNGEncoder.h"

#include <gtest/gtest.h>

namespace {

// Fills a 32-bit bitmap with a gradient so the PNG has varied content, then encodes it. At widths
// of 23 or less, x*9 stays below 256.
Bytes MakePng(int width, int height)
{
    PLAnyBmp bmp;
    bmp.Create(width, height, 32, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp.GetLineArray32()[y][x] = PLPixel32((uint8_t)(x * 9), (uint8_t)(y * 5), 77, 255);
    PLPNGEncoder enc;
    // The buffer is sized to the encoder's capacity, then trimmed to what the sink actually
    // received.
    Bytes buf((size_t)enc.GetOutputCapacity(bmp));
    PLDataSink sink;
    sink.Open("logo", buf.data(), (int)buf.size());
    enc.EncodeToSink(&bmp, &sink);
    buf.resize((size_t)sink.GetDataSize());
    return buf;
}

// A plain notebook with one note and the given logo section.
Bytes NotebookWithLogo(const Bytes& logoSection)
{
    // One note record follows the header, then the raw logo section, so the section lies at the
    // end of the file.
    CByteBuilder b;
    b.Magic("Quillcrest File");
    CHeaderFields h;
    h.dwNodeCount = 1;
    WriteHeaderFields(b, h);
    b.U32(0).U8(QLC_NODE_NOTE).U8(0).U16(2).U32(1).U32(0).Zeros(56).Str("note");
    // The logo's offset is the number of bytes written before it.
    const DWORD dwLogo = b.Size();
    b.Raw(logoSection);
    CByteBuilder f;
    f.Raw(b.Get());
    // The header's logo fields are patched once the section's offset and length are known.
    f.PatchU32(kHdrLogoOffset, dwLogo);
    f.PatchU32(kHdrLogoLength, (DWORD)logoSection.size());
    return f.Get();
}

} // namespace

TEST(LogoTest, ALogoIsDecodedAndSurvivesASave)
{
    CTempDir dir;
    CTestPrompts prompts;
    // The section the notebook stores is the gzip of a 23 by 11 PNG, and the saved file must hold
    // these same bytes.
    const Bytes section = Gzip(MakePng(23, 11));
    WriteFileBytes(dir.Path("logo.qlc"), NotebookWithLogo(section));
    {
        CQuillcrestDoc doc;
        ASSERT_EQ(1, OpenNotebook(doc, dir.Path("logo.qlc")));
        ASSERT_TRUE(doc.HasLogo());
        EXPECT_EQ(23, doc.GetLogoBitmap()->GetWidth());
        EXPECT_EQ(11, doc.GetLogoBitmap()->GetHeight());
        doc.Data_SetNotebookPath(dir.Path("saved.qlc"));
        ASSERT_TRUE(doc.Data_WriteFile());
    }
    // The section is copied byte for byte into the new file.
    const Bytes saved = ReadFileBytes(dir.Path("saved.qlc"));
    // Only the low three bytes, little-endian, are read, which is enough for files under 16 MiB.
    const DWORD dwOffset = saved[kHdrLogoOffset] | (saved[kHdrLogoOffset + 1] << 8) | (saved[kHdrLogoOffset + 2] << 16);
    const DWORD dwLength = saved[kHdrLogoLength] | (saved[kHdrLogoLength + 1] << 8) | (saved[kHdrLogoLength + 2] << 16);
    ASSERT_EQ(section.size(), dwLength);
    EXPECT_EQ(section, Bytes(saved.begin() + dwOffset, saved.begin() + dwOffset + dwLength));

    CQuillcrestDoc back;
    ASSERT_EQ(1, OpenNotebook(back, dir.Path("saved.qlc")));
    EXPECT_TRUE(back.HasLogo());
    EXPECT_EQ(11, back.GetLogoBitmap()->GetHeight());
    EXPECT_TRUE(prompts.boxes.empty());
}

TEST(LogoTest, DamagedLogosLeaveNoLogoAndTheNotebookOpens)
{
    CTempDir dir;
    CTestPrompts prompts;
    Bytes png = MakePng(8, 8);
    Bytes brokenGzip = Gzip(png);
    // Inverting a byte in the middle makes the deflate data and the stored CRC disagree.
    brokenGzip[brokenGzip.size() / 2] ^= 0xFF;         // deflate data or CRC no longer agree
    Bytes truncatedGzip = Gzip(png);
    // A gzip trailer is 8 bytes, so cutting 9 bytes also loses the last byte of the deflate data.
    truncatedGzip.resize(truncatedGzip.size() - 9);
    // This decompresses correctly, but 500 identical bytes form no image.
    Bytes notAPicture = Gzip(Bytes(500, 0x42));        // good gzip, no image inside
    Bytes halfPicture = png;
    halfPicture.resize(png.size() / 2);
    const Bytes cases[] = { brokenGzip, truncatedGzip, notAPicture, Gzip(halfPicture), Bytes(40, 0x1F) };

    int i = 0;
    for (const Bytes& section : cases)
    {
        // i is incremented here, so from now on it counts the notebooks opened, and the check on
        // the box count uses it.
        const CString strPath = dir.Path(("bad" + std::to_string(i++) + ".qlc").c_str());
        WriteFileBytes(strPath, NotebookWithLogo(section));
        CQuillcrestDoc doc;
        ASSERT_EQ(1, OpenNotebook(doc, strPath)) << i;
        EXPECT_FALSE(doc.HasLogo()) << i;
        // Only the logo is reported as damaged; the rest of the notebook counts as sound.
        EXPECT_EQ((DWORD)CQuillcrestDoc::damagedLogo, doc.Data_GetDamagedSections()) << i;
        QLCNODE n;
        EXPECT_TRUE(doc.Data_GetNode(1, n)) << i;
        // The user is told, once for each notebook.
        ASSERT_EQ((size_t)i, prompts.boxes.size());
        EXPECT_EQ("Damaged Notebook", prompts.boxes.back().caption);
        // The message lists the logo on an indented line of its own.
        EXPECT_NE(std::string::npos, prompts.boxes.back().text.find("\n    the logo")) << prompts.boxes.back().text;
    }
}

TEST(LogoTest, ALogoThatDoesNotDecodeIsKeptByteForByteUntilTheUserReplacesIt)
{
    CTempDir dir;
    CTestPrompts prompts;
    Bytes png = MakePng(8, 8);
    Bytes brokenGzip = Gzip(png);
    brokenGzip[brokenGzip.size() / 2] ^= 0xFF;
    Bytes truncatedGzip = Gzip(png);
    truncatedGzip.resize(truncatedGzip.size() - 9);
    Bytes halfPicture = png;
    halfPicture.resize(png.size() / 2);
    const Bytes cases[] = { brokenGzip, truncatedGzip, Gzip(Bytes(500, 0x42)), Gzip(halfPicture), Bytes(40, 0x1F) };

    int i = 0;
    for (const Bytes& section : cases)
    {
        // Here i is incremented after the names are made, so file names are 0-based while the
        // messages show 1-based numbers.
        const CString strPath = dir.Path(("kept" + std::to_string(i) + ".qlc").c_str());
        const CString strSaved = dir.Path(("saved" + std::to_string(i) + ".qlc").c_str());
        ++i;
        WriteFileBytes(strPath, NotebookWithLogo(section));
        {
            CQuillcrestDoc doc;
            ASSERT_EQ(1, OpenNotebook(doc, strPath)) << i;
            EXPECT_FALSE(doc.HasLogo()) << i;
            // The section could not be decoded, but its bytes are still held so they can be
            // written out again.
            EXPECT_TRUE(doc.HasKeptLogo()) << i;
            doc.Data_SetNotebookPath(strSaved);
            ASSERT_TRUE(doc.Data_WriteFile()) << i;
            // Saved twice: the second save copies it from the first.
            ASSERT_TRUE(doc.Data_WriteFile()) << i;
        }
        const CNotebookFileCheck check = CheckNotebookFile(ReadFileBytes(strSaved));
        EXPECT_TRUE(check.faults.empty()) << i << check.Faults();
        EXPECT_EQ(section, check.logo) << i;

        // Removing the logo, or choosing one, replaces what was kept.
        CQuillcrestDoc back;
        ASSERT_EQ(1, OpenNotebook(back, strSaved)) << i;
        EXPECT_TRUE(back.HasKeptLogo()) << i;
        // Removing the logo drops the kept bytes, so the next save writes no logo section at all.
        back.SetLogo(FALSE, nullptr);
        EXPECT_FALSE(back.HasKeptLogo());
        back.Data_SetNotebookPath(dir.Path("removed.qlc"));
        ASSERT_TRUE(back.Data_WriteFile());
        const CNotebookFileCheck removed = CheckNotebookFile(ReadFileBytes(dir.Path("removed.qlc")));
        EXPECT_TRUE(removed.faults.empty()) << removed.Faults();
        // An offset of 0 stands for no logo.
        EXPECT_EQ(0u, removed.dwLogoOffset);
        EXPECT_TRUE(removed.logo.empty());
    }

    // A logo said to be longer than the file keeps what the file holds.
    Bytes file = NotebookWithLogo(brokenGzip);
    CByteBuilder b;
    b.Raw(file);
    // The length runs far past the end of the file. Because the section is last, what the file
    // holds from the offset onward is exactly brokenGzip, and that is what must survive the save.
    b.PatchU32(kHdrLogoLength, 0xFFFFFFF0);
    WriteFileBytes(dir.Path("long.qlc"), b.Get());
    CQuillcrestDoc doc;
    ASSERT_EQ(1, OpenNotebook(doc, dir.Path("long.qlc")));
    EXPECT_TRUE(doc.HasKeptLogo());
    doc.Data_SetNotebookPath(dir.Path("long-saved.qlc"));
    ASSERT_TRUE(doc.Data_WriteFile());
    const CNotebookFileCheck check = CheckNotebookFile(ReadFileBytes(dir.Path("long-saved.qlc")));
    EXPECT_EQ(brokenGzip, check.logo);
}
