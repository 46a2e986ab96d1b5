/*
 * Decodes Photoshop-signature files in file order: the 26-byte header, the colour mode section (a
 * palette), the image resources (a resolution), the layer section, and then the merged image,
 * whose channels are PackBits rows placed into an 8-bit or 32-bit bitmap. OpenLayers reads
 * everything up to the merged image and keeps each layer's channel data as pointers into the layer
 * section, which is read in one piece. ReadNextLayer then decodes layers one by one from those
 * pointers, so it needs OpenLayers first on the same source. Every row table is checked against
 * the data left before a bitmap is created.
 */
#include "imaging/PLPSDDecoder.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "imaging/PLBmp.h"
#include "imaging/PLBmpLock.h"
#include "imaging/PLDataSource.h"
#include "imaging/PLMemSource.h"
#include "imaging/PLTextException.h"

namespace
{
// Most channels ReadHeader accepts in the header.
const int kMaxChannels = 56;
// Largest width or height taken for the image and for each layer.
const int kMaxSide = 30000;
// The only compression code CheckCompression lets through.
const uint16_t kRunLength = 1;
// Resource id whose 32-bit fields at offsets 0 and 8 give the horizontal and vertical resolution;
// only their high 16 bits are kept.
const int kResolutionResource = 1005;

// Big-endian 16-bit value; the bytes 0x01 0x02 give 0x0102, which is 258.
uint16_t BE16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t BE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Reads within one section of the file; running past its end is damage.
class SectionReader
{
public:
    // data must hold size bytes; damaged is the message raised when a read runs past them.
    SectionReader(const uint8_t* data, int64_t size, const char* damaged)
        : m_pData(data), m_Size(size), m_Damaged(damaged) {}

    const uint8_t* Take(int64_t n)
    {
        // Written as a subtraction so that a length of up to 0xFFFFFFFF from U32 cannot overflow
        // the test; a negative n is refused as well, with PL_ERR_FORMAT.
        if (n < 0 || n > m_Size - m_Pos)
            PLPicDecoder::ThrowError(PL_ERR_FORMAT, m_Damaged);
        const uint8_t* p = m_pData + m_Pos;
        m_Pos += n;
        return p;
    }
    uint8_t Byte() { return *Take(1); }
    uint16_t U16() { return BE16(Take(2)); }
    uint32_t U32() { return BE32(Take(4)); }
    int64_t Left() const { return m_Size - m_Pos; }

private:
    const uint8_t* m_pData;
    int64_t m_Size;
    // Kept between 0 and m_Size by the check in Take.
    int64_t m_Pos = 0;
    const char* m_Damaged;
};

// A section length from the file: it must lie within what is left.
const uint8_t* ReadSection(PLDataSource* source, uint32_t length)
{
    // Compared in 64 bits before anything is read, so a length beyond the file raises end of data
    // rather than a format error.
    if (int64_t(length) > source->GetBytesLeft())
        throw PLTextException(PL_ERR_END_OF_DATA, "End of file reached while decoding.\n");
    return source->ReadBytes(int(length));
}

// One channel's packed rows: a table of height packed lengths, then the rows.
void ReadPackedRows(PLDataSource* source, const uint8_t* lengths, int width, int height,
                    std::vector<uint8_t>& row, const std::function<void(int, const uint8_t*)>& place)
{
    // lengths holds height big-endian 16-bit counts. Nothing here checks against the source;
    // callers first run ReadRowTable, which has made sure the sum of these counts is there.
    for (int y = 0; y < height; ++y)
    {
        const int packedLength = BE16(lengths + 2 * y);
        const uint8_t* packed = source->ReadBytes(packedLength);
        // Every row is packed, however short.
        PLPicDecoder::DecodePackBits(packed, packedLength, row.data(), width);
        place(y, row.data());
    }
}
} // namespace

PLPSDDecoder::PLPSDDecoder()
{
    ResetState();
}

PLPSDDecoder::~PLPSDDecoder() = default;

// Also runs before each decode, so no layer, palette or resolution carries over from a previous
// file.
void PLPSDDecoder::ResetState()
{
    m_Header = FileHeader();
    // Default grey ramp (i, i, i), used by a palette-mode file whose colour mode section holds
    // fewer than 768 bytes.
    for (int i = 0; i < 256; ++i)
        m_Palette[i] = PLPixel32(uint8_t(i), uint8_t(i), uint8_t(i), 255);
    m_Resolution = PLPoint();
    m_bLayerSection = false;
    m_Layers.clear();
    m_NextLayer = 0;
}

void PLPSDDecoder::ReadHeader(PLDataSource* source)
{
    // Signature at 0, version at 4, six bytes at 6 left unread, then channels, height, width,
    // depth and mode.
    const uint8_t* p = source->ReadBytes(26);
    if (std::memcmp(p, "8BPS", 4) != 0)
        ThrowError(PL_ERR_FORMAT, "PSD decoder: This isn't a photoshop file.");
    FileHeader& h = m_Header;
    h.version = BE16(p + 4);
    h.channels = BE16(p + 12);
    // A value above kMaxSide becomes kMaxSide + 1 before the int cast; 0x80000000 would otherwise
    // turn negative, so instead it becomes 30001 and the size check below refuses it.
    h.height = int(BE32(p + 14) > uint32_t(kMaxSide) ? uint32_t(kMaxSide) + 1 : BE32(p + 14));
    h.width = int(BE32(p + 18) > uint32_t(kMaxSide) ? uint32_t(kMaxSide) + 1 : BE32(p + 18));
    h.depth = BE16(p + 22);
    h.mode = BE16(p + 24);

    if (h.version != 1)
        ThrowError(PL_ERR_FORMAT, "PSD decoder: Only version 1 files are supported.");
    if (h.channels < 1 || h.channels > kMaxChannels)
        ThrowError(PL_ERR_FORMAT, "PSD decoder: Illegal number of channels.");
    if (h.width < 1 || h.width > kMaxSide || h.height < 1 || h.height > kMaxSide)
        ThrowError(PL_ERR_FORMAT, "PSD decoder: Illegal image size.");
    if (h.depth != 8)
        ThrowError(PL_ERR_UNSUPPORTED, "PSD decoder: Only 8 bits per channel are supported.");
}

void PLPSDDecoder::ReadColourModeData(PLDataSource* source)
{
    // The whole section is skipped; only its first 768 bytes are a palette.
    const uint32_t length = ReadBE32(source);
    // The section is read even when it is too short to hold a palette, so the source ends up after
    // it either way.
    const uint8_t* data = ReadSection(source, length);
    // Three planes of 256 bytes: entry 5 is (data[5], data[261], data[517]).
    if (length >= 768)
        for (int i = 0; i < 256; ++i)
            m_Palette[i] = PLPixel32(data[i], data[256 + i], data[512 + i], 255);
}

void PLPSDDecoder::ReadImageResources(PLDataSource* source)
{
    const uint32_t length = ReadBE32(source);
    // A length of 0 or one with the top bit set ends the method with nothing more read.
    if (length == 0 || (length & 0x80000000u))
        return;
    // The section is read in one piece; each resource below is bounded by it, and overrunning it
    // raises the damaged-resource message.
    SectionReader r(ReadSection(source, length), length, "PSD decoder: Damaged image resource.");
    // The smallest resource: signature, id, empty name with its pad, size.
    while (r.Left() >= 12)
    {
        if (std::memcmp(r.Take(4), "8BIM", 4) != 0)
            ThrowError(PL_ERR_FORMAT, "PSD decoder: Wrong signature in resource data block.");
        const int id = r.U16();
        const int nameLength = r.Byte();
        // The name's length byte and its bytes together take an even count: length 0 takes one pad
        // byte (2 in all), length 3 takes none (4 in all).
        r.Take(nameLength + ((nameLength & 1) ? 0 : 1));
        const uint32_t size = r.U32();
        const uint8_t* data = r.Take(size);
        // Data of odd size is padded to even, but the pad is taken only when present, so an odd
        // last resource that ends the section is accepted.
        if (size & 1)
            r.Take(r.Left() > 0 ? 1 : 0);
        // A resolution resource shorter than 16 bytes is ignored and the previous value stays.
        if (id == kResolutionResource && size >= 16)
            m_Resolution = PLPoint(int(BE32(data) >> 16), int(BE32(data + 8) >> 16));
    }
}

void PLPSDDecoder::ReadLayerHeaders(PLDataSource* source)
{
    const uint32_t length = ReadBE32(source);
    if (length == 0 || (length & 0x80000000u))
        return;
    // Reading the section whole leaves the source at its end, past the
    // layers' pixels; the records point into it.
    m_bLayerSection = true;
    // m_bLayerSection is set before the section is read, so it stays true even if reading it
    // throws.
    SectionReader section(ReadSection(source, length), length, "PSD decoder: Damaged layer section.");
    // Fewer than 4 bytes leave no room for the records' length: the file is read as having no
    // layers.
    if (section.Left() < 4)
        return;
    const uint32_t infoLength = section.U32();
    if (infoLength == 0 || (infoLength & 0x80000000u))
        return;
    // All layer records and the channel data lie within infoLength; a record or channel running
    // past it raises the damaged-records message.
    SectionReader info(section.Take(infoLength), infoLength, "PSD decoder: Damaged layer records.");
    // The count is stored signed and its absolute value is used: 0xFFFE reads as -2 and gives 2
    // layers.
    const int count = std::abs(int(int16_t(info.U16())));
    m_Layers.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        Layer layer;
        // Layer edges are signed 32-bit values; ReadNextLayer checks them.
        layer.top = int32_t(info.U32());
        layer.left = int32_t(info.U32());
        layer.bottom = int32_t(info.U32());
        layer.right = int32_t(info.U32());
        const int channels = info.U16();
        for (int c = 0; c < channels; ++c)
        {
            LayerChannel channel;
            channel.id = int16_t(info.U16());
            const uint32_t channelLength = info.U32();
            // infoLength has its top bit clear, so a channel length no larger than it fits the int
            // cast below.
            if (channelLength > uint32_t(infoLength))
                ThrowError(PL_ERR_FORMAT, "PSD decoder: Damaged layer records.");
            channel.length = int(channelLength);
            layer.channels.push_back(channel);
        }
        info.Take(12);  // blend signature and key, opacity, clipping, flags, filler
        // The rest of the record is skipped by its own 32-bit length.
        info.Take(info.U32());
        m_Layers.push_back(layer);
    }
    // The channels' data follow the records, layer by layer.
    for (Layer& layer : m_Layers)
        for (LayerChannel& channel : layer.channels)
            channel.data = info.Take(channel.length);
}

// Mode 1 gets a grey ramp, mode 2 the palette from the colour mode section, mode 3 a 32-bit
// bitmap; each other mode is refused as unsupported.
void PLPSDDecoder::CheckMode(int channels) const
{
    switch (m_Header.mode)
    {
    case 1:
    case 2:
        break;
    case 3:
        if (channels < 3)
            ThrowError(PL_ERR_FORMAT, "PSD decoder: Too few channels for an RGB image.");
        break;
    default:
        ThrowError(PL_ERR_UNSUPPORTED, "This PSD color mode is not supported.");
    }
}

void PLPSDDecoder::CreateBitmap(PLBmp* bmp, int width, int height, int channels)
{
    CheckMode(channels);
    switch (m_Header.mode)
    {
    case 1:
        bmp->Create(width, height, 8, false, m_Resolution);
        bmp->SetGreyRamp();
        break;
    case 2:
        bmp->Create(width, height, 8, false, m_Resolution);
        bmp->SetPalette(m_Palette);
        break;
    default:
        // The bitmap has alpha only when a fourth channel exists to fill it.
        bmp->Create(width, height, 32, channels > 3, m_Resolution);
        // With exactly three channels PlaceRow writes bytes 0 to 2 of each pixel only, so the
        // fourth byte is set here.
        if (channels == 3)
        {
            // No alpha channel: the fourth bytes are opaque.
            PLBmpLock lock(bmp, false, true);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    bmp->GetLineArray32()[y][x].a = 255;
        }
        break;
    }
}

// Codes 0 to 3 are known; anything but 1 is refused, and both refusals raise PL_ERR_FORMAT, only
// their messages differ.
void PLPSDDecoder::CheckCompression(int compression)
{
    if (compression > 3)
        ThrowError(PL_ERR_FORMAT, "PSD decoder: Compression unknown.");
    if (compression != kRunLength)
        ThrowError(PL_ERR_FORMAT, "PSD decoder: Compression type not supported.");
}

// Leaves the source at the first packed row and returns the table: channel c's row y is entry c *
// height + y. With 3 channels and 100 rows the table is 600 bytes and the 300 counts are summed.
const uint8_t* PLPSDDecoder::ReadRowTable(PLDataSource* source, int channels, int height)
{
    CheckCompression(ReadBE16(source));
    // At most 56 * 30000 rows, so twice that fits the int passed to ReadBytes.
    const int64_t rows = int64_t(channels) * height;
    RequireData(source, 2 * rows);
    const uint8_t* lengths = source->ReadBytes(int(2 * rows));
    int64_t packed = 0;
    for (int64_t i = 0; i < rows; ++i)
        packed += BE16(lengths + 2 * i);
    // At most 65535 bytes per row, held in 64 bits; a file too short for its rows is refused
    // before any bitmap exists.
    RequireData(source, packed);
    return lengths;
}

// Outside mode 3 only channel 0 is copied, as 8-bit indices. In mode 3 channels 0 to 3 go to byte
// offsets 2, 1, 0 and 3 of each 4-byte pixel: red of pixel x lands at byte 4x + 2.
void PLPSDDecoder::PlaceRow(PLBmp* bmp, int channel, int y, const uint8_t* row) const
{
    const int width = bmp->GetWidth();
    if (m_Header.mode != 3)
    {
        if (channel == 0)
            std::memcpy(bmp->GetLineArray()[y], row, size_t(width));
        return;
    }
    // Channels past the fourth are read but not stored.
    if (channel > 3)
        return;
    static const int kOffset[4] = {2, 1, 0, 3};  // red, green, blue, alpha in B, G, R, A
    uint8_t* line = bmp->GetLineArray()[y] + kOffset[channel];
    for (int x = 0; x < width; ++x)
        line[4 * x] = row[x];
}

// The layer pointers must not outlive the data they point into, so the list is emptied whether the
// decode ends normally or throws.
void PLPSDDecoder::DecodeBody(PLDataSource* source, PLBmp* bmp)
{
    try
    {
        OpenLayers(source);
        ReadMergedImage(source, bmp);
    }
    catch (...)
    {
        m_Layers.clear();
        throw;
    }
    m_Layers.clear();
}

// Returns how many layers were found; ResetState has set m_NextLayer back to 0.
int PLPSDDecoder::OpenLayers(PLDataSource* source)
{
    ResetState();
    ReadHeader(source);
    ReadColourModeData(source);
    ReadImageResources(source);
    ReadLayerHeaders(source);
    return int(m_Layers.size());
}

PLPoint PLPSDDecoder::GetNextLayerOffset() const
{
    // A default PLPoint when no layer remains.
    if (m_NextLayer >= m_Layers.size())
        return PLPoint();
    const Layer& layer = m_Layers[m_NextLayer];
    return PLPoint(layer.left, layer.top);
}

void PLPSDDecoder::ReadNextLayer(PLBmp* bmp)
{
    if (m_NextLayer >= m_Layers.size())
        ThrowError(PL_ERR_FORMAT, "PSD decoder: No more layers.");
    // The index moves on before the checks, so a layer refused here is passed over by the next
    // call.
    const Layer& layer = m_Layers[m_NextLayer++];
    // In 64 bits, so edges of opposite extremes cannot overflow the difference.
    const int64_t width = int64_t(layer.right) - layer.left;
    const int64_t height = int64_t(layer.bottom) - layer.top;
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
        ThrowError(PL_ERR_FORMAT, "PSD decoder: Illegal layer size.");
    const int channels = int(layer.channels.size());
    CheckMode(channels);
    // Every channel's rows must be there before the bitmap is made; a layer
    // without them is refused for that, whatever the bitmap limit.
    for (const LayerChannel& channel : layer.channels)
    {
        PLMemSource data;
        // Each channel gets its own bounded source, so its compression code, row table and packed
        // rows must all fit within its recorded length.
        data.Open(channel.data, channel.length);
        ReadRowTable(&data, 1, int(height));
    }
    // Only after every channel's data has been checked.
    PLBmp::CheckDimensions(width, height, m_Header.mode == 3 ? 32 : 8);
    CreateBitmap(bmp, int(width), int(height), channels);

    PLBmpLock lock(bmp, false, true);
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (size_t c = 0; c < layer.channels.size(); ++c)
    {
        const LayerChannel& channel = layer.channels[c];
        PLMemSource data;
        data.Open(channel.data, channel.length);
        const uint8_t* lengths = ReadRowTable(&data, 1, int(height));
        ReadPackedRows(&data, lengths, int(width), int(height), row,
                       [&](int y, const uint8_t* r) { PlaceRow(bmp, int(c), y, r); });
    }
}

void PLPSDDecoder::ReadMergedImage(PLDataSource* source, PLBmp* bmp)
{
    // The source already stands after the layer section (read whole).
    const FileHeader& h = m_Header;
    CheckMode(h.channels);
    // Row lengths for all channels are checked together before CheckDimensions and Create.
    const uint8_t* lengths = ReadRowTable(source, h.channels, h.height);
    PLBmp::CheckDimensions(h.width, h.height, h.mode == 3 ? 32 : 8);
    CreateBitmap(bmp, h.width, h.height, h.channels);

    {
        PLBmpLock lock(bmp, false, true);
        std::vector<uint8_t> row(static_cast<size_t>(h.width));
        // Channels are decoded in file order, since the packed rows follow in the order of the
        // table.
        for (int c = 0; c < h.channels; ++c)
            ReadPackedRows(source, lengths + 2 * int64_t(c) * h.height, h.width, h.height, row,
                           [&](int y, const uint8_t* r) { PlaceRow(bmp, c, y, r); });
    }
    bmp->DropEmptyAlpha();
}
