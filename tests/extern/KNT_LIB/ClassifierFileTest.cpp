// Classifier files as bInit and bStartMoveAnalysis see them: the layouts and
// byte orders that must be read exactly, and the files that must be refused.

#include "KntTestSupport.h"

#include "extern/KNT_LIB/ClassifierFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

using namespace knttest;
using kntclassifier::ClassifierDescription;

namespace
{

// The graph every row is started against: energy measures, both used.
ClassifierDescription energyClassifier()
{
    // Two measures of ten values each give 20 means. They run from 0.5 to 2.875 in steps of 0.125,
    // all exact in binary and all different, so they can be compared with == and a shifted or
    // swapped read shows.
    ClassifierDescription d = description({56, 61});
    d.energies = {1.5f, 2.5f};
    d.trailing = {7.0f, 8.0f, 9.0f};
    d.low = 0.25f;
    d.high = 0.75f;
    std::vector<f32> means;
    for (int i = 0; i < 20; ++i)
        means.push_back(0.5f + 0.125f * static_cast<f32>(i));
    d.means = means;
    return d;
}

// One row of the table. change edits the description before it is written, damage edits the
// written bytes. There are two verdicts because bInit and bStartMoveAnalysis do not refuse the
// same files.
struct ValidationCase
{
    const char* name;
    std::function<void(ClassifierDescription&)> change;
    std::function<void(std::vector<u8>&)> damage; // after writing
    bool initAccepts;
    bool startAccepts; // on a manager built from the good classifier
};

} // namespace

TEST(KntClassifierFile, ValidationTable)
{
    const auto none = [](ClassifierDescription&) {};
    const auto intact = [](std::vector<u8>&) {};
    // bInit refuses a short header, an unknown format or a mask of 0; the start also refuses a
    // wrong size, count or mask and unusable numbers. The header takes 0xEC bytes in format 5 and
    // 0xE8 in format 4, so 0xEB and 0xE7 are one short. A count of 276 passes because its low byte
    // is 276 - 256 = 20; 30 does not match the graph's 20.
    const ValidationCase cases[] = {
        {"format 5 little", none, intact, true, true},
        {"format 5 big", [](ClassifierDescription& d) { d.bigEndian = true; }, intact, true, true},
        {"format 4 little", [](ClassifierDescription& d) { d.format = 4; }, intact, true, true},
        {"format 4 big", [](ClassifierDescription& d) { d.format = 4; d.bigEndian = true; }, intact, true, true},
        {"packed big", [](ClassifierDescription& d) { d.packed = true; d.bigEndian = true; }, intact, true, true},
        {"odd marker reads swapped", [](ClassifierDescription& d) { d.bigEndian = true; d.marker = 7; }, intact, true,
         true},
        {"one byte more", none, [](std::vector<u8>& b) { b.push_back(0); }, true, false},
        {"one byte less", none, [](std::vector<u8>& b) { b.pop_back(); }, true, false},
        {"format 4 one byte less", [](ClassifierDescription& d) { d.format = 4; },
         [](std::vector<u8>& b) { b.pop_back(); }, true, false},
        {"mask 0", [](ClassifierDescription& d) { d.mask = 0; d.count = 20; }, intact, false, false},
        {"unknown format", [](ClassifierDescription& d) { d.format = 6; }, intact, false, false},
        {"n = 0", [](ClassifierDescription& d) { d.count = 0; d.means.reset(); }, intact, true, false},
        {"n = -2^31", [](ClassifierDescription& d) { d.count = std::numeric_limits<int32_t>::min(); d.means.reset(); },
         intact, true, false},
        {"n = 256 + 20 (low byte matches)", [](ClassifierDescription& d) { d.count = 276; }, intact, true, true},
        {"header one byte short", none, [](std::vector<u8>& b) { b.resize(0xEB); }, false, false},
        {"format 4 header one byte short", [](ClassifierDescription& d) { d.format = 4; },
         [](std::vector<u8>& b) { b.resize(0xE7); }, false, false},
        {"marker and format only", none, [](std::vector<u8>& b) { b.resize(8); }, false, false},
        {"three bytes", none, [](std::vector<u8>& b) { b.resize(3); }, false, false},
        {"count disagrees with the graph", [](ClassifierDescription& d) { d.count = 30; d.means.reset(); }, intact,
         true, false},
        {"other mask, same count", [](ClassifierDescription& d) { d.mask = maskOf({50, 56}); }, intact, true, false},
        {"undefined mask bits ignored", [](ClassifierDescription& d) { d.mask |= maskOf({0, 3, 62}); }, intact, true,
         true},
        {"no reference energies", [](ClassifierDescription& d) { d.energies.clear(); }, intact, true, false},
        {"mean not a number",
         [](ClassifierDescription& d) { (*d.means)[3] = std::numeric_limits<f32>::quiet_NaN(); }, intact, true, false},
        {"infinite weight", [](ClassifierDescription& d) { d.weights = std::vector<f32>(20, INFINITY); }, intact, true,
         false},
        {"zero duration", [](ClassifierDescription& d) { d.duration = 0.0f; }, intact, true, false},
    };

    const std::vector<u8> good = classifierBytes(energyClassifier());
    for (const ValidationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClassifierDescription d = energyClassifier();
        c.change(d);
        std::vector<u8> bytes = classifierBytes(d);
        c.damage(bytes);
        // Taken after the damage, so it is the size of the cut or grown file.
        const u32 size = static_cast<u32>(bytes.size());

        KNT_LIB::ScoreManager fresh;
        EXPECT_EQ(fresh.bInit(bytes.data(), size, 0.1f, 0.9f, 60.0f), c.initAccepts);

        // The start gets a manager of its own, built from the good file. It is thus tested even
        // for files that bInit refuses, and against the same graph in each row.
        KNT_LIB::ScoreManager manager;
        ASSERT_TRUE(manager.bInit(good.data(), static_cast<u32>(good.size()), 0.1f, 0.9f, 60.0f));
        EXPECT_EQ(manager.bStartMoveAnalysis(bytes.data(), size), c.startAccepts);
        EXPECT_EQ(manager.bIsRunning(), c.startAccepts);
        // A refused start must leave no half-read classifier behind: the count is 0 and there are
        // no means.
        if (!c.startAccepts)
        {
            EXPECT_EQ(manager.GetMoveClassifier().lN, 0);
            EXPECT_TRUE(manager.GetMoveClassifier().afMeans.empty());
            continue;
        }
        // Accepted files are read exactly, whatever their layout.
        const KNT_LIB::stMoveClassifier& read = manager.GetMoveClassifier();
        // Compared with a new energyClassifier and not with d: no accepted row alters the means,
        // so each layout and byte order has to give the same values.
        EXPECT_EQ(read.afMeans, *energyClassifier().means);
        EXPECT_EQ(read.afEnergies, (std::vector<f32>{1.5f, 2.5f}));
        // A negative count marks packed weights, which hold the upper triangle row by row: 20 + 19
        // + ... + 1 = 210 entries. Entries 0, 1 and 20 are the cells (0, 0), (0, 1) and (1, 1) of
        // an identity matrix, hence 1, 0 and 1.
        if (d.packed)
        {
            EXPECT_EQ(read.lN, -20);
            ASSERT_EQ(read.afWeights.size(), 210u);
            EXPECT_EQ(read.afWeights[0], 1.0f);
            EXPECT_EQ(read.afWeights[1], 0.0f);
            EXPECT_EQ(read.afWeights[20], 1.0f); // (1, 1): second row starts after 20 entries
        }
        else
        {
            EXPECT_EQ(read.afWeights, std::vector<f32>(20, 1.0f));
        }
        EXPECT_EQ(manager.fGetMoveDuration(), 2.0f);
        // The file's own thresholds must win; the 0.1 and 0.9 given to bInit would show up here if
        // they were ignored.
        EXPECT_EQ(manager.fGetLowDistanceThreshold(), 0.25f);
        EXPECT_EQ(manager.fGetHighDistanceThreshold(), 0.75f);
    }
}

TEST(KntClassifierFile, FlagsAndThresholdDefaults)
{
    // Format 5 carries its flags; format 4 reads its count n in their place.
    struct Case
    {
        u32 format;
        u32 flags;
        f32 low, high;
        u32 expectedFlags;
        f32 expectedLow, expectedHigh;
    };
    // A threshold of -1 in the file gives way to the one passed to bInit, each on its own: the
    // second row keeps 0.3 but takes 0.9. The third row writes flags 0, yet 20 is expected, the
    // count of two measures with ten values each.
    const Case cases[] = {
        {5, 3, -1.0f, -1.0f, 3, 0.1f, 0.9f},
        {5, 1, 0.3f, -1.0f, 1, 0.3f, 0.9f},
        {4, 0, -1.0f, 0.6f, 20, 0.1f, 0.6f},
    };
    for (const Case& c : cases)
    {
        ClassifierDescription d = energyClassifier();
        d.format = c.format;
        d.flags = c.flags;
        d.low = c.low;
        d.high = c.high;
        const std::vector<u8> bytes = classifierBytes(d);
        KNT_LIB::ScoreManager manager;
        ASSERT_TRUE(manager.bInit(bytes.data(), static_cast<u32>(bytes.size()), 0.1f, 0.9f, 60.0f));
        ASSERT_TRUE(manager.bStartMoveAnalysis(bytes.data(), static_cast<u32>(bytes.size())));
        EXPECT_EQ(manager.ulGetFlags(), c.expectedFlags);
        EXPECT_EQ(manager.fGetLowDistanceThreshold(), c.expectedLow);
        EXPECT_EQ(manager.fGetHighDistanceThreshold(), c.expectedHigh);
    }
}

TEST(KntClassifierFile, HostileBytesFailCleanly)
{
    // Garbage behind a marker that asks for swapping, and truncations of a
    // good packed file at every length: refused without reading outside.
    std::vector<u8> garbage(300);
    // A fixed seed gives the same bytes in each run. The top byte is used because the low bits of
    // such a generator repeat after few steps.
    u32 seed = 12345;
    for (u8& byte : garbage)
    {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<u8>(seed >> 24);
    }
    // Replaces the first four garbage bytes. A little-endian machine stores them as 00 00 00 07,
    // which reads as 7 once swapped.
    const u32 marker = 0x07000000u;
    std::memcpy(garbage.data(), &marker, 4);
    KNT_LIB::ScoreManager manager;
    EXPECT_FALSE(manager.bInit(garbage.data(), static_cast<u32>(garbage.size()), 0.1f, 0.9f, 60.0f));
    EXPECT_FALSE(manager.bInit(nullptr, 1000, 0.1f, 0.9f, 60.0f));
    // No bInit has succeeded on this manager yet, so the start has no accepted classifier behind
    // it and must fail too.
    EXPECT_FALSE(manager.bStartMoveAnalysis(garbage.data(), static_cast<u32>(garbage.size())));

    ClassifierDescription d = energyClassifier();
    d.packed = true;
    const std::vector<u8> good = classifierBytes(d);
    // The same manager must still take a good file after the refusals above. The loop then tries
    // the lengths 0 to size - 1.
    ASSERT_TRUE(manager.bInit(good.data(), static_cast<u32>(good.size()), 0.1f, 0.9f, 60.0f));
    for (size_t length = 0; length < good.size(); ++length)
    {
        // A copy of exactly `length` bytes, so that the sanitizer sees any
        // read past it.
        std::vector<u8> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(manager.bStartMoveAnalysis(cut.data(), static_cast<u32>(length))) << length;
    }
    EXPECT_FALSE(manager.bStartMoveAnalysis(nullptr, static_cast<u32>(good.size())));
    // Had one of the refused starts spoiled the manager, the whole file would fail here.
    EXPECT_TRUE(manager.bStartMoveAnalysis(good.data(), static_cast<u32>(good.size())));
}

TEST(KntClassifierFile, ToolDescriptionRoundTrip)
{
    // Dumping a file gives a description that writes the same bytes, in
    // either byte order and kind, odd markers and counts included.
    std::vector<ClassifierDescription> descriptions;
    descriptions.push_back(energyClassifier());
    ClassifierDescription big = energyClassifier();
    big.bigEndian = true;
    big.packed = true;
    big.flags = 2;
    descriptions.push_back(big);
    ClassifierDescription odd = energyClassifier();
    odd.bigEndian = true;
    odd.marker = 0xABCD;
    odd.format = 4;
    // 532 has the low byte 20, which a start accepts, but a dump that worked the count out from
    // the mask would write 20 and lose the 512.
    odd.count = 20 + 512;
    descriptions.push_back(odd);
    for (const ClassifierDescription& d : descriptions)
    {
        const std::vector<u8> bytes = classifierBytes(d);
        ClassifierDescription read, parsed;
        std::string error;
        ASSERT_TRUE(kntclassifier::readClassifier(bytes, read, error)) << error;
        const std::string text = kntclassifier::describe(read);
        ASSERT_TRUE(kntclassifier::parseDescription(text, parsed, error)) << error << "\n" << text;
        // Bytes are compared rather than descriptions, so a number that lost digits on its way
        // through the text would be caught.
        EXPECT_EQ(classifierBytes(parsed), bytes) << text;
    }
}

TEST(KntClassifierFile, DescriptionErrorsNameTheLine)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        {"format 5\nkind round\n", "line 2: kind is diagonal or packed"},
        {"mask 64\n", "line 1: measure ids are 0 to 63"},
        {"# c\n\nduration two\n", "line 3: duration takes one number"},
        {"colour red\n", "line 1: unknown key 'colour'"},
    };
    for (const auto& c : cases)
    {
        ClassifierDescription d;
        std::string error;
        EXPECT_FALSE(kntclassifier::parseDescription(c.text, d, error));
        EXPECT_EQ(error, c.message);
    }
    // Lists must have the lengths the counts ask for.
    ClassifierDescription d = description({56});
    // One measure asks for ten means and nine are given; the writer has to refuse them rather than
    // fill up the list.
    d.means = std::vector<f32>(9, 0.0f);
    std::vector<u8> bytes;
    std::string error;
    EXPECT_FALSE(kntclassifier::writeClassifier(d, bytes, error));
    EXPECT_EQ(error, "means: 10 values expected");
}
