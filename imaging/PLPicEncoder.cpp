/*
 * Shared by encoders: a bitmap at a depth other than 1, 4, 8, 24 or 32 bits is first copied at 32
 * bits, and the format's EncodeBody then writes either to a file sink opened with an estimated
 * capacity or to a sink the caller gives. Allocation failures come out as PL_ERR_NO_MEMORY.
 */
#include "imaging/PLPicEncoder.h"

#include <climits>
#include <new>

#include "imaging/PLAnyBmp.h"
#include "imaging/PLDataSink.h"
#include "imaging/PLFileSink.h"
#include "imaging/PLPicDecoder.h"
#include "imaging/PLTextException.h"

PLPicEncoder::PLPicEncoder() = default;

PLPicEncoder::~PLPicEncoder() = default;

void PLPicEncoder::ThrowError(int code, const std::string& message)
{
    PLPicDecoder::ThrowError(code, message);
}

bool PLPicEncoder::CanEncodeDepth(int bpp) const
{
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32;
}

// 20000 bytes give 24000; 19999 bytes give 24095, a fixed 4096 margin for small images.
int64_t PLPicEncoder::CapacityForStorage(int64_t storageBytes)
{
    // 1.2 times, truncated, in integers: in floating point the 32-bit
    // build's extended precision makes 20000 * 1.2 come out as 23999.
    if (storageBytes > 19999)
        return storageBytes + storageBytes / 5;
    return storageBytes + 4096;
}

int64_t PLPicEncoder::GetOutputCapacity(const PLBmp& bmp) const
{
    if (CanEncodeDepth(bmp.GetBitsPerPixel()))
        return CapacityForStorage(bmp.StorageBytes());
    // The 32-bpp copy that will actually be encoded.
    const int64_t pixels = PLBmp::PackedLineBytes(bmp.GetWidth(), 32) * bmp.GetHeight();
    // The 32-bit row length times the height, plus the size of the bitmap object.
    return CapacityForStorage(pixels + int64_t(sizeof(PLAnyBmp)));
}

PLBmp* PLPicEncoder::Prepare(PLBmp* bmp, PLAnyBmp& converted) const
{
    if (CanEncodeDepth(bmp->GetBitsPerPixel()))
        return bmp;
    converted.CopyAtDepth(*bmp, 32);
    return &converted;
}

void PLPicEncoder::EncodeToFile(const char* path, PLBmp* bmp)
{
    try
    {
        // The copy must stay alive until EncodeBody returns, since source may point to it.
        PLAnyBmp converted;
        PLBmp* source = Prepare(bmp, converted);
        const int64_t capacity = CapacityForStorage(source->StorageBytes());
        // The sink takes its capacity as an int.
        if (capacity > INT_MAX)
            ThrowError(PL_ERR_NO_MEMORY, "Image too large to encode.");
        PLFileSink sink;
        if (sink.Open(path, int(capacity)) != 0)
            ThrowError(-1, std::string("Opening ") + (path ? path : "") + " failed");
        EncodeBody(source, &sink);
        sink.Close();
    }
    catch (const std::bad_alloc&)
    {
        throw PLTextException(PL_ERR_NO_MEMORY, "Out of memory.");
    }
}

void PLPicEncoder::EncodeToSink(PLBmp* bmp, PLDataSink* sink)
{
    try
    {
        PLAnyBmp converted;
        EncodeBody(Prepare(bmp, converted), sink);
    }
    catch (const std::bad_alloc&)
    {
        throw PLTextException(PL_ERR_NO_MEMORY, "Out of memory.");
    }
}
