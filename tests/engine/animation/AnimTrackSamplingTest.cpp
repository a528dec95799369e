// Sampling a track's keys at fractional frames through the per-bone cache of
// three decoded keys, the weighted accumulation into the bones, and the
// frame lookups of patch-template records. Tracks are cooked by the
// animation cooker from short sources; every value below is exact in the
// quantised keys (positions up to 16, scales up to 8).

#include "AnimTestSupport.h"
#include "engine/animation/AnimTrack.h"

#include <gtest/gtest.h>

using namespace QAN;

namespace
{

const char* const s_samplingSource = "endFrame 59\n"
                                     "maxima 4 16 8\n"
                                     // bone 0: x from 0 at frame 0 to 10 at frame 10, linear
                                     "bone\npas 0 0 0 0 1 1\npas 10 0 10 0 1 1\n"
                                     // bone 1: a single key at frame 7
                                     "bone\npas 7 1 3 2 1 1\n"
                                     // bone 2: depth and alpha only
                                     "bone\nzal 0 0 0\nzal 10 1 255\n"
                                     // bone 3: a mirrored scale
                                     "bone\npas 0 0 0 0 4 -4\n"
                                     // bone 4: keys at 0, 20 and 40 (x 1, 2, 3)
                                     "bone\npas 0 0 1 0 1 1\npas 20 0 2 0 1 1\npas 40 0 3 0 1 1\n"
                                     // bone 5: eased by its first key's curve (QuadOut)
                                     "bone\npas 0 0 0 0 1 1 3\npas 10 0 10 0 1 1\n"
                                     "bml 0 bank first\n"
                                     "bml 30 bank second\n";

// A track with the cache its player would keep for it.
struct Sampler
{
    Sampler()
    {
        EXPECT_TRUE(QANTest::readAnim(QANTest::cookAnim(s_samplingSource), track));
        cache.resize(3u * track.m_bonesList.size());
        reset(0);
    }
    // What the player does when the track of the slot changes; the hints
    // keep whatever they held.
    void reset(u32 hint)
    {
        for (AnimTrackBonePASCut& entry : cache)
        {
            entry.m_frame = -1.f;
            entry.OriginalTrackIndex = hint;
        }
    }
    AnimTrackBone at(u32 bone, f32 frame)
    {
        AnimTrackBone out;
        EXPECT_TRUE(track.fillTrackAtIndex(out, &cache[3u * bone], track.m_bonesList[bone], frame));
        return out;
    }
    AnimTrack track;
    SafeArray<AnimTrackBonePASCut> cache;
};

} // namespace

TEST(AnimTrackSampling, KeysInterpolateHoldAndWrap)
{
    const struct
    {
        u32 bone;
        f32 frame;
        f32 x, y, angle;
        // The cache reset first with this search hint (0 keeps the cache).
        u32 resetHint;
    } rows[] = {
        {0, 5.f, 5.f, 0.f, 0.f, 0},          {0, 0.f, 0.f, 0.f, 0.f, 1},
        {0, 10.f, 10.f, 0.f, 0.f, 1},        {0, 12.f, 10.f, 0.f, 0.f, 1},
        {1, 0.f, 3.f, 2.f, 1.f, 1},          {1, 7.f, 3.f, 2.f, 1.f, 0},
        {1, 30.f, 3.f, 2.f, 1.f, 0},         {4, 30.f, 2.5f, 0.f, 0.f, 1},
        // a hint far beyond the keys is ignored, not wrapped around
        {4, 30.f, 2.5f, 0.f, 0.f, 0xFFFFFFFEu}, {4, 70000.f, 3.f, 0.f, 0.f, 1},
        {4, -3.f, 1.f, 0.f, 0.f, 1},
        // 10 x (1 - (1 - 0.5)^2)
        {5, 5.f, 7.5f, 0.f, 0.f, 1},
    };
    Sampler s;
    for (const auto& row : rows)
    {
        if (row.resetHint)
            s.reset(row.resetHint);
        const AnimTrackBone b = s.at(row.bone, row.frame);
        EXPECT_NEAR(b.m_PosLocal.m_x, row.x, 1e-5f) << "bone " << row.bone << " frame " << row.frame;
        EXPECT_NEAR(b.m_PosLocal.m_y, row.y, 1e-5f) << "bone " << row.bone << " frame " << row.frame;
        EXPECT_NEAR(b.m_AngleLocal, row.angle, 1e-5f) << "bone " << row.bone << " frame " << row.frame;
    }

    // Inside the cached span the keys are not read again: spoil the second
    // key of bone 0 and the cached pair still answers.
    s.reset(1);
    EXPECT_NEAR(s.at(0, 5.f).m_PosLocal.m_x, 5.f, 1e-5f);
    const u32 second = s.track.m_bonesList[0].m_trackPASIndex + 1u;
    const s16 kept = s.track.m_trackListPAS.m_data[second].m_PosLocalX;
    s.track.m_trackListPAS.m_data[second].m_PosLocalX = 0;
    EXPECT_NEAR(s.at(0, 5.5f).m_PosLocal.m_x, 5.5f, 1e-5f);
    s.track.m_trackListPAS.m_data[second].m_PosLocalX = kept;

    // Playing on to the last key and wrapping to frame 0: the cached keys no
    // longer hold the frame and the search refills from the first key.
    EXPECT_NEAR(s.at(4, 45.f).m_PosLocal.m_x, 3.f, 1e-5f);
    EXPECT_NEAR(s.at(4, 0.f).m_PosLocal.m_x, 1.f, 1e-5f);
    EXPECT_EQ(s.cache[3u * 4].m_frame, 0.f);
    EXPECT_EQ(s.cache[3u * 4 + 1].m_frame, 20.f);
}

TEST(AnimTrackSampling, DepthAndAlphaInterpolateLinearly)
{
    Sampler s;
    const AnimTrackBone b = s.at(2, 5.5f);
    EXPECT_NEAR(b.m_Alpha, 0.55f, 1e-5f);
    EXPECT_NEAR(b.m_Zorder, 0.55f, 1e-5f);
    // Position, angle and scale stay as prepared: the bone has no such keys.
    EXPECT_EQ(b.m_Scale, Vec2d(1.f, 1.f));
    // At and after the last key its values hold.
    EXPECT_NEAR(s.at(2, 40.f).m_Alpha, 1.f, 1e-5f);
    // A bone without any key is refused and left as it was.
    AnimTrack empty;
    ASSERT_TRUE(QANTest::readAnim(QANTest::cookAnim("endFrame 9\nmaxima 1 1 1\nbone\n"), empty));
    AnimTrackBone untouched;
    untouched.m_Alpha = 0.25f;
    AnimTrackBonePASCut cache[3];
    EXPECT_FALSE(empty.fillTrackAtIndex(untouched, cache, empty.m_bonesList[0], 3.f));
    EXPECT_EQ(untouched.m_Alpha, 0.25f);
}

TEST(AnimTrackSampling, AccumulationWeightsScalesAndMasks)
{
    const struct
    {
        f32 percent;
        int isMain;
        Vec2d scale;
    } rows[] = {
        {0.5f, 0, Vec2d(2.f, 2.f)},  // |4|^0.5 and |-4|^0.5
        {0.5f, 1, Vec2d(2.f, -2.f)}, // the main frame takes the track's sign
        {1.f, 0, Vec2d(4.f, -4.f)},  // full weight multiplies directly
    };
    for (const auto& row : rows)
    {
        Sampler s;
        SafeArray<AnimBoneDyn> bones;
        bones.resize(s.track.m_bonesList.size());
        for (AnimBoneDyn& d : bones)
            d = AnimBoneDyn();
        bones[1].m_PosLocal = Vec2d(1.f, 1.f);
        bones[2].m_Zorder = 0.5f;
        s.track.ComputeAnimFrame(nullptr, &bones, s.cache, 7.f, row.percent, row.isMain, nullptr, 0);
        EXPECT_NEAR(bones[3].m_Scale.m_x, row.scale.m_x, 1e-5f) << row.percent << " main " << row.isMain;
        EXPECT_NEAR(bones[3].m_Scale.m_y, row.scale.m_y, 1e-5f) << row.percent << " main " << row.isMain;
        EXPECT_NEAR(bones[1].m_PosLocal.m_x, 1.f + 3.f * row.percent, 1e-5f);
        EXPECT_NEAR(bones[1].m_AngleLocal, row.percent, 1e-5f);
        // Only the main frame info adds depth.
        EXPECT_NEAR(bones[2].m_Zorder, 0.5f + (row.isMain ? 0.7f : 0.f), 1e-5f);
    }

    // A bone whose mask char is 0 is left alone although the track has keys.
    Sampler s;
    SafeArray<AnimBoneDyn> bones;
    bones.resize(s.track.m_bonesList.size());
    for (AnimBoneDyn& d : bones)
        d = AnimBoneDyn();
    SafeArray<char> mask;
    for (char c : {1, 0, 1, 1, 1, 1})
        mask.push_back(c);
    s.track.ComputeAnimFrame(nullptr, &bones, s.cache, 7.f, 1.f, 1, &mask, 0);
    EXPECT_EQ(bones[1].m_PosLocal, Vec2d(0.f, 0.f));
    EXPECT_NEAR(bones[0].m_PosLocal.m_x, 7.f, 1e-5f);
}

TEST(AnimTrackSampling, RecordInForceRoundsTheFrame)
{
    Sampler s;
    const struct
    {
        f32 frame;
        const char* patch; // null: no record
    } rows[] = {{29.4f, "first"}, {29.5f, "second"}, {0.f, "first"}, {-0.4f, "first"}, {-0.6f, nullptr}, {900.f, "second"}};
    for (const auto& row : rows)
    {
        const AnimTrackBML* bml = s.track.GetAnimBMLFrame(row.frame);
        if (!row.patch)
        {
            EXPECT_EQ(bml, nullptr) << row.frame;
            continue;
        }
        ASSERT_NE(bml, nullptr) << row.frame;
        EXPECT_EQ(bml->m_templateRefs[0].m_patchName, StringID(row.patch)) << row.frame;
    }
    EXPECT_EQ(s.track.GetAnimPolylineFrame(3.f), nullptr);
}
