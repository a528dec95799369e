/*
 * Checks the JPEG and PNG decoders and the DXT encoder. The decoder tests make pictures with
 * command line tools in a temporary directory, decode the same file with an independent tool, and
 * compare size and pixels byte for byte. Other tests patch header fields, cut files short or
 * repeat scans, and expect a null result. The DXT tests need no files: they build small pixel
 * blocks in memory and check the stored end colours, the index of each pixel and the output size.
 */
#include "engine/imageprocessing/ImageProcessing.h"

#include "engine/file/FileTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using QAN::ImageProcessing;

namespace
{

// Frees a decoder result through the library's own function instead of delete. unique_ptr skips
// the call for null, so a refused picture can be held in an ImagePtr as well.
struct ImageDeleter
{
    void operator()(ImageProcessing::ImageInfo* info) const { ImageProcessing::freeImageInfo(info); }
};
using ImagePtr = std::unique_ptr<ImageProcessing::ImageInfo, ImageDeleter>;

// Returns the raw status of std::system; the tests rely only on 0 meaning that the command
// succeeded. The error output is dropped because the redirection is appended to the end of the
// command.
int run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

// Pixels of a binary PPM (P6, maxval 255) as written by djpeg.
std::vector<u8> ppmPixels(const std::vector<u8>& ppm, u32& width, u32& height)
{
    size_t at = 0;
    // Skips white space, then collects characters up to the next white space. It advances the
    // shared position at, so the calls below must follow the header's order: magic, width, height,
    // maxval. At the end of the data it returns an empty string.
    auto token = [&]() {
        while (at < ppm.size() && (ppm[at] == ' ' || ppm[at] == '\n' || ppm[at] == '\r' || ppm[at] == '\t'))
            ++at;
        std::string t;
        while (at < ppm.size() && ppm[at] != ' ' && ppm[at] != '\n' && ppm[at] != '\r' && ppm[at] != '\t')
            t += static_cast<char>(ppm[at++]);
        return t;
    };
    if (token() != "P6")
        return {};
    width = static_cast<u32>(std::stoul(token()));
    height = static_cast<u32>(std::stoul(token()));
    if (token() != "255")
        return {};
    // Exactly one white space byte separates maxval from the pixels. Skipping more would eat pixel
    // data, since a sample may itself have the value of a space or a line feed.
    ++at;
    return std::vector<u8>(ppm.begin() + static_cast<long>(at), ppm.end());
}

// The same picture source for every case: colour ramps with hard edges, so
// wrong channel order, row stride or upsampling show.
const char* const kSource = "-size 37x23 xc: -sparse-color Bilinear '0,0 red 36,0 yellow 0,22 blue 36,22 lime' "
                            "-fill '#208040' -draw 'circle 18,11 18,4'";

// Every decoded case is the 37 x 23 source.
void expectPicture(ImageProcessing::ImageInfo* decoded, const std::vector<u8>& expected)
{
    // Takes ownership before any check, so the picture is freed even when an ASSERT leaves this
    // helper early. Such a failure returns only from the helper; the loop of the calling test goes
    // on with its next case.
    ImagePtr image(decoded);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 37u);
    EXPECT_EQ(image->height, 23u);
    // Asserted rather than expected, because the buffer is read over this length next. The 851
    // pixels make 2553 bytes as RGB and 3404 as RGBA.
    ASSERT_EQ(image->length, expected.size());
    EXPECT_EQ(std::vector<u8>(image->buffer, image->buffer + image->length), expected);
}

struct JpegCase
{
    const char* name;
    const char* options;
};

} // namespace

// Each JPEG goes through both djpeg and JPEGtoRGB, and the results must match exactly. Both sides
// therefore have to use the same upsampling and colour conversion, not merely similar ones.
TEST(ImageProcessingJpeg, DecodesLikeDjpeg)
{
    const JpegCase cases[] = {
        {"baseline 4:4:4", "-sampling-factor 1x1 -quality 90"},
        {"baseline 4:2:0", "-sampling-factor 2x2 -quality 75"},
        {"progressive", "-interlace Plane -quality 85"},
        {"grey", "-colorspace Gray -quality 80"},
        {"restart markers", "-define jpeg:restart-interval=1 -quality 70"},
    };
    // One directory serves all cases: each turn overwrites in.jpg and ref.ppm, so both must be
    // written again before they are read.
    QANTest::TempDirectory dir;
    for (const JpegCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string jpg = dir.path() + "/in.jpg";
        const std::string ppm = dir.path() + "/ref.ppm";
        ASSERT_EQ(run(std::string("convert-im6.q16 ") + kSource + " " + c.options + " " + jpg), 0);
        // djpeg widens grey to RGB only when asked; -rgb does for every input.
        ASSERT_EQ(run("djpeg -rgb -ppm -outfile " + ppm + " " + jpg), 0);
        const std::vector<u8> file = dir.read("in.jpg");
        u32 w = 0, h = 0;
        const std::vector<u8> expected = ppmPixels(dir.read("ref.ppm"), w, h);
        ASSERT_EQ(expected.size(), size_t(w) * h * 3);

        expectPicture(ImageProcessing::JPEGtoRGB(file.data(), static_cast<u32>(file.size())), expected);
    }
}

TEST(ImageProcessingJpeg, DamagedOrHostilePicturesGiveNull)
{
    QANTest::TempDirectory dir;
    ASSERT_EQ(run(std::string("convert-im6.q16 ") + kSource + " -quality 90 " + dir.path() + "/in.jpg"), 0);
    ASSERT_EQ(run(std::string("convert-im6.q16 ") + kSource + " -colorspace CMYK " + dir.path() + "/cmyk.jpg"), 0);
    const std::vector<u8> good = dir.read("in.jpg");
    ASSERT_GT(good.size(), 200u);

    // Start-of-frame fields: precision, then height and width, big-endian.
    size_t sof = 0;
    // Finds the first start-of-frame marker, FF C0 for baseline or FF C2 for progressive. Two
    // length bytes and the precision follow it, which puts the height at offsets 5 and 6 and the
    // width at 7 and 8. A JPEG begins with FF D8, so an offset of 0 can stand for not found.
    for (size_t i = 0; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && (good[i + 1] == 0xC0 || good[i + 1] == 0xC2))
        {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    std::vector<u8> huge = good;
    huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = 0xFF; // 65535 x 65535
    std::vector<u8> zeroWidth = good;
    zeroWidth[sof + 7] = zeroWidth[sof + 8] = 0;

    // A progressive picture stating a larger size than it holds: libjpeg
    // makes room for every coefficient of the stated size, zeroed, as it
    // starts (65500 x 65500 held the decoder for minutes).
    ASSERT_EQ(run(std::string("convert-im6.q16 ") + kSource + " -interlace Plane " + dir.path() + "/prog.jpg"), 0);
    const std::vector<u8> progressive = dir.read("prog.jpg");
    // Returns a copy of the progressive picture with another size in its FF C2 frame header, or an
    // empty vector when there is no such header. The fields hold 16 bits, high byte first: 65500
    // is stored as FF DC.
    const auto stating = [&](u32 width, u32 height) {
        std::vector<u8> bytes = progressive;
        for (size_t i = 0; i + 8 < bytes.size(); ++i)
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xC2)
            {
                bytes[i + 5] = u8(height >> 8);
                bytes[i + 6] = u8(height);
                bytes[i + 7] = u8(width >> 8);
                bytes[i + 8] = u8(width);
                return bytes;
            }
        return std::vector<u8>{};
    };
    const std::vector<u8> progressiveHuge = stating(65500, 65500);
    // Just one column past the limit with the true height of 23, so the width alone has to cause
    // the refusal.
    const std::vector<u8> progressiveWide = stating(ImageProcessing::MaxDimension + 1, 23);
    ASSERT_FALSE(progressiveHuge.empty());
    // The size query has to refuse these on its own, not just the full decode in the case list
    // below.
    for (const std::vector<u8>* bytes : {&progressiveHuge, &progressiveWide})
    {
        u32 width = 0, height = 0;
        EXPECT_FALSE(ImageProcessing::JPEGSize(bytes->data(), static_cast<u32>(bytes->size()), width, height));
    }

    const std::vector<u8> cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // A frame header with three components takes 2 marker bytes plus a length of 8 + 3 * 3 = 17,
    // or 19 in all. Cutting at 20 keeps the whole header and leaves no scan data.
    const std::vector<u8> headerOnly(good.begin(), good.begin() + static_cast<long>(sof + 20));
    std::vector<u8> noise(good.size());
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<u8>(i * 131u + 7u);
    std::vector<u8> corruptScan = good;
    // The final two bytes keep their values, and the subtraction cannot wrap because the size was
    // asserted to be above 200.
    for (size_t i = good.size() / 2; i < good.size() - 2; ++i)
        corruptScan[i] = 0xFF; // a run of fill bytes then a bogus marker

    const struct
    {
        const char* name;
        std::vector<u8> bytes;
    } cases[] = {
        {"truncated scan", cut},
        {"header only", headerOnly},
        {"not a picture", noise},
        {"dimensions beyond the limit", huge},
        {"progressive, 65500 x 65500", progressiveHuge},
        {"progressive, wider than the limit", progressiveWide},
        {"zero width", zeroWidth},
        {"CMYK", dir.read("cmyk.jpg")},
        {"scan overwritten", corruptScan},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Held in an ImagePtr so that a picture decoded against expectation is still freed after
        // the check fails.
        ImagePtr image(ImageProcessing::JPEGtoRGB(c.bytes.data(), static_cast<u32>(c.bytes.size())));
        EXPECT_EQ(image, nullptr);
    }
    // Either half of the input can be missing: a null pointer with a length, and a valid pointer
    // with length 0.
    EXPECT_EQ(ImageProcessing::JPEGtoRGB(nullptr, 100), nullptr);
    EXPECT_EQ(ImageProcessing::JPEGtoRGB(good.data(), 0), nullptr);
}

TEST(ImageProcessingJpeg, ProgressivePicturesAreBoundedInScans)
{
    // A real progressive picture, then the same with its last scan repeated:
    // every repeat is another pass over the whole image while the header is
    // read, so a file under the download cap could hold the loader for
    // minutes. Past a few dozen scans it is refused.
    QANTest::TempDirectory dir;
    ASSERT_EQ(run(std::string("convert-im6.q16 ") + kSource + " -resize 400x300! " + dir.path() + "/in.ppm"), 0);
    ASSERT_EQ(run("cjpeg -progressive -outfile " + dir.path() + "/p.jpg " + dir.path() + "/in.ppm"), 0);
    const std::vector<u8> good = dir.read("p.jpg");
    size_t lastScan = 0;
    // Runs to the end without stopping, so lastScan ends on the last FF DA, the marker that opens
    // a scan.
    for (size_t i = 0; i + 1 < good.size(); ++i)
        if (good[i] == 0xFF && good[i + 1] == 0xDA)
            lastScan = i;
    ASSERT_NE(lastScan, 0u);
    // The file must end with the end-of-image marker FF D9. The slices below drop exactly these
    // two bytes, so that scan holds one whole scan and nothing after it.
    ASSERT_TRUE(good[good.size() - 2] == 0xFF && good[good.size() - 1] == 0xD9);
    const std::vector<u8> scan(good.begin() + static_cast<long>(lastScan), good.end() - 2);
    // Already contains the last scan once, so 5000 more copies make 5001 in a row. The end marker
    // goes back on afterwards, which leaves the number of scans, not a missing end, as the reason
    // for refusal.
    std::vector<u8> repeated(good.begin(), good.end() - 2);
    for (int i = 0; i < 5000; ++i)
        repeated.insert(repeated.end(), scan.begin(), scan.end());
    repeated.push_back(0xFF);
    repeated.push_back(0xD9);

    u32 width = 0, height = 0;
    // The unrepeated picture must pass both calls first; otherwise the refusals below would prove
    // nothing about scans.
    EXPECT_TRUE(ImageProcessing::JPEGSize(good.data(), static_cast<u32>(good.size()), width, height));
    EXPECT_EQ(width, 400u);
    ImagePtr decoded(ImageProcessing::JPEGtoRGB(good.data(), static_cast<u32>(good.size())));
    EXPECT_NE(decoded, nullptr);
    EXPECT_FALSE(ImageProcessing::JPEGSize(repeated.data(), static_cast<u32>(repeated.size()), width, height));
    ImagePtr refused(ImageProcessing::JPEGtoRGB(repeated.data(), static_cast<u32>(repeated.size())));
    EXPECT_EQ(refused, nullptr);
}

// The reference is raw RGBA for every case, also for the pictures stored without alpha, so the
// decoder has to supply that channel itself.
TEST(ImageProcessingPng, DecodesRgbAndRgbaLikeImageMagick)
{
    const struct
    {
        const char* name;
        const char* options;
    } cases[] = {
        {"RGB 8", "-depth 8 -define png:color-type=2"},
        {"RGBA 8", "-alpha set -channel A -fx 'i/w' +channel -depth 8 -define png:color-type=6"},
        {"RGB 16", "-depth 16 -define png:color-type=2"},
        {"RGBA 16", "-alpha set -channel A -fx 'j/h' +channel -depth 16 -define png:color-type=6"},
        {"interlaced", "-depth 8 -interlace PNG -define png:color-type=6"},
    };
    // 16-bit samples are compared at 16 bits and rounded to the nearest
    // 8-bit value (v * 255 / 65535), which ImageMagick's own narrowing does
    // not always pick.
    auto narrowed = [](const std::vector<u8>& wide) {
        // Two input bytes make one output byte, so the result has half the length.
        std::vector<u8> out(wide.size() / 2);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Low byte first, to match the -endian LSB option of the reference. Adding 32767, half
            // the divisor, rounds to nearest: 6554 gives (1671270 + 32767) / 65535 = 26. The
            // largest sum, 65535 * 255 + 32767 = 16744192, fits in a u32.
            const u32 v = u32(wide[2 * i]) | u32(wide[2 * i + 1]) << 8;
            out[i] = static_cast<u8>((v * 255u + 32767u) / 65535u);
        }
        return out;
    };
    QANTest::TempDirectory dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string png = dir.path() + "/in.png";
        ASSERT_EQ(run(std::string("convert-im6.q16 ") + kSource + " " + c.options + " " + png), 0);
        // The case's option text decides the depth of the reference, so a 16-bit case must contain
        // exactly "-depth 16".
        const bool wide = std::string(c.options).find("-depth 16") != std::string::npos;
        ASSERT_EQ(run("convert-im6.q16 " + png + (wide ? " -depth 16 -endian LSB" : " -depth 8") + " rgba:" +
                      dir.path() + "/ref.rgba"),
                  0);
        const std::vector<u8> file = dir.read("in.png");
        const std::vector<u8> expected = wide ? narrowed(dir.read("ref.rgba")) : dir.read("ref.rgba");
        ASSERT_EQ(expected.size(), 37u * 23u * 4u);

        expectPicture(ImageProcessing::PNGtoRGBA(file.data(), static_cast<u32>(file.size())), expected);
    }
}

TEST(ImageProcessingPng, SixteenBitRgbGetsOpaqueAlpha)
{
    QANTest::TempDirectory dir;
    ASSERT_EQ(run("convert-im6.q16 -size 2x2 xc:'rgb(10%,50%,90%)' -depth 16 -define png:color-type=2 " + dir.path() +
                  "/tiny.png"),
              0);
    const std::vector<u8> file = dir.read("tiny.png");
    ImagePtr image(ImageProcessing::PNGtoRGBA(file.data(), static_cast<u32>(file.size())));
    ASSERT_NE(image, nullptr);
    // 2 x 2 pixels of four bytes each. The percentages fall halfway between two byte values, 25.5,
    // 127.5 and 229.5, so a decoder that cuts off the fraction or keeps just the high byte would
    // differ.
    ASSERT_EQ(image->length, 16u);
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(image->buffer[i * 4 + 0], 26); // 10 % of 255, rounded
        EXPECT_EQ(image->buffer[i * 4 + 1], 128);
        EXPECT_EQ(image->buffer[i * 4 + 2], 230);
        EXPECT_EQ(image->buffer[i * 4 + 3], 255);
    }
}

TEST(ImageProcessingPng, OtherKindsAndDamagedPicturesGiveNull)
{
    QANTest::TempDirectory dir;
    const std::string base = std::string("convert-im6.q16 ") + kSource + " ";
    ASSERT_EQ(run(base + "-define png:color-type=6 " + dir.path() + "/good.png"), 0);
    ASSERT_EQ(run(base + "-colorspace Gray -define png:color-type=0 " + dir.path() + "/grey.png"), 0);
    ASSERT_EQ(run(base + "-colors 16 -define png:color-type=3 " + dir.path() + "/palette.png"), 0);
    const std::vector<u8> good = dir.read("good.png");
    ASSERT_GT(good.size(), 100u);

    // IHDR width and height (bytes 16..23) raised past the limit, CRC left
    // stale; then the same with a right CRC, so the size check itself refuses.
    std::vector<u8> huge = good;
    QANTest::putU32(huge, 16, 100000);
    QANTest::putU32(huge, 20, 100000);
    std::vector<u8> hugeCrc = huge;
    // A PNG has 8 signature bytes and a 4-byte chunk length, so the IHDR type starts at 12. The
    // CRC covers the type and 13 data bytes, 17 in all, and is stored right behind them at 12 + 17
    // = 29. It must be computed after both sizes are patched.
    QANTest::putU32(hugeCrc, 29, static_cast<u32>(crc32(0, hugeCrc.data() + 12, 17)));

    // The 33 bytes of the header-only case are the signature (8) plus the complete IHDR chunk (4 +
    // 4 + 13 + 4). Grey and palette are intact PNGs: the decoder refuses them for their colour
    // type, not for damage.
    const struct
    {
        const char* name;
        std::vector<u8> bytes;
    } cases[] = {
        {"grey", dir.read("grey.png")},
        {"palette", dir.read("palette.png")},
        {"truncated", std::vector<u8>(good.begin(), good.begin() + static_cast<long>(good.size() * 2 / 3))},
        {"header only", std::vector<u8>(good.begin(), good.begin() + 33)},
        {"four bytes", std::vector<u8>(good.begin(), good.begin() + 4)},
        {"bad signature", std::vector<u8>(good.size(), 0x89)},
        {"huge, stale CRC", huge},
        {"huge, valid CRC", hugeCrc},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImagePtr image(ImageProcessing::PNGtoRGBA(c.bytes.data(), static_cast<u32>(c.bytes.size())));
        EXPECT_EQ(image, nullptr);
    }
}

namespace
{

// One compressed block as numbers: two 5:6:5 end colours and sixteen 2-bit indices.
struct Block
{
    u32 c0;
    u32 c1;
    u32 indices;
};

// Needs 48 bytes of RGB; 12 is the length in bytes of a row of four pixels. The output bytes are
// joined high byte first, the order in which the encoder writes its 16-bit colours.
Block encode(const std::vector<u8>& rgb16)
{
    u8 out[8];
    ImageProcessing::CompressDXTBlock(rgb16.data(), 12, out);
    return {u32(out[0]) << 8 | out[1], u32(out[2]) << 8 | out[3],
            u32(out[4]) << 24 | u32(out[5]) << 16 | u32(out[6]) << 8 | out[7]};
}

// Each row of four pixels fills one byte, its first pixel in the lowest two bits. The row bytes
// are swapped in pairs: row 0 is in bits 16 to 23, row 1 in 24 to 31, row 2 in 0 to 7 and row 3 in
// 8 to 15. Pixel 5 is the second of row 1 and so sits at shift 26.
u32 indexOf(const Block& b, u32 pixel)
{
    static const u32 shift[16] = {16, 18, 20, 22, 24, 26, 28, 30, 0, 2, 4, 6, 8, 10, 12, 14};
    return (b.indices >> shift[pixel]) & 3u;
}

// Repeats the list until sixteen pixels are filled. Two colours alternate along a row, and four
// give each column its own colour. The list must not be empty, because its size is the divisor.
std::vector<u8> blockOf(const std::vector<std::array<u8, 3>>& pixels)
{
    std::vector<u8> rgb;
    for (size_t i = 0; i < 16; ++i)
        rgb.insert(rgb.end(), pixels[i % pixels.size()].begin(), pixels[i % pixels.size()].end());
    return rgb;
}

} // namespace

TEST(ImageProcessingDxt, BlockEndsAndIndices)
{
    // Identical pixels: one colour, every index 0.
    const Block flat = encode(blockOf({{{200, 100, 50}}}));
    EXPECT_EQ(flat.c0, flat.c1);
    // The fractions are cut off, not rounded: 24.3, 24.7 and 6.1 become 24, 24 and 6, which pack
    // to 0xC306.
    EXPECT_EQ(flat.c0, (u32(200.0f / 255.0f * 31.0f) << 11) | (u32(100.0f / 255.0f * 63.0f) << 5) |
                           u32(50.0f / 255.0f * 31.0f));
    EXPECT_EQ(flat.indices, 0u);

    // White, black and mid grey: white is colour 0, black colour 1, grey
    // one of the two interpolated ones.
    const Block grey = encode(blockOf({{{255, 255, 255}}, {{0, 0, 0}}, {{128, 128, 128}}, {{255, 255, 255}}}));
    EXPECT_EQ(grey.c0, 0xFFFFu);
    EXPECT_EQ(grey.c1, 0u);
    for (u32 i = 0; i < 16; ++i)
    {
        // The four listed colours repeat along each row, so kinds 0 and 3 are white, 1 is black
        // and 2 is grey.
        const u32 kind = i % 4;
        const u32 index = indexOf(grey, i);
        if (kind == 0 || kind == 3)
            EXPECT_EQ(index, 0u) << i;
        else if (kind == 1)
            EXPECT_EQ(index, 1u) << i;
        else
            EXPECT_TRUE(index == 2u || index == 3u) << i;
    }

    // The brightest pixel (green) quantises below the darkest (red): the
    // colours swap, red is stored first, and green pixels still get the
    // index of the green colour.
    const Block swapped = encode(blockOf({{{0, 255, 0}}, {{255, 0, 0}}}));
    // DXT1 uses its four-colour mode only when the first colour is the larger number, hence red,
    // 0xF800, before green, 0x07E0. The indices must be exchanged together with the colours, or
    // red and green would trade places in the picture.
    EXPECT_EQ(swapped.c0, 0xF800u);
    EXPECT_EQ(swapped.c1, 0x07E0u);
    for (u32 i = 0; i < 16; ++i)
        EXPECT_EQ(indexOf(swapped, i), i % 2 == 0 ? 1u : 0u) << i;
}

TEST(ImageProcessingDxt, ImageTilesAndSizes)
{
    // 8 x 6: two tiles across, the last two rows dropped. Left tile white,
    // right tile red; the dropped rows are black and must not matter.
    std::vector<u8> rgb(8 * 6 * 3, 0);
    // Paints just rows 0 to 3; rows 4 and 5 keep the zeros of the vector.
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 8; ++x)
        {
            u8* p = &rgb[(y * 8 + x) * 3];
            p[0] = 255;
            p[1] = p[2] = x < 4 ? 255 : 0;
        }
    ImagePtr image(ImageProcessing::RGBtoDXT(rgb.data(), 8, 6));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->length, 16u);
    // Two tiles of 8 bytes, left before right. Each has a single colour, so both ends are equal,
    // 0xFFFF for white and 0xF800 for red, and all indices are 0.
    const std::vector<u8> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xF8, 0x00, 0xF8, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<u8>(image->buffer, image->buffer + 16), expected);

    EXPECT_EQ(ImageProcessing::RGBtoDXT(rgb.data(), 6, 8), nullptr); // width not a multiple of 4
    u8 small[8];
    // 8 x 4 pixels need two blocks, 16 bytes. A buffer with room for one block yields 0, while one
    // of exactly the needed size is accepted.
    EXPECT_EQ(ImageProcessing::CompressToDXT(rgb.data(), 8, 4, small, sizeof(small)), 0u);
    u8 exact[16];
    EXPECT_EQ(ImageProcessing::CompressToDXT(rgb.data(), 8, 4, exact, sizeof(exact)), 16u);
}
