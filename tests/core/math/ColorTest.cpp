/*
 * Checks the float colour and the packed 32-bit colour: channel order, conversion between the two
 * forms, and the bytes each writes to an archive. The orders differ and are easy to mix up: the
 * float constructor takes alpha first, the packed word holds red in its top byte and alpha in its
 * lowest, and the archive has an order of its own. Round trips write to one ArchiveMemory and read
 * from a second one built over the same bytes.
 */
#include "core/Color.h"
#include "core/ColorInteger.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <vector>

using namespace QAN;

namespace
{
std::vector<u8> bytesOf(const ArchiveMemory& a)
{
    return std::vector<u8>(a.getData(), a.getData() + a.getSize());
}

// Builds the expected archive bytes by shifting, most significant byte first, so the result does
// not depend on the host's byte order. For example 1.0f gives 3F 80 00 00.
std::vector<u8> beFloats(std::initializer_list<f32> values)
{
    std::vector<u8> out;
    for (f32 f : values)
    {
        const u32 bits = std::bit_cast<u32>(f);
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<u8>(bits >> shift));
    }
    return out;
}
} // namespace

TEST(Color, FourFloatConstructorTakesAlphaFirst)
{
    const Color c(0.4f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(c.getAlpha(), 0.4f);
    EXPECT_EQ(c.getRed(), 0.1f);
    EXPECT_EQ(c.getGreen(), 0.2f);
    EXPECT_EQ(c.getBlue(), 0.3f);
    EXPECT_EQ(Color::pink(), Color(1.0f, 1.0f, 0.0f, 0.5f));
    EXPECT_EQ(Color::black().getAlpha(), 1.0f);
    EXPECT_EQ(Color::black().getRed(), 0.0f);
    EXPECT_EQ(Color::zero().getAlpha(), 0.0f);
    // Equal addresses show that white() returns a reference to one shared object, not a fresh
    // value.
    EXPECT_EQ(&Color::white(), &Color::white());
}

TEST(Color, PackedWordConversions)
{
    struct Case
    {
        Color c;
        u32 word;
    };
    const f32 NaN = std::numeric_limits<f32>::quiet_NaN();
    const Case cases[] = {
        {Color(1.0f, 0.5f, 0.0f, 1.0f), 0x8000FFFFu}, // 0.5 * 256 = 128; 256 clamps to 255
        {Color(1.5f, -0.2f, 0.999f, 0.0f), 0x00FF00FFu},
        {Color(0.0f, NaN, 0.25f, 0.75f), 0x0040C000u}, // NaN clamps to 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.c.getAsU32(), c.word) << std::hex << c.word;

    // Unpacking divides by 255 but packing multiplies by 256 and truncates. Byte 128 still returns
    // as itself: 128 / 255 * 256 is about 128.5, cut to 128.
    const Color fromWord(0x80402010u);
    EXPECT_FLOAT_EQ(fromWord.getRed(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(fromWord.getGreen(), 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(fromWord.getBlue(), 32.0f / 255.0f);
    EXPECT_FLOAT_EQ(fromWord.getAlpha(), 16.0f / 255.0f);

    // Every byte value of every channel survives the round trip.
    for (u32 b = 0; b < 256; ++b)
    {
        // The factors 7 and 13 are odd, so modulo 256 each channel passes through all 256 values,
        // in a different order from the others.
        const u32 word = (b << 24) | ((255 - b) << 16) | (((b * 7) & 0xFF) << 8) | ((b * 13) & 0xFF);
        EXPECT_EQ(Color(word).getAsU32(), word) << std::hex << word;
    }
}

TEST(Color, ArchiveFormIsBlueGreenRedAlpha)
{
    Color c(0.4f, 0.1f, 0.2f, 0.3f);
    ArchiveMemory out;
    c.serialize(out);
    EXPECT_EQ(bytesOf(out), beFloats({0.3f, 0.2f, 0.1f, 0.4f}));

    ArchiveMemory in(out.getData(), out.getSize());
    Color back;
    back.serialize(in);
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(back, c);

    // Six bytes hold one whole float and half of the next, so the read runs out partway through
    // the colour.
    const u8 truncated[6] = {};
    ArchiveMemory shortIn(truncated, sizeof truncated);
    LogSilencer silence;
    back.serialize(shortIn);
    EXPECT_TRUE(shortIn.hasError());
}

TEST(ColorInteger, ChannelsAreShiftsOfTheWord)
{
    ColorInteger c(0x11223344u);
    EXPECT_EQ(c.getRed(), 0x11);
    EXPECT_EQ(c.getGreen(), 0x22);
    EXPECT_EQ(c.getBlue(), 0x33);
    EXPECT_EQ(c.getAlpha(), 0x44);
    c.setGreen(0xAB);
    c.setAlpha(0x01);
    EXPECT_EQ(c.m_color, 0x11AB3301u);
    EXPECT_EQ(ColorInteger(0xDE, 0xAD, 0xBE, 0xEF).m_color, 0xDEADBEEFu);
}

TEST(ColorInteger, ArchiveFormIsRotatedRightByEight)
{
    ColorInteger c(0x11223344u);
    ArchiveMemory out;
    c.serialize(out);
    // Alpha, the lowest byte of the word, is written first; red, green and blue follow in order.
    EXPECT_EQ(bytesOf(out), (std::vector<u8>{0x44, 0x11, 0x22, 0x33}));

    ArchiveMemory in(out.getData(), out.getSize());
    ColorInteger back;
    back.serialize(in);
    EXPECT_FALSE(in.hasError());
    EXPECT_EQ(back.m_color, 0x11223344u);
}
