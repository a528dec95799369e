// Texture palettes: the reader's allocation and checks, offsets resolved
// inside the untouched file image, damaged files refused, the palette
// writer's layouts, and the drawing compared with reference frames read back
// from the graphics stand-in's frame buffer (QK_WII_UPDATE_GOLDEN=1 writes
// them again after an intended change).

#include "TplPack.h"
#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/SystemAdapter_WII/SystemAdapter_TPL.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "platform/dvd/dvd.h"
#include "platform/gx/GxState.h"
#include "platform/gx/GxTestSupport.h"
#include "platform/gx/gx.h"
#include "platform/sysconf/sysconf.h"
#include "platform/vi/vi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace QAN;
namespace tpl = QAN::SystemAdapter_TPL;

namespace
{

// What the allocation hook last saw. These are globals because the hook is a plain function
// without a context argument.
size_t tplTestLastAllocation = 0;
MemoryId::QAN_ALLOCATOR_IDS tplTestLastCategory = MemoryId::QAN_ALLOCATOR_IDS(0);
// The allocator that was installed before the hook. It has to be stored first, since the hook
// forwards to it without a null check.
Memory::AlignedMallocCategoryFunction tplTestPrevious = nullptr;

// Notes the size and category, then passes the request on unchanged, so the buffer is a real one
// and Memory::alignedFree can release it as usual.
void* tplTestAllocate(size_t size, size_t alignment, MemoryId::QAN_ALLOCATOR_IDS category, u32 extra)
{
    tplTestLastAllocation = size;
    tplTestLastCategory = category;
    return tplTestPrevious(size, alignment, category, extra);
}

// Palette words are stored with the high byte first. Putting them together byte by byte gives the
// same value on a host of either byte order and at unaligned offsets: 12 34 56 78 reads as
// 0x12345678.
u32 tplTestBE32(const std::vector<u8>& b, size_t at)
{
    return (u32(b[at]) << 24) | (u32(b[at + 1]) << 16) | (u32(b[at + 2]) << 8) | u32(b[at + 3]);
}
// The counterpart of tplTestBE32, used to damage a file at a known word. It does not check the
// range: at + 3 must lie inside the vector.
void tplTestPut32(std::vector<u8>& b, size_t at, u32 v)
{
    b[at] = u8(v >> 24);
    b[at + 1] = u8(v >> 16);
    b[at + 2] = u8(v >> 8);
    b[at + 3] = u8(v);
}

// Builds a picture in which position can be read from colour: red grows from 0 to 255 across,
// green does the same downwards, and blue alternates between 40 and 240 in squares of 8 texels. A
// swapped axis, a shifted tile or a mixed-up channel therefore shows. Both sides must be at least
// 2, because the ramps divide by w - 1 and h - 1.
QANTools::TexCookPicture tplTestPicture(u32 w, u32 h, u8 alpha = 255)
{
    QANTools::TexCookPicture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(size_t(w) * h * 4);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
        {
            u8* px = &p.rgba[(size_t(y) * w + x) * 4];
            // At a width of 64, column 32 gives 32 * 255 / 63 = 129 and column 63 gives exactly
            // 255.
            px[0] = u8(x * 255 / (w - 1));
            px[1] = u8(y * 255 / (h - 1));
            px[2] = u8(((x / 8 + y / 8) % 2) * 200 + 40);
            px[3] = alpha;
        }
    return p;
}

std::vector<u8> tplTestFile(std::vector<QANTools::TplTexture> textures)
{
    std::vector<u8> bytes;
    std::string error;
    // A failed write is recorded together with the writer's own message, but the function still
    // returns, so the caller goes on with whatever bytes there are.
    EXPECT_TRUE(QANTools::writeTpl(textures, bytes, error)) << error;
    return bytes;
}

QANTools::TplTexture tplTestTexture(u32 w, u32 h, QANTools::TplFormat format)
{
    QANTools::TplTexture t;
    t.picture = tplTestPicture(w, h);
    t.format = format;
    return t;
}

// Mounts a private temporary directory as the disc, so that palettes are read through the same dvd
// layer the loader uses.
class TexturePalette : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array, and the
        // result points into it; m_root takes a copy before the array goes away.
        char pattern[] = "/tmp/qk_tpl_XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_root = made;
        ASSERT_TRUE(dvd::init(m_root.c_str()));
    }
    void TearDown() override
    {
        // The disc is unmounted before its directory is removed. The error_code form of remove_all
        // does not report a failed removal by throwing out of the tear-down.
        dvd::shutdown();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    void write(const std::string& name, const std::vector<u8>& bytes)
    {
        const std::filesystem::path file = std::filesystem::path(m_root) / name;
        std::filesystem::create_directories(file.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the disc is mounted again below.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        // The disc's table of contents is made at mount time.
        dvd::shutdown();
        ASSERT_TRUE(dvd::init(m_root.c_str()));
    }
    std::string m_root;
};

TEST_F(TexturePalette, ReadTakesTheLengthRoundedUpTo32AndStoresNothingOnFailure)
{
    struct Case
    {
        u32 length;
        u32 allocated;
    };
    // Lengths on both sides of a 32-byte boundary: 1000 rounds up to 1024, 1024 stays as it is, 1
    // takes a full 32 and 33 takes 64.
    const Case cases[] = {{1000, 1024}, {1024, 1024}, {1, 32}, {33, 64}};
    // Saved before the hook goes in; the other way round the hook would forward to itself.
    tplTestPrevious = Memory::m_alignedMallocCategoryFunction;
    Memory::setAlignedMallocCategoryFunction(&tplTestAllocate);
    for (const Case& c : cases)
    {
        std::vector<u8> bytes(c.length);
        for (u32 i = 0; i < c.length; ++i)
            bytes[i] = u8(i * 7 + 1);
        write("raw.bin", bytes);
        TPLPalette* pal = nullptr;
        u32 read = 0;
        // Cleared after write, which remounts the disc, so that neither an earlier case nor the
        // remount can supply the size checked below.
        tplTestLastAllocation = 0;
        ASSERT_TRUE(tpl::readAndAlloc(&pal, Path("raw.bin"), &read)) << c.length;
        EXPECT_EQ(tplTestLastAllocation, c.allocated) << c.length;
        EXPECT_EQ(tplTestLastCategory, MemoryId::mId_WiiSystem);
        EXPECT_EQ(read, c.length);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pal) % 32, 0u);
        // The bytes as read, the rest of the buffer zeroed.
        EXPECT_EQ(std::memcmp(pal, bytes.data(), c.length), 0);
        for (u32 i = c.length; i < c.allocated; ++i)
            EXPECT_EQ(reinterpret_cast<const u8*>(pal)[i], 0) << i;
        Memory::alignedFree(pal);
    }
    Memory::setAlignedMallocCategoryFunction(tplTestPrevious);

    // A marker address that is never dereferenced. It is not null, so a failing read that stored
    // either a null or a buffer would be noticed.
    TPLPalette* const untouched = reinterpret_cast<TPLPalette*>(uintptr_t(0x40));
    TPLPalette* pal = untouched;
    EXPECT_FALSE(tpl::readAndAlloc(&pal, Path("missing.tpl"), nullptr));
    EXPECT_EQ(pal, untouched);
    write("empty.tpl", {});
    // A file of length 0 counts as a failure, the same as a missing one: the caller's pointer
    // keeps its value.
    EXPECT_FALSE(tpl::readAndAlloc(&pal, Path("empty.tpl"), nullptr));
    EXPECT_EQ(pal, untouched);
}

TEST_F(TexturePalette, OffsetsResolveInsideTheUntouchedImage)
{
    using QANTools::TplFormat;
    std::vector<QANTools::TplTexture> textures = {tplTestTexture(16, 8, TplFormat::RGBA8),
                                                  tplTestTexture(8, 8, TplFormat::I8), {}};
    // The third descriptor shares the first one's header; the second has a colour table.
    textures[2].sameHeaderAs = 0;
    // Three 16-bit entries take 6 bytes, high byte first: 12 34 56 78 9A BC. That is why clut[0]
    // is 0x12 and clut[5] is 0xBC further down.
    textures[1].clut = {0x1234, 0x5678, 0x9ABC};
    textures[1].clutFormat = 2;
    const std::vector<u8> file = tplTestFile(textures);
    write("p.tpl", file);

    TPLPalette* pal = nullptr;
    u32 bytes = 0;
    ASSERT_TRUE(tpl::readAndAlloc(&pal, Path("p.tpl"), &bytes));
    ASSERT_EQ(bytes, file.size());
    ASSERT_EQ(tpl::unpack(pal, bytes), pal);
    const u8* base = reinterpret_cast<const u8*>(pal);

    tpl::Texture first, second, shared;
    ASSERT_TRUE(tpl::getTexture(pal, bytes, 0, first));
    ASSERT_TRUE(tpl::getTexture(pal, bytes, 1, second));
    ASSERT_TRUE(tpl::getTexture(pal, bytes, 2, shared));
    // Index 3 is one past the last of the three descriptors. The next line fetches texture 2
    // again, so the comparisons below do not depend on what a failed call leaves in its output.
    EXPECT_FALSE(tpl::getTexture(pal, bytes, 3, shared));
    ASSERT_TRUE(tpl::getTexture(pal, bytes, 2, shared));
    // Both descriptors reach the one header and its texels.
    EXPECT_EQ(shared.headerOffset, first.headerOffset);
    EXPECT_EQ(shared.data, first.data);
    EXPECT_EQ(first.width, 16);
    EXPECT_EQ(first.height, 8);
    EXPECT_EQ(first.format, u32(tpl::Format_RGBA8));
    // 16 x 8 texels fill whole tiles, so the size is simply four bytes per texel, 512 in all.
    EXPECT_EQ(first.dataBytes, 16u * 8u * 4u);
    // The third word of a texture header is the texel offset, counted from the start of the file.
    // The pointer is worked out from it on each request, without storing anything in the image.
    EXPECT_EQ(first.data, base + tplTestBE32(file, first.headerOffset + 8));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first.data) % 32, 0u);
    // No colour table: its descriptor word stays 0.
    EXPECT_EQ(first.clut, nullptr);
    // Descriptors start at byte 12 in these files and take 8 bytes each: header offset, then
    // colour-table offset. 12 + 4 is therefore the second word of descriptor 0.
    EXPECT_EQ(tplTestBE32(file, 12 + 4), 0u);
    ASSERT_NE(second.clut, nullptr);
    EXPECT_EQ(second.clutEntries, 3);
    EXPECT_EQ(second.clutFormat, 2u);
    EXPECT_EQ(second.clut[0], 0x12);
    EXPECT_EQ(second.clut[5], 0xBC);
    EXPECT_EQ(second.format, u32(tpl::Format_I8));
    EXPECT_EQ(second.dataBytes, 64u);
    // Reading, checking and resolving never rewrite the file's bytes.
    EXPECT_EQ(std::memcmp(base, file.data(), file.size()), 0);
    Memory::alignedFree(pal);

    // Another first word: refused, left as read.
    std::vector<u8> other = file;
    // Only the first word differs, so the refusal comes from that word alone; every offset in the
    // copy is still good.
    tplTestPut32(other, 0, 0x0020AF31u);
    const std::vector<u8> before = other;
    EXPECT_EQ(tpl::unpack(reinterpret_cast<TPLPalette*>(other.data()), u32(other.size())), nullptr);
    EXPECT_FALSE(tpl::getTexture(reinterpret_cast<TPLPalette*>(other.data()), u32(other.size()), 0, first));
    EXPECT_EQ(other, before);
}

TEST_F(TexturePalette, DamagedFilesAreRefused)
{
    using QANTools::TplFormat;
    std::vector<QANTools::TplTexture> textures = {tplTestTexture(8, 8, TplFormat::CMPR),
                                                  tplTestTexture(8, 4, TplFormat::I8)};
    // The second texture gets a colour table of two entries so that the damage cases below have
    // one to break.
    textures[1].clut = {1, 2};
    const std::vector<u8> good = tplTestFile(textures);
    ASSERT_TRUE(tpl::isValid(good.data(), u32(good.size())));
    // Offsets come from the written file, not from constants, so the cases follow the writer's
    // layout. Word 12 is the first descriptor's header offset, and 12 + 8 + 4 = 24 is the second
    // descriptor's colour-table offset.
    const u32 header0 = tplTestBE32(good, 12);
    const u32 clut1 = tplTestBE32(good, 12 + 8 + 4);
    const u32 size = u32(good.size());

    struct Case
    {
        const char* what;
        size_t at;  // word to overwrite
        u32 value;
    };
    // Each case breaks one word of a good file. Offsets just short of the end leave too little
    // room: size - 8 leaves 8 bytes where one CMPR tile needs 32, and size - 2 leaves one colour
    // entry of two. Offsets such as 0xFFFFFFF0 would wrap round if a length were added in 32 bits.
    // The huge picture is 1024 x 1024, which at half a byte per texel asks for 524288 bytes.
    const Case cases[] = {
        {"no texture", 4, 0},
        {"count past the end", 4, 0x10000000u},
        {"descriptor table past the end", 8, size - 4},
        {"descriptor table at 0", 8, 0},
        {"texture header overlapping the end", 12, size - 20},
        {"texture header far away", 12, 0xFFFFFFF0u},
        {"texels past the end", header0 + 8, size - 8},
        {"texels at 0", header0 + 8, 0},
        {"huge picture", header0, 0x04000400u},
        {"unknown format", header0 + 4, 7},
        {"texture already unpacked", header0 + 32, 0x00000001u},
        {"colour-table header overlapping the end", 12 + 8 + 4, size - 6},
        {"colour table past the end", clut1 + 8, size - 2},
        {"colour table longer than the file", clut1, 0xFFFF0000u},
        {"colour table already unpacked", clut1, 0x00020100u},
    };
    for (const Case& c : cases)
    {
        std::vector<u8> bad = good;
        tplTestPut32(bad, c.at, c.value);
        // Copied after the damage was done, so the last check shows that a refused file is left
        // exactly as it was handed in.
        const std::vector<u8> before = bad;
        EXPECT_EQ(tpl::unpack(reinterpret_cast<TPLPalette*>(bad.data()), u32(bad.size())), nullptr) << c.what;
        tpl::Texture t;
        // Texture 0 is requested even when the damage sits in texture 1's colour table, so the
        // whole file has to be checked before any texture is given out.
        EXPECT_FALSE(tpl::getTexture(reinterpret_cast<TPLPalette*>(bad.data()), u32(bad.size()), 0, t)) << c.what;
        EXPECT_EQ(bad, before) << c.what;
    }
    // Every cut of the file: nothing read past it (the sanitizer watches
    // the exact-size copies), every cut short of the last colour table refused.
    for (u32 cut = 0; cut < size; ++cut)
    {
        std::vector<u8> part(good.begin(), good.begin() + cut);
        EXPECT_FALSE(tpl::isValid(part.data(), cut)) << cut;
    }
}

TEST_F(TexturePalette, WriterLayoutsMatchTheLibrarysTiles)
{
    using QANTools::TplFormat;
    // 5 x 3 texels: partial tiles padded with zero texels.
    QANTools::TplTexture t = tplTestTexture(5, 3, TplFormat::RGB5A3);
    // Byte 3 is the alpha of the first texel. 0x80 instead of 255 moves this one texel to the
    // translucent layout while the others stay opaque.
    t.picture.rgba[3] = 0x80;  // texel (0, 0) translucent
    const std::vector<u8> file = tplTestFile({t});
    tpl::Texture out;
    ASSERT_TRUE(tpl::getTexture(reinterpret_cast<const TPLPalette*>(file.data()), u32(file.size()), 0, out));
    // Two tiles across and one down, each 4 x 4 texels of 2 bytes: 64 bytes for a picture of 15
    // texels.
    ASSERT_EQ(out.dataBytes, 2u * 4u * 4u * 2u);
    auto texel = [&](u32 x, u32 y) {
        // Finds the tile first, then the place inside it: 32 bytes per tile, two tiles per row, 2
        // bytes per texel. Texel (6, 1) lies in tile 1 at 32 + (1 * 4 + 2) * 2 = 44.
        const size_t at = ((y / 4) * 2 + x / 4) * 32 + ((y % 4) * 4 + x % 4) * 2;
        return u16((u32(out.data[at]) << 8) | out.data[at + 1]);
    };
    auto picture = [&](u32 x, u32 y) { return &t.picture.rgba[(size_t(y) * 5 + x) * 4]; };
    // Opaque: 1rrrrrgggggbbbbb; translucent: 0aaarrrrggggbbbb.
    for (u32 y = 0; y < 3; ++y)
        for (u32 x = 0; x < 5; ++x)
        {
            const u8* p = picture(x, y);
            // Two examples: texel (4, 2) is opaque 255, 255, 40 and packs to 0x8000 + 31 * 1024 +
            // 31 * 32 + 5 = 0xFFE5. Texel (0, 0) has alpha 0x80 and blue 40, which gives 4 in the
            // alpha bits and 2 in the blue ones, 0x4002.
            const u16 want = p[3] == 255 ? u16(0x8000 | ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3))
                                         : u16(((p[3] >> 5) << 12) | ((p[0] >> 4) << 8) | ((p[1] >> 4) << 4) | (p[2] >> 4));
            EXPECT_EQ(texel(x, y), want) << x << "," << y;
        }
    // Column 6 lies right of the 5-texel picture and row 3 below its 3 rows, so both probes hit
    // padding.
    EXPECT_EQ(texel(6, 1), 0);
    EXPECT_EQ(texel(2, 3), 0);
    EXPECT_EQ(texel(0, 0) & 0x8000, 0);

    // RGBA8, I8 and CMPR texels are the texture cooker's, sized by whole tiles.
    struct Case
    {
        TplFormat format;
        u32 w, h, bytes;
        QANTools::TexCookFormat cook;
    };
    // Each picture spills over a tile edge. RGBA8 uses 4 x 4 tiles of 64 bytes, so 5 x 3 takes 2 x
    // 1 of them; I8 uses 8 x 4 and CMPR 8 x 8 tiles of 32 bytes, so 9 x 5 and 9 x 9 each take 2 x
    // 2.
    const Case cases[] = {
        {TplFormat::RGBA8, 5, 3, 2 * 1 * 64, QANTools::TexCookFormat::RGBA8},
        {TplFormat::I8, 9, 5, 2 * 2 * 32, QANTools::TexCookFormat::I8},
        {TplFormat::CMPR, 9, 9, 2 * 2 * 32, QANTools::TexCookFormat::CMPR},
    };
    for (const Case& c : cases)
    {
        const QANTools::TplTexture texture = tplTestTexture(c.w, c.h, c.format);
        const std::vector<u8> bytes = tplTestFile({texture});
        ASSERT_TRUE(tpl::getTexture(reinterpret_cast<const TPLPalette*>(bytes.data()), u32(bytes.size()), 0, out));
        EXPECT_EQ(out.dataBytes, c.bytes);
        std::vector<u8> cooked;
        ASSERT_TRUE(QANTools::cookTexels(texture.picture, c.cook, cooked));
        ASSERT_EQ(cooked.size(), c.bytes);
        EXPECT_EQ(std::memcmp(out.data, cooked.data(), c.bytes), 0) << int(c.format);
    }
    std::vector<u8> none;
    std::string error;
    QANTools::TplTexture later = tplTestTexture(4, 4, TplFormat::I8);
    // A shared header must belong to an earlier texture. Here texture 0 names texture 1, which has
    // not been written yet, so the writer refuses.
    later.sameHeaderAs = 1;
    EXPECT_FALSE(QANTools::writeTpl({later, tplTestTexture(4, 4, TplFormat::I8)}, none, error));
    EXPECT_FALSE(QANTools::writeTpl({}, none, error));
}

// ---------------------------------------------------------------- drawing

class TexturePaletteDraw : public TexturePalette
{
protected:
    // The base fixture mounts the disc first. The settings are saved before they are reset, and
    // the graphics and video layers are up before the adapter is initialized on top of them.
    void SetUp() override
    {
        TexturePalette::SetUp();
        m_saved = sysconfig::current();
        sysconfig::resetToDefaults();
        gx::init();
        vi::init(vi::Backend_Headless);
        adapter.setResolution(640, 456);
        ASSERT_TRUE(adapter.init());
    }
    void TearDown() override
    {
        vi::shutdown();
        // Puts back the settings found at the start, because the wide-screen test replaces the
        // process-wide ones.
        sysconfig::replace(m_saved);
        TexturePalette::TearDown();
    }
    // The frame drawn, compared with its reference picture; the frame as RGBA.
    std::vector<u8> compareWithGolden(const char* name)
    {
        const std::string drawn = m_root + "/" + name;
        EXPECT_TRUE(gx::writeEfbPng(drawn.c_str()));
        return gxtest::expectPngMatchesGolden(std::string(QK_TPL_GOLDEN_DIR) + "/" + name, drawn);
    }
    // Packs one pixel as 0xRRGGBB and drops alpha. The rows are EFB_WIDTH pixels long whatever
    // resolution the adapter was given.
    u32 efb(const std::vector<u8>& rgba, u32 x, u32 y)
    {
        const u8* p = &rgba[(size_t(y) * gx::EFB_WIDTH + x) * 4];
        return (u32(p[0]) << 16) | (u32(p[1]) << 8) | u32(p[2]);
    }

    sysconfig::Settings m_saved;
    GFXAdapter_WII adapter;
};

TEST_F(TexturePaletteDraw, FullScreenOnFourByThree)
{
    const std::vector<u8> file = tplTestFile({tplTestTexture(64, 48, QANTools::TplFormat::RGBA8)});
    adapter.setResolution_WII(608, 456, 0);
    gx::clearEfb(0x000000FFu, gx::DEPTH_MAX);
    // A copy on purpose: getState gives access to the live state, so a reference taken here would
    // change along with the drawing and the comparison would prove nothing.
    const gx::State before = gx::getState();
    tpl::draw(reinterpret_cast<const TPLPalette*>(file.data()), u32(file.size()), Vec2d(0.0f, 0.0f),
              Vec2d(608.0f, 456.0f), 255, 1);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    // The state it changed is back.
    const gx::State& after = gx::getState();
    EXPECT_EQ(std::memcmp(after.projection, before.projection, sizeof(before.projection)), 0);
    EXPECT_EQ(after.cull, before.cull);
    EXPECT_EQ(after.blendMode, gx::Blend_None);
    EXPECT_TRUE(after.zCompare);
    EXPECT_TRUE(after.zUpdate);
    // Drawing has to set up vertex attributes of its own; each one must be back at its earlier
    // input, or the next draw call would read its vertices wrongly.
    for (u32 a = 0; a < gx::Attribute_Count; ++a)
        EXPECT_EQ(after.attributes[a].input, before.attributes[a].input) << a;
    const std::vector<u8> frame = compareWithGolden("tpl_fullscreen_43.png");
    // The picture covers the frame: red grows to the right, green downwards.
    ASSERT_EQ(frame.size(), size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT * 4);
    // The probes sit two or three pixels from each edge, where the ramps are close to 0 and 255.
    // The limits 16 and 239 leave room for filtering but not for a border or a mirrored picture.
    EXPECT_LT(frame[(200 * gx::EFB_WIDTH + 2) * 4], 16);
    EXPECT_GT(frame[(200 * gx::EFB_WIDTH + 637) * 4], 239);
    EXPECT_LT(frame[(2 * gx::EFB_WIDTH + 300) * 4 + 1], 16);
    EXPECT_GT(frame[(453 * gx::EFB_WIDTH + 300) * 4 + 1], 239);
}

TEST_F(TexturePaletteDraw, WideScreenBandsBesideThePictureTakeItsAlpha)
{
    const std::vector<u8> file = tplTestFile({tplTestTexture(64, 48, QANTools::TplFormat::RGBA8)});
    sysconfig::Settings wide = sysconfig::current();
    wide.aspectRatio = sysconfig::AspectRatio_16x9;
    sysconfig::replace(wide);
    adapter.setResolution_WII(812, 456, 1);
    gx::clearEfb(0x000000FFu, gx::DEPTH_MAX);
    // The picture covers units 100 to 712 of 812, which leaves a band of 100 units on either side.
    // The last argument asks for those bands and 128 is the alpha that picture and bands share.
    tpl::draw(reinterpret_cast<const TPLPalette*>(file.data()), u32(file.size()), Vec2d(100.0f, 0.0f),
              Vec2d(812.0f - 200.0f, 456.0f), 128, 1);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    const std::vector<u8> frame = compareWithGolden("tpl_bands_169.png");
    // 100 of 812 units are 78.8 of the frame buffer's 640 pixels; white at
    // alpha 128 over black.
    const u32 grey = (128u << 16) | (128u << 8) | 128u;
    for (u32 y : {0u, 228u, 455u})
    {
        // The left band ends at pixel 78.8 and the right one begins at 640 - 78.8 = 561.2, so 77
        // and 562 are the innermost columns lying wholly in a band. Rows 0 and 455 show that the
        // bands reach the top and bottom.
        for (u32 x : {0u, 40u, 77u, 562u, 600u, 639u})
        {
            const u32 c = efb(frame, x, y);
            EXPECT_NEAR(f32(c >> 16), 128.0f, 2.0f) << x << "," << y;
            // Equal red and blue show that the band is neutral white and not the edge of the
            // picture stretched outwards.
            EXPECT_EQ(c >> 16, c & 0xFF) << x << "," << y;
        }
        // Columns 90 and 550 are just inside the picture, so the bands must not reach over it.
        EXPECT_NE(efb(frame, 90, y), grey) << y;
        EXPECT_NE(efb(frame, 550, y), grey) << y;
    }
    // Without the stripe request, or on a 4:3 console, only the picture.
    gx::clearEfb(0x000000FFu, gx::DEPTH_MAX);
    tpl::draw(reinterpret_cast<const TPLPalette*>(file.data()), u32(file.size()), Vec2d(100.0f, 0.0f),
              Vec2d(612.0f, 456.0f), 128, 0);
    // Pixel (10, 100) lies in the left band; it still holds the clear colour because the stripes
    // were not requested.
    EXPECT_EQ(gx::peekColor(10, 100), 0x000000FFu);
    wide.aspectRatio = sysconfig::AspectRatio_4x3;
    sysconfig::replace(wide);
    // The frame buffer is not cleared in between: the pixel was still black, and only a band drawn
    // by this call could change it. The adapter keeps its wide resolution, so the console setting
    // alone suppresses the bands.
    tpl::draw(reinterpret_cast<const TPLPalette*>(file.data()), u32(file.size()), Vec2d(100.0f, 0.0f),
              Vec2d(612.0f, 456.0f), 128, 1);
    EXPECT_EQ(gx::peekColor(10, 100), 0x000000FFu);
}

} // namespace
