/*
 * Turns JPEG and PNG files held in memory into raw pixels, and packs RGB pixels into 4x4 DXT
 * blocks. JPEG decoding gives three bytes per pixel and PNG decoding four, so only the JPEG layout
 * fits the DXT input directly. Pictures are returned in an ImageInfo made by newImageInfo, which
 * the caller gives back through freeImageInfo. A failed decode or compression frees what it had
 * reserved and returns null, so a half-filled picture never reaches the caller.
 */
#include "engine/imageprocessing/ImageProcessing.h"

#include "core/memory/Memory.h"
#include "extern/CaptureJpeg/CaptureJpeg.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace QAN
{

// The JPEG wrapper refuses larger sides before it reserves anything.
static_assert(ImageProcessing::MaxDimension == kCaptureJpegMaxSide);

namespace
{

// Reserves the record and its pixel buffer as two blocks; if the second fails the first is freed.
// Lengths of 0 are refused, as are those above 32 bits, because the record stores the length as a
// u32.
ImageProcessing::ImageInfo* newImageInfo(u32 width, u32 height, u64 length)
{
    if (length == 0 || length > 0xFFFFFFFFull)
        return nullptr;
    auto* info = static_cast<ImageProcessing::ImageInfo*>(
        Memory::mallocCategory(sizeof(ImageProcessing::ImageInfo), MemoryId::mId_Temporary));
    if (!info)
        return nullptr;
    info->buffer = static_cast<u8*>(Memory::mallocCategory(static_cast<size_t>(length), MemoryId::mId_Temporary));
    if (!info->buffer)
    {
        Memory::free(info);
        return nullptr;
    }
    info->width = width;
    info->height = height;
    info->length = static_cast<u32>(length);
    return info;
}

// The PNG image in memory that libpng reads through qan_png_read_data.
struct PngMemoryImage
{
    const u8* data;
    u32 size;
    u32 position;
};

png_voidp qan_png_malloc_fn(png_structp, png_alloc_size_t size)
{
    return Memory::mallocCategory(size, MemoryId::mId_Temporary);
}

void qan_png_free_fn(png_structp, png_voidp block) { Memory::free(block); }

// libpng asks for exact counts: an image that ends early is an error, never
// a read of bytes that are not there.
void qan_png_read_data(png_structp png, png_bytep out, png_size_t count)
{
    auto* image = static_cast<PngMemoryImage*>(png_get_io_ptr(png));
    // position never passes size, so this cannot wrap. With 100 bytes and position 90, a request
    // for 13 exceeds the 10 left and ends the decode.
    const u32 left = image->size - image->position;
    if (count > left)
        png_error(png, "picture cut short");
    std::memcpy(out, image->data + image->position, count);
    image->position += static_cast<u32>(count);
}

// libpng requires that an error handler does not return. The jump lands at the setjmp in
// decodePng, which does the clean-up.
void qan_png_error_fn(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void qan_png_warning_fn(png_structp, png_const_charp) {}

void putBigEndian16(u8* out, u32 value)
{
    out[0] = static_cast<u8>(value >> 8);
    out[1] = static_cast<u8>(value);
}

// Expects channels from 0 to 1; a larger value would spill into the neighbouring field. Fractions
// are cut off, not rounded: a grey of 128/255 gives 15, 31 and 15, packed as 0x7BEF.
u32 quantiseRgb565(const f32* rgb)
{
    return static_cast<u32>(static_cast<s32>(rgb[0] * 31.0f)) << 11 |
           static_cast<u32>(static_cast<s32>(rgb[1] * 63.0f)) << 5 | static_cast<u32>(static_cast<s32>(rgb[2] * 31.0f));
}

} // namespace

bool ImageProcessing::JPEGSize(const void* data, u32 size, u32& width, u32& height)
{
    if (!data || size == 0)
        return false;
    _jpegdata jpeg;
    std::memset(&jpeg, 0, sizeof(jpeg));
    jpeg.input = static_cast<const u8*>(data);
    jpeg.inputLength = size;
    JpegInfo(&jpeg);
    // width and height are written only on success. Sides above MaxDimension are still reported
    // here, though JPEGtoRGB refuses them.
    if (jpeg.status != 0 || jpeg.width <= 0 || jpeg.height <= 0)
        return false;
    width = u32(jpeg.width);
    height = u32(jpeg.height);
    return true;
}

bool ImageProcessing::PNGSize(const void* data, u32 size, u32& width, u32& height)
{
    // Signature, then the IHDR chunk first: length 13, type, width, height.
    static const u8 signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const auto* bytes = static_cast<const u8*>(data);
    // 24 bytes reach exactly to the end of the height: 8 of signature, 4 of length, 4 of type and
    // 4 for each side.
    if (!bytes || size < 24 || std::memcmp(bytes, signature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    // PNG numbers are big-endian, so the bytes 00 00 01 40 read as 320 on any processor.
    auto word = [bytes](u32 at) {
        return u32(bytes[at]) << 24 | u32(bytes[at + 1]) << 16 | u32(bytes[at + 2]) << 8 | u32(bytes[at + 3]);
    };
    width = word(16);
    height = word(20);
    return width != 0 && height != 0;
}

ImageProcessing::ImageInfo* ImageProcessing::JPEGtoRGB(const void* data, u32 size)
{
    if (!data || size == 0)
        return nullptr;
    _jpegdata jpeg;
    std::memset(&jpeg, 0, sizeof(jpeg));
    jpeg.input = static_cast<const u8*>(data);
    jpeg.inputLength = size;
    JpegInfo(&jpeg);
    if (jpeg.status != 0 || jpeg.width <= 0 || jpeg.height <= 0 || u32(jpeg.width) > MaxDimension ||
        u32(jpeg.height) > MaxDimension)
        return nullptr;
    // Both sides are already limited, and the product is formed in 64 bits before newImageInfo
    // checks it.
    const u64 length = u64(u32(jpeg.width)) * u64(u32(jpeg.height)) * 3u;
    ImageInfo* info = newImageInfo(u32(jpeg.width), u32(jpeg.height), length);
    if (!info)
        return nullptr;
    jpeg.ptr = info->buffer;
    jpeg.outputCapacity = info->length;
    // Set again so that decoding starts at the first byte, whatever JpegInfo did with the pointer.
    jpeg.input = static_cast<const u8*>(data);
    JpegRead(&jpeg);
    if (jpeg.status != 0)
    {
        freeImageInfo(info);
        return nullptr;
    }
    return info;
}

namespace
{
// The PNG decoder of both entry points. Without `anyKind` only 8- and 16-bit
// RGB and RGBA pictures are read; with it every kind is, widened by libpng's
// transforms: palettes and low bit depths expanded, grey copied to RGB, a
// transparency chunk turned into alpha, 16 bits scaled to 8, and an opaque
// alpha added where there is none.
ImageProcessing::ImageInfo* decodePng(const void* data, u32 size, bool anyKind)
{
    using ImageInfo = ImageProcessing::ImageInfo;
    constexpr u32 MaxDimension = ImageProcessing::MaxDimension;
    if (!data || size < 5 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 4) != 0)
        return nullptr;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, qan_png_error_fn, qan_png_warning_fn,
                                               nullptr, qan_png_malloc_fn, qan_png_free_fn);
    if (!png)
        return nullptr;
    png_infop pngInfo = png_create_info_struct(png);
    if (!pngInfo)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }
    PngMemoryImage image{static_cast<const u8*>(data), size, 0};
    // Touched after the jump point and needed by the error path: volatile.
    ImageInfo* volatile result = nullptr;
    png_bytep* volatile rows = nullptr;
    // Every libpng error and every png_longjmp below comes back here. The jump skips destructors,
    // so no object that needs one may be created between this point and the end of the decode.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &pngInfo, nullptr);
        ImageProcessing::freeImageInfo(result);
        Memory::free(rows);
        return nullptr;
    }
    // Makes png_read_info itself reject an oversized header, before memory is reserved for the
    // pixels.
    png_set_user_limits(png, MaxDimension, MaxDimension);
    png_set_read_fn(png, &image, qan_png_read_data);
    png_read_info(png, pngInfo);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    png_get_IHDR(png, pngInfo, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    const bool rgb = colourType == PNG_COLOR_TYPE_RGB;
    if ((!anyKind && !rgb && colourType != PNG_COLOR_TYPE_RGBA) || width == 0 || height == 0 ||
        width > MaxDimension || height > MaxDimension)
        png_longjmp(png, 1);
    if (anyKind)
    {
        if (colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(png);
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        // Without anyKind a transparency chunk is ignored, and such an RGB picture comes out fully
        // opaque.
        if (png_get_valid(png, pngInfo, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
    }
    if (bitDepth == 16)
        png_set_scale_16(png);
    // colourType is still the file's own type, so alpha gained from a transparency chunk has to be
    // tested separately; a filler is added only where neither source supplies alpha.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !(anyKind && png_get_valid(png, pngInfo, PNG_INFO_tRNS)))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // The transforms must all be set before this call, which works out the row size they produce.
    png_read_update_info(png, pngInfo);
    const u64 rowBytes = u64(width) * 4u;
    // Guards the buffer: libpng writes this many bytes per row, while the rows are spaced width *
    // 4 apart, 400 bytes for a width of 100.
    if (png_get_rowbytes(png, pngInfo) != rowBytes)
        png_longjmp(png, 1);
    // Both allocations are made before either is tested; the error path releases whichever one
    // succeeded.
    result = newImageInfo(width, height, rowBytes * height);
    rows = static_cast<png_bytep*>(Memory::mallocCategory(sizeof(png_bytep) * height, MemoryId::mId_Temporary));
    if (!result || !rows)
        png_longjmp(png, 1);
    for (u32 r = 0; r < height; ++r)
        rows[r] = result->buffer + u64(r) * rowBytes;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixels is refused too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pngInfo, nullptr);
    Memory::free(rows);
    return result;
}
} // namespace

ImageProcessing::ImageInfo* ImageProcessing::PNGtoRGBA(const void* data, u32 size)
{
    return decodePng(data, size, false);
}

ImageProcessing::ImageInfo* ImageProcessing::PNGtoRGBAExpanded(const void* data, u32 size)
{
    return decodePng(data, size, true);
}

ImageProcessing::ImageInfo* ImageProcessing::RGBtoDXT(const void* rgb, u32 width, u32 height)
{
    if (!rgb)
        return nullptr;
    // Half a byte per pixel, counting whole rows of blocks: 8x8 gives 32 bytes. A height below 4
    // gives 0 and so null.
    const u64 length = u64(height / 4) * width * 2u;
    ImageInfo* info = newImageInfo(width, height, length);
    if (!info)
        return nullptr;
    // The width must be a multiple of 4. For 10x8 the length is 40, but two blocks across and two
    // down fill 32, so the sizes differ and null is returned.
    if (CompressToDXT(static_cast<const u8*>(rgb), width, height, info->buffer, info->length) != info->length)
    {
        freeImageInfo(info);
        return nullptr;
    }
    return info;
}

u32 ImageProcessing::CompressToDXT(const u8* rgb, u32 width, u32 height, u8* out, u32 outSize)
{
    // Only whole blocks are packed; up to three columns and rows left at the right and bottom
    // edges are not read.
    const u64 tilesX = width / 4;
    const u64 tilesY = height / 4;
    const u64 needed = tilesX * tilesY * 8u;
    if (!rgb || !out || needed > outSize)
        return 0;
    const u64 stride = u64(width) * 3u;
    for (u64 ty = 0; ty < tilesY; ++ty)
        for (u64 tx = 0; tx < tilesX; ++tx)
            CompressDXTBlock(rgb + (4u * ty * width + 4u * tx) * 3u, static_cast<u32>(stride),
                             out + (ty * tilesX + tx) * 8u);
    return static_cast<u32>(needed);
}

// Picks the brightest and darkest of 16 pixels as the two stored colours, then gives each pixel
// one of four steps between them by brightness alone. Hue differences at equal brightness are
// therefore lost.
void ImageProcessing::CompressDXTBlock(const u8* rgb, u32 stride, u8* out)
{
    // Together with the big-endian halves written at the end, these shifts put rows 1, 0, 3 and 2
    // into bytes 4 to 7, with the leftmost pixel in the lowest two bits.
    static constexpr u32 kIndexShift[16] = {16, 18, 20, 22, 24, 26, 28, 30, 0, 2, 4, 6, 8, 10, 12, 14};
    f32 colour[16][3];
    f32 brightness[16];
    // Brightness lies between 0 and 1, so the first pixel replaces both start values. On a tie the
    // earlier pixel is kept.
    f32 lowest = 2.0f;
    f32 highest = -1.0f;
    u32 darkest = 0;
    u32 brightest = 0;
    for (u32 i = 0; i < 16; ++i)
    {
        const u8* pixel = rgb + (i / 4) * stride + (i % 4) * 3;
        for (u32 c = 0; c < 3; ++c)
            colour[i][c] = static_cast<f32>(pixel[c]) / 255.0f;
        const f32 l = 0.3f * colour[i][0] + 0.5f * colour[i][1] + 0.2f * colour[i][2];
        brightness[i] = l;
        if (l < lowest)
        {
            lowest = l;
            darkest = i;
        }
        if (l > highest)
        {
            highest = l;
            brightest = i;
        }
    }
    u32 c0 = quantiseRgb565(colour[brightest]);
    u32 c1 = quantiseRgb565(colour[darkest]);
    // Level 0 is the brightest end; the map sends it to the index of the
    // brightest stored colour whatever their order.
    static constexpr u32 kBrightFirst[4] = {0, 2, 3, 1};
    static constexpr u32 kDarkFirst[4] = {1, 3, 2, 0};
    static constexpr u32 kSingle[4] = {0, 0, 0, 0};
    const u32* map = kSingle;
    // A DXT1 decoder gives four opaque colours only when the first stored colour is the larger
    // number, hence the swap below. Brightness does not settle that order: a bright green can pack
    // to a smaller number than a darker red.
    if (c0 > c1)
        map = kBrightFirst;
    else if (c0 < c1)
    {
        const u32 swap = c0;
        c0 = c1;
        c1 = swap;
        map = kDarkFirst;
    }
    u32 indices = 0;
    // A block of one brightness keeps index 0 throughout, which also avoids dividing by zero.
    if (highest != lowest)
        for (u32 i = 0; i < 16; ++i)
        {
            // With a range of 0 to 1, brightness 0.6 gives 1.6 and so level 1, stored as index 2,
            // or 3 after a swap. The darkest pixel gives 4 and is held at 3.
            s32 level = static_cast<s32>(4.0f * (highest - brightness[i]) / (highest - lowest));
            level = level < 0 ? 0 : (level > 3 ? 3 : level);
            indices |= map[level] << kIndexShift[i];
        }
    putBigEndian16(out, c0);
    putBigEndian16(out + 2, c1);
    putBigEndian16(out + 4, indices >> 16);
    putBigEndian16(out + 6, indices & 0xFFFFu);
}

void ImageProcessing::freeImageInfo(ImageInfo* info)
{
    if (!info)
        return;
    // The buffer goes first because its address is stored in the record.
    Memory::free(info->buffer);
    Memory::free(info);
}

} // namespace QAN
