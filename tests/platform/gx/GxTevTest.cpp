#include "platform/gx/GxInternal.h"
#include "platform/gx/GxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace gxtest;

namespace
{
u32 lane(u32 rgba, u32 l) { return (rgba >> (24 - 8 * l)) & 0xFF; }

// A single-coloured I8 image of one 8x4 block.
std::vector<u8> planeI8(u8 value) { return std::vector<u8>(32, value); }
} // namespace

TEST(GxTev, CombineArithmetic)
{
    struct Case
    {
        s32 a, b, c, d;
        bool sub;
        s32 bias;
        gx::TevScale scale;
        bool clamp;
        s32 want;
    };
    const Case cases[] = {
        {0, 255, 255, 0, false, 0, gx::Scale_1, true, 255},      // c = 255 selects b whole
        {100, 200, 0, 0, false, 0, gx::Scale_1, true, 100},      // c = 0 selects a
        {100, 200, 128, 0, false, 0, gx::Scale_1, true, 150},    // midway
        {0, 255, 128, 10, false, 0, gx::Scale_1, true, 138},     // d added
        {0, 100, 255, 200, true, 0, gx::Scale_1, true, 100},     // subtract
        {0, 100, 255, 0, true, 0, gx::Scale_1, true, 0},         // clamped at 0
        {0, 100, 255, 0, true, 0, gx::Scale_1, false, -100},     // kept signed
        {0, 255, 128, 10, false, 128, gx::Scale_1, true, 255},   // +1/2
        {0, 0, 0, 10, false, -128, gx::Scale_1, false, -118},    // -1/2
        {0, 0, 0, 10, false, -128, gx::Scale_1, true, 0},
        {0, 0, 0, 100, false, 0, gx::Scale_2, true, 200},
        {0, 0, 0, 200, false, 0, gx::Scale_2, true, 255},
        {0, 0, 0, 200, false, 0, gx::Scale_2, false, 400},
        {0, 0, 0, 100, false, 0, gx::Scale_4, false, 400},
        {0, 0, 0, 101, false, 0, gx::Scale_Half, true, 51},      // halves round up
        {0, 0, 0, -101, false, 0, gx::Scale_Half, false, -50},
        {0, 255, 255, -1024, false, 0, gx::Scale_1, false, -769},  // signed register beyond 0..255
        {0, 0, 0, 600, false, 0, gx::Scale_1, true, 255},
        {0, 0, 0, 1023, false, 0, gx::Scale_4, false, 1023},     // the signed range holds
        {0, 0, 0, -1024, false, -128, gx::Scale_2, false, -1024},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gx::tevCombine(c.a, c.b, c.c, c.d, c.sub, c.bias, c.scale, c.clamp), c.want)
            << c.a << " " << c.b << " " << c.c << " " << c.d << " sub " << c.sub << " bias " << c.bias << " scale " << c.scale
            << " clamp " << c.clamp;
}

// The run loops (eight or four pixels at a time, then one by one) against tevCombine
// pixel by pixel, for every operation: the extremes of
// each input, bytes with high bits the runs must ignore, and a spread of
// values in between, every pair of b and c, every lerp; run lengths that leave tails of
// every size.
TEST(GxTev, CombineRunsEqualThePixelByPixelArithmetic)
{
    std::vector<s32> as, b, c, d;
    const s32 edges[] = {0, 1, 127, 128, 254, 255, 0x1FF, -1};
    const s32 signedEdges[] = {-1024, -1023, -256, -129, -128, -1, 0, 1, 127, 128, 255, 256, 511, 1022, 1023};
    for (s32 ea : edges)
        for (s32 ec : edges)
            for (s32 ed : signedEdges)
            {
                as.push_back(ea);
                b.push_back(255 - (ea & 0xFF));
                c.push_back(ec);
                d.push_back(ed);
            }
    u32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (u32 i = 0; i < 4000; ++i)
    {
        as.push_back(s32(next() & 0x3FF));
        b.push_back(s32(next() & 0xFF));
        c.push_back(s32(next() & 0xFF));
        d.push_back(s32(next() % 2048) - 1024);
    }
    // Every pair of b and c, so that the lerp takes every remainder by 255
    // against every weight.
    for (s32 eb = 0; eb < 256; ++eb)
        for (s32 ec = 0; ec < 256; ++ec)
        {
            as.push_back(s32(next() & 0x3FF));
            b.push_back(eb);
            c.push_back(ec);
            d.push_back(s32(next() % 2048) - 1024);
        }
    // Every lerp there is, through a c of 1 (254 a + b), so that each scale's
    // rounding meets them all.
    for (s32 lerp = 0; lerp <= 255 * 255; ++lerp)
    {
        const s32 ea = std::min(lerp / 254, 255);
        as.push_back(ea);
        b.push_back(lerp - 254 * ea);
        c.push_back(1);
        d.push_back(s32(next() % 2048) - 1024);
    }
    const u32 total = u32(as.size());
    const gx::TevScale scales[] = {gx::Scale_1, gx::Scale_2, gx::Scale_4, gx::Scale_Half};
    const s32 biases[] = {-128, 0, 128};
    std::vector<s32> out(total);
    const std::vector<s32> zeros(total, 0);
    // With and without the host's wider vectors, both forms held to the same
    // arithmetic; and the runs told that a reads zero, given zeros.
    for (bool avx2 : {true, false})
        for (bool aZero : {false, true})
        {
            gx::allowAvx2(avx2);
            const std::vector<s32>& a = aZero ? zeros : as;
            for (gx::TevScale scale : scales)
                for (bool sub : {false, true})
                    for (bool clamp : {false, true})
                        for (s32 bias : biases)
                        {
                            const gx::TevCombineRun run = gx::tevCombineRunFor(scale, sub, clamp, aZero);
                            // Whole runs of 32 as the rasteriser gives them, then
                            // lengths that leave tails after sixteen, eight and four.
                            const u32 lengths[] = {29, 7, 13};
                            for (u32 start = 0, k = 0, n = 0; start < total; start += n, ++k)
                            {
                                n = std::min(start < total / 2 ? 32u : lengths[k % 3], total - start);
                                run(&a[start], &b[start], &c[start], &d[start], bias, n, &out[start]);
                            }
                            u32 wrong = 0;
                            for (u32 i = 0; i < total; ++i)
                            {
                                const s32 want = gx::tevCombine(a[i] & 0xFF, b[i] & 0xFF, c[i] & 0xFF, d[i], sub, bias, scale, clamp);
                                if (out[i] != want && wrong++ < 3)
                                    ADD_FAILURE() << "avx2 " << avx2 << " a zero " << aZero << " scale " << scale << " sub " << sub
                                                  << " clamp " << clamp << " bias " << bias << ": " << a[i] << " " << b[i] << " "
                                                  << c[i] << " " << d[i] << " gave " << out[i] << " not " << want;
                            }
                        }
        }
    gx::allowAvx2(true);
}

TEST(GxTev, SignedRegistersCarryBetweenStages)
{
    // Stage 0 copies a signed register into register 1 with or without clamp;
    // stage 1 adds 0..255 values to it and halves. Values beyond 0..255 must
    // survive the first stage only when it does not clamp.
    struct Case
    {
        bool clampFirst;
        u32 want;
    };
    const Case cases[] = {{false, 0x1CFA4B96}, {true, 0x80804B80}};
    for (const Case& c : cases)
    {
        setup2D();
        gx::setTevColorS10(gx::Reg_0, -200, 500, 50, 300);
        gx::setTevColor(gx::Reg_2, 0xFF006400);
        gx::setTevStageCount(2);
        gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_C0);
        gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_A0);
        gx::setTevColorOp(0, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, c.clampFirst, gx::Reg_1);
        gx::setTevAlphaOp(0, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, c.clampFirst, gx::Reg_1);
        gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(1, gx::CC_Zero, gx::CC_C2, gx::CC_One, gx::CC_C1);
        gx::setTevAlphaIn(1, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_A1);
        gx::setTevColorOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_Half, true, gx::Reg_Prev);
        gx::setTevAlphaOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_Half, true, gx::Reg_Prev);
        quadColored(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
        EXPECT_EQ(gx::peekColor(1, 1), c.want) << "clamp " << c.clampFirst;
    }
}

// A stage whose a and b (or c) read zero blends nothing in; whatever way it
// is worked out, its result must be the combine arithmetic's, signed or
// clamped, for every bias and operation. Stage 1 halves the result into the
// picture with a fixed 0..255 value so that signed results show.
TEST(GxTev, StagesThatBlendNothingInKeepTheirArithmetic)
{
    const s32 regs[4] = {-300, 700, 40, -50};
    const gx::TevBias biases[] = {gx::Bias_Zero, gx::Bias_AddHalf, gx::Bias_SubHalf};
    const s32 biasValue[] = {0, 128, -128};
    for (u32 bias = 0; bias < 3; ++bias)
        for (const gx::TevOp op : {gx::TevOp_Add, gx::TevOp_Sub})
            for (const bool clamp : {true, false})
            {
                setup2D();
                gx::setTevColorS10(gx::Reg_0, s16(regs[0]), s16(regs[1]), s16(regs[2]), s16(regs[3]));
                gx::setTevColor(gx::Reg_2, 0xC8C8C8C8);
                gx::setTevStageCount(2);
                // No texture and no colour channel: TexC and RasA read zero.
                gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
                gx::setTevColorIn(0, gx::CC_Zero, gx::CC_TexC, gx::CC_One, gx::CC_C0);
                gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_RasA, gx::CA_A0);
                gx::setTevColorOp(0, op, biases[bias], gx::Scale_1, clamp, gx::Reg_1);
                gx::setTevAlphaOp(0, op, biases[bias], gx::Scale_1, clamp, gx::Reg_1);
                gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
                gx::setTevColorIn(1, gx::CC_Zero, gx::CC_C2, gx::CC_One, gx::CC_C1);
                gx::setTevAlphaIn(1, gx::CA_Zero, gx::CA_A2, gx::CA_RasA, gx::CA_A1);
                gx::setTevColorOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_Half, true, gx::Reg_Prev);
                gx::setTevAlphaOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_Half, true, gx::Reg_Prev);
                quadColored(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
                u32 want = 0;
                for (u32 l = 0; l < 4; ++l)
                {
                    const s32 first = gx::tevCombine(0, 0, 255, regs[l], op == gx::TevOp_Sub, biasValue[bias], gx::Scale_1, clamp);
                    const s32 second = gx::tevCombine(0, l < 3 ? 200 : 0, l < 3 ? 255 : 0, first, false, 0, gx::Scale_Half, true);
                    want |= u32(second) << (24 - 8 * l);
                }
                EXPECT_EQ(gx::peekColor(1, 1), want) << "bias " << bias << " op " << op << " clamp " << clamp;
            }
}

TEST(GxTev, LerpRunsEqualTheCombineArithmetic)
{
    // Every a and c byte (and a with bits above the byte, which the stage
    // ignores), b varying with them.
    std::vector<s32> a, b, c;
    for (s32 ea = 0; ea < 256; ++ea)
        for (s32 ec = 0; ec < 256; ++ec)
        {
            a.push_back(ea % 3 == 0 ? ea - 256 : (ea % 3 == 1 ? ea + 512 : ea));
            b.push_back((ea * 7 + ec * 13) & 0xFF);
            c.push_back(ec);
        }
    const u32 total = u32(a.size());
    std::vector<s32> out(total);
    const std::vector<s32> zeros(total, 0);
    // With the host's widest vectors (AVX-512 where it has them), AVX2 and
    // SSE2; and the runs told that a reads zero, given zeros.
    for (u32 form = 0; form < 3; ++form)
        for (bool aZero : {false, true})
        {
            const bool avx2 = form < 2;
            gx::allowAvx2(avx2);
            if (form == 1)
                gx::allowAvx512(false);
            const std::vector<s32>& as = aZero ? zeros : a;
            // Whole runs of 32 as the rasteriser gives them, then lengths that
            // leave every tail after thirty-two, sixteen, eight and four.
            const u32 lengths[] = {32, 7, 5, 3, 12, 1, 9, 29, 21, 63, 47};
            for (u32 start = 0, k = 0, n = 0; start < total; start += n, ++k)
            {
                n = std::min(start < total / 2 ? 32u : lengths[k % std::size(lengths)], total - start);
                gx::tevLerpRun(&as[start], &b[start], &c[start], n, &out[start], aZero);
            }
            u32 wrong = 0;
            for (u32 i = 0; i < total; ++i)
                for (const bool clamp : {true, false})
                {
                    const s32 want = gx::tevCombine(as[i] & 0xFF, b[i] & 0xFF, c[i] & 0xFF, 0, false, 0, gx::Scale_1, clamp);
                    if (out[i] != want && wrong++ < 3)
                        ADD_FAILURE() << "form " << form << " a zero " << aZero << ": " << as[i] << " " << b[i] << " " << c[i]
                                      << " clamp " << clamp << " gave " << out[i] << " not " << want;
                }
        }
    gx::allowAvx2(true);
}

TEST(GxTev, LerpRunsOfOneCEqualTheCombineArithmetic)
{
    // c, and b with it, told to read one byte on every pixel, their rows
    // holding it (some with bits above the byte, as a register's start
    // value may): every a byte, with and without bits above it, against the
    // combine, on each form, with tails after sixteen.
    const s32 cs[] = {1, 2, 127, 128, 129, 200, 254, 0x180, -300};
    const s32 bs[] = {-1, 0, 1, 128, 255, 0x1FF, -2};
    std::vector<s32> a;
    for (s32 ea = 0; ea < 256; ++ea)
        a.push_back(ea % 3 == 0 ? ea - 256 : (ea % 3 == 1 ? ea + 512 : ea));
    const u32 total = u32(a.size()) + 13;
    while (a.size() < total)
        a.push_back(s32(a.size()) * 5);
    const std::vector<s32> zeros(total, 0);
    std::vector<s32> b(total), c(total), out(total);
    u32 wrong = 0;
    for (u32 form = 0; form < 3; ++form)
        for (const bool aZero : {false, true})
            for (const s32 cv : cs)
                for (const s32 bv : bs)
                {
                    gx::allowAvx2(form < 2);
                    if (form == 1)
                        gx::allowAvx512(false);
                    for (u32 i = 0; i < total; ++i)
                    {
                        c[i] = cv;
                        b[i] = bv >= 0 || bv == -2 ? bv : s32(i * 37 + 11) - 300;
                    }
                    const std::vector<s32>& as = aZero ? zeros : a;
                    for (u32 start = 0, n = 0; start < total; start += n)
                    {
                        n = std::min(start == 0 ? total - 7 : 7u, total - start);
                        gx::tevLerpRun(&as[start], &b[start], &c[start], n, &out[start], aZero, bv == -1 ? -1 : bv & 0xFF, cv & 0xFF);
                    }
                    for (u32 i = 0; i < total; ++i)
                    {
                        const s32 want = gx::tevCombine(as[i] & 0xFF, b[i] & 0xFF, cv & 0xFF, 0, false, 0, gx::Scale_1, true);
                        if (out[i] != want && wrong++ < 3)
                            ADD_FAILURE() << "form " << form << " a zero " << aZero << ": " << as[i] << " " << b[i] << " " << cv << " gave "
                                          << out[i] << " not " << want;
                    }
                }
    gx::allowAvx2(true);
    gx::allowAvx512(true);
}

TEST(GxTev, StagesThatAddNothingToTheirLerpKeepTheirArithmetic)
{
    // Stage 0 lerps between signed registers (read through their low bytes)
    // and adds a d that reads zero, or a register, with every operation; c is
    // a register, or the same on every pixel (one, zero, half, a konst
    // colour, the rasterised colour of one vertex colour, 0 and 255 among
    // them). The picture must equal the combine arithmetic whichever way it
    // is worked out.
    const s32 regs[3][4] = {{-300, 700, 40, 255}, {90, -1, 300, 17}, {0, 128, 255, 200}};
    struct Case
    {
        gx::TevColorArg d;
        gx::TevAlphaArg dAlpha;
        gx::TevOp op;
        gx::TevBias bias;
        gx::TevScale scale;
        bool clamp;
        gx::TevColorArg c = gx::CC_C2;
        gx::TevAlphaArg cAlpha = gx::CA_A2;
        u32 vertexColor = 0xFFFFFFFF;  // read as c where it is RasC
    };
    const Case cases[] = {
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false},
        {gx::CC_TexC, gx::CA_TexA, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true},
        {gx::CC_RasC, gx::CA_RasA, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Sub, gx::Bias_Zero, gx::Scale_1, false},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_SubHalf, gx::Scale_1, false},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_2, false},
        {gx::CC_CPrev, gx::CA_APrev, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::CC_One, gx::CA_Zero},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false, gx::CC_Half, gx::CA_Konst},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::CC_Konst, gx::CA_Konst},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false, gx::CC_RasC, gx::CA_RasA, 0xFF00FFFF},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::CC_RasA, gx::CA_RasA, 0x00FF0000},
        {gx::CC_Zero, gx::CA_Zero, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, false, gx::CC_RasC, gx::CA_RasA, 0x4080C0FF},
    };
    // Konst colour 0 (red 255, green 0, blue 7, alpha 0) as the konst input.
    const u32 konst = 0xFF000700;
    const s32 prev[4] = {-20, 30, 600, -5};
    for (const Case& k : cases)
    {
        setup2D();
        gx::setTevColorS10(gx::Reg_Prev, s16(prev[0]), s16(prev[1]), s16(prev[2]), s16(prev[3]));
        gx::setTevColorS10(gx::Reg_0, s16(regs[0][0]), s16(regs[0][1]), s16(regs[0][2]), s16(regs[0][3]));
        gx::setTevColorS10(gx::Reg_1, s16(regs[1][0]), s16(regs[1][1]), s16(regs[1][2]), s16(regs[1][3]));
        gx::setTevColorS10(gx::Reg_2, s16(regs[2][0]), s16(regs[2][1]), s16(regs[2][2]), s16(regs[2][3]));
        gx::setTevStageCount(2);
        // No texture and no colour channel: TexC and RasC read zero.
        gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(0, gx::CC_C0, gx::CC_C1, k.c, k.d);
        gx::setTevAlphaIn(0, gx::CA_A0, gx::CA_A1, k.cAlpha, k.dAlpha);
        gx::setTevKonstColor(0, konst);
        gx::setTevKonstColorSel(0, gx::KSel_K0);
        gx::setTevKonstAlphaSel(0, gx::KSel_K0_A);
        const bool readsRas = k.c == gx::CC_RasC || k.c == gx::CC_RasA || k.cAlpha == gx::CA_RasA;
        if (readsRas)
            gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
        gx::setTevColorOp(0, k.op, k.bias, k.scale, k.clamp, gx::Reg_Prev);
        gx::setTevAlphaOp(0, k.op, k.bias, k.scale, k.clamp, gx::Reg_Prev);
        // Stage 1 shows the signed result: halved around the middle.
        gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(1, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_CPrev);
        gx::setTevAlphaIn(1, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_APrev);
        gx::setTevColorOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_Half, true, gx::Reg_Prev);
        gx::setTevAlphaOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_Half, true, gx::Reg_Prev);
        quadColored(0, 0, 12, 4, 0.5f, k.vertexColor);
        const bool readsPrev = k.d == gx::CC_CPrev;
        const s32 biasValue = k.bias == gx::Bias_AddHalf ? 128 : (k.bias == gx::Bias_SubHalf ? -128 : 0);
        u32 want = 0;
        // What c reads in each lane.
        auto cOf = [&](u32 l) -> s32 {
            const u32 vertex = (k.vertexColor >> (24 - 8 * l)) & 0xFF, vertexAlpha = k.vertexColor & 0xFF;
            const u32 konstLane = (konst >> (24 - 8 * l)) & 0xFF, konstAlpha = konst & 0xFF;
            if (l == 3)
                return k.cAlpha == gx::CA_A2 ? regs[2][3] : (k.cAlpha == gx::CA_Konst ? s32(konstAlpha) : (k.cAlpha == gx::CA_RasA ? s32(vertexAlpha) : 0));
            switch (k.c)
            {
            case gx::CC_One: return 255;
            case gx::CC_Half: return 128;
            case gx::CC_Konst: return s32(konstLane);
            case gx::CC_RasC: return s32(vertex);
            case gx::CC_RasA: return s32(vertexAlpha);
            default: return regs[2][l];
            }
        };
        for (u32 l = 0; l < 4; ++l)
        {
            const s32 first = gx::tevCombine(regs[0][l] & 0xFF, regs[1][l] & 0xFF, cOf(l) & 0xFF, readsPrev ? prev[l] : 0,
                                             k.op == gx::TevOp_Sub, biasValue, k.scale, k.clamp);
            want |= u32(gx::tevCombine(0, 0, 0, first, false, 0, gx::Scale_Half, true)) << (24 - 8 * l);
        }
        for (u32 x = 0; x < 12; ++x)
            EXPECT_EQ(gx::peekColor(x, 1), want) << "case " << (&k - cases) << " pixel " << x;
    }
}

TEST(GxTev, UnclampedLastStagesAreHeldToBytesInTheFrameBuffer)
{
    // The last stage leaves signed values beyond 0..255 unless it clamps (or
    // only lerps): what reaches the frame buffer is held to 0..255 either way.
    const s32 regs[2][4] = {{-300, 700, 40, -50}, {255, 3, 128, 90}};
    struct Case
    {
        gx::TevColorArg a, b, c;
        gx::TevAlphaArg aa, ba, ca;
        gx::TevScale scale;
        bool clamp;
    };
    const Case cases[] = {
        // d alone (nothing blended in), plus a bias.
        {gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::Scale_1, false},
        {gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::Scale_1, true},
        // A full combine on d, doubled.
        {gx::CC_C1, gx::CC_One, gx::CC_Half, gx::CA_A1, gx::CA_Zero, gx::CA_A1, gx::Scale_2, false},
        {gx::CC_C1, gx::CC_One, gx::CC_Half, gx::CA_A1, gx::CA_Zero, gx::CA_A1, gx::Scale_2, true},
    };
    for (const Case& k : cases)
    {
        setup2D();
        gx::setTevColorS10(gx::Reg_0, s16(regs[0][0]), s16(regs[0][1]), s16(regs[0][2]), s16(regs[0][3]));
        gx::setTevColorS10(gx::Reg_1, s16(regs[1][0]), s16(regs[1][1]), s16(regs[1][2]), s16(regs[1][3]));
        gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(0, k.a, k.b, k.c, gx::CC_C0);
        gx::setTevAlphaIn(0, k.aa, k.ba, k.ca, gx::CA_A0);
        gx::setTevColorOp(0, gx::TevOp_Add, gx::Bias_AddHalf, k.scale, k.clamp, gx::Reg_Prev);
        gx::setTevAlphaOp(0, gx::TevOp_Add, gx::Bias_AddHalf, k.scale, k.clamp, gx::Reg_Prev);
        // Nine pixels: written four at a time and one by one.
        quadColored(0, 0, 3, 3, 0.5f, 0xFFFFFFFF);
        const bool blended = k.a != gx::CC_Zero;
        u32 want = 0;
        for (u32 l = 0; l < 4; ++l)
        {
            const s32 a = blended ? regs[1][l] & 0xFF : 0, b = blended && l < 3 ? 255 : 0, c = blended ? (l < 3 ? 128 : regs[1][3]) : 0;
            const s32 v = gx::tevCombine(a, b, c, regs[0][l], false, 128, k.scale, k.clamp);
            want |= u32(std::clamp(v, 0, 255)) << (24 - 8 * l);
        }
        for (u32 y = 0; y < 3; ++y)
            for (u32 x = 0; x < 3; ++x)
                EXPECT_EQ(gx::peekColor(x, y), want) << "case " << (&k - cases) << " pixel " << x << ", " << y;
    }
}

TEST(GxTev, KonstSelectionsAndSwapTables)
{
    struct Case
    {
        gx::KonstSel color;
        gx::KonstSel alpha;
        u32 want;
    };
    // Konst 1 = (10, 20, 30, 40), konst 2 = (50, 60, 70, 80).
    const Case cases[] = {
        {gx::KSel_K1, gx::KSel_K1_A, 0x0A141E28},
        {gx::KSel_K2_G, gx::KSel_K1_B, 0x3C3C3C1E},
        {gx::KSel_1_2, gx::KSel_1_4, 0x80808040},
        {gx::KSel_1, gx::KSel_1_8, 0xFFFFFF20},
        {gx::KSel_K3_R, gx::KSel_K2_R, 0x00000032},
    };
    for (const Case& c : cases)
    {
        setup2D();
        gx::setTevKonstColor(1, 0x0A141E28);
        gx::setTevKonstColor(2, 0x323C4650);
        gx::setTevKonstColorSel(0, c.color);
        gx::setTevKonstAlphaSel(0, c.alpha);
        gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_Konst);
        gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_Konst);
        quadColored(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
        EXPECT_EQ(gx::peekColor(1, 1), c.want) << c.color << " " << c.alpha;
    }

    // The rasterised colour through each swap table the back end sets up.
    struct SwapCase
    {
        gx::SwapChannel ch[4];
        u32 want;
    };
    const SwapCase swaps[] = {
        {{gx::Ch_Red, gx::Ch_Green, gx::Ch_Blue, gx::Ch_Alpha}, 0x0A141E28},
        {{gx::Ch_Red, gx::Ch_Green, gx::Ch_Blue, gx::Ch_Green}, 0x0A141E14},
        {{gx::Ch_Green, gx::Ch_Red, gx::Ch_Blue, gx::Ch_Blue}, 0x140A1E1E},
        {{gx::Ch_Red, gx::Ch_Green, gx::Ch_Blue, gx::Ch_Red}, 0x0A141E0A},
    };
    for (u32 t = 0; t < 4; ++t)
    {
        setup2D();
        gx::setTevSwapTable(t, swaps[t].ch[0], swaps[t].ch[1], swaps[t].ch[2], swaps[t].ch[3]);
        gx::setTevSwapMode(0, t, 0);
        quadColored(0, 0, 4, 4, 0.5f, 0x0A141E28);
        EXPECT_EQ(gx::peekColor(1, 1), swaps[t].want) << "table " << t;
    }
}

TEST(GxTev, ColourChannel)
{
    struct Case
    {
        u32 channels;
        bool lighting;
        gx::ColorSource ambient, material;
        u32 want;
    };
    // Vertex colour 0x808080FF, ambient register 0xFF8040FF, material register 0x20406080.
    const Case cases[] = {
        {1, true, gx::Source_Register, gx::Source_Vertex, 0x804020FF},   // lit, no lights: material x ambient
        {1, false, gx::Source_Register, gx::Source_Vertex, 0x808080FF},  // unlit: the material
        {1, false, gx::Source_Register, gx::Source_Register, 0x20406080},
        {1, true, gx::Source_Register, gx::Source_Register, 0x20201880},
        {0, false, gx::Source_Register, gx::Source_Vertex, 0x00000000},  // no channel: zero
    };
    for (const Case& c : cases)
    {
        setup2D();
        gx::setChannelCount(c.channels);
        gx::setChannelControl(c.lighting, c.ambient, c.material);
        gx::setChannelAmbient(0xFF8040FF);
        gx::setChannelMaterial(0x20406080);
        quadColored(0, 0, 4, 4, 0.5f, 0x808080FF);
        EXPECT_EQ(gx::peekColor(1, 1), c.want) << c.lighting << c.material << c.channels;
    }
}

TEST(GxTev, StageCountAndChaining)
{
    // Each stage adds 1/8 to the previous result; only the stages counted run.
    for (const u32 stages : {1u, 3u, 7u, 16u})
    {
        setup2D();
        gx::setTevStageCount(stages);
        for (u32 i = 0; i < gx::MAX_TEV_STAGES; ++i)
        {
            gx::setTevOrder(i, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
            gx::setTevKonstColorSel(i, gx::KSel_1_8);
            gx::setTevKonstAlphaSel(i, gx::KSel_1_8);
            gx::setTevColorIn(i, gx::CC_Zero, gx::CC_Konst, gx::CC_One, i == 0 ? gx::CC_Zero : gx::CC_CPrev);
            gx::setTevAlphaIn(i, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_Konst);
        }
        quadColored(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
        EXPECT_EQ(lane(gx::peekColor(1, 1), 0), std::min(255u, 32u * stages)) << stages;
    }
}

TEST(GxTev, VideoFrameConversionStages)
{
    // The four stages the video-frame conversion programs, with its constants,
    // over single-coloured Y, Cb and Cr planes.
    struct Case
    {
        u8 y, cb, cr;
    };
    const Case cases[] = {{16, 128, 128}, {235, 128, 128}, {128, 64, 200}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {100, 128, 128}};
    for (const Case& c : cases)
    {
        setup2D();
        describeTextured();
        const std::vector<u8> py = planeI8(c.y), pcb = planeI8(c.cb), pcr = planeI8(c.cr);
        gx::TexObject ty, tcb, tcr;
        gx::initTexObject(ty, py.data(), 32, 8, 4, gx::TexFmt_I8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        gx::initTexObject(tcb, pcb.data(), 32, 8, 4, gx::TexFmt_I8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        gx::initTexObject(tcr, pcr.data(), 32, 8, 4, gx::TexFmt_I8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        gx::loadTexObject(ty, 0);
        gx::loadTexObject(tcb, 1);
        gx::loadTexObject(tcr, 2);
        gx::setTexGenCount(2);
        gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
        gx::setTexCoordGen(1, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
        gx::setChannelCount(0);
        gx::setTevColorS10(gx::Reg_0, -111, 0, -137, 68);
        gx::setTevKonstColor(0, 0x0000FF32);
        gx::setTevKonstColor(1, 0xCC000068);
        gx::setTevKonstColor(2, 0x95009595);
        gx::setTevColorS10(gx::Reg_1, 0, 255, 0, -8);
        const gx::KonstSel kc[3] = {gx::KSel_K0, gx::KSel_K1, gx::KSel_K2};
        const gx::KonstSel ka[3] = {gx::KSel_K0_A, gx::KSel_K1_A, gx::KSel_K2_A};
        const u32 coords[3] = {1, 1, 0};
        const u32 maps[3] = {1, 2, 0};
        for (u32 s = 0; s < 3; ++s)
        {
            gx::setTevKonstColorSel(s, kc[s]);
            gx::setTevKonstAlphaSel(s, ka[s]);
            gx::setTevOrder(s, coords[s], maps[s], gx::Channel_None);
            gx::setTevColorIn(s, gx::CC_Zero, gx::CC_TexC, gx::CC_Konst, s == 0 ? gx::CC_C0 : gx::CC_CPrev);
            gx::setTevAlphaIn(s, gx::CA_Zero, gx::CA_TexA, gx::CA_Konst, s == 0 ? gx::CA_A0 : gx::CA_APrev);
            gx::setTevColorOp(s, gx::TevOp_Add, gx::Bias_Zero, s == 2 ? gx::Scale_2 : gx::Scale_1, s == 2, gx::Reg_Prev);
            gx::setTevAlphaOp(s, s == 2 ? gx::TevOp_Add : gx::TevOp_Sub, gx::Bias_Zero, s == 2 ? gx::Scale_2 : gx::Scale_1, s == 2,
                              gx::Reg_Prev);
        }
        gx::setTevOrder(3, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
        gx::setTevColorIn(3, gx::CC_Zero, gx::CC_APrev, gx::CC_C1, gx::CC_CPrev);
        gx::setTevAlphaIn(3, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero);
        gx::setTevColorOp(3, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
        gx::setTevAlphaOp(3, gx::TevOp_Add, gx::Bias_AddHalf, gx::Scale_1, true, gx::Reg_Prev);
        gx::setTevStageCount(4);
        quadTextured(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);

        const f64 y = c.y / 255.0, cb = c.cb / 255.0, cr = c.cr / 255.0;
        const f64 want[3] = {2 * (149 * y + 204 * cr - 111), 2 * (149 * y - 50 * cb - 104 * cr + 68), 2 * (149 * y + 255 * cb - 137)};
        const u32 got = gx::peekColor(3, 3);
        for (u32 l = 0; l < 3; ++l)
            EXPECT_NEAR(f64(lane(got, l)), std::clamp(want[l], 0.0, 255.0), 2.0)
                << "Y " << int(c.y) << " Cb " << int(c.cb) << " Cr " << int(c.cr) << " lane " << l;
        EXPECT_EQ(lane(got, 3), 128u);
        if (c.y == 16)
        {
            EXPECT_LE(lane(got, 0), 2u);
            EXPECT_LE(lane(got, 1), 2u);
            EXPECT_LE(lane(got, 2), 2u);
        }
        if (c.y == 235)
        {
            EXPECT_EQ(got >> 8, 0xFFFFFFu);
        }
    }
}

// The video's conversion runs in one pass over its blocks where its stages
// have the shape the game sets up (its chroma weighed by konsts and folded
// into the luma stage, the luma's rounding shared): the same bytes with the
// host's widest vectors (AVX-512 where it has them), with AVX2, stage by
// stage and in SSE2, over planes whose texels reach 0 and 255, on runs
// of every length, with the game's constants, with bases that take every
// lane past both ends of its clamp (a chroma lane reaching -1024 exactly),
// and with near misses of the shape that run the chain operation by
// operation: a chroma weight of 254, the luma weighed apart in one lane,
// green taking less than the whole alpha, a chroma lane past -1024 (held
// to it), weights too small for any lane to leave 0..255 (no clamps), two
// chroma weights alike (one constant, read twice).
TEST(GxTev, VideoConversionInOnePassEqualsStagesOneByOne)
{
    using namespace gx;
    struct Case
    {
        s16 base[4];
        u32 konst[3];
        s16 swizzle[4];
        bool onePass;
    };
    const Case cases[] = {
        {{-111, 0, -137, 68}, {0x0000FF32, 0xCC000068, 0x95009595}, {0, 255, 0, -8}, true},
        {{-180, 0, -20, 100}, {0x0000FF32, 0xCC000068, 0x95009595}, {0, 255, 0, -8}, true},
        {{300, 0, -1024, -519}, {0x0000FFFD, 0xFE0000FC, 0xFF00FFFF}, {0, 255, 0, 0}, true},
        {{0, 0, 0, 0}, {0x0000FF01, 0x01000001, 0x01000101}, {0, 255, 0, 77}, false},
        {{-111, 0, -137, 68}, {0x0000FE32, 0xCC000068, 0x95009595}, {0, 255, 0, -8}, false},
        {{-111, 0, -137, 68}, {0x0000FF32, 0xCC000068, 0x95009596}, {0, 255, 0, -8}, false},
        {{-111, 0, -137, 68}, {0x0000FF32, 0xCC000068, 0x95009595}, {0, 254, 0, -8}, false},
        {{-111, 0, -137, -1000}, {0x0000FF32, 0xCC000068, 0x95009595}, {0, 255, 0, -8}, false},
        {{-111, 0, -137, 68}, {0x0000FF32, 0xCC000032, 0x95009595}, {0, 255, 0, -8}, false},
    };
    // Three 16 x 8 planes of their own: texels of 0 and 255 in patches, others between.
    u32 seed = 7;
    std::vector<u8> planes[3];
    for (u32 p = 0; p < 3; ++p)
    {
        std::vector<u8> rgba(16 * 8 * 4);
        for (u32 i = 0; i < 16 * 8; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            const u32 patch = ((i % 16) / 2 + 3 * (i / 32) + p) % 5;
            rgba[4 * i] = u8(patch == 4 ? seed >> 16 : (patch % 2 == 0 ? 255 : 0));
        }
        planes[p] = tileI8(rgba, 16, 8);
    }
    auto draw = [&](const Case& c, bool& onePass) {
        setup2D();
        describeTextured();
        TexObject objs[3];
        for (u32 m = 0; m < 3; ++m)
        {
            initTexObject(objs[m], planes[m].data(), u32(planes[m].size()), 16, 8, TexFmt_I8, Wrap_Repeat, Wrap_Repeat, false);
            loadTexObject(objs[m], m);
        }
        videoConversionStages(c.base, c.konst, c.swizzle);
        f32 y = 0.0f;
        for (const f32 w : {1.0f, 2.0f, 15.0f, 16.0f, 17.0f, 31.0f, 33.0f, 127.0f, 128.0f, 129.0f, f32(RUN_PIXELS - 1), f32(RUN_PIXELS),
                            f32(RUN_PIXELS + 1), 300.0f})
        {
            quadTextured(3.0f, y, 3.0f + w, y + 2.0f, 0.5f, 0xFFFFFFFF, 0.1f, 0.0f, 0.1f + w / 7.0f, 0.6f);
            y += 3.0f;
        }
        quadTextured(0.0f, y, 640.0f, y + 20.0f, 0.5f, 0xFFFFFFFF, 0.0f, 0.0f, 13.7f, 2.9f);
        onePass = context().program.fused.usable && context().program.fused.shape != 0;
        const u8* bytes = efbColorBytes();
        return std::vector<u8>(bytes, bytes + EFB_WIDTH * EFB_HEIGHT * 4);
    };
    for (u32 i = 0; i < std::size(cases); ++i)
    {
        bool onePass = false, ignored = false;
        allowAvx2(true);
        allowTevFused(true);
        const std::vector<u8> want = draw(cases[i], onePass);
        allowAvx512(false);
        const std::vector<u8> avx2 = draw(cases[i], ignored);
        allowTevFused(false);
        const std::vector<u8> stageByStage = draw(cases[i], ignored);
        allowTevFused(true);
        allowAvx2(false);
        const std::vector<u8> sse2 = draw(cases[i], ignored);
        allowAvx2(true);
        EXPECT_EQ(onePass, cases[i].onePass) << "case " << i;
        EXPECT_TRUE(want == avx2) << "case " << i << ": the host's widest vectors and AVX2 differ";
        EXPECT_TRUE(want == stageByStage) << "case " << i << ": fused and stage by stage differ";
        EXPECT_TRUE(want == sse2) << "case " << i << ": fused and SSE2 differ";
    }
}

// The video's one-pass rows step a row of no weight from its top alone:
// it must give what the same row stepped by any weight from a bottom equal
// to its top gives (top (256 - w) + top w is 256 top), for every choice of
// the rows left so, blends at their extremes and between, runs of whole
// blocks and parts of them, and nothing written past the run.
TEST(GxTev, SteppedVideoRowsOfNoWeightEqualRowsSteppedFromThemselves)
{
    using namespace gx;
    std::vector<u8> plane = tileI8(std::vector<u8>(16 * 8 * 4, 77), 16, 8);
    setup2D();
    describeTextured();
    TexObject objs[3];
    for (u32 m = 0; m < 3; ++m)
    {
        initTexObject(objs[m], plane.data(), u32(plane.size()), 16, 8, TexFmt_I8, Wrap_Repeat, Wrap_Repeat, false);
        loadTexObject(objs[m], m);
    }
    const s16 base[4] = {-111, 0, -137, 68}, swizzle[4] = {0, 255, 0, -8};
    const u32 konst[3] = {0x0000FF32, 0xCC000068, 0x95009595};
    videoConversionStages(base, konst, swizzle);
    quadTextured(0.0f, 0.0f, 32.0f, 2.0f, 0.5f, 0xFFFFFFFF);
    const TevFused fused = context().program.fused;
    ASSERT_TRUE(tevFusedSteppedApplies(fused));
    ASSERT_EQ(fused.rowCount, 3u);
    // Each row's blends: 0, 255 x 256 and others between, and a bottom of
    // its own for the rows that are stepped.
    constexpr u32 length = 96, past = 8;
    u32 seed = 99;
    std::vector<u16> tops[3], bottoms[3];
    for (u32 r = 0; r < 3; ++r)
        for (u32 i = 0; i < length + 32; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            const u32 kind = (i + r) % 5;
            tops[r].push_back(u16(kind == 0 ? 0 : (kind == 1 ? 65280 : (seed >> 8) % 65281)));
            bottoms[r].push_back(u16(kind == 2 ? 65280 : (seed >> 13) % 65281));
        }
    for (u32 flat = 0; flat < 8; ++flat)
        for (const u32 n : {1u, 15u, 16u, 17u, 40u, length})
        {
            TevSteppedRow rows[FUSED_ROWS] = {}, same[FUSED_ROWS] = {};
            for (u32 r = 0; r < 3; ++r)
            {
                const bool noWeight = ((flat >> r) & 1) != 0;
                const s32 weight = s32(1 + (37 * (r + flat) + n) % 255);
                rows[fused.rowList[r]] = TevSteppedRow{tops[r].data(), bottoms[r].data(), noWeight ? 0 : weight};
                same[fused.rowList[r]] = TevSteppedRow{tops[r].data(), noWeight ? tops[r].data() : bottoms[r].data(), weight};
            }
            std::vector<u8> got((length + past) * 4, 0xA5), want(got.size(), 0xA5);
            tevFusedSteppedRun(fused, rows, n, got.data());
            tevFusedSteppedRun(fused, same, n, want.data());
            ASSERT_TRUE(got == want) << "rows of no weight " << flat << ", " << n << " pixels";
            for (size_t b = 4 * size_t(n); b < got.size(); ++b)
                ASSERT_EQ(got[b], 0xA5) << "byte " << b << " past " << n << " pixels";
        }
}

TEST(GxTev, CoordinatesFromPositionAndIndirectOffsets)
{
    // A 16 x 16 texture of distinct texels, red = x * 16, green = y * 16.
    std::vector<u8> rgba(16 * 16 * 4);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 16; ++x)
        {
            u8* p = &rgba[(y * 16 + x) * 4];
            p[0] = u8(x * 16);
            p[1] = u8(y * 16);
            p[2] = 7;
            p[3] = 255;
        }
    const std::vector<u8> tiled = tileRGBA8(rgba, 16, 16);

    for (const bool projective : {false, true})
    {
        setup2D();
        gx::TexObject tex;
        gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        gx::initTexObjectLod(tex, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
        gx::loadTexObject(tex, 0);
        // s = x / 16, t = y / 16 from the position; the projective form
        // doubles everything and divides by a q of 2.
        const f32 k = projective ? 2.0f : 1.0f;
        const f32 m[3][4] = {{k / 16, 0, 0, 0}, {0, k / 16, 0, 0}, {0, 0, 0, k}};
        gx::loadTextureMatrix(m, 3);
        gx::setTexGenCount(1);
        gx::setTexCoordGen(0, projective ? gx::TexGen_Mtx3x4 : gx::TexGen_Mtx2x4, gx::TexGenSrc_Position, 3);
        gx::setTevOrder(0, 0, 0, gx::Channel_None);
        gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_TexC);
        gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
        quadColored(0, 0, 16, 16, 0.5f, 0xFFFFFFFF);
        for (u32 y = 0; y < 16; y += 5)
            for (u32 x = 0; x < 16; x += 3)
                EXPECT_EQ(gx::peekColor(x, y), (x * 16u << 24) | (y * 16u << 16) | 0x07FFu) << x << "," << y << " proj " << projective;
    }

    // The indirect stage: an offset texture of (g, b, a) = (128, 128 - 2, 128 + 3)
    // moves the lookup 3 texels right and 2 texels up.
    setup2D();
    describeTextured();
    gx::TexObject tex, offs;
    gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 16, 16, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
    gx::initTexObjectLod(tex, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
    std::vector<u8> offRgba(4 * 4 * 4);
    for (u32 i = 0; i < 16; ++i)
    {
        offRgba[i * 4 + 1] = 128;
        offRgba[i * 4 + 2] = 126;
        offRgba[i * 4 + 3] = 131;
    }
    const std::vector<u8> offTiled = tileRGBA8(offRgba, 4, 4);
    gx::initTexObject(offs, offTiled.data(), u32(offTiled.size()), 4, 4, gx::TexFmt_RGBA8, gx::Wrap_Repeat, gx::Wrap_Repeat, false);
    gx::initTexObjectLod(offs, gx::Filter_Near, gx::Filter_Near, 0, 0, 0);
    gx::loadTexObject(tex, 0);
    gx::loadTexObject(offs, 1);
    gx::setTexGenCount(1);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setIndStageCount(1);
    gx::setIndTexOrder(0, 1);
    const f32 im[2][3] = {{1, 0, 0}, {0, 1, 0}};
    gx::setIndTexMatrix(im, 0);
    gx::setTevIndirect(0, true);
    gx::setTevOrder(0, 0, 0, gx::Channel_None);
    gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_TexC);
    gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_TexA);
    quadTextured(0, 0, 16, 16, 0.5f, 0xFFFFFFFF);
    EXPECT_EQ(gx::peekColor(4, 6), (7u * 16 << 24) | (4u * 16 << 16) | 0x07FFu);
    EXPECT_EQ(gx::peekColor(0, 2), (3u * 16 << 24) | (0u << 16) | 0x07FFu);
}

TEST(GxTev, StagePresets)
{
    // Texel (200, 100, 50, a 64) over a rasterised (40, 80, 160, a 128).
    struct Case
    {
        gx::TevPreset preset;
        u32 want;
    };
    const Case cases[] = {
        {gx::Tev_Modulate, 0x1F1F1F20},  // 200*40/255, 100*80/255, 50*160/255; 64*128/255
        {gx::Tev_Decal, 0x50558480},     // colour mixed by the texel's alpha, alpha rasterised
        {gx::Tev_Blend, 0xD195B320},     // colour towards white by the texel
        {gx::Tev_Replace, 0xC8643240},
        {gx::Tev_PassColor, 0x2850A080},
    };
    std::vector<u8> texel(4 * 4 * 4);
    for (u32 i = 0; i < 16; ++i)
    {
        texel[i * 4 + 0] = 200;
        texel[i * 4 + 1] = 100;
        texel[i * 4 + 2] = 50;
        texel[i * 4 + 3] = 64;
    }
    const std::vector<u8> tiled = tileRGBA8(texel, 4, 4);
    for (const Case& c : cases)
    {
        setup2D();
        describeTextured();
        modulateStage();
        gx::TexObject tex;
        gx::initTexObject(tex, tiled.data(), u32(tiled.size()), 4, 4, gx::TexFmt_RGBA8, gx::Wrap_Clamp, gx::Wrap_Clamp, false);
        gx::loadTexObject(tex, 0);
        gx::setTevOp(0, c.preset);
        quadTextured(0, 0, 4, 4, 0.5f, 0x2850A080);
        EXPECT_EQ(gx::peekColor(1, 1), c.want) << c.preset;
    }
}

// A register read before any stage writes it, written by the first stage and
// read again by the second: the second reads what the first wrote, and a
// following draw with other starting values reads those, on quads wide
// enough for runs of every length.
TEST(GxTev, RegistersReadBeforeAndAfterTheirFirstWrite)
{
    const s16 starts[][4] = {{-300, 5, 100, 200}, {40, -128, 600, -1}, {40, -128, 600, -1}, {0, 127, -1024, 1023}};
    for (const s16* v : starts)
        for (const f32 width : {3.0f, 130.0f, 300.0f})
        {
            setup2D();
            gx::setTevColorS10(gx::Reg_0, v[0], v[1], v[2], v[3]);
            gx::setTevStageCount(2);
            for (u32 s = 0; s < 2; ++s)
            {
                // Stage 0: Reg0 + 128 into Reg0, unclamped; stage 1: Reg0 + 128 clamped.
                gx::setTevOrder(s, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_None);
                gx::setTevColorIn(s, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_C0);
                gx::setTevAlphaIn(s, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_A0);
                gx::setTevColorOp(s, gx::TevOp_Add, gx::Bias_AddHalf, gx::Scale_1, s == 1, s == 0 ? gx::Reg_0 : gx::Reg_Prev);
                gx::setTevAlphaOp(s, gx::TevOp_Add, gx::Bias_AddHalf, gx::Scale_1, s == 1, s == 0 ? gx::Reg_0 : gx::Reg_Prev);
            }
            quadColored(0, 0, width, 4, 0.5f, 0xFFFFFFFF);
            u32 want = 0;
            for (u32 l = 0; l < 4; ++l)
            {
                const s32 first = gx::tevCombine(0, 0, 0, v[l], false, 128, gx::Scale_1, false);
                want |= u32(gx::tevCombine(0, 0, 0, first, false, 128, gx::Scale_1, true)) << (24 - 8 * l);
            }
            for (const u32 x : {0u, u32(width) / 2, u32(width) - 1})
                EXPECT_EQ(gx::peekColor(x, 2), want) << "start " << v[0] << " width " << width << " x " << x;
        }
}

TEST(GxTev, LerpsByARegisterReadItsValueAtThatStage)
{
    // Stage 1 lerps from the rasterised colour to C0 by A0 (b and c one
    // value on every pixel); stage 0 writes Reg0 (so stage 1 reads what it
    // wrote) or Reg1 (so it reads Reg0's start value), from Reg0 + 128.
    const s16 start[4] = {10, -200, 300, 77};
    const u32 vertex = 0x30609FC0;
    for (const gx::TevReg written : {gx::Reg_0, gx::Reg_1})
        for (const f32 width : {5.0f, 130.0f})
        {
            setup2D();
            gx::setTevColorS10(gx::Reg_0, start[0], start[1], start[2], start[3]);
            gx::setTevStageCount(2);
            gx::setTevOrder(0, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
            gx::setTevColorIn(0, gx::CC_Zero, gx::CC_Zero, gx::CC_Zero, gx::CC_C0);
            gx::setTevAlphaIn(0, gx::CA_Zero, gx::CA_Zero, gx::CA_Zero, gx::CA_A0);
            gx::setTevColorOp(0, gx::TevOp_Add, gx::Bias_AddHalf, gx::Scale_1, true, written);
            gx::setTevAlphaOp(0, gx::TevOp_Add, gx::Bias_AddHalf, gx::Scale_1, true, written);
            gx::setTevOrder(1, gx::TEX_COORD_NONE, gx::TEX_MAP_NONE, gx::Channel_Color0);
            gx::setTevColorIn(1, gx::CC_RasC, gx::CC_C0, gx::CC_A0, gx::CC_Zero);
            gx::setTevAlphaIn(1, gx::CA_RasA, gx::CA_A0, gx::CA_A0, gx::CA_Zero);
            gx::setTevColorOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
            gx::setTevAlphaOp(1, gx::TevOp_Add, gx::Bias_Zero, gx::Scale_1, true, gx::Reg_Prev);
            quadColored(0, 0, width, 4, 0.5f, vertex);
            s32 c0[4];
            for (u32 l = 0; l < 4; ++l)
                c0[l] = written == gx::Reg_0 ? gx::tevCombine(0, 0, 0, start[l], false, 128, gx::Scale_1, true) : start[l];
            u32 want = 0;
            for (u32 l = 0; l < 4; ++l)
                want |= u32(gx::tevCombine(s32(lane(vertex, l)), c0[l] & 0xFF, c0[3] & 0xFF, 0, false, 0, gx::Scale_1, true)) << (24 - 8 * l);
            for (const u32 x : {0u, u32(width) / 2, u32(width) - 1})
                EXPECT_EQ(gx::peekColor(x, 2), want) << "register " << written << " width " << width << " x " << x;
        }
}

namespace
{
// A stage of a chain as the API sets it up.
struct ChainStage
{
    gx::TevColorArg color[4];
    gx::TevAlphaArg alpha[4];
    gx::TevOp colorOp, alphaOp;
    gx::TevBias colorBias, alphaBias;
    gx::TevScale colorScale, alphaScale;
    bool colorClamp, alphaClamp;
    gx::TevReg colorOut, alphaOut;
    u32 coord, map;  // map TEX_MAP_NONE: no texture
    gx::RasterChannel channel;
    gx::KonstSel konstColor, konstAlpha;
    u32 rasSwap, texSwap;
};

struct Chain
{
    std::vector<ChainStage> stages;
    bool fused;  // the program runs its stages fused where the host allows it
    // Fused, at most this many lanes of its stages run per pixel: the
    // others are worked out once or pass a value on.
    u32 mostSteps = 4 * gx::FUSED_STAGES;
    // Coordinate 1 shifted from coordinate 0 (through a texture matrix), so
    // that stages on either sample other texels.
    bool shiftedCoord = false;
    // Texels of 0 and 255 in patches (so that samples reach both ends of
    // their range) and registers next to the ends of the signed range.
    bool extremes = false;
    // Drawn replacing, then again blended by its alpha over what it drew.
    bool blended = false;
};

// A quad with a colour of its own at each corner, so that the rasterised
// colour differs from pixel to pixel.
void quadShaded(f32 x0, f32 y0, f32 x1, f32 y1, const u32 rgba[4], f32 s1, f32 t1)
{
    const f32 corner[4][4] = {{x0, y0, 0.0f, 0.0f}, {x1, y0, s1, 0.0f}, {x1, y1, s1, t1}, {x0, y1, 0.0f, t1}};
    gx::begin(gx::Primitive_Quads, 4);
    for (u32 i = 0; i < 4; ++i)
    {
        gx::vertexPosition(corner[i][0], corner[i][1], 0.5f);
        gx::vertexColor(rgba[i]);
        gx::vertexTexCoord(corner[i][2], corner[i][3]);
    }
    gx::end();
}

// Draws quads through the chain (runs of 1 pixel to a whole run, tails of every
// length, a colour that varies and one that does not, with lanes at 0 and
// 255) over three textures (RGBA8, I8, IA8, bilinear, repeated); the EFB's
// colour bytes, whether the program was fused and how many lanes it runs.
std::vector<u8> drawChain(const Chain& chain, bool& fused, u32& steps)
{
    setup2D();
    describeTextured();
    u32 seed = 99;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    std::vector<u8> rgba(8 * 8 * 4);
    for (u32 i = 0; i < rgba.size(); ++i)
    {
        // Extremes: each lane 0 or 255 in its own patches of 2 x 2 texels
        // or more, a few texels between.
        const u32 x = (i / 4) % 8, y = i / 32, lane = i % 4;
        const u32 patch = ((x / 2) + 3 * (y / 2) + lane) % 5;
        rgba[i] = chain.extremes ? u8(patch == 4 ? next() : (patch % 2 == 0 ? 255 : 0)) : u8(next());
    }
    static std::vector<u8> tex[3];
    tex[0] = tileRGBA8(rgba, 8, 8);
    tex[1] = tileI8(rgba, 8, 8);
    tex[2] = tileIA8(rgba, 8, 8);
    const gx::TexFormat formats[3] = {gx::TexFmt_RGBA8, gx::TexFmt_I8, gx::TexFmt_IA8};
    gx::TexObject objs[3];
    for (u32 m = 0; m < 3; ++m)
    {
        gx::initTexObject(objs[m], tex[m].data(), u32(tex[m].size()), 8, 8, formats[m], gx::Wrap_Repeat, gx::Wrap_Repeat, false);
        gx::loadTexObject(objs[m], m);
    }
    gx::setTexGenCount(2);
    gx::setTexCoordGen(0, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    gx::setTexCoordGen(1, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, gx::TEX_MATRIX_IDENTITY);
    if (chain.shiftedCoord)
    {
        const f32 shift[3][4] = {{1.0f, 0.0f, 0.0f, 0.37f}, {0.0f, 1.0f, 0.0f, 0.21f}, {0.0f, 0.0f, 1.0f, 0.0f}};
        gx::loadTextureMatrix(shift, 0);
        gx::setTexCoordGen(1, gx::TexGen_Mtx2x4, gx::TexGenSrc_Tex0, 0);
    }
    if (chain.extremes)
    {
        gx::setTevColorS10(gx::Reg_Prev, 768, 769, -1024, -769);
        gx::setTevColorS10(gx::Reg_0, -1023, 1023, 1, 254);
        gx::setTevColorS10(gx::Reg_1, 256, -1, 512, -768);
        gx::setTevColorS10(gx::Reg_2, 895, 896, -896, -897);
    }
    else
    {
        gx::setTevColorS10(gx::Reg_Prev, -300, 700, 20, 255);
        gx::setTevColorS10(gx::Reg_0, -1024, 1023, 128, -5);
        gx::setTevColorS10(gx::Reg_1, 255, 0, 300, 77);
        gx::setTevColorS10(gx::Reg_2, 40, -128, 600, -1);
    }
    gx::setTevKonstColor(0, 0x0000FF32);
    gx::setTevKonstColor(1, 0xCC000068);
    gx::setTevKonstColor(2, 0x95009595);
    gx::setTevKonstColor(3, 0x7F80FF01);
    gx::setTevSwapTable(1, gx::Ch_Alpha, gx::Ch_Blue, gx::Ch_Green, gx::Ch_Red);
    gx::setTevSwapTable(2, gx::Ch_Green, gx::Ch_Green, gx::Ch_Red, gx::Ch_Alpha);
    gx::setTevSwapTable(3, gx::Ch_Blue, gx::Ch_Alpha, gx::Ch_Alpha, gx::Ch_Green);
    gx::setTevStageCount(u32(chain.stages.size()));
    for (u32 s = 0; s < chain.stages.size(); ++s)
    {
        const ChainStage& st = chain.stages[s];
        gx::setTevOrder(s, st.map == gx::TEX_MAP_NONE ? gx::TEX_COORD_NONE : st.coord, st.map, st.channel);
        gx::setTevColorIn(s, st.color[0], st.color[1], st.color[2], st.color[3]);
        gx::setTevAlphaIn(s, st.alpha[0], st.alpha[1], st.alpha[2], st.alpha[3]);
        gx::setTevColorOp(s, st.colorOp, st.colorBias, st.colorScale, st.colorClamp, st.colorOut);
        gx::setTevAlphaOp(s, st.alphaOp, st.alphaBias, st.alphaScale, st.alphaClamp, st.alphaOut);
        gx::setTevKonstColorSel(s, st.konstColor);
        gx::setTevKonstAlphaSel(s, st.konstAlpha);
        gx::setTevSwapMode(s, st.rasSwap, st.texSwap);
    }
    const u32 shaded[4] = {0xFF00807F, 0x00FFC010, 0x10E0FF00, 0xC0C0C0FF};
    const f32 widths[] = {1.0f, 3.0f, 15.0f, 17.0f, 33.0f, 130.0f, 301.0f};
    for (u32 pass = 0; pass < (chain.blended ? 2u : 1u); ++pass)
    {
        // The blended pass a little aside, over other pixels of the first.
        const f32 x0 = pass == 0 ? 1.0f : 6.0f, y0 = pass == 0 ? 0.0f : 1.0f;
        if (pass == 1)
            gx::setBlendMode(gx::Blend_Blend, gx::Factor_SrcAlpha, gx::Factor_InvSrcAlpha, gx::Logic_Copy);
        f32 y = y0;
        for (const f32 w : widths)
        {
            quadShaded(x0, y, x0 + w, y + 3.0f, shaded, 1.7f, 0.9f);
            quadTextured(x0 + 319.0f, y, x0 + 319.0f + w, y + 3.0f, 0.5f, 0x00FF80C0, 0.0f, 0.0f, 2.3f, 1.1f);
            y += 4.0f;
        }
        quadShaded(x0, y, x0 + 638.0f - 5.0f * f32(pass), y + 40.0f, shaded, 5.0f, 3.0f);
        // Rows narrower than a vector at the frame buffer's right end,
        // whose first pixels start a run.
        quadShaded(636.0f - 2.0f * f32(pass), y + 42.0f, 639.0f, y + 48.0f, shaded, 0.3f, 0.7f);
    }
    const u8* bytes = gx::efbColorBytes();
    fused = gx::context().program.fused.usable;
    steps = gx::context().program.fused.stepCount;
    return std::vector<u8>(bytes, bytes + gx::EFB_WIDTH * gx::EFB_HEIGHT * 4);
}

ChainStage chainStage(gx::TevColorArg a, gx::TevColorArg b, gx::TevColorArg c, gx::TevColorArg d, gx::TevAlphaArg aa,
                      gx::TevAlphaArg ab, gx::TevAlphaArg ac, gx::TevAlphaArg ad, u32 map)
{
    ChainStage st{};
    st.color[0] = a, st.color[1] = b, st.color[2] = c, st.color[3] = d;
    st.alpha[0] = aa, st.alpha[1] = ab, st.alpha[2] = ac, st.alpha[3] = ad;
    st.colorOp = st.alphaOp = gx::TevOp_Add;
    st.colorBias = st.alphaBias = gx::Bias_Zero;
    st.colorScale = st.alphaScale = gx::Scale_1;
    st.colorClamp = st.alphaClamp = true;
    st.colorOut = st.alphaOut = gx::Reg_Prev;
    st.coord = 0;
    st.map = map;
    st.channel = gx::Channel_Color0;
    st.konstColor = gx::KSel_K0;
    st.konstAlpha = gx::KSel_K1_A;
    return st;
}
} // namespace

// Chains of three or four stages run on 16-bit lanes, every stage over the
// run before the next, where they fit: the same bytes as stage by stage
// (with the host's wider vectors and without), for set-ups the games use,
// chains that fall back (one, two or five stages, a halving scale) and a
// spread of random chains over every input, operation, bias, scale, clamp,
// register, konst selection, swap and texture format.
TEST(GxTev, FusedStageChainsEqualStagesOneByOne)
{
    using namespace gx;
    std::vector<Chain> chains;
    // Texture times colour, then lerped towards a register by its alpha (the
    // blended quads: two stages, so stage by stage), and with a third stage
    // adding a second texture.
    {
        Chain c{{chainStage(CC_Zero, CC_TexC, CC_RasC, CC_Zero, CA_Zero, CA_TexA, CA_RasA, CA_Zero, 0),
                 chainStage(CC_CPrev, CC_C0, CC_A0, CC_Zero, CA_Zero, CA_Zero, CA_Zero, CA_APrev, TEX_MAP_NONE)},
                false};
        chains.push_back(c);
        c.stages.push_back(chainStage(CC_Zero, CC_TexC, CC_Half, CC_CPrev, CA_TexA, CA_APrev, CA_RasA, CA_Zero, 1));
        c.fused = true;
        chains.push_back(c);
    }
    // The video's conversion: three planes added in with konst weights,
    // unclamped and subtracted, then doubled and clamped, then alpha into green.
    {
        Chain c{{}, true};
        for (u32 s = 0; s < 3; ++s)
        {
            ChainStage st = chainStage(CC_Zero, CC_TexC, CC_Konst, s == 0 ? CC_C0 : CC_CPrev, CA_Zero, CA_TexA, CA_Konst,
                                       s == 0 ? CA_A0 : CA_APrev, s == 2 ? 0 : (s == 0 ? 1 : 2));
            st.coord = s == 2 ? 0 : 1;
            st.channel = Channel_None;
            st.konstColor = KonstSel(KSel_K0 + s);
            st.konstAlpha = KonstSel(KSel_K0_A + s);
            st.colorScale = st.alphaScale = s == 2 ? Scale_2 : Scale_1;
            st.colorClamp = st.alphaClamp = s == 2;
            st.alphaOp = s == 2 ? TevOp_Add : TevOp_Sub;
            c.stages.push_back(st);
        }
        ChainStage last = chainStage(CC_Zero, CC_APrev, CC_C1, CC_CPrev, CA_Zero, CA_Zero, CA_Zero, CA_Zero, TEX_MAP_NONE);
        last.alphaBias = Bias_AddHalf;
        last.channel = Channel_None;
        c.stages.push_back(last);
        // Blue and alpha of the first stage, red and alpha of the second,
        // red, blue and alpha of the third and, with this test's second
        // register, red and blue of the last: the rest are constants or
        // values passed on, and the first two stages' lanes are folded into
        // the third's.
        c.mostSteps = 5;
        chains.push_back(c);
    }
    // Lanes worked out once or passed on, and their near misses that must
    // run: every input constant (registers at the ends of their range, at
    // scale 4 with a bias, subtracting, into a register read through its low
    // bytes and whole after), nothing blended in (d passed on only within the
    // clamp's range, without scale or bias), and b passed on whole (c one, d
    // zero, adding at scale 1), of a texture, a register and the rasterised
    // colour (one value on every pixel of the textured quads), up to results
    // that are constants out of range or a row itself.
    {
        ChainStage constants = chainStage(CC_C0, CC_C1, CC_Konst, CC_C2, CA_A0, CA_A1, CA_Konst, CA_A2, TEX_MAP_NONE);
        constants.colorScale = Scale_4;
        constants.colorOp = TevOp_Sub;
        constants.colorBias = Bias_SubHalf;
        constants.colorClamp = constants.alphaClamp = false;
        constants.alphaBias = Bias_AddHalf;
        constants.colorOut = constants.alphaOut = Reg_1;
        constants.konstColor = KSel_K3;
        constants.konstAlpha = KSel_K3_A;
        ChainStage reread = chainStage(CC_A1, CC_C1, CC_Half, CC_C1, CA_A1, CA_A1, CA_A1, CA_A1, TEX_MAP_NONE);
        reread.colorClamp = reread.alphaClamp = false;
        reread.colorScale = Scale_2;
        reread.colorOut = Reg_2;
        ChainStage out = chainStage(CC_Zero, CC_Zero, CC_Zero, CC_C2, CA_Zero, CA_Zero, CA_Zero, CA_APrev, TEX_MAP_NONE);
        out.colorClamp = out.alphaClamp = false;
        Chain c{{constants, reread, out}, true};
        c.mostSteps = 0;
        chains.push_back(c);
        // A textured lane left unclamped, then passed on into a clamp (which
        // must run), unclamped (passed on), with a bias or doubled (run).
        ChainStage wide = chainStage(CC_Zero, CC_TexC, CC_Konst, CC_C0, CA_Zero, CA_TexA, CA_Konst, CA_A0, 1);
        wide.colorClamp = wide.alphaClamp = false;
        wide.colorOp = TevOp_Sub;
        wide.konstColor = KSel_1_4;
        wide.konstAlpha = KSel_3_4;
        ChainStage pass = chainStage(CC_Zero, CC_TexC, CC_Zero, CC_CPrev, CA_Zero, CA_RasA, CA_Zero, CA_APrev, 1);
        ChainStage passWide = pass;
        passWide.colorClamp = passWide.alphaClamp = false;
        passWide.colorOut = Reg_2;
        ChainStage biased = passWide;
        biased.colorBias = Bias_AddHalf;
        biased.alphaScale = Scale_2;
        biased.colorOut = Reg_Prev;
        chains.push_back({{wide, pass, passWide}, true});
        chains.push_back({{wide, passWide, biased, pass}, true});
        // b whole: of the texture, of a register below zero (its low byte),
        // of the rasterised colour; and subtracting, doubled or with d not
        // zero, which run.
        ChainStage whole = chainStage(CC_Zero, CC_TexC, CC_One, CC_Zero, CA_Zero, CA_A2, CA_Konst, CA_Zero, 0);
        whole.konstAlpha = KSel_1;
        whole.colorOut = Reg_1;
        ChainStage wholeRas = chainStage(CC_C1, CC_RasC, CC_One, CC_Zero, CA_APrev, CA_RasA, CA_Konst, CA_Zero, 2);
        wholeRas.konstAlpha = KSel_1;
        wholeRas.alphaClamp = false;
        ChainStage wholeSub = chainStage(CC_Zero, CC_C1, CC_One, CC_Zero, CA_Zero, CA_A0, CA_Konst, CA_Zero, 1);
        wholeSub.konstAlpha = KSel_1;
        wholeSub.colorOp = TevOp_Sub;
        wholeSub.colorClamp = false;
        wholeSub.alphaScale = Scale_2;
        wholeSub.colorOut = Reg_2;
        ChainStage wholeD = chainStage(CC_Zero, CC_CPrev, CC_One, CC_C2, CA_Zero, CA_APrev, CA_Konst, CA_A2, TEX_MAP_NONE);
        wholeD.konstAlpha = KSel_1;
        chains.push_back({{whole, wholeRas, wholeSub, wholeD}, true});
        chains.push_back({{wholeSub, whole, wholeRas}, true});
    }
    // Registers written by one stage and read whole (d) and through their
    // low bytes (a, b, c) by the next, unclamped, at scale 4, subtracting.
    {
        ChainStage first = chainStage(CC_C1, CC_TexC, CC_RasA, CC_C0, CA_A1, CA_TexA, CA_RasA, CA_A0, 2);
        first.colorClamp = first.alphaClamp = false;
        first.colorScale = Scale_4;
        first.colorOp = TevOp_Sub;
        first.colorOut = Reg_1;
        first.alphaOut = Reg_2;
        first.colorBias = Bias_SubHalf;
        ChainStage second = chainStage(CC_C1, CC_A2, CC_C1, CC_C1, CA_A2, CA_A2, CA_APrev, CA_A2, 0);
        second.colorScale = second.alphaScale = Scale_2;
        second.colorClamp = false;
        second.colorOut = Reg_2;
        ChainStage third = chainStage(CC_C2, CC_CPrev, CC_A2, CC_C2, CA_APrev, CA_A1, CA_A2, CA_APrev, TEX_MAP_NONE);
        third.colorClamp = third.alphaClamp = false;
        chains.push_back({{first, second, third}, true});
    }
    // Values at the ends of their ranges (texels of 0 and 255, registers
    // next to +/-1024): lanes whose range just fits their bounds (no clamp
    // needed) and lanes one past (clamped), values just past 0..255 read
    // through their low bytes, lanes scaled past the signed range, and
    // results shaded out of 0..255.
    {
        ChainStage edges = chainStage(CC_Zero, CC_TexC, CC_One, CC_CPrev, CA_Zero, CA_TexA, CA_Konst, CA_APrev, 0);
        edges.colorClamp = edges.alphaClamp = false;
        edges.alphaOp = TevOp_Sub;
        edges.konstAlpha = KSel_1;
        edges.colorOut = edges.alphaOut = Reg_2;
        ChainStage edgesOfC0 = edges;
        edgesOfC0.color[3] = CC_C0;
        edgesOfC0.alpha[3] = CA_A0;
        edgesOfC0.map = 2;
        edgesOfC0.colorOut = edgesOfC0.alphaOut = Reg_Prev;
        // Both read through their low bytes, which show every step past an end.
        ChainStage mix = chainStage(CC_C2, CC_CPrev, CC_TexC, CC_Zero, CA_A2, CA_APrev, CA_TexA, CA_Zero, 1);
        mix.colorOut = mix.alphaOut = Reg_1;
        ChainStage wide = chainStage(CC_C1, CC_C2, CC_TexC, CC_CPrev, CA_A1, CA_APrev, CA_A2, CA_A2, 1);
        wide.colorScale = Scale_4;
        wide.colorOp = TevOp_Sub;
        wide.colorClamp = false;
        wide.colorBias = Bias_SubHalf;
        wide.alphaScale = Scale_2;
        ChainStage shaded = chainStage(CC_Zero, CC_Zero, CC_Zero, CC_C1, CA_Zero, CA_Zero, CA_Zero, CA_A1, TEX_MAP_NONE);
        // Shaded as they are, just past 0..255.
        ChainStage shadedPrev = shaded;
        shadedPrev.color[3] = CC_CPrev;
        shadedPrev.alpha[3] = CA_APrev;
        shadedPrev.colorClamp = shadedPrev.alphaClamp = false;
        // Lanes adding half of a texel: a lerp of known weight, up to just
        // the end of the range and one past.
        ChainStage halves = edges;
        halves.color[2] = CC_Konst;
        halves.alpha[2] = CA_Konst;
        halves.konstColor = halves.konstAlpha = KSel_1_2;
        halves.color[3] = CC_C2;
        halves.alpha[3] = CA_A2;
        halves.colorOut = halves.alphaOut = Reg_2;
        Chain c{{edges, edgesOfC0, mix, shaded}, true};
        c.extremes = true;
        chains.push_back(c);
        c.stages = {halves, edgesOfC0, mix, shaded};
        chains.push_back(c);
        c.stages = {edges, edgesOfC0, shadedPrev};
        chains.push_back(c);
        c.stages = {edges, edgesOfC0, wide};
        chains.push_back(c);
        // The same lanes with the ordinary registers and texels.
        c.extremes = false;
        chains.push_back(c);
    }
    // Lanes that round the same lerp (an intensity texture read by every
    // lane, weighed alike): shared at one scale, with b c alone and with a
    // too, and not shared at another scale; the last stage mixes them
    // through their low bytes, which show any step of difference.
    {
        ChainStage alike = chainStage(CC_Zero, CC_TexC, CC_Konst, CC_Zero, CA_Zero, CA_TexA, CA_Konst, CA_Zero, 1);
        alike.konstColor = KSel_3_8;
        alike.konstAlpha = KSel_3_8;
        alike.colorClamp = alike.alphaClamp = false;
        alike.colorOut = alike.alphaOut = Reg_1;
        ChainStage full = chainStage(CC_TexC, CC_RasA, CC_Half, CC_Zero, CA_TexA, CA_RasA, CA_Konst, CA_Zero, 1);
        full.konstAlpha = KSel_1_2;
        full.colorScale = full.alphaScale = Scale_2;
        full.colorClamp = full.alphaClamp = false;
        full.colorOut = full.alphaOut = Reg_2;
        ChainStage mix = chainStage(CC_C1, CC_C2, CC_TexC, CC_Zero, CA_A1, CA_A2, CA_TexA, CA_Zero, 0);
        ChainStage alikeDoubled = alike;
        alikeDoubled.alphaScale = Scale_2;
        ChainStage fullApart = full;
        fullApart.alphaScale = Scale_4;
        chains.push_back({{alike, full, mix}, true});
        chains.push_back({{alikeDoubled, fullApart, mix}, true});
        Chain c{{alike, full, mix}, true};
        c.extremes = true;
        chains.push_back(c);
    }
    // Unclamped lanes at scale 1 folded into the one lane that reads them as
    // d (texels weighed, added or taken away, with a bias, b whole onto a
    // register or onto a lane before), and those that must run on their own:
    // held to their range (the registers next to +/-1024), doubled, read
    // twice (as d by two lanes, as d and through its low bytes) or a third
    // term for one lane.
    {
        ChainStage weigh = chainStage(CC_Zero, CC_TexC, CC_Konst, CC_C0, CA_Zero, CA_TexA, CA_Konst, CA_A0, 1);
        weigh.konstColor = KSel_3_4;
        weigh.konstAlpha = KSel_1_8;
        weigh.colorOp = TevOp_Sub;
        weigh.alphaBias = Bias_SubHalf;
        weigh.colorClamp = weigh.alphaClamp = false;
        ChainStage again = chainStage(CC_Zero, CC_TexC, CC_Konst, CC_CPrev, CA_Zero, CA_TexA, CA_Konst, CA_APrev, 2);
        again.konstColor = KSel_K1;
        again.konstAlpha = KSel_K2_R;
        again.alphaOp = TevOp_Sub;
        again.colorBias = Bias_AddHalf;
        again.colorClamp = again.alphaClamp = false;
        ChainStage whole = chainStage(CC_Zero, CC_TexC, CC_One, CC_CPrev, CA_Zero, CA_RasA, CA_Konst, CA_APrev, 0);
        whole.konstAlpha = KSel_1;
        whole.colorClamp = whole.alphaClamp = false;
        ChainStage last = chainStage(CC_Zero, CC_TexA, CC_Konst, CC_CPrev, CA_Zero, CA_TexA, CA_Konst, CA_APrev, 0);
        last.konstColor = KSel_K2;
        last.konstAlpha = KSel_K3_A;
        last.colorScale = Scale_2;
        ChainStage doubled = again;
        doubled.colorScale = doubled.alphaScale = Scale_2;
        ChainStage apart = again;
        apart.colorOut = Reg_1;
        ChainStage twice = chainStage(CC_Zero, CC_TexC, CC_Konst, CC_C1, CA_Zero, CA_TexA, CA_Konst, CA_APrev, 0);
        twice.konstColor = KSel_K1;
        twice.colorClamp = twice.alphaClamp = false;
        ChainStage both = chainStage(CC_Zero, CC_CPrev, CC_Half, CC_C1, CA_Zero, CA_TexA, CA_Konst, CA_APrev, 2);
        ChainStage bytesToo = chainStage(CC_Zero, CC_C1, CC_Konst, CC_C1, CA_Zero, CA_APrev, CA_Konst, CA_APrev, 1);
        bytesToo.konstColor = KSel_5_8;
        for (const bool extremes : {false, true})
        {
            Chain c{{weigh, again, last}, true};
            c.extremes = extremes;
            if (!extremes)
                c.mostSteps = 6;  // the first stage's red and second's green (held to their range), the last's four lanes
            chains.push_back(c);
            c.mostSteps = 4 * FUSED_STAGES;
            c.stages = {weigh, again, whole, last};
            chains.push_back(c);
            c.stages = {whole, weigh, again, last};
            chains.push_back(c);
            c.stages = {weigh, doubled, last};
            chains.push_back(c);
            c.stages = {weigh, apart, twice, both};
            chains.push_back(c);
            c.stages = {weigh, apart, bytesToo, last};
            chains.push_back(c);
        }
    }
    // Results stored by the lane that works them out, and the lanes that
    // cannot: a result read again by the last stage, one value shaded in
    // three lanes, a result of an earlier stage passed on.
    {
        ChainStage first = chainStage(CC_Zero, CC_TexC, CC_Konst, CC_C0, CA_Zero, CA_TexA, CA_Konst, CA_A0, 0);
        first.konstColor = KSel_5_8;
        first.konstAlpha = KSel_1_8;
        ChainStage second = chainStage(CC_CPrev, CC_TexC, CC_RasC, CC_Zero, CA_APrev, CA_TexA, CA_RasA, CA_Zero, 2);
        ChainStage lerpByAlpha = chainStage(CC_Zero, CC_TexC, CC_APrev, CC_Zero, CA_Zero, CA_Zero, CA_Zero, CA_APrev, 1);
        ChainStage alphaEverywhere = chainStage(CC_Zero, CC_Zero, CC_Zero, CC_APrev, CA_Zero, CA_Zero, CA_Zero, CA_APrev, TEX_MAP_NONE);
        ChainStage lerpByGreen = chainStage(CC_Zero, CC_TexC, CC_CPrev, CC_Zero, CA_Zero, CA_Zero, CA_Zero, CA_APrev, 1);
        chains.push_back({{first, second, lerpByAlpha}, true});
        chains.push_back({{first, second, alphaEverywhere}, true});
        chains.push_back({{first, second, lerpByGreen}, true});
        chains.push_back({{first, second, lerpByGreen, alphaEverywhere}, true});
    }
    // Fall-backs: a lone stage, five stages, a halving scale.
    {
        const ChainStage modulate = chainStage(CC_Zero, CC_TexC, CC_RasC, CC_Zero, CA_Zero, CA_TexA, CA_RasA, CA_Zero, 0);
        chains.push_back({{modulate}, false});
        ChainStage add = chainStage(CC_CPrev, CC_TexC, CC_Half, CC_CPrev, CA_APrev, CA_TexA, CA_Konst, CA_Zero, 1);
        chains.push_back({{modulate, add, add, add, add}, false});
        ChainStage half = add;
        half.alphaScale = Scale_Half;
        chains.push_back({{modulate, half}, false});
    }
    // Random chains of one to five stages.
    u32 seed = 2024;
    auto next = [&seed](u32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (u32 k = 0; k < 120; ++k)
    {
        Chain c{{}, true};
        const u32 count = 1 + next(5);
        for (u32 s = 0; s < count; ++s)
        {
            ChainStage st{};
            for (u32 i = 0; i < 4; ++i)
            {
                st.color[i] = TevColorArg(next(16));
                st.alpha[i] = TevAlphaArg(next(8));
            }
            st.colorOp = TevOp(next(2));
            st.alphaOp = TevOp(next(2));
            st.colorBias = TevBias(next(3));
            st.alphaBias = TevBias(next(3));
            // A halving scale now and then.
            st.colorScale = TevScale(next(20) == 0 ? 3 : next(3));
            st.alphaScale = TevScale(next(20) == 0 ? 3 : next(3));
            st.colorClamp = next(2) == 0;
            st.alphaClamp = next(2) == 0;
            st.colorOut = TevReg(next(4));
            st.alphaOut = TevReg(next(4));
            st.coord = next(2);
            st.map = next(4) == 0 ? TEX_MAP_NONE : next(3);
            st.channel = RasterChannel(next(3));
            st.konstColor = KonstSel(next(28));
            const u32 ka = next(24);
            st.konstAlpha = KonstSel(ka < 8 ? ka : ka + 4);
            st.rasSwap = next(4);
            st.texSwap = next(4);
            c.fused = c.fused && st.colorScale != Scale_Half && st.alphaScale != Scale_Half;
            c.stages.push_back(st);
        }
        c.fused = c.fused && count >= 3 && count <= 4;
        chains.push_back(c);
    }
    u32 fusedCount = 0;
    for (u32 i = 0; i < chains.size(); ++i)
    {
        const Chain& c = chains[i];
        bool fused = false, unfused = false, narrow = false;
        u32 steps = 0, ignored = 0;
        allowAvx2(true);
        allowTevFused(true);
        const std::vector<u8> want = drawChain(c, fused, steps);
        allowTevFused(false);
        const std::vector<u8> stageByStage = drawChain(c, unfused, ignored);
        allowTevFused(true);
        allowAvx2(false);
        const std::vector<u8> sse2 = drawChain(c, narrow, ignored);
        allowAvx2(true);
        EXPECT_EQ(fused, c.fused) << "chain " << i;
        if (fused)
        {
            EXPECT_LE(steps, c.mostSteps) << "chain " << i;
        }
        fusedCount += fused;
        EXPECT_TRUE(want == stageByStage) << "chain " << i << " (" << c.stages.size() << " stages): fused and stage by stage differ";
        EXPECT_TRUE(want == sse2) << "chain " << i << " (" << c.stages.size() << " stages): fused and SSE2 differ";
    }
    // The random chains reach the fused path often enough to matter.
    EXPECT_GT(fusedCount, chains.size() / 4);
}

// A lerp whose c is zero or one on every pixel picks a or b whole; where
// that input is a texture, rasterised colour, konst or constant (already a
// byte), its register reads the row where it is. Chains of up to eight
// stages (later stages sampling again into the rows an earlier register
// reads, textures sampled in pairs at shared coordinates, the last stage's
// result such a row) give the same bytes as the same chains with each pick
// written as that input passed on as d, with and without the host's wider
// vectors. A lane passing such an input on with no bias reads it in place
// too: both chains are held to the bytes of their lanes worked out.
TEST(GxTev, LerpsPickingAByteRowEqualThatRowPassedOn)
{
    using namespace gx;
    const TevColorArg colorPicks[] = {CC_TexC, CC_TexA, CC_RasC, CC_RasA, CC_Konst, CC_One, CC_Half};
    const TevAlphaArg alphaPicks[] = {CA_TexA, CA_RasA, CA_Konst};
    const TevColorArg colorOthers[] = {CC_C0, CC_C1, CC_CPrev, CC_A2, CC_TexC, CC_RasC};
    const TevAlphaArg alphaOthers[] = {CA_A0, CA_A1, CA_APrev, CA_TexA};
    u32 seed = 7;
    auto next = [&seed](u32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    u32 picks = 0;
    for (u32 k = 0; k < 48; ++k)
    {
        Chain picked{{}, false}, passed{{}, false};
        const u32 count = 5 + next(4);
        // The first eight chains keep stage 0's pick in registers 0 and 1
        // while the next four to seven stages sample other texels (one at a
        // time or in pairs) into the rows it reads, then read it.
        const bool kept = k < 8;
        picked.shiftedCoord = passed.shiftedCoord = kept;
        for (u32 s = 0; s < count; ++s)
        {
            // A stage reading registers (where the picks went) with any
            // operation, or a pick of each of its colour and alpha.
            ChainStage st = chainStage(colorOthers[next(6)], colorOthers[next(6)], colorOthers[next(6)], colorOthers[next(6)],
                                       alphaOthers[next(4)], alphaOthers[next(4)], alphaOthers[next(4)], alphaOthers[next(4)],
                                       next(4) == 0 ? TEX_MAP_NONE : next(3));
            st.coord = next(2);
            st.colorOut = TevReg(next(4));
            st.alphaOut = TevReg(next(4));
            st.konstColor = KonstSel(next(2) == 0 ? KSel_1 : KSel_K2);
            st.konstAlpha = KSel_K1_A;
            st.texSwap = next(4);
            st.rasSwap = next(4);
            st.colorClamp = next(2) == 0;
            st.alphaClamp = next(2) == 0;
            if (kept && s > 0)
            {
                const bool last = s + 1 == count;
                st.color[0] = st.color[1] = st.color[2] = CC_Zero;
                st.color[3] = last ? CC_C0 : CC_TexC;
                st.alpha[0] = st.alpha[1] = st.alpha[2] = CA_Zero;
                st.alpha[3] = last ? CA_A1 : CA_TexA;
                st.colorOut = st.alphaOut = Reg_Prev;
                // Every stage sampling (in pairs), or every other one.
                st.map = (k & 1) != 0 || s % 2 == 0 ? s % 3 : TEX_MAP_NONE;
                st.coord = 1;
            }
            ChainStage pass = st;
            const bool pick = (kept && s == 0) || (!kept && (s + 1 == count || next(3) != 0));
            if (!pick && next(3) == 0)
            {
                // Its d passed on (a register's signed value held to the
                // clamp's range, or a row that is already a byte).
                st.color[0] = st.color[2] = CC_Zero;
                st.alpha[0] = st.alpha[2] = CA_Zero;
                pass = st;
            }
            else if (!pick)
            {
                st.colorScale = TevScale(next(3));
                st.colorOp = TevOp(next(2));
                pass = st;
            }
            else
            {
                const bool second = next(2) == 0;
                const TevColorArg want = kept ? CC_TexC : colorPicks[next(7)], other = colorOthers[next(6)];
                st.color[0] = second ? other : want;
                st.color[1] = second ? want : other;
                st.color[2] = second ? CC_One : CC_Zero;
                st.color[3] = CC_Zero;
                const TevAlphaArg wantAlpha = kept ? CA_TexA : alphaPicks[next(3)], otherAlpha = alphaOthers[next(4)];
                if (kept)
                {
                    st.map = 0;
                    st.coord = 0;
                    st.colorOut = Reg_0;
                    st.alphaOut = Reg_1;
                }
                st.alpha[0] = second ? otherAlpha : wantAlpha;
                st.alpha[1] = second ? wantAlpha : otherAlpha;
                // Konst alpha 1 on every pixel picks b; zero picks a.
                st.alpha[2] = second ? CA_Konst : CA_Zero;
                st.konstAlpha = second ? KSel_1 : KSel_K1_A;
                st.alpha[3] = CA_Zero;
                pass = st;
                pass.color[0] = pass.color[1] = pass.color[2] = CC_Zero;
                pass.color[3] = want;
                pass.alpha[0] = pass.alpha[1] = pass.alpha[2] = CA_Zero;
                pass.alpha[3] = wantAlpha;
                ++picks;
            }
            picked.stages.push_back(st);
            passed.stages.push_back(pass);
        }
        bool fused = false;
        u32 steps = 0;
        allowTevFused(false);
        allowAvx2(true);
        allowRowPicks(false);
        const std::vector<u8> want = drawChain(passed, fused, steps);
        const std::vector<u8> worked = drawChain(picked, fused, steps);
        allowRowPicks(true);
        struct Form
        {
            const Chain& chain;
            bool avx2;
            const char* name;
        };
        for (const Form& f : {Form{picked, true, "picked"}, Form{passed, true, "passed on"}, Form{picked, false, "SSE2 picked"},
                              Form{passed, false, "SSE2 passed on"}})
        {
            allowAvx2(f.avx2);
            EXPECT_TRUE(want == drawChain(f.chain, fused, steps)) << "chain " << k << " (" << count << " stages): " << f.name << " differs";
        }
        allowAvx2(true);
        allowTevFused(true);
        EXPECT_TRUE(want == worked) << "chain " << k << " (" << count << " stages): picks worked out and passed on differ";
    }
    EXPECT_GT(picks, 100u);
}

// A stage passing a register's own lanes on into themselves with no bias,
// where they already hold values within its clamp's range, leaves them (and
// the rows they read) as they are: the same bytes as each such lane worked
// out, with and without the host's wider vectors. Starting values and
// results in and out of the byte range, passes that must clamp, a lane kept
// while it reads a picked texture row that later stages sample into again,
// a kept lane as the shaded colour, and one half of a stage kept while the
// other picks a row or is worked out.
TEST(GxTev, StagesPassingLanesOnUnchangedLeaveThem)
{
    using namespace gx;
    // Colour and alpha passed on from d, unclamped or clamped, into out.
    auto pass = [](TevColorArg d, TevAlphaArg ad, TevReg out, bool colorClamp, bool alphaClamp, u32 map) {
        ChainStage st = chainStage(CC_Zero, CC_Zero, CC_Zero, d, CA_Zero, CA_Zero, CA_Zero, ad, map);
        st.colorOut = st.alphaOut = out;
        st.colorClamp = colorClamp;
        st.alphaClamp = alphaClamp;
        // Other texels than the pick's (an I8 map of the same texels at the
        // same places would sample the pick's red).
        st.coord = 1;
        return st;
    };
    // The texture picked whole (c zero), into Prev.
    const ChainStage pick = chainStage(CC_TexC, CC_C1, CC_Zero, CC_Zero, CA_TexA, CA_A2, CA_Zero, CA_Zero, 0);
    // Texture less colour, unclamped: negative results.
    ChainStage subtract = chainStage(CC_TexC, CC_RasC, CC_Half, CC_Zero, CA_TexA, CA_RasA, CA_Konst, CA_Zero, 0);
    subtract.colorOp = subtract.alphaOp = TevOp_Sub;
    subtract.colorClamp = subtract.alphaClamp = false;
    subtract.colorOut = subtract.alphaOut = Reg_1;
    // A register lerped with other texels, into Prev (nothing added, so no lane saturates).
    auto showOf = [](TevColorArg c, TevAlphaArg a) {
        ChainStage st = chainStage(c, CC_TexC, CC_Half, CC_Zero, a, CA_TexA, CA_Konst, CA_Zero, 1);
        st.coord = 1;
        return st;
    };
    const ChainStage show = showOf(CC_CPrev, CA_APrev), showOne = showOf(CC_C1, CA_A1);
    ChainStage pickColorPassAlpha = pick;
    pickColorPassAlpha.alpha[0] = CA_Zero;
    pickColorPassAlpha.alpha[3] = CA_APrev;
    ChainStage passColorPickAlpha = pass(CC_CPrev, CA_Zero, Reg_Prev, true, true, 2);
    passColorPickAlpha.alpha[0] = CA_TexA;
    ChainStage passColorWorkAlpha = pass(CC_CPrev, CA_APrev, Reg_Prev, true, true, 2);
    passColorWorkAlpha.alpha[0] = CA_TexA;
    passColorWorkAlpha.alpha[1] = CA_RasA;
    passColorWorkAlpha.alpha[2] = CA_Konst;
    const std::vector<std::vector<ChainStage>> chains = {
        // Prev starts signed in its colour (must clamp) and a byte in alpha.
        {pass(CC_CPrev, CA_APrev, Reg_Prev, true, true, TEX_MAP_NONE), show},
        // Register 0's signed start values, unclamped and clamped.
        {pass(CC_C0, CA_A0, Reg_0, false, false, TEX_MAP_NONE), pass(CC_C0, CA_A0, Reg_0, true, true, TEX_MAP_NONE),
         chainStage(CC_Zero, CC_Zero, CC_Zero, CC_C0, CA_Zero, CA_Zero, CA_Zero, CA_A0, TEX_MAP_NONE)},
        {pass(CC_C0, CA_A0, Reg_0, false, false, TEX_MAP_NONE), showOf(CC_C0, CA_A0), pass(CC_CPrev, CA_APrev, Reg_Prev, false, false, TEX_MAP_NONE)},
        // Negative results: clamped by the first pass, kept by the second.
        {subtract, pass(CC_C1, CA_A1, Reg_1, false, false, 1), pass(CC_C1, CA_A1, Reg_1, true, true, 2),
         pass(CC_C1, CA_A1, Reg_1, false, true, TEX_MAP_NONE), showOne},
        // A picked texture row kept over four stages sampling into every set of rows, then read.
        {pick, pass(CC_CPrev, CA_APrev, Reg_Prev, true, true, 1), pass(CC_CPrev, CA_APrev, Reg_Prev, false, true, 2),
         pass(CC_CPrev, CA_APrev, Reg_Prev, true, false, 0), pass(CC_CPrev, CA_APrev, Reg_Prev, true, true, 1), show},
        // Kept to the end: the picked row is the shaded colour.
        {pick, pass(CC_CPrev, CA_APrev, Reg_Prev, true, true, 1)},
        {pick, pass(CC_CPrev, CA_APrev, Reg_Prev, false, false, TEX_MAP_NONE)},
        // One half kept, the other picked or worked out.
        {show, pickColorPassAlpha, passColorPickAlpha, passColorWorkAlpha, show},
        {subtract, pickColorPassAlpha, passColorWorkAlpha, pass(CC_CPrev, CA_APrev, Reg_Prev, true, true, 0)},
    };
    allowTevFused(false);
    for (size_t i = 0; i < chains.size(); ++i)
    {
        Chain chain{chains[i], false};
        chain.shiftedCoord = true;
        bool fused = false;
        u32 steps = 0;
        allowAvx2(true);
        allowRowPicks(false);
        const std::vector<u8> want = drawChain(chain, fused, steps);
        allowRowPicks(true);
        for (const bool avx2 : {true, false})
        {
            allowAvx2(avx2);
            EXPECT_TRUE(want == drawChain(chain, fused, steps)) << "chain " << i << (avx2 ? "" : " (SSE2)") << ": kept and worked out differ";
        }
    }
    allowAvx2(true);
    allowTevFused(true);
}

// The last stage's lerps by a c of one value on every pixel, with an a or
// b of one value or zero, worked out by the run's write as it packs the
// pixels: the same bytes as each lerp worked out into its rows, and as every
// pixel written alone through the general blend, replaced and blended, with
// and without the host's wider vectors. Lerps of a register's own lanes, of
// texels, of signed unclamped results (their low bytes), of nothing but
// values, a single stage over a colour that varies on some quads, a lane
// whose x is the register alpha the same stage writes over (worked out as
// before) or leaves, and a last alpha that still needs its clamp.
TEST(GxTev, LastStageLerpsWorkedOutByTheWrite)
{
    using namespace gx;
    const ChainStage modulate = chainStage(CC_Zero, CC_TexC, CC_RasC, CC_Zero, CA_Zero, CA_TexA, CA_RasA, CA_Zero, 0);
    ChainStage signedFirst = chainStage(CC_TexC, CC_RasC, CC_Half, CC_Zero, CA_TexA, CA_RasA, CA_Konst, CA_Zero, 0);
    signedFirst.colorOp = signedFirst.alphaOp = TevOp_Sub;
    signedFirst.colorClamp = signedFirst.alphaClamp = false;
    auto last = [](TevColorArg a, TevColorArg b, TevColorArg c, TevAlphaArg aa, TevAlphaArg ab, TevAlphaArg ac, u32 map) {
        ChainStage st = chainStage(a, b, c, CC_Zero, aa, ab, ac, CA_Zero, map);
        st.coord = 1;
        st.konstColor = KSel_K3;
        st.konstAlpha = KSel_K2_A;
        return st;
    };
    // Register 2's colour by register 1's alpha, the alpha kept.
    ChainStage byRegisters = last(CC_CPrev, CC_C2, CC_A1, CA_Zero, CA_Zero, CA_Zero, TEX_MAP_NONE);
    byRegisters.alpha[3] = CA_APrev;
    // The alpha register as a, written over by the same stage's alpha, or not.
    ChainStage overAlpha = last(CC_APrev, CC_C0, CC_A1, CA_TexA, CA_RasA, CA_Konst, 2);
    ChainStage besideAlpha = overAlpha;
    besideAlpha.alphaOut = Reg_1;
    // An alpha left signed by its subtraction: the shaded colour's clamp.
    ChainStage signedAlpha = last(CC_CPrev, CC_Konst, CC_A1, CA_TexA, CA_RasA, CA_Konst, 0);
    signedAlpha.alpha[3] = CA_APrev;
    signedAlpha.alphaOp = TevOp_Sub;
    signedAlpha.alphaClamp = false;
    const std::vector<std::vector<ChainStage>> chains = {
        {modulate, byRegisters},
        {modulate, last(CC_Zero, CC_TexC, CC_Konst, CA_Zero, CA_TexA, CA_Konst, 1)},
        {last(CC_Zero, CC_TexC, CC_RasC, CA_Zero, CA_TexA, CA_RasA, 0)},
        {signedFirst, last(CC_CPrev, CC_Konst, CC_A1, CA_APrev, CA_Konst, CA_RasA, TEX_MAP_NONE)},
        {modulate, last(CC_Zero, CC_C1, CC_A1, CA_Zero, CA_A2, CA_Konst, TEX_MAP_NONE)},
        {modulate, last(CC_C1, CC_Konst, CC_RasA, CA_A0, CA_Konst, CA_RasA, 2)},
        {modulate, overAlpha},
        {modulate, besideAlpha},
        {signedFirst, signedAlpha},
    };
    allowTevFused(false);
    for (size_t i = 0; i < chains.size(); ++i)
        for (const bool extremes : {false, true})
            for (const bool blended : {false, true})
            {
                Chain chain{chains[i], false};
                chain.shiftedCoord = true;
                chain.extremes = extremes;
                chain.blended = blended;
                auto draw = [&chain](bool avx2) {
                    bool fused = false;
                    u32 steps = 0;
                    allowAvx2(avx2);
                    return drawChain(chain, fused, steps);
                };
                allowWriteLerps(false);
                const std::vector<u8> want = draw(true);
                allowRunWrites(false);
                const std::vector<u8> alone = draw(true);
                allowRunWrites(true);
                allowWriteLerps(true);
                const std::string name = "chain " + std::to_string(i) + (extremes ? " (extremes)" : "") + (blended ? " blended" : "");
                EXPECT_TRUE(want == alone) << name << ": pixels written alone differ";
                EXPECT_TRUE(want == draw(true)) << name << ": the write's lerps differ";
                EXPECT_TRUE(want == draw(false)) << name << " (SSE2): the write's lerps differ";
            }
    allowAvx2(true);
    allowTevFused(true);
}

// Stages reading texture coordinates generated alike (the same type, source
// and matrix) read the first of them, worked out once per pixel: the same
// bytes as where each coordinate is generated apart from every other (from
// a coordinate set of its own holding the same values, through its matrix's
// values in a slot of its own). Coordinates alike and apart in each of type,
// source and matrix, with and without perspective, two I8 maps that are
// sampled together where their coordinates turn out alike.
TEST(GxTev, CoordinatesGeneratedAlikeSampleWhatTheirOwnWouldSample)
{
    using namespace gx;
    const f32 identity[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const f32 projective[3][4] = {{1.5f, 0.25f, 0, 0.1f}, {-0.5f, 1.25f, 0, 0.3f}, {0.1f, 0.05f, 0, 1}};
    const f32 stretch[3][4] = {{0.75f, 0, 0, 0.5f}, {0, 2, 0, -0.25f}, {0, 0, 1, 0}};
    struct Gen
    {
        TexGenType type;
        u32 source;  // the vertex's coordinate set
        u32 matrix;  // 0: projective, 1: stretch, TEX_MATRIX_IDENTITY
    };
    const Gen tex0 = {TexGen_Mtx2x4, 0, TEX_MATRIX_IDENTITY};
    const Gen tex1 = {TexGen_Mtx2x4, 1, TEX_MATRIX_IDENTITY};
    const Gen flat = {TexGen_Mtx2x4, 0, 0}, deep = {TexGen_Mtx3x4, 0, 0};
    const Gen stretched = {TexGen_Mtx2x4, 0, 1};
    // Coordinates 0, 1, 2; the first stage reads 1, the second 2.
    const Gen cases[][3] = {
        {tex0, tex0, tex0},      {tex0, tex0, tex1},       {flat, deep, deep},           {deep, flat, deep},
        {flat, stretched, flat}, {tex1, tex0, tex0},       {stretched, flat, stretched}, {tex1, tex1, tex0},
        {deep, deep, stretched}, {tex0, stretched, tex1},
    };
    u32 seed = 7;
    std::vector<u8> rgba(8 * 8 * 4), rgba2(8 * 8 * 4);
    for (u32 i = 0; i < rgba.size(); ++i)
    {
        seed = seed * 1103515245u + 12345u;
        rgba[i] = u8(seed >> 8);
        rgba2[i] = u8(seed >> 16);
    }
    const std::vector<u8> texels = tileI8(rgba, 8, 8), texels2 = tileI8(rgba2, 8, 8);
    auto draw = [&](const Gen (&gens)[3], bool own) {
        setup2D();
        gx::clearVertexDescriptors();
        gx::setVertexDescriptor(Attribute_Position, Input_Direct);
        gx::setVertexDescriptor(Attribute_Color0, Input_Direct);
        gx::setVertexDescriptor(Attribute_TexCoord0, Input_Direct);
        gx::setVertexFormat(Attribute_Position, 3, Component_F32, 0);
        for (u32 set = 0; set < 3; ++set)
        {
            gx::setVertexDescriptor(Attribute(Attribute_TexCoord0 + set), Input_Direct);
            gx::setVertexFormat(Attribute(Attribute_TexCoord0 + set), 2, Component_F32, 0);
        }
        TexObject objs[2];
        initTexObject(objs[0], texels.data(), u32(texels.size()), 8, 8, TexFmt_I8, Wrap_Repeat, Wrap_Repeat, false);
        initTexObject(objs[1], texels2.data(), u32(texels2.size()), 8, 8, TexFmt_I8, Wrap_Repeat, Wrap_Repeat, false);
        loadTexObject(objs[0], 0);
        loadTexObject(objs[1], 1);
        const f32(*const values[2])[4] = {projective, stretch};
        gx::loadTextureMatrix(projective, 0);
        gx::loadTextureMatrix(stretch, 1);
        gx::setTexGenCount(3);
        for (u32 c = 0; c < 3; ++c)
        {
            const Gen& g = gens[c];
            u32 matrix = g.matrix;
            if (own)
            {
                // The same values through a matrix no other coordinate uses.
                gx::loadTextureMatrix(g.matrix == TEX_MATRIX_IDENTITY ? identity : values[g.matrix], 5 + c);
                matrix = 5 + c;
            }
            gx::setTexCoordGen(c, g.type, TexGenSource(TexGenSrc_Tex0 + (own ? c : g.source)), matrix);
        }
        gx::setTevStageCount(2);
        gx::setTevOrder(0, 1, 0, Channel_Color0);
        gx::setTevColorIn(0, CC_Zero, CC_TexC, CC_RasC, CC_Zero);
        gx::setTevAlphaIn(0, CA_Zero, CA_TexA, CA_RasA, CA_Zero);
        gx::setTevOrder(1, 2, 1, Channel_Color0);
        gx::setTevColorIn(1, CC_CPrev, CC_TexC, CC_Half, CC_Zero);
        gx::setTevAlphaIn(1, CA_APrev, CA_TexA, CA_RasA, CA_Zero);
        const f32 quads[][4] = {{1, 1, 301, 21}, {10, 30, 27, 33}, {320, 40, 639, 160}};
        for (const auto& q : quads)
        {
            const f32 corner[4][2] = {{q[0], q[1]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[3]}};
            gx::begin(Primitive_Quads, 4);
            for (u32 i = 0; i < 4; ++i)
            {
                const f32 u = corner[i][0] / 97.0f, v = corner[i][1] / 61.0f;
                const f32 sets[2][2] = {{u, v}, {1.7f - v, u * 0.6f + 0.2f}};
                gx::vertexPosition(corner[i][0], corner[i][1], 0.5f);
                gx::vertexColor(i == 2 ? 0x80FF40C0u : 0xFFFFFFFFu);
                for (u32 set = 0; set < 3; ++set)
                {
                    // Apart, coordinate c reads set c, holding what its source holds.
                    const f32* st = sets[own ? gens[set].source : (set < 2 ? set : 0)];
                    gx::vertexTexCoord(st[0], st[1]);
                }
            }
            gx::end();
        }
        const u8* bytes = efbColorBytes();
        return std::vector<u8>(bytes, bytes + EFB_WIDTH * EFB_HEIGHT * 4);
    };
    for (u32 k = 0; k < std::size(cases); ++k)
        for (const bool avx2 : {true, false})
        {
            allowAvx2(avx2);
            const std::vector<u8> alike = draw(cases[k], false);
            // Three coordinates alike: only the first is worked out.
            if (k == 0)
            {
                EXPECT_EQ(context().program.coordsUsed, 1u);
            }
            EXPECT_TRUE(alike == draw(cases[k], true)) << "case " << k << (avx2 ? "" : " without AVX2");
        }
    allowAvx2(true);
}
