/*
 * Exercises volume, pitch, filter and aux-send routing, then the decibel tables and biquad
 * arithmetic underneath, against hand-worked numbers or a recomputation in double precision. A
 * child is linked to a group and the group to a parent; updateRouting then combines the chain and
 * hands the results to the child's virtual setters, which the test subclass overrides to keep
 * them. Update flags decide what gets handed over, so tests count deliveries as well as compare
 * values. Fades advance when updateFade is called with a time step, so no test waits on a clock.
 * Setters given a duration of 0 take effect at once, which is how starting states are prepared.
 */
#include "AuloTestSupport.h"

#include "AuloEngine/Engine/Engine.h"
#include "AuloEngine/Routing/BiquadParams.h"
#include "AuloEngine/Routing/RoutingChild.h"
#include "AuloEngine/Routing/RoutingGroup.h"
#include "AuloEngine/Routing/Volume.h"
#include "platform/ax/ax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace aulo;

namespace
{

// Records what the voice would be told.
class RecordingChild : public RoutingChild
{
public:
    // One entry is added per call, so the vector's size shows how often a volume was sent and not
    // just the last one. The bool is ignored here.
    void internalSetDecibelVolume(f32 dB, bool) override { volumes.push_back(dB); }
    void internalSetRoutingFilterParams(const FilterParams& params) override { filters.push_back(params); }
    void internalSetPitch(f32 pitch) override { pitches.push_back(pitch); }
    // Empties the recordings but leaves the routing state and update flags alone, so the next
    // updateRouting shows what is newly sent.
    void clear()
    {
        volumes.clear();
        filters.clear();
        pitches.clear();
    }
    std::vector<f32> volumes;
    std::vector<FilterParams> filters;
    std::vector<f32> pitches;
};

// The filter's gain at normalised angular frequency w; the feedback terms are
// stored negated, hence the minus signs in the denominator.
f64 biquadGain(const BiquadParams& p, f64 w)
{
    // A point on the unit circle: at w = 0 both delays are 1 and the gain is (b0 + b1 + b2) / (1 -
    // a1 - a2); at w = pi, the top of the band, z1 is -1 and z2 is 1.
    const std::complex<f64> z1 = std::polar(1.0, -w);
    const std::complex<f64> z2 = z1 * z1;
    const std::complex<f64> num = p.getB0() + p.getB1() * z1 + p.getB2() * z2;
    const std::complex<f64> den = 1.0 - p.getA1() * z1 - p.getA2() * z2;
    return std::abs(num / den);
}

} // namespace

TEST(AuloRouting, ChildClampsToItsRangesAndFlagsOnlyRealChanges)
{
    struct Case
    {
        f32 dB, pitch;
        f32 storedDb, storedPitch;
        u32 flags;
    };
    // Volume is held to -96..0 dB and pitch to 0.1..1.5. A flag depends on the value after
    // clamping: 5 dB becomes 0 dB, which a new child already has, so the second row flags pitch
    // alone.
    const Case cases[] = {
        {-120.0f, 1.0f, -96.0f, 1.0f, RoutingChild::updateVolume},
        {5.0f, 2.0f, 0.0f, 1.5f, RoutingChild::updatePitch},
        {-6.5f, 0.05f, -6.5f, 0.1f, RoutingChild::updateVolume | RoutingChild::updatePitch},
        {0.004f, 1.000004f, 0.0f, 1.0f, 0u}, // below one step: no change
    };
    for (const Case& c : cases)
    {
        // A new child for each row, because the flags are compared as a whole and must start from
        // the defaults.
        RecordingChild child;
        child.setDecibelVolume(c.dB);
        child.setPitch(c.pitch);
        EXPECT_NEAR(child.getDecibelVolume(), c.storedDb, 1e-4f) << c.dB;
        EXPECT_NEAR(child.getPitch(), c.storedPitch, 1e-5f) << c.pitch;
        EXPECT_EQ(child.getUpdateFlags(), c.flags) << c.dB << " " << c.pitch;
    }

    RecordingChild child;
    child.setRoutingFilterParams(FilterParams());
    EXPECT_EQ(child.getUpdateFlags(), 0u) << "the default filter is no change";
    child.setRoutingFilterParams(FilterParams(FilterParams::lowPass, 1000.0f, 1.0f));
    EXPECT_EQ(child.getUpdateFlags(), static_cast<u32>(RoutingChild::updateFilter));
}

TEST(AuloRouting, StepValuesSaturateOnAnyFloat)
{
    // Cooked frequencies reach the filter unchecked: values beyond s32 steps,
    // infinities and NaN land on the range's ends, never on a wrapped cast.
    struct Case
    {
        f32 hz;
        f32 stored;
    };
    // NaN goes to the lower end. The stored value is compared exactly, so a NaN kept by mistake
    // would fail as well, being unequal to everything.
    const Case cases[] = {
        {1000.0f, 1000.0f},
        {2.2e8f, FilterParams::ms_maxFrequency},
        {-2.2e8f, FilterParams::ms_minFrequency},
        {INFINITY, FilterParams::ms_maxFrequency},
        {-INFINITY, FilterParams::ms_minFrequency},
        {NAN, FilterParams::ms_minFrequency},
        {0.0f, FilterParams::ms_minFrequency},
    };
    for (const Case& c : cases)
    {
        const FilterParams params(FilterParams::lowPass, c.hz, 1.0f);
        EXPECT_EQ(params.getFrequency(), c.stored) << c.hz;
    }
    // Floats just below 2^31 are 128 apart, so the largest one that fits an s32 is 2147483648 -
    // 128 = 2147483520. The lower limit, -2^31, is itself a float and is reached exactly.
    EXPECT_EQ(Calcs::saturateToS32(3.0e9f), 2147483520);
    EXPECT_EQ(Calcs::saturateToS32(-3.0e9f), -2147483647 - 1);
    // Values within range lose their fraction towards zero: -7.9 gives -7, not -8.
    EXPECT_EQ(Calcs::saturateToS32(-7.9f), -7);
}

TEST(AuloRouting, UpdateCombinesTheChildWithTheGroupChainAndClearsFlags)
{
    SoftwareRoutingGroup master;
    SoftwareRoutingGroup music;
    music.setParentGroup(&master);
    master.setDecibelVolume(-2.0f, 0.0f);
    master.setPitch(1.2f, 0.0f);
    master.setFilterParams(FilterParams(FilterParams::lowPass, 4000.0f, 1.0f), 0.0f);
    music.setDecibelVolume(-3.0f, 0.0f);
    music.setPitch(0.5f, 0.0f);
    music.setFilterParams(FilterParams(FilterParams::lowPass, 8000.0f, 1.0f), 0.0f);

    RecordingChild child;
    child.setRoutingGroup(&music);
    child.setDecibelVolume(-6.0f);
    child.setPitch(0.8f);
    child.setRoutingFilterParams(FilterParams(FilterParams::lowPass, 6000.0f, 2.0f));
    child.updateRouting(false);
    ASSERT_EQ(child.volumes.size(), 1u);
    // Decibels add along the chain: -6 (child) - 3 (music) - 2 (master) = -11. Pitches are factors
    // and multiply instead: 0.8 * 0.5 * 1.2 = 0.48.
    EXPECT_NEAR(child.volumes[0], -11.0f, 1e-4f);
    ASSERT_EQ(child.pitches.size(), 1u);
    EXPECT_NEAR(child.pitches[0], 0.8f * 0.5f * 1.2f, 1e-5f);
    ASSERT_EQ(child.filters.size(), 1u);
    EXPECT_EQ(child.filters[0].getFrequency(), 4000.0f) << "the lowest low-pass of the chain wins";
    EXPECT_EQ(child.getUpdateFlags(), 0u);

    // Nothing changed: the groups were told their children are up to date.
    master.resetRoutingUpdateFlags();
    music.resetRoutingUpdateFlags();
    // Drops the first delivery, so that empty vectors after the next update mean nothing was sent.
    child.clear();
    child.updateRouting(false);
    EXPECT_TRUE(child.volumes.empty() && child.pitches.empty() && child.filters.empty());

    // A change at the top reaches the child through the chain's flags.
    master.setDecibelVolume(-10.0f, 0.0f);
    // Asked of music although master was changed: the query has to look up through the parents.
    // Volume and pitch are tracked apart, so the pitch is not sent again.
    EXPECT_TRUE(music.childrenNeedVolumeUpdate());
    EXPECT_FALSE(music.childrenNeedPitchUpdate());
    child.updateRouting(false);
    ASSERT_EQ(child.volumes.size(), 1u);
    // The whole sum is sent anew, not the difference: -6 - 3 - 10 = -19.
    EXPECT_NEAR(child.volumes[0], -19.0f, 1e-4f);
    EXPECT_TRUE(child.pitches.empty());

    // Without a group, the child's own values; force sends them all.
    RecordingChild alone;
    alone.setDecibelVolume(-4.0f);
    // Only the volume was set, yet force also delivers one pitch and one filter, both still at
    // their defaults.
    alone.updateRouting(true);
    ASSERT_EQ(alone.volumes.size(), 1u);
    EXPECT_NEAR(alone.volumes[0], -4.0f, 1e-4f);
    EXPECT_EQ(alone.pitches.size(), 1u);
    EXPECT_EQ(alone.filters.size(), 1u);
}

TEST(AuloRouting, SendsSharePowerWithTheDryPath)
{
    struct Case
    {
        f32 sends[3];
        f32 expected[3];
        f32 master;
    };
    // The dry level is the root of the power the sends leave over: 0.3 and 0.4 use 0.09 + 0.16 =
    // 0.25, leaving sqrt(0.75). When the sends exceed a power of 1 they are scaled down to it: 0.8
    // and 0.8 make 1.28, and 0.8 / sqrt(1.28) = 0.7071, with no dry signal.
    const Case cases[] = {
        {{0.8f, 0.8f, 0.0f}, {0.70710677f, 0.70710677f, 0.0f}, 0.0f},
        {{0.3f, 0.0f, 0.4f}, {0.3f, 0.0f, 0.4f}, std::sqrt(0.75f)},
        {{0.6f, 0.8f, 0.0f}, {0.6f, 0.8f, 0.0f}, 0.0f}, // exactly 1: kept, dry silent
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f},
    };
    for (const Case& c : cases)
    {
        RecordingChild child;
        child.internalSetSendToAux(c.sends);
        for (u32 aux = 0; aux < 3; ++aux)
            EXPECT_NEAR(child.getLinearVolumeToAux(aux), c.expected[aux], 1e-5f) << c.sends[0] << "," << c.sends[1];
        // Looser than the check on the sends, because a root near zero magnifies rounding: an
        // error of 1e-7 in the remaining power becomes about 3e-4 in the level.
        EXPECT_NEAR(child.getToMasterLinearVolume(), c.master, 1e-3f) << c.sends[0] << "," << c.sends[1];
    }
}

TEST(AuloRouting, GroupSendsReachChildrenThroughTheEngineAuxManager)
{
    aulotest::AuloUp up;
    EXPECT_NE(Volume::singleton(), nullptr) << "the loudness tables come with the engine";
    // Created before any group sets a send, since the sends are handled through this manager.
    Engine::singleton()->createAuxManager(3);
    SoftwareRoutingGroup parent;
    SoftwareRoutingGroup group;
    group.setParentGroup(&parent);
    parent.setSendToAux(0, 0.5f, 0.0f);
    group.setSendToAux(0, 0.3f, 0.0f);
    group.setSendToAux(1, 0.9f, 0.0f);
    // Sends add up along the chain, unlike pitches: 0.5 from the parent and 0.3 of its own make
    // 0.8.
    EXPECT_NEAR(group.getSendToAuxFactor(0), 0.8f, 1e-6f);
    group.setSendToAux(1, 1.4f, 0.0f);
    EXPECT_EQ(group.getSendToAuxFactor(1), 1.0f) << "a sum is capped at 1";

    RecordingChild child;
    child.setRoutingGroup(&group);
    child.updateRouting(false);
    // 0.8 and 1.0: power 1.64, normalised, dry silent.
    const f32 norm = std::sqrt(1.64f);
    EXPECT_NEAR(child.getLinearVolumeToAux(0), 0.8f / norm, 1e-5f);
    EXPECT_NEAR(child.getLinearVolumeToAux(1), 1.0f / norm, 1e-5f);
    EXPECT_EQ(child.getToMasterLinearVolume(), 0.0f);
}

TEST(AuloRouting, GroupFadesOnlyInsideTheDurationWindowAndMoveLinearlyInDecibels)
{
    // The window excludes its ends: 0.01 and 100 are applied at once, just like 0 and 250. The
    // stored volume is clamped to -96 dB on this path too.
    for (f32 duration : {0.0f, 0.01f, 100.0f, 250.0f})
    {
        SoftwareRoutingGroup group;
        group.setDecibelVolume(-120.0f, duration);
        EXPECT_FALSE(group.isFadingVolume()) << duration;
        EXPECT_EQ(group.getOwnDecibelVolume(), -96.0f) << duration;
    }

    // The steps of 0.3 do not divide the 0.5 duration: the second reaches 0.6, and the fade must
    // stop on its target instead of running past it.
    for (f32 dt : {0.1f, 0.05f, 0.125f, 0.3f})
    {
        SoftwareRoutingGroup group;
        group.setDecibelVolume(-20.0f, 0.0f);
        // The first call sets the start at once; this one fades from there. With dt 0.125 the
        // volume goes -30, -40, -50, -60.
        group.setDecibelVolume(-60.0f, 0.5f);
        ASSERT_TRUE(group.isFadingVolume());
        EXPECT_EQ(group.getOwnDecibelVolume(), -20.0f) << "a fade starts from the current value";
        f32 time = 0.0f;
        while (group.isFadingVolume())
        {
            group.updateFade(dt);
            time += dt;
            const f32 expected = time >= 0.5f ? -60.0f : -20.0f - 40.0f * time / 0.5f;
            EXPECT_NEAR(group.getOwnDecibelVolume(), expected, 0.011f) << "dt " << dt << " t " << time;
        }
        EXPECT_EQ(group.getOwnDecibelVolume(), -60.0f);
    }

    // A setting applied at once stops a fade in progress.
    SoftwareRoutingGroup group;
    group.setPitch(0.5f, 2.0f);
    group.updateFade(0.5f);
    // A quarter of the 2.0 duration has passed, so the pitch is a quarter of the way from 1.0 to
    // 0.5: 1 - 0.5 * 0.25 = 0.875.
    EXPECT_NEAR(group.getOwnPitch(), 0.875f, 1e-3f);
    group.setPitch(1.3f, 0.0f);
    EXPECT_FALSE(group.isFadingPitch());
    // A further step after the immediate setting: if the old fade were still running, it would
    // overwrite 1.3.
    group.updateFade(0.5f);
    EXPECT_NEAR(group.getOwnPitch(), 1.3f, 1e-3f);
}

TEST(AuloRouting, LowPassFadingToOffOpensExponentiallyAndTurnsOffAtTheEnd)
{
    const FilterParams from(FilterParams::lowPass, 200.0f, 2.0f);
    SoftwareRoutingGroup group;
    group.setFilterParams(from, 0.0f);
    // The default parameters mean off, which has no frequency to aim at. The fade therefore heads
    // for the low-pass's inactive form, 12800 Hz at quality 0.55, and switches the type near the
    // end.
    group.setFilterParams(FilterParams(), 1.0f);
    for (int step = 1; step <= 100; ++step)
    {
        group.updateFade(0.01f);
        const f32 t = 0.01f * static_cast<f32>(step);
        const FilterParams now = group.getOwnFilterParams();
        // Steps within 1e-4 of 0.99 are checked by neither branch, as the summed float time may
        // fall on either side of the switch.
        if (t < 0.99f - 1e-4f)
        {
            ASSERT_EQ(now.getType(), FilterParams::lowPass) << t;
            // Equal times multiply the frequency by equal ratios. The whole span is a factor of
            // 64, so halfway gives 200 * 8 = 1600 Hz, where a linear fade would be at 6500.
            const f32 hz = 200.0f * std::pow(12800.0f / 200.0f, t);
            EXPECT_NEAR(now.getFrequency(), hz, hz * 1e-3f + 0.1f) << t;
            EXPECT_NEAR(now.getQuality(), 2.0f * std::pow(0.55f / 2.0f, t), 1e-3f) << t;
        }
        else if (t > 0.99f + 1e-4f)
        {
            EXPECT_EQ(now.getType(), FilterParams::off) << t;
        }
    }
    // A hundred float steps of 0.01 fall just short of 1: one more ends it.
    group.updateFade(0.01f);
    EXPECT_FALSE(group.isFadingFilter());
    EXPECT_EQ(group.getOwnFilterParams().getType(), FilterParams::off);
}

TEST(AuloRouting, FilterMixCrossesBetweenTypesThroughTheirInactiveForms)
{
    const FilterParams off;
    const FilterParams high(FilterParams::highPass, 1000.0f, 1.0f);
    const FilterParams band(FilterParams::bandPass, 500.0f, 4.0f);
    // From off: still off up to 1 %, then the target opens from its inactive form.
    EXPECT_EQ(FilterParams::mix(off, high, 0.01f).getType(), FilterParams::off);
    const FilterParams opening = FilterParams::mix(off, high, 0.5f);
    EXPECT_EQ(opening.getType(), FilterParams::highPass);
    EXPECT_NEAR(opening.getFrequency(), 100.0f, 0.2f) << "halfway from 10 Hz to 1000 Hz by ratio";
    EXPECT_NEAR(opening.getQuality(), std::sqrt(0.55f), 1e-4f);
    // Two audible types: the first fades out over the first half.
    const FilterParams first = FilterParams::mix(high, band, 0.25f);
    EXPECT_EQ(first.getType(), FilterParams::highPass);
    EXPECT_NEAR(first.getFrequency(), 100.0f, 0.2f);
    const FilterParams second = FilterParams::mix(high, band, 0.75f);
    EXPECT_EQ(second.getType(), FilterParams::bandPass);
    EXPECT_NEAR(second.getFrequency(), 500.0f, 0.1f) << "band-pass keeps its frequency when inactive";
    // Band-pass closes through its quality, which starts at 0.01 when inactive. Halfway to 4 by
    // ratio is sqrt(0.04) = 0.2.
    EXPECT_NEAR(second.getQuality(), std::sqrt(0.01f * 4.0f), 1e-4f);
    // The ends must give back the inputs unchanged, without rounding from the ratio arithmetic.
    EXPECT_EQ(FilterParams::mix(high, band, 0.0f), high);
    EXPECT_EQ(FilterParams::mix(high, band, 1.0f), band);
}

TEST(AuloRouting, FilterOrderingOfEveryTypePair)
{
    using F = FilterParams;
    struct Case
    {
        F a, b;
        bool greater;
    };
    // Type decides first: band-pass over high-pass over low-pass over off, whatever the
    // frequencies. Within a type the stronger cut is greater, so the lower low-pass but the higher
    // high-pass; for band-pass the higher frequency. Quality does not count, so filters differing
    // only there are not greater.
    const Case cases[] = {
        {F(F::lowPass, 1000, 1), F(), true},
        {F(F::highPass, 10, 1), F(F::lowPass, 10, 1), true},
        {F(F::bandPass, 10, 1), F(F::highPass, 12800, 1), true},
        {F(F::bandPass, 10, 1), F(F::lowPass, 10, 1), true},
        {F(), F(F::lowPass, 12800, 1), false},
        {F(F::lowPass, 12800, 1), F(F::highPass, 10, 1), false},
        {F(F::lowPass, 500, 1), F(F::lowPass, 800, 1), true},
        {F(F::lowPass, 800, 1), F(F::lowPass, 500, 1), false},
        {F(F::highPass, 800, 1), F(F::highPass, 500, 1), true},
        {F(F::highPass, 500, 1), F(F::highPass, 800, 1), false},
        {F(F::bandPass, 800, 1), F(F::bandPass, 500, 1), true},
        {F(F::bandPass, 500, 1), F(F::bandPass, 800, 1), false},
        {F(F::lowPass, 500, 1), F(F::lowPass, 500, 4), false},
        {F(), F(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a > c.b, c.greater) << c.a.getType() << "@" << c.a.getFrequency() << " vs " << c.b.getType()
                                        << "@" << c.b.getFrequency();
    EXPECT_EQ(F::getInactiveFrequencyForFilterType(F::lowPass), 12800.0f);
    // This lookup gives 12800 for band-pass, though mix keeps the band-pass's own frequency when
    // fading it in or out.
    EXPECT_EQ(F::getInactiveFrequencyForFilterType(F::bandPass), 12800.0f);
    EXPECT_EQ(F::getInactiveFrequencyForFilterType(F::highPass), 10.0f);
}

TEST(AuloVolume, DecibelLinearConversionsAndTheirFloors)
{
    struct Case
    {
        f32 dB, linear;
    };
    // -99 dB is the last level converted, to 10^(-99/20) = 1.122e-5; anything lower is silence.
    const Case toLinear[] = {{0.0f, 1.0f}, {-6.0206f, 0.5f}, {-20.0f, 0.1f}, {-99.0f, 1.122e-5f}, {-99.01f, 0.0f}};
    for (const Case& c : toLinear)
        EXPECT_NEAR(Volume::getLinearVolumeFromDecibelVolume(c.dB), c.linear, 2e-7f + c.linear * 1e-4f) << c.dB;
    // Here the second column is the input and the first the expected result. Inputs up to 1e-5
    // give -100 dB, so a linear 0 never reaches a logarithm.
    const Case toDb[] = {{0.0f, 1.0f}, {-6.0206f, 0.5f}, {-100.0f, 0.0f}, {-100.0f, 0.0000099f}, {-100.0f, 1e-5f}};
    for (const Case& c : toDb)
        EXPECT_NEAR(Volume::getDecibelVolumeFromLinearVolume(c.linear), c.dB, 1e-3f) << c.linear;
}

TEST(AuloVolume, LoudnessTablesMatchADoublePrecisionRecomputation)
{
    const Volume volume;
    // Rises steadily from about -98.68 at x = 0 (0.324 - 70 - 29) to exactly 0 at x = 1, which is
    // what lets the bisection below invert it.
    const auto curve = [](f64 x) {
        return 0.56 / (1.2 * 1.2 * 1.2) - 0.56 / std::pow(0.2 + x, 3.0) - 29.0 * (1.0 - x);
    };
    const f32* dbTable = volume.getDecibelsFromPsychoLinearTable();
    const f32* xTable = volume.getPsychoLinearFromDecibelsTable();
    // The end entries are fixed values, not all on the curve: entry 0 is -100 while the curve
    // gives -98.68 there. The loop therefore starts at 1. The tables also run opposite ways:
    // xTable starts at 0 dB and falls to -100.
    EXPECT_EQ(dbTable[0], -100.0f);
    EXPECT_EQ(dbTable[255], 0.0f);
    EXPECT_EQ(xTable[0], 1.0f);
    EXPECT_EQ(xTable[255], 0.0f);
    for (int i = 1; i < 255; ++i)
    {
        EXPECT_NEAR(dbTable[i], curve(i / 255.0), 1e-3) << i;
        // Invert in double: where the curve meets the target, or 0 below its floor.
        const f64 target = -100.0 * i / 255.0;
        f64 lo = 0.0, hi = 1.0;
        // Sixty halvings narrow the interval to 2^-60, far below the tolerance. The conditional
        // picks which bound the midpoint replaces. For targets under the curve's floor, from entry
        // 252 (-98.8 dB) on, hi always moves and lo stays 0.
        for (int k = 0; k < 60; ++k)
            (curve((lo + hi) / 2) < target ? lo : hi) = (lo + hi) / 2;
        EXPECT_NEAR(xTable[i], lo, 2e-6) << i;
    }
    // Lookups interpolate and saturate.
    EXPECT_EQ(volume.getDecibelsFromPsychoLinear(-0.5f), -100.0f);
    EXPECT_EQ(volume.getDecibelsFromPsychoLinear(1.0f), 0.0f);
    // 0.5 falls between entries 127 and 128, so the result is interpolated and the tolerance is
    // wider than for the entries themselves.
    EXPECT_NEAR(volume.getDecibelsFromPsychoLinear(0.5f), curve(0.5), 0.05);
    EXPECT_EQ(volume.getPsychoLinearFromDecibels(-100.0f), 0.0f);
    EXPECT_EQ(volume.getPsychoLinearFromDecibels(0.0f), 1.0f);
    // Feeds the looked-up value back through the exact curve; -30 dB sits at position 76.5, again
    // between two entries.
    EXPECT_NEAR(curve(volume.getPsychoLinearFromDecibels(-30.0f)), -30.0, 0.05);
}

TEST(AuloFilter, EachBiquadTypeHasTheResponseOfItsKind)
{
    constexpr f64 pi = 3.14159265358979;
    const u32 rate = 32000;
    const f32 hz = 1000.0f;
    const f64 w = 2.0 * pi * hz / rate;
    BiquadParams p(rate);
    EXPECT_EQ(p.getFilterType(), FilterBase::Off);

    p.setFilterParams(FilterBase::LowPass, hz, 0.707f, 0.0f);
    // Gain at zero frequency and at half the sample rate tells the kinds apart: low-pass is 1 then
    // 0, high-pass the reverse. Notch and band-pass are also measured at w, their centre.
    EXPECT_NEAR(biquadGain(p, 0.0), 1.0, 1e-9);
    EXPECT_NEAR(biquadGain(p, pi), 0.0, 1e-9);
    p.setFilterParams(FilterBase::HighPass, hz, 0.707f, 0.0f);
    EXPECT_NEAR(biquadGain(p, 0.0), 0.0, 1e-9);
    EXPECT_NEAR(biquadGain(p, pi), 1.0, 1e-9);
    p.setFilterParams(FilterBase::Notch, hz, 2.0f, 0.0f);
    EXPECT_NEAR(biquadGain(p, w), 0.0, 1e-6) << "truncated 2 pi moves the zero only slightly";
    EXPECT_NEAR(biquadGain(p, 0.0), 1.0, 1e-9);
    p.setFilterParams(FilterBase::BandPass, hz, 2.0f, 0.0f);
    EXPECT_NEAR(biquadGain(p, w), 1.0, 1e-6);
    EXPECT_NEAR(biquadGain(p, 0.0), 0.0, 1e-9);
    p.setFilterParams(FilterBase::PeakBandEq, hz, 1.0f, 6.0f);
    // The last argument is the gain in decibels, so the measured linear gain is converted before
    // comparing.
    EXPECT_NEAR(20.0 * std::log10(biquadGain(p, w)), 6.0, 1e-3);
    p.setFilterParams(FilterBase::LowShelf, hz, 1.0f, 6.0f);
    EXPECT_NEAR(20.0 * std::log10(biquadGain(p, 0.0)), 6.0, 1e-6);
    EXPECT_NEAR(biquadGain(p, pi), 1.0, 1e-9);
    p.setFilterParams(FilterBase::HighShelf, hz, 1.0f, 6.0f);
    EXPECT_NEAR(biquadGain(p, 0.0), 1.0, 1e-9);
    EXPECT_NEAR(20.0 * std::log10(biquadGain(p, pi)), 6.0, 1e-6);

    // An unknown type must clear the coefficients; b0 and a1 would otherwise still hold those of
    // the high shelf set just before.
    p.setFilterParams(static_cast<FilterBase::FilterType>(99), hz, 1.0f, 0.0f);
    EXPECT_EQ(p.getB0(), 0.0);
    EXPECT_EQ(p.getA1(), 0.0);
    p.setFilterOff();
    EXPECT_EQ(p.getFilterType(), FilterBase::Off);
}

TEST(AuloFilter, CoefficientsBecome2Dot14WithNegativeWrapAndRounding)
{
    struct Case
    {
        f64 coefficient;
        u16 expected;
    };
    // The value is scaled by 16384, so 1.0 is 0x4000, and taken down to the next lower integer,
    // going up by one when the rest is more than a half. For -0.25 that is -1 with a rest of 0.75,
    // hence 0; for -0.5 the rest is exactly a half and it stays at -1, 0xFFFF.
    const Case cases[] = {
        {1.0, 0x4000},
        {-1.0, 0xC000},
        {0.0, 0},
        {1.5 / 16384.0, 1},   // an exact half stays down
        {1.75 / 16384.0, 2},  // above a half rounds up
        {-0.5 / 16384.0, 0xFFFF},
        {-0.25 / 16384.0, 0}, // rounds up across the wrap
        {-1.5 / 16384.0, 0xFFFE},
        {1.99993896484375, 0x7FFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BiquadParams::makeU16OutOfDouble(c.coefficient), c.expected) << c.coefficient;

    BiquadParams p(32000);
    p.setFilterParams(FilterBase::LowPass, 2000.0f, 0.707f, 0.0f);
    ax::Biquad block;
    p.setBiquadParams(block);
    // The block's fields are signed while the conversion returns u16, so the cast compares the bit
    // patterns.
    EXPECT_EQ(static_cast<u16>(block.b0), BiquadParams::makeU16OutOfDouble(p.getB0()));
    EXPECT_EQ(static_cast<u16>(block.a1), BiquadParams::makeU16OutOfDouble(p.getA1()));
    EXPECT_EQ(static_cast<u16>(block.a2), BiquadParams::makeU16OutOfDouble(p.getA2()));
    // With the feedback stored negated, a2 is minus the product of the two poles, which is
    // positive for this filter's complex pair.
    EXPECT_LT(block.a2, 0) << "a stable low-pass has a negative second feedback term";
}
