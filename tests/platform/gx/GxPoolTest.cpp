// Small draws recorded and drawn together by the drawing pool: every thread
// count, with and without the command FIFO, gives the bytes the caller alone
// gives drawing each draw at once, whatever comes between the draws.

#include "platform/gx/GxInternal.h"
#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace
{
using namespace gxtest;

std::vector<u8> poolPattern(u32 w, u32 h, u32 seed)
{
    std::vector<u8> rgba(size_t(w) * h * 4);
    for (u32 i = 0; i < w * h * 4; ++i)
        rgba[i] = u8((i * (seed * 2 + 1) + seed * 77 + (i >> 7) * 13) & 0xFF);
    return rgba;
}

struct PoolFifoMemory
{
    alignas(32) u8 memory[64 * 1024];
};

struct PoolScene
{
    std::vector<u8> color;
    std::vector<u32> depth;  // every third pixel of every row
    std::vector<u32> peeks;
    std::vector<u8> xfb;
    std::vector<u8> copied;
    std::vector<u8> parked;  // the other render target's picture

    bool operator==(const PoolScene&) const = default;
};

PoolScene poolReadBack(PoolScene out)
{
    out.color.assign(gx::efbColorBytes(), gx::efbColorBytes() + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
    for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
        for (u32 x = y % 3; x < gx::EFB_WIDTH; x += 3)
            out.depth.push_back(gx::peekDepth(x, y));
    return out;
}

// The EFB's colour bytes, then the depth of every fifth pixel of each row.
std::vector<u8> poolColorAndDepth()
{
    const u8* efb = gx::efbColorBytes();
    std::vector<u8> bytes(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
    for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
        for (u32 x = y % 5; x < gx::EFB_WIDTH; x += 5)
        {
            const u32 z = gx::peekDepth(x, y);
            bytes.insert(bytes.end(), {u8(z), u8(z >> 8), u8(z >> 16)});
        }
    return bytes;
}

// Small quads, strips, fans, points and lines with the state changed every
// few draws (blending, depth, alpha test, konst colours, culling, texture),
// and between them peeks, pokes, a texture copy that later draws sample, a
// display copy, a copy that clears, a render target switch and a scissor.
PoolScene drawPoolScene()
{
    setup2D();
    gx::clearEfb(0x20304050u, 0x00800000u);
    describeTextured();
    modulateStage();
    const std::vector<u8> a = tileRGBA8(poolPattern(32, 32, 1), 32, 32);
    const std::vector<u8> b = tileIA8(poolPattern(64, 32, 2), 64, 32);
    std::vector<u8> c(gx::getTexBufferSize(64, 64, gx::TexFmt_RGBA8, false, 0), 0x5A);
    std::vector<u8> scratch(gx::getTexBufferSize(32, 32, gx::TexFmt_RGBA8, false, 0));
    gx::TexObject texA, texB, texC;
    gx::initTexObject(texA, a.data(), u32(a.size()), 32, 32, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    gx::initTexObject(texB, b.data(), u32(b.size()), 64, 32, gx::TexFmt_IA8, gx::Wrap_Clamp, gx::Wrap_Repeat, false);
    gx::initTexObject(texC, c.data(), u32(c.size()), 64, 64, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    const gx::TexObject* textures[3] = {&texA, &texB, &texC};
    PoolScene out;

    for (u32 i = 0; i < 900; ++i)
    {
        if (i % 7 == 0)
        {
            switch ((i / 7) % 5)
            {
            case 0: gx::setBlendMode(gx::Blend_None, gx::Factor_One, gx::Factor_Zero, gx::Logic_Copy); break;
            case 1: gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy); break;
            case 2: gx::setBlendMode(gx::Blend_Blend, gx::Factor_One, gx::Factor_One, gx::Logic_Copy); break;
            case 3: gx::setBlendMode(gx::Blend_Subtract, gx::Factor_One, gx::Factor_One, gx::Logic_Copy); break;
            default: gx::setBlendMode(gx::Blend_Logic, gx::Factor_One, gx::Factor_Zero, gx::Logic_Xor); break;
            }
        }
        if (i % 5 == 0)
        {
            switch ((i / 5) % 3)
            {
            case 0: gx::setZMode(false, gx::Compare_Always, false); break;
            case 1: gx::setZMode(true, gx::Compare_LessEqual, true); break;
            default: gx::setZMode(true, gx::Compare_Greater, false); break;
            }
        }
        if (i % 11 == 0)
        {
            gx::setTevKonstColor(0, 0x10203040u * (i / 11 + 1));
            gx::setTevKonstColorSel(0, gx::KSel_K0);
            gx::setTevColorIn(0, gx::CC_Zero, gx::CC_TexC, (i / 11) % 2 ? gx::CC_Konst : gx::CC_RasC, gx::CC_Zero);
            gx::setAlphaCompare((i / 11) % 3 == 2 ? gx::Compare_Greater : gx::Compare_Always, 96, gx::AlphaOp_And, gx::Compare_Always, 0);
        }
        if (i % 13 == 0)
            gx::setCullMode(gx::CullMode((i / 13) % 4));
        gx::loadTexObject(*textures[i % 3], 0);

        // Each draw overlaps the few before it.
        const f32 x = f32((i * 13) % 600), y = f32((i * 5) % 420), side = f32(4 + (i * 7) % 26), z = f32(i % 10) / 10.0f;
        const u32 rgba = 0x80FF40C0u ^ (i * 0x01030507u);
        switch (i % 9)
        {
        case 6:
            // Both windings, so that culling drops some of the strip.
            gx::begin(gx::Primitive_TriangleStrip, 5);
            for (u32 k = 0; k < 5; ++k)
            {
                gx::vertexPosition(x + f32(k) * side * 0.5f, y + (k % 2 ? side : 0.0f), z);
                gx::vertexColor(rgba + k);
                gx::vertexTexCoord(f32(k) * 0.25f, f32(k % 2));
            }
            gx::end();
            break;
        case 7:
            gx::setPointSize(f32(1 + i % 6));
            gx::setLineWidth(f32(1 + i % 4));
            gx::begin(i % 2 ? gx::Primitive_Points : gx::Primitive_Lines, 4);
            for (u32 k = 0; k < 4; ++k)
            {
                gx::vertexPosition(x + f32(k) * 3.5f, y + f32(k * k), z);
                gx::vertexColor(rgba);
                gx::vertexTexCoord(0.1f * f32(k), 0.2f);
            }
            gx::end();
            break;
        case 8:
            gx::begin(gx::Primitive_TriangleFan, 4);
            gx::vertexPosition(x, y, z);
            gx::vertexColor(rgba);
            gx::vertexTexCoord(0.0f, 0.0f);
            gx::vertexPosition(x + side, y + 1.0f, z);
            gx::vertexColor(~rgba);
            gx::vertexTexCoord(1.0f, 0.0f);
            gx::vertexPosition(x + side, y + side, z);
            gx::vertexColor(rgba);
            gx::vertexTexCoord(1.0f, 1.0f);
            gx::vertexPosition(x + 0.5f, y + side * 0.7f, z);
            gx::vertexColor(rgba);
            gx::vertexTexCoord(0.0f, 1.0f);
            gx::end();
            break;
        default: quadTextured(x + 0.25f, y + 0.5f, x + side, y + side * 0.8f, z, rgba, 0.0f, 0.0f, 1.5f, 1.0f); break;
        }

        switch (i)
        {
        case 200:
            for (u32 k = 0; k < 40; ++k)
                out.peeks.push_back(gx::peekColor((k * 131) % gx::EFB_WIDTH, (k * 71) % gx::EFB_HEIGHT));
            break;
        case 260:
            gx::pokeBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
            for (u32 k = 0; k < 200; ++k)
                gx::pokeColor((k * 37) % gx::EFB_WIDTH, (k * 17) % gx::EFB_HEIGHT, 0x11223344u * k);
            break;
        case 330:
            // Later draws sample what the draws so far left there.
            gx::setTexCopySrc(60, 360, 64, 64);
            gx::setTexCopyDst(64, 64, gx::CopyFmt_RGBA8, false);
            gx::copyTex(c.data(), u32(c.size()), false);
            gx::invalidateTexAll();
            break;
        case 420:
        {
            const u8 pattern[12][2] = {};
            const u8 taps[7] = {6, 6, 12, 16, 12, 6, 6};
            gx::setCopyFilter(false, pattern, true, taps);
            gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
            gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
            // Sized by this set-up: the copy set-up outlives gx::init, so
            // what an earlier test left would size it otherwise.
            out.xfb.assign(gx::getDispCopySize(), 0);
            gx::copyDisp(out.xfb.data(), u32(out.xfb.size()), false);
            break;
        }
        case 500:
        {
            // A copy that clears what it read behind it.
            gx::setCopyClear(0x44556677u, 0x00300000u);
            gx::setTexCopySrc(200, 200, 32, 32);
            gx::setTexCopyDst(32, 32, gx::CopyFmt_RGBA8, false);
            gx::copyTex(scratch.data(), u32(scratch.size()), true);
            break;
        }
        case 600: gx::selectTarget(gx::Target(1)); break;
        case 680: gx::selectTarget(gx::Target_Main); break;
        case 750: gx::setScissor(40, 30, 500, 380); break;
        default: break;
        }
    }
    const u8* parked = gx::targetColorBytes(gx::Target(1));
    if (parked != nullptr)
        out.parked.assign(parked, parked + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
    out = poolReadBack(std::move(out));
    out.copied = c;
    EXPECT_EQ(gx::getMisuseCount(), 0u);
    return out;
}

class GxPool : public ::testing::Test
{
protected:
    void TearDown() override
    {
        gx::shutdownFifo();
        gx::setDrawThreads(1);
    }
};

TEST_F(GxPool, SmallDrawsGiveTheSameBytesOnEveryThreadCountWithAndWithoutTheFifo)
{
    gx::setDrawThreads(1);
    const PoolScene alone = drawPoolScene();
    ASSERT_FALSE(alone.parked.empty());
    PoolFifoMemory fifo;
    for (bool withFifo : {false, true})
        for (u32 threads : {1u, 2u, 3u, 4u, 7u})
        {
            if (withFifo)
            {
                ASSERT_TRUE(gx::initFifo(fifo.memory, sizeof(fifo.memory)));
            }
            gx::setDrawThreads(threads);
            const PoolScene shared = drawPoolScene();
            gx::shutdownFifo();
            const std::string what = std::to_string(threads) + (withFifo ? " threads with the FIFO: " : " threads: ");
            EXPECT_TRUE(shared.color == alone.color) << what << "colour";
            EXPECT_TRUE(shared.depth == alone.depth) << what << "depth";
            EXPECT_TRUE(shared.peeks == alone.peeks) << what << "peeks";
            EXPECT_TRUE(shared.xfb == alone.xfb) << what << "display copy";
            EXPECT_TRUE(shared.copied == alone.copied) << what << "texture copy";
            EXPECT_TRUE(shared.parked == alone.parked) << what << "other target";
        }
}

// Texels rewritten in place by the CPU after each of the syncs the adapters
// use: the draws before the sync show the old texels, the draws after it the
// new ones, as when every draw is drawn at once.
TEST_F(GxPool, TexelsRewrittenAfterASyncReachOnlyTheLaterDraws)
{
    struct Sync
    {
        const char* name;
        std::function<void(std::vector<u8>&)> rewrite;
    };
    const std::vector<u8> before = tileI8(poolPattern(64, 64, 3), 64, 64);
    const std::vector<u8> after = tileI8(poolPattern(64, 64, 4), 64, 64);
    auto retile = [&](std::vector<u8>& texels) { std::copy(after.begin(), after.end(), texels.begin()); };
    const Sync syncs[] = {
        {"texture cache invalidated", [&](std::vector<u8>& t) { gx::invalidateTexAll(); retile(t); }},
        {"pixel mode sync", [&](std::vector<u8>& t) { gx::pixModeSync(); retile(t); }},
        {"draw done", [&](std::vector<u8>& t) { gx::drawDone(); retile(t); }},
        {"draw sync token",
         [&](std::vector<u8>& t) {
             gx::setDrawSync(0x1234);
             EXPECT_EQ(gx::readDrawSync(), 0x1234);
             retile(t);
         }},
        {"context taken by a thread", [&](std::vector<u8>& t) { gx::setCurrentThread(); retile(t); }},
        {"frame buffer read", [&](std::vector<u8>& t) { gx::efbColorBytes(); retile(t); }},
    };
    // Draws per half: fewer than the pool is handed at once, as many (the
    // sync comes right after the hand-over, nothing recorded since), more.
    for (u32 count : {150u, u32(gx::RECORDED_VERTICES / 8), u32(gx::RECORDED_VERTICES / 4) + 37})
        for (const Sync& sync : syncs)
        {
            auto drawWith = [&](u32 threads) {
                gx::setDrawThreads(threads);
                setup2D();
                describeTextured();
                modulateStage();
                gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
                std::vector<u8> texels = before;
                gx::TexObject obj;
                gx::initTexObject(obj, texels.data(), u32(texels.size()), 64, 64, gx::TexFmt_I8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
                for (u32 half = 0; half < 2; ++half)
                {
                    gx::loadTexObject(obj, 0);
                    for (u32 i = 0; i < count; ++i)
                    {
                        const f32 x = f32((i * 41) % 600), y = f32((i * 29) % 200 + half * 220);
                        quadTextured(x, y, x + 20.0f, y + 16.0f, 0.5f, 0xFFFFFFC0u, 0.0f, 0.0f, 1.0f, 1.0f);
                    }
                    if (half == 0)
                        sync.rewrite(texels);
                }
                const u8* efb = gx::efbColorBytes();
                return std::vector<u8>(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
            };
            const std::vector<u8> alone = drawWith(1);
            for (u32 threads : {2u, 4u})
                EXPECT_TRUE(drawWith(threads) == alone) << sync.name << ", " << count << " draws, " << threads << " threads";
        }
}

// The drawing threads cut the rows into bands by where the recorded draws
// work lies: draws crowded into a few rows (most bands empty, cuts inside the
// crowd), one draw over the whole frame among small ones, draws one row tall
// or crossing every cut, draws of several quads far apart in rows (a band
// may hold one of a draw's quads and none of the others, or only its quads
// wholly outside the frame), each pixel blended over what the draws before
// left. A row drawn by two bands, or by none, changes the bytes.
TEST_F(GxPool, DrawsCrowdedIntoFewRowsOrAcrossBandCutsGiveTheSameBytes)
{
    struct Crowd
    {
        const char* name;
        std::function<void(u32 i, f32& x0, f32& y0, f32& x1, f32& y1)> place;
        u32 count;
        bool wholeFrameFirst;
        u32 quadsPerDraw = 1;
        // The scissor for draw i (x0, y0, x1, y1), where given.
        std::function<void(u32 i, u32& x0, u32& y0, u32& x1, u32& y1)> scissor = nullptr;
    };
    const Crowd crowds[] = {
        {"a stripe of rows", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             x0 = f32((i * 37) % 600), y0 = 100.0f + f32(i % 7) * 0.75f, x1 = x0 + 30.0f, y1 = y0 + 9.5f;
         }, 600, false},
        {"one row each", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             x0 = f32((i * 53) % 500), y0 = f32((i * 7) % 450), x1 = x0 + 120.0f, y1 = y0 + 1.0f;
         }, 900, false},
        {"tall and thin, across every cut", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             x0 = f32((i * 11) % 630) + 0.3f, y0 = f32(i % 5), x1 = x0 + 3.0f, y1 = f32(gx::EFB_HEIGHT) - f32(i % 3);
         }, 300, false},
        {"the whole frame, then the top corner", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             x0 = f32((i * 3) % 40), y0 = f32((i * 5) % 30), x1 = x0 + 8.0f, y1 = y0 + 6.0f;
         }, 700, true},
        {"past the frame's edges, some wholly outside", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             x0 = f32((i * 41) % 760) - 60.5f, y0 = f32((i * 23) % 580) - 50.25f, x1 = x0 + 20.0f + f32(i % 9) * 11.0f,
             y1 = y0 + 3.0f + f32(i % 13) * 9.5f;
         }, 700, false},
        {"draws of quads far apart, down the frame", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             x0 = f32((i * 29) % 600) + 0.5f, y0 = f32((i * 149) % 440), x1 = x0 + 25.0f, y1 = y0 + 7.0f + f32(i % 4) * 3.0f;
         }, 600, false, 6},
        {"draws of quads in and out of the frame", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             x0 = f32((i * 43) % 700) - 30.0f, y0 = i % 3 == 1 ? -40.0f : f32((i * 97) % 520) - 30.0f, x1 = x0 + 18.0f, y1 = y0 + 14.0f;
         }, 500, false, 5},
        // The cuts move to rows between the lines, where the work allows.
        {"lines of glyphs, one on the next", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             x0 = f32(8 + (i % 60) * 10), y0 = f32(40 + (i / 60) * 12), x1 = x0 + 10.0f, y1 = y0 + 12.0f;
         }, 2000, false},
        {"lines of glyphs under a tall quad, the scissor changed every few lines", [](u32 i, f32& x0, f32& y0, f32& x1, f32& y1) {
             if (i % 97 == 0)
             {
                 x0 = 300.25f, y0 = 0.0f, x1 = 340.0f, y1 = f32(gx::EFB_HEIGHT);
                 return;
             }
             x0 = f32(4 + (i % 50) * 12) + 0.5f, y0 = f32(20 + (i / 50) * 10) + 0.25f, x1 = x0 + 11.0f, y1 = y0 + 9.5f;
         }, 2000, false, 1, [](u32 i, u32& x0, u32& y0, u32& x1, u32& y1) {
             x0 = (i / 150) % 3 * 20, y0 = (i / 150) % 4 * 7, x1 = gx::EFB_WIDTH - (i / 150) % 2 * 30, y1 = gx::EFB_HEIGHT - (i / 150) % 5 * 9;
         }},
    };
    for (const Crowd& crowd : crowds)
    {
        auto drawWith = [&](u32 threads) {
            gx::setDrawThreads(threads);
            setup2D();
            gx::clearEfb(0x10203040u, 0x00FFFFFFu);
            gx::setBlendMode(gx::Blend_Blend, gx::Factor_One, gx::Factor_One, gx::Logic_Copy);
            gx::setZMode(true, gx::Compare_LessEqual, true);
            if (crowd.wholeFrameFirst)
                quadColored(0.0f, 0.0f, f32(gx::EFB_WIDTH), f32(gx::EFB_HEIGHT), 0.9f, 0x20101008u);
            for (u32 first = 0; first < crowd.count; first += crowd.quadsPerDraw)
            {
                const u32 end = std::min(first + crowd.quadsPerDraw, crowd.count);
                if (crowd.scissor != nullptr)
                {
                    u32 sx0, sy0, sx1, sy1;
                    crowd.scissor(first, sx0, sy0, sx1, sy1);
                    gx::setScissor(sx0, sy0, sx1 - sx0, sy1 - sy0);
                }
                gx::begin(gx::Primitive_Quads, 4 * (end - first));
                for (u32 i = first; i < end; ++i)
                {
                    f32 x0, y0, x1, y1;
                    crowd.place(i, x0, y0, x1, y1);
                    const f32 z = f32(i % 9) / 10.0f;
                    const u32 rgba = 0x01030507u * (i % 61 + 1);
                    const f32 corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
                    for (const auto& c : corners)
                    {
                        gx::vertexPosition(c[0], c[1], z);
                        gx::vertexColor(rgba);
                    }
                }
                gx::end();
            }
            gx::drawDone();
            return poolColorAndDepth();
        };
        const std::vector<u8> alone = drawWith(1);
        for (bool avoiding : {true, false})
        {
            gx::allowSplitAvoidingCuts(avoiding);
            for (u32 threads : {2u, 3u, 4u, 7u, 16u})
                EXPECT_TRUE(drawWith(threads) == alone) << crowd.name << ", " << threads << " threads, cuts avoiding splits " << avoiding;
        }
        gx::allowSplitAvoidingCuts(true);
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Each cut of a job's rows into bands splits no more items than the cut the
// work alone puts there, stays between that cut's neighbours, and keeps to
// the grain of four rows where the job holds a copy. Where a row between
// lines of items lies near enough (lines of text), no cut splits one.
TEST_F(GxPool, BandCutsSplitNoMoreItemsThanTheCutsOfTheWorkAlone)
{
    struct Layout
    {
        const char* name;
        u32 count;
        // Item i's rows [start, end) and width.
        std::function<void(u32 i, s32& start, s32& end, s32& width)> rows;
        bool noSplits;  // every cut falls between lines
    };
    const Layout layouts[] = {
        {"lines of glyphs", 2000, [](u32 i, s32& start, s32& end, s32& width) {
             start = s32(40 + (i / 60) * 12), end = start + 12, width = 10;
         }, true},
        {"lines of glyphs and a full-frame quad", 1201, [](u32 i, s32& start, s32& end, s32& width) {
             start = i == 0 ? 0 : s32(40 + (i / 40) * 12), end = i == 0 ? s32(gx::EFB_HEIGHT) : start + 12, width = i == 0 ? 640 : 10;
         }, false},
        {"sprites on a lattice", 1000, [](u32 i, s32& start, s32& end, s32& width) {
             start = s32((i * 61) % 432), end = start + 25, width = 25;
         }, false},
        {"sprites of many heights, some rows empty", 700, [](u32 i, s32& start, s32& end, s32& width) {
             start = s32((i * 37) % 200) + (i % 2 ? 250 : 0), end = std::min(start + 1 + s32(i % 41), s32(gx::EFB_HEIGHT)), width = s32(4 + i % 90);
         }, false},
        // Several cuts' shares end on the crowded row: each keeps below the last.
        {"lines of glyphs and a crowd on one row", 1400, [](u32 i, s32& start, s32& end, s32& width) {
             start = i % 2 ? s32(203 + i % 3) : s32(40 + (i / 120) * 12), end = start + (i % 2 ? 1 : 12), width = i % 2 ? 640 : 10;
         }, false},
        {"rows of sprites between empty rows", 800, [](u32 i, s32& start, s32& end, s32& width) {
             start = s32((i % 9) * 50 + (i % 3)), end = start + 30 + s32(i % 5), width = 40;
         }, false},
    };
    gx::RecordedCopy copy{};
    copy.setup.src[0] = 0;
    copy.setup.src[1] = 100;
    copy.setup.src[2] = 64;
    copy.setup.src[3] = 64;
    for (const Layout& layout : layouts)
    {
        std::vector<gx::ScreenItem> items(layout.count);
        for (u32 i = 0; i < layout.count; ++i)
            layout.rows(i, items[i].rowStart, items[i].rowEnd, items[i].rowWidth);
        auto splits = [&](s32 row) {
            return std::count_if(items.begin(), items.end(), [&](const gx::ScreenItem& it) { return it.rowStart < row && row < it.rowEnd; });
        };
        for (u32 copies : {0u, 1u})
            for (u32 threads : {2u, 3u, 4u})
                for (u32 tiers : {2u, 3u})
                {
                    const u32 bands = threads * tiers;
                    s32 moved[64], balanced[64];
                    gx::rasterBandCuts(items.data(), layout.count, &copy, copies, bands, tiers, moved);
                    gx::allowSplitAvoidingCuts(false);
                    gx::rasterBandCuts(items.data(), layout.count, &copy, copies, bands, tiers, balanced);
                    gx::allowSplitAvoidingCuts(true);
                    const std::string where = std::string(layout.name) + ", " + std::to_string(bands) + " bands in " + std::to_string(tiers) +
                                              " tiers, copies " + std::to_string(copies);
                    // The cuts of the work alone split lines: these were moved.
                    long long splitBefore = 0;
                    for (u32 b = 1; b < bands; ++b)
                        splitBefore += splits(balanced[b]);
                    if (layout.noSplits)
                    {
                        EXPECT_GT(splitBefore, 0) << where;
                    }
                    EXPECT_EQ(moved[0], 0) << where;
                    EXPECT_EQ(moved[bands], s32(gx::EFB_HEIGHT)) << where;
                    for (u32 b = 1; b < bands; ++b)
                    {
                        EXPECT_LE(moved[b - 1], moved[b]) << where << ", cut " << b;
                        EXPECT_LE(balanced[b - 1], moved[b]) << where << ", cut " << b;
                        EXPECT_LE(moved[b], balanced[b + 1]) << where << ", cut " << b;
                        EXPECT_LE(splits(moved[b]), splits(balanced[b])) << where << ", cut " << b;
                        EXPECT_EQ(moved[b] % (copies != 0 ? 4 : 1), 0) << where << ", cut " << b;
                        if (layout.noSplits)
                        {
                            EXPECT_EQ(splits(moved[b]), 0) << where << ", cut " << b;
                        }
                    }
                }
    }
}

// The recorded draws never hold more than their cap of screen vertices and
// program copies, however many draws and state changes come without a sync;
// the pictures stay those of the caller alone.
TEST_F(GxPool, RecordedDrawsStayWithinTheirCap)
{
    gx::Context& ctx = gx::context();
    // Joined or not, the small draws' items are held together; not joined,
    // each is a draw of its own.
    auto drawWith = [&](u32 threads, bool joined) {
        gx::setDrawThreads(threads);
        gx::allowJoinedDraws(joined);
        setup2D();
        gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
        size_t mostDraws = 0, mostItems = 0;
        for (u32 i = 0; i < 3000; ++i)
        {
            // A new program for every fourth draw.
            if (i % 4 == 0)
                gx::setTevColor(gx::Reg_0, 0x01020304u * i);
            gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, i % 8 < 4 ? gx::CC_RasC : gx::CC_C0);
            const f32 x = f32((i * 67) % 620), y = f32((i * 31) % 440);
            quadColored(x, y, x + 9.0f, y + 7.0f, 0.0f, 0x40C08080u + i);
            if (i == 1500 && threads > 1 && !ctx.recorded.empty())
            {
                // A sync from a thread the context is not current on leaves
                // the draws to the thread that recorded them.
                const size_t pending = ctx.recorded.size();
                std::thread other([] {
                    gx::drawDone();
                    gx::invalidateTexAll();
                });
                other.join();
                EXPECT_EQ(ctx.recorded.size(), pending);
            }
            EXPECT_LT(ctx.screenVertices.size(), gx::RECORDED_VERTICES);
            EXPECT_LE(ctx.keptCount, gx::KEPT_PROGRAMS);
            mostDraws = std::max(mostDraws, ctx.recorded.size());
            mostItems = std::max(mostItems, ctx.screenItems.size());
        }
        // One draw larger than the cap by itself.
        gx::begin(gx::Primitive_TriangleStrip, u32(gx::RECORDED_VERTICES + 2));
        for (u32 k = 0; k < gx::RECORDED_VERTICES + 2; ++k)
        {
            gx::vertexPosition(f32(k % 600), f32(k % 2 ? 300 : 290), 0.0f);
            gx::vertexColor(0x80808080u ^ k);
        }
        gx::end();
        EXPECT_TRUE(ctx.recorded.empty());
        EXPECT_LE(ctx.keptPrograms.size(), gx::KEPT_PROGRAMS);
        gx::allowJoinedDraws(true);
        if (threads > 1)
        {
            EXPECT_GT(mostItems, 100u) << "small draws were drawn together";
            if (!joined)
            {
                EXPECT_GT(mostDraws, 100u) << "small draws were drawn together";
            }
        }
        else
            EXPECT_EQ(mostDraws, 0u) << "the caller alone draws each draw at once";
        const u8* efb = gx::efbColorBytes();
        return std::vector<u8>(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
    };
    const std::vector<u8> alone = drawWith(1, true);
    for (u32 threads : {2u, 4u})
        for (bool joined : {true, false})
            EXPECT_TRUE(drawWith(threads, joined) == alone) << threads << " threads, joined " << joined;
}

// A display copy from a thread the context is not current on (a callback on
// the command stream's worker) comes after the draws the owner handed to the
// pool: it copies the picture they finish, not one they are still drawing.
TEST_F(GxPool, DisplayCopyFromAnotherThreadWaitsForDrawsHandedToThePool)
{
    gx::Context& ctx = gx::context();
    const std::vector<u8> texels = tileRGBA8(poolPattern(64, 64, 3), 64, 64);
    gx::TexObject tex;
    gx::initTexObject(tex, texels.data(), u32(texels.size()), 64, 64, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    auto drawAndCopy = [&](bool fromOther) {
        gx::setDrawThreads(4);
        setup2D();
        describeTextured();
        modulateStage();
        gx::loadTexObject(tex, 0);
        gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
        gx::setDispCopySrc(0, 0, gx::EFB_WIDTH, gx::EFB_HEIGHT);
        gx::setDispCopyDst(gx::EFB_WIDTH, gx::setDispCopyYScale(1.0f));
        gx::setDispCopyGamma(gx::Gamma_1_0);
        std::vector<u8> xfb(gx::getDispCopySize());
        // One draw large enough to go to the pool as soon as it is made.
        quadTextured(0.0f, 0.0f, f32(gx::EFB_WIDTH), f32(gx::EFB_HEIGHT), 0.0f, 0xC0A08070u, 0.1f, 0.2f, 7.3f, 5.9f);
        if (!fromOther)
        {
            gx::drawDone();
            gx::copyDisp(xfb.data(), u32(xfb.size()), false);
            return xfb;
        }
        EXPECT_TRUE(ctx.recorded.empty()) << "the draw went to the pool";
        std::thread other([&] { gx::copyDisp(xfb.data(), u32(xfb.size()), false); });
        other.join();
        gx::drawDone();
        return xfb;
    };
    const std::vector<u8> afterDrawing = drawAndCopy(false);
    for (u32 round = 0; round < 3; ++round)
        EXPECT_TRUE(drawAndCopy(true) == afterDrawing) << "round " << round;
}

// A display copy that clears: the lines are those of the same copy without
// the clear, the source rectangle ends cleared and every other pixel is kept,
// with the filter on and off, one line per row or stretched, a rectangle
// whose edges are not on band edges, with and without gamma, every vector
// form, on every thread count: in bands the lines are those the caller
// copies alone (where that one band also clears every row as it goes).
TEST_F(GxPool, DisplayCopyThatClearsCopiesFirstAndClearsItsRectangleOnly)
{
    gx::Context& ctx = gx::context();
    const u8 pattern[12][2] = {};
    const u8 taps[7] = {6, 6, 12, 16, 12, 6, 6};
    const u32 rect[4] = {6, 13, 298, 171};
    // Copies without gamma leave sleeping helpers asleep: here they are woken.
    gx::wakeHelpersForEveryJob(true);
    for (u32 form = 0; form < kVectorForms; ++form)
        for (gx::Gamma gamma : {gx::Gamma_1_0, gx::Gamma_2_2})
        {
            // The lines the caller copies alone, which the bands must give too.
            std::vector<u8> alone[2][2];
            for (u32 threads : {1u, 3u, 4u})
                for (bool filter : {false, true})
                    for (f32 scale : {1.0f, 1.5f})
                    {
                        const std::string formName = useVectorForm(form);
                        gx::setDrawThreads(threads);
                        setup2D();
                        gx::setDispCopyGamma(gamma);
                        gx::setCopyFilter(false, pattern, filter, taps);
                        gx::setDispCopySrc(rect[0], rect[1], rect[2], rect[3]);
                        gx::setDispCopyDst(rect[2], gx::setDispCopyYScale(scale));
                        gx::setCopyClear(0x11223344u, 0x00ABCDEFu);
                        const std::vector<u8> color = poolPattern(gx::EFB_WIDTH, gx::EFB_HEIGHT, 5);
                        std::vector<u32> depth(size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT);
                        for (size_t i = 0; i < depth.size(); ++i)
                            depth[i] = u32(i * 2654435761u) & 0xFFFFFFu;
                        std::vector<u8> kept(gx::getDispCopySize()), cleared(gx::getDispCopySize());
                        for (bool clear : {false, true})
                        {
                            ctx.efbColor.assign(color.begin(), color.end());
                            ctx.efbDepth.assign(depth.begin(), depth.end());
                            gx::copyDisp((clear ? cleared : kept).data(), u32(kept.size()), clear);
                        }
                        const std::string what = std::to_string(threads) + " threads, filter " + (filter ? "on" : "off") +
                                                 ", scale " + std::to_string(scale) + ", gamma " + std::to_string(gamma) +
                                                 ", " + formName;
                        EXPECT_TRUE(cleared == kept) << what;
                        std::vector<u8>& once = alone[filter][scale != 1.0f];
                        if (threads == 1)
                            once = kept;
                        EXPECT_TRUE(kept == once) << what;
                        u32 wrong = 0;
                        for (u32 y = 0; y < gx::EFB_HEIGHT; ++y)
                            for (u32 x = 0; x < gx::EFB_WIDTH; ++x)
                            {
                                const size_t i = size_t(y) * gx::EFB_WIDTH + x;
                                const bool inside = x >= rect[0] && x < rect[0] + rect[2] && y >= rect[1] && y < rect[1] + rect[3];
                                const u8 want[4] = {0x11, 0x22, 0x33, 0x44};
                                const bool colorRight = inside ? std::equal(want, want + 4, &ctx.efbColor[i * 4])
                                                               : std::equal(&color[i * 4], &color[i * 4] + 4, &ctx.efbColor[i * 4]);
                                wrong += !colorRight || ctx.efbDepth[i] != (inside ? 0x00ABCDEFu : depth[i]);
                            }
                        EXPECT_EQ(wrong, 0u) << what;
                    }
        }
    gx::wakeHelpersForEveryJob(false);
    gx::allowAvx2(true);
    gx::setDispCopyGamma(gx::Gamma_1_0);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Which thread last drew which rows decides only who copies which block of
// lines: with the rows noted by the helpers in stretches that do not end on
// block edges, all by the caller, or by helpers the copy no longer has, the
// bands give the lines the caller gives alone and leave the same EFB, with
// the filter on and off, for sources whose last block is one line, two or more.
TEST_F(GxPool, DisplayCopyFollowingTheRowsEachThreadDrewGivesTheCallersBytes)
{
    gx::Context& ctx = gx::context();
    const u8 pattern[12][2] = {};
    const u8 taps[7] = {6, 6, 12, 16, 12, 6, 6};
    const std::vector<u8> color = poolPattern(gx::EFB_WIDTH, gx::EFB_HEIGHT, 9);
    std::vector<u32> depth(size_t(gx::EFB_WIDTH) * gx::EFB_HEIGHT);
    for (size_t i = 0; i < depth.size(); ++i)
        depth[i] = u32(i * 40503u) & 0xFFFFFFu;
    enum Drawn { Stretches, Caller, GoneHelpers };
    // Each band notes every fourth stretch of 11 rows, from its own on.
    auto noteStretches = [](void*, u32 band, u32 bands) {
        for (u32 y = band * 11; y < gx::EFB_HEIGHT; y += bands * 11)
            gx::noteRowsDrawn(y, y + 11);
    };
    gx::wakeHelpersForEveryJob(true);
    for (u32 height : {201u, 202u, 205u})
        for (bool filter : {false, true})
            for (bool clear : {false, true})
            {
                std::vector<u8> aloneLines;
                gx::EfbColorBuffer aloneColor;
                gx::EfbDepthBuffer aloneDepth;
                for (Drawn drawn : {Caller, Stretches, Caller, GoneHelpers})
                    for (u32 threads : {1u, 4u})
                    {
                        gx::setDrawThreads(drawn == GoneHelpers ? 4 : threads);
                        if (drawn == Caller)
                            gx::noteRowsDrawn(0, gx::EFB_HEIGHT);
                        else
                            gx::runBandJob(noteStretches, nullptr, 4);
                        if (drawn == GoneHelpers)
                            gx::setDrawThreads(2);
                        setup2D();
                        gx::setCopyFilter(false, pattern, filter, taps);
                        gx::setDispCopySrc(3, 21, 517, height);
                        gx::setDispCopyDst(520, gx::setDispCopyYScale(1.0f));
                        gx::setCopyClear(0x55667788u, 0x00123456u);
                        ctx.efbColor.assign(color.begin(), color.end());
                        ctx.efbDepth.assign(depth.begin(), depth.end());
                        std::vector<u8> lines(gx::getDispCopySize(), 0);
                        gx::copyDisp(lines.data(), u32(lines.size()), clear);
                        const std::string what = std::to_string(height) + " rows, " + std::to_string(gx::getDrawThreads()) +
                                                 " threads, drawn " + std::to_string(drawn) + ", filter " + (filter ? "on" : "off") +
                                                 (clear ? ", clearing" : "");
                        if (aloneLines.empty())
                        {
                            aloneLines = lines;
                            aloneColor = ctx.efbColor;
                            aloneDepth = ctx.efbDepth;
                            continue;
                        }
                        EXPECT_TRUE(lines == aloneLines) << what;
                        EXPECT_TRUE(ctx.efbColor == aloneColor) << what;
                        EXPECT_TRUE(ctx.efbDepth == aloneDepth) << what;
                    }
            }
    gx::wakeHelpersForEveryJob(false);
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Which thread last drew which rows decides only which band of recorded
// draws each thread takes first: with the rows noted all by the caller, by
// the first helper (where it took one of 16 bands), by the bands of a job in stretches that do not end on the
// cuts, or by helpers the pool no longer has, and then by the draws' own
// jobs, every band is drawn once. Added blends show a band drawn twice, the
// clear colour one drawn by none.
TEST_F(GxPool, RecordedDrawsTakingTheRowsTheirThreadsDrewGiveTheCallersBytes)
{
    enum Drawn { Caller, OneHelper, Stretches, GoneHelpers };
    auto noteStretches = [](void*, u32 band, u32 bands) {
        for (u32 y = band * 11; y < gx::EFB_HEIGHT; y += bands * 11)
            gx::noteRowsDrawn(y, y + 11);
    };
    auto drawWith = [&](u32 threads, Drawn drawn) {
        gx::setDrawThreads(drawn == GoneHelpers ? 7 : threads);
        if (drawn == Caller)
            gx::noteRowsDrawn(0, gx::EFB_HEIGHT);
        else if (drawn == OneHelper)
            gx::runBandJob([](void*, u32, u32) { if (gx::poolThreadNumber() == 1) gx::noteRowsDrawn(0, gx::EFB_HEIGHT); }, nullptr, 16);
        else
            gx::runBandJob(noteStretches, nullptr, gx::getDrawThreads());
        gx::setDrawThreads(threads);
        setup2D();
        gx::clearEfb(0x10203040u, 0x00FFFFFFu);
        gx::setBlendMode(gx::Blend_Blend, gx::Factor_One, gx::Factor_One, gx::Logic_Copy);
        gx::setZMode(true, gx::Compare_LessEqual, true);
        // Several jobs, each after the rows the last one noted.
        for (u32 i = 0; i < 1600; ++i)
        {
            const f32 x = f32((i * 97) % 610), y = f32((i * 61) % 440), side = f32(8 + i % 19);
            quadColored(x, y, x + side, y + side * 0.75f, f32(i % 9) / 10.0f, 0x01030507u * (i % 61 + 1));
            if (i % 400 == 399)
                gx::drawDone();
        }
        gx::drawDone();
        return poolColorAndDepth();
    };
    const std::vector<u8> alone = drawWith(1, Caller);
    for (Drawn drawn : {Caller, OneHelper, Stretches, GoneHelpers})
        for (u32 threads : {2u, 4u})
            EXPECT_TRUE(drawWith(threads, drawn) == alone) << "drawn " << drawn << ", " << threads << " threads";
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Draws whose rasterised colour lanes are constant with different values
// (one lane changed at a time), shaded across the quad in some lanes only,
// or not read at all, in one batch: each thread keeps the rows of a constant
// lane from draw to draw, and a stale row would show in the next draw. The
// bytes are those of the same draws each drawn alone after a sync.
TEST_F(GxPool, DrawsOfDifferentConstantColoursInOneBatchGiveTheirOwnColours)
{
    const std::vector<u8> texels = tileRGBA8(poolPattern(16, 16, 5), 16, 16);
    const u32 colors[] = {0xFFE0C0B0u, 0xFFE0C0B1u, 0xFFE0C1B0u, 0x80E0C0B0u, 0xFF10C0B0u, 0xFFE0C0B0u};
    auto drawWith = [&](u32 threads, bool syncEach) {
        gx::setDrawThreads(threads);
        setup2D();
        gx::clearEfb(0x20304050u, 0x00FFFFFFu);
        gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
        gx::setZMode(true, gx::Compare_LessEqual, false);
        gx::TexObject obj;
        gx::initTexObject(obj, texels.data(), u32(texels.size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
        gx::loadTexObject(obj, 0);
        for (u32 i = 0; i < 1500; ++i)
        {
            const u32 kind = i % 7;
            const f32 x = f32((i * 89) % 600), y = f32((i * 53) % 430), side = f32(6 + i % 23);
            const u32 c = colors[(i / 7 + kind) % 6];
            if (kind == 5)
            {
                // The stage takes no rasterised colour: no lane is read.
                describeTextured();
                modulateStage();
                gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_TexC);
                gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
            }
            else if (kind % 2 == 0)
            {
                describeTextured();
                modulateStage();
            }
            else
            {
                describeColored();
                gx::setTexGenCount(0);
                gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
                gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_RasC);
                gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_RasA);
            }
            // Kinds 3 and 4: the red lane (and for 3 the alpha) shaded across the quad.
            const u32 varied[4] = {c, kind == 3 ? c - 0x30000010u : c, kind >= 3 ? c - 0x60000000u : c, c};
            const f32 corner[4][2] = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
            gx::begin(gx::Primitive_Quads, 4);
            for (u32 k = 0; k < 4; ++k)
            {
                gx::vertexPosition(corner[k][0], corner[k][1], f32(i % 11) / 12.0f);
                gx::vertexColor(kind == 3 || kind == 4 ? varied[k] : c);
                if (kind % 2 == 0 || kind == 5)
                    gx::vertexTexCoord(k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f);
            }
            gx::end();
            if (syncEach)
                gx::drawDone();
        }
        gx::drawDone();
        EXPECT_EQ(gx::getMisuseCount(), 0u);
        const u8* efb = gx::efbColorBytes();
        return std::vector<u8>(efb, efb + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
    };
    const std::vector<u8> alone = drawWith(1, true);
    for (u32 threads : {1u, 4u})
        EXPECT_TRUE(drawWith(threads, false) == alone) << threads << " threads";
}

} // namespace

// Work shared with the drawing threads: while they are idle, every part of
// the count asked for is done once, and the call returns after the last;
// while a job left to them is still drawn, or without helpers, the caller
// does it all alone, as part 0 of 1, without waiting for the job.
TEST_F(GxPool, WorkSharedWithTheDrawingThreadsIsDoneOnceWholeOrByTheCallerWhileTheyDraw)
{
    struct Parts
    {
        std::atomic<u32> done[16];
        std::atomic<u32> calls{0};
        std::atomic<u32> counted{0};  // the part count every call saw, or 99 on a mismatch
        std::thread::id caller;
        std::atomic<u32> offCaller{0};
    };
    auto part = [](void* argument, u32 index, u32 parts) {
        Parts& p = *static_cast<Parts*>(argument);
        p.done[index].fetch_add(1);
        p.calls.fetch_add(1);
        u32 seen = 0;
        if (!p.counted.compare_exchange_strong(seen, parts) && seen != parts)
            p.counted.store(99);
        if (std::this_thread::get_id() != p.caller)
            p.offCaller.fetch_add(1);
    };
    auto share = [&](u32 parts) {
        auto p = std::make_unique<Parts>();
        for (auto& d : p->done)
            d.store(0);
        p->caller = std::this_thread::get_id();
        gx::shareWithDrawThreads(part, p.get(), parts);
        return p;
    };
    for (const u32 threads : {1u, 4u})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        gx::setDrawThreads(threads);
        for (const u32 parts : {1u, 3u, 8u, 16u})
        {
            const std::unique_ptr<Parts> p = share(parts);
            const u32 want = threads > 1 ? parts : 1;
            EXPECT_EQ(p->calls.load(), want) << parts << " parts";
            EXPECT_EQ(p->counted.load(), want) << parts << " parts";
            for (u32 i = 0; i < 16; ++i)
                EXPECT_EQ(p->done[i].load(), i < want ? 1u : 0u) << "part " << i << " of " << parts;
        }
    }
    // A job the pool's workers draw while the caller goes on: the work is
    // the caller's alone while the job holds a worker.
    std::atomic<bool> started{false}, release{false};
    struct Held
    {
        std::atomic<bool>* started;
        std::atomic<bool>* release;
    } held{&started, &release};
    auto hold = [](void* argument, u32, u32) {
        const Held& h = *static_cast<const Held*>(argument);
        h.started->store(true);
        while (!h.release->load())
            std::this_thread::yield();
    };
    const u64 ticket = gx::startBandJob(hold, &held, 1);
    ASSERT_NE(ticket, 0u);
    while (!started.load())
        std::this_thread::yield();
    // Let go in a while anyway: a share that waited for the job would then
    // be seen, not hang.
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        release.store(true);
    });
    const std::unique_ptr<Parts> p = share(8);
    const bool beforeTheJobEnded = !release.load();
    EXPECT_TRUE(beforeTheJobEnded);
    EXPECT_EQ(p->calls.load(), 1u);
    EXPECT_EQ(p->counted.load(), 1u);
    EXPECT_EQ(p->offCaller.load(), 0u);
    letGo.join();
    gx::finishBandJob(ticket);
}

// Additive quads of w x h, each writing its depth whatever is there (a band
// drawn twice, missed, or drawn before the rows under it shows in the colour
// or the depth), and before quad `copyAt` (none past the last) a copy of the
// EFB that the quads from there on sample. The quads' tops are spread over
// `rows` rows, which move down the screen from quad to quad when fewer than
// 384, so that the bands of one batch of draws are cut on other rows than
// those of the batch before. Returns the colour and depth, then the copied
// texels.
std::vector<u8> poolAdditiveQuads(u32 threads, u32 quads, u32 copyAt, f32 w, f32 h, u32 rows = 384)
{
    const std::vector<u8> pattern = tileRGBA8(poolPattern(64, 64, 3), 64, 64);
    gx::setDrawThreads(threads);
    setup2D();
    gx::clearEfb(0x10203040u, 0x00FFFFFFu);
    describeTextured();
    modulateStage();
    std::vector<u8> copied(pattern.size(), 0x5A);
    gx::TexObject texP, texC;
    gx::initTexObject(texP, pattern.data(), u32(pattern.size()), 64, 64, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    gx::initTexObject(texC, copied.data(), u32(copied.size()), 64, 64, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    gx::setBlendMode(gx::Blend_Blend, gx::Factor_One, gx::Factor_One, gx::Logic_Copy);
    gx::setZMode(true, gx::Compare_Always, true);
    gx::loadTexObject(texP, 0);
    for (u32 i = 0; i < quads; ++i)
    {
        if (i == copyAt)
        {
            gx::setTexCopySrc(100, 100, 64, 64);
            gx::setTexCopyDst(64, 64, gx::CopyFmt_RGBA8, false);
            gx::copyTex(copied.data(), u32(copied.size()), false);
            gx::loadTexObject(texC, 0);
        }
        const f32 x = f32((i * 89) % 512), y = f32((i * 53) % rows + (384 - rows) * i / quads);
        quadTextured(x, y, x + w, y + h, f32(i % 10) / 10.0f, i % 2 ? 0x02010201u : 0x01020102u, 0.0f, 0.0f, 2.5f, 1.5f);
    }
    gx::drawDone();
    std::vector<u8> bytes = poolColorAndDepth();
    bytes.insert(bytes.end(), copied.begin(), copied.end());
    return bytes;
}

// Large quads in more than the recording holds, so that the draws recorded
// last go to the pool while the ones handed on before are still drawn. In
// the second set-up a copy recorded after the quads is sampled by one more
// (too small to be handed on alone): the draws recorded with the copy wait
// for those still drawn, as a copy may write texels they sample.
TEST_F(GxPool, DrawsAfterDrawsStillDrawnGiveTheCallersBytesWithAndWithoutACopyBetween)
{
    for (bool copy : {false, true})
    {
        auto drawWith = [&](u32 threads) { return poolAdditiveQuads(threads, 1101, copy ? 1100 : 1101, 128.0f, 96.0f); };
        const std::vector<u8> alone = drawWith(1);
        const u64 before = gx::jobsStartedAfter();
        for (u32 threads : {2u, 3u, 4u})
            for (u32 frame = 0; frame < 2; ++frame)
                EXPECT_TRUE(drawWith(threads) == alone) << threads << " threads, copy " << copy << ", frame " << frame;
        // Without the copy, some of these frames had two jobs in flight
        // (the draws handed on are long, the last few quick to record).
        if (copy)
            EXPECT_EQ(gx::jobsStartedAfter(), before);
        else
            EXPECT_GT(gx::jobsStartedAfter(), before);
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}

// Quads quick to record and long to draw, three times what the recording
// holds, on rows that move down the screen: each batch reaches the cap while
// the pool still draws the one before, and goes to the pool after it while
// the caller records the next, up to three lists of draws alive at once
// (recorded, drawn, drawn before), each band over rows of other bands of the
// batch before, and the sync's last batch behind both of those.
// With a copy in the middle, the batch holding it waits for those still
// drawn, and the first quad sampling the copy draws everything before it
// while two batches may still be in flight.
TEST_F(GxPool, BatchesHandedOnWhileTheOnesBeforeAreDrawnGiveTheCallersBytes)
{
    constexpr u32 kQuads = 3300;
    for (u32 copyAt : {kQuads, 2000u})
    {
        auto drawWith = [&](u32 threads) { return poolAdditiveQuads(threads, kQuads, copyAt, 64.0f, 48.0f, 96); };
        const std::vector<u8> alone = drawWith(1);
        const u64 before = gx::jobsLeftAfter(), behindTwo = gx::jobsStartedBehindTwo();
        for (u32 threads : {2u, 3u, 4u})
            for (u32 frame = 0; frame < 2; ++frame)
                EXPECT_TRUE(drawWith(threads) == alone) << threads << " threads, copy at " << copyAt << ", frame " << frame;
        if (copyAt == kQuads)
        {
            EXPECT_GT(gx::jobsLeftAfter(), before);
            // The last few quads, quick to record, mostly go to the pool
            // with both batches before them still drawn.
            EXPECT_GT(gx::jobsStartedBehindTwo(), behindTwo);
        }
    }
    EXPECT_EQ(gx::getMisuseCount(), 0u);
}
