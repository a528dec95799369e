// Move captures over the motion-scoring library: slots, the progress spread
// over each frame's samples, and results read back per remote.

#include "adapters/Adapter_Gesture_Kinetra/GestureAdapter_Kinetra.h"
#include "core/math/vec3d.h"
#include "extern/KNT_LIB/ScoreManager.h"
#include "tools/kntclassifier/ClassifierDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// Serves scripted per-frame samples instead of the remotes.
class ScriptedGestureAdapter : public GestureAdapter_Kinetra
{
public:
    // Keyed by remote, holding what that remote's next read returns; an entry stays until it is
    // replaced or erased, so each update reads it again.
    std::map<u64, std::vector<Vec3d>> frame;

protected:
    // A remote without an entry reads as an empty frame, because the output is cleared before the
    // lookup.
    void readAccels(u64 device, vector<Vec3d>& out) const override
    {
        out.clear();
        auto it = frame.find(device);
        if (it != frame.end())
            for (const Vec3d& v : it->second)
                out.push_back(v);
    }
};

// Builds the bytes of a classifier whose mask has one bit per measure id. Each id brings ten means
// by default, so {50, 51, 52, 56, 61} gets 50; a given count replaces that number and can disagree
// with the mask.
std::vector<u8> classifier(std::initializer_list<u32> ids, std::optional<s32> count = std::nullopt)
{
    kntclassifier::ClassifierDescription d;
    d.duration = 1.0f;
    // The ids go past 31, so the shifted one has to be 64 bits wide.
    for (u32 id : ids)
        d.mask |= 1ull << id;
    // Measure 61 comes with energies; without it the description keeps its default, which is how
    // the tests get a move with no energy.
    if (std::find(ids.begin(), ids.end(), 61u) != ids.end())
        d.energies = {1.5f, 2.0f};
    // The size uses the absolute value, so a negative count still gives a valid vector while its
    // sign goes into the description below.
    d.means = std::vector<f32>(std::size_t(std::abs(count.value_or(s32(10 * ids.size())))), 0.2f);
    d.count = count;
    std::vector<u8> bytes;
    std::string error;
    // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(kntclassifier::writeClassifier(d, bytes, error)) << error;
    return bytes;
}

// One frame of a remote: its samples and the move's progress at its end.
struct Frame
{
    std::vector<Vec3d> samples;
    f32 progress;
};

// Makes a smooth synthetic swing; phase shifts it in time so that two moves differ. With 60 frames
// of 3 samples, 45 frames carry data, 135 samples in all. The last frame is one of the empty ones,
// so the final samples end their spread at 59/60, not 1.
std::vector<Frame> swingFrames(u32 frames, u32 samplesPerFrame, f32 phase)
{
    std::vector<Frame> out;
    u32 k = 0;
    for (u32 f = 0; f < frames; ++f)
    {
        Frame frame{{}, f32(f + 1) / f32(frames)};
        // Every fourth frame reads nothing: the next one spreads over both.
        const u32 n = (f % 4 == 3) ? 0 : samplesPerFrame;
        // k advances per sample and not per frame, so the curve continues without a jump across an
        // empty frame.
        for (u32 i = 0; i < n; ++i, ++k)
        {
            const f32 t = f32(k) * 0.005f + phase;
            frame.samples.push_back(Vec3d(std::sin(6.0f * t), 0.5f * std::cos(4.0f * t), 1.0f + 0.3f * std::sin(9.0f * t)));
        }
        out.push_back(frame);
    }
    return out;
}

// Feeds frames into a capture the caller has already started and does not end it, so one move can
// be played in several calls.
void play(ScriptedGestureAdapter& adapter, u64 device, const std::vector<Frame>& frames)
{
    for (const Frame& f : frames)
    {
        adapter.frame[device] = f.samples;
        adapter.updateGestureCapture(device, f.progress);
    }
    // Leaves no samples behind for a later update of the same remote.
    adapter.frame.erase(device);
}

// Results in the form the adapter's getters return them; the direction counts are -1 when the
// classifier can't give them.
struct Expected
{
    f32 score, energy, factor, shake;
    s8 right, wrong;
};

// The same move fed to the library by hand, with the progress spread the
// adapter promises.
Expected direct(const std::vector<u8>& bytes, const std::vector<Frame>& frames, f32 tolerance, f32 ratio)
{
    // A new scorer for each call, so nothing carries over from an earlier move. The thresholds 0.4
    // and 1.6 must stay equal to the ones the fixture's SetUp gives the adapter.
    KNT_LIB::ScoreManager m;
    EXPECT_TRUE(m.bInit(bytes.data(), u32(bytes.size()), 0.4f, 1.6f, 60.0f));
    EXPECT_TRUE(m.bStartMoveAnalysis(bytes.data(), u32(bytes.size())));
    f32 last = 0.0f;
    for (const Frame& f : frames)
    {
        const u32 n = u32(f.samples.size());
        // Samples start at the last progress and stop short of the frame's own. After the empty
        // fourth of 60 frames, the fifth runs from 3/60 to 5/60, so its three samples land at
        // about 0.050, 0.061 and 0.072.
        for (u32 i = 0; i < n; ++i)
            m.bUpdateFromProgressRatioAndAccels(last + (f.progress - last) * f32(i) / f32(n), f.samples[i].getX(),
                                                f.samples[i].getY(), f.samples[i].getZ());
        // An empty frame leaves this alone, which is what widens the next frame's spread.
        if (n)
            last = f.progress;
    }
    m.StopMoveAnalysis();
    Expected e{};
    m.fGetLastMoveStatisticalDistance(false, false);
    // The score is held to 0..1 and the energies below to zero or more, so a negative value from
    // the library compares as 0.
    e.score = std::clamp(m.fGetLastMoveRatioScore(false, false), 0.0f, 1.0f);
    e.energy = std::max(m.fGetLastMoveEnergyAmount(0.1f), 0.0f);
    e.factor = std::max(m.fGetLastMoveEnergyFactor(0.667f), 0.0f);
    e.shake = m.fGetAutoCorrelationValidationTime(0.02f, 0.5f, ratio, -1.0f);
    const bool dir = m.bCanComputeDirectionStatDistsByPart();
    // -1 keeps "can't be computed" apart from a real count of zero.
    e.right = dir ? s8(m.ucGetSureRightDirectionPartsCount(tolerance)) : s8(-1);
    e.wrong = dir ? s8(m.ucGetSureWrongDirectionPartsCount(tolerance)) : s8(-1);
    return e;
}

// gtest builds a new fixture for each test, so slots and results start empty every time.
class GestureAdapterKinetra : public testing::Test
{
protected:
    void SetUp() override
    {
        a.init();
        a.m_defaultDistanceLowThreshold = 0.4f;
        a.m_defaultDistanceHighThreshold = 1.6f;
        // The tests pass this 0.3 and the 0.1 below to direct() as ratio and tolerance; change
        // them together.
        a.m_autoCorrelationDetectionThreshold = 0.3f;
        a.m_partsDirectionNotSureTolerance = 0.1f;
    }
    void expectResult(u64 device, const Expected& e)
    {
        EXPECT_FLOAT_EQ(a.getGestureScore(device), e.score);
        EXPECT_FLOAT_EQ(a.getGestureEnergy(device), e.energy);
        // The normalized energy is expected to equal the plain one.
        EXPECT_FLOAT_EQ(a.getGestureEnergyNormalized(device), e.energy);
        EXPECT_FLOAT_EQ(a.getGestureEnergyFactor(device), e.factor);
        EXPECT_FLOAT_EQ(a.getGestureAutoCorrelationTime(device), e.shake);
        EXPECT_EQ(a.getGestureSureRightDirectionPartsCount(device), e.right);
        EXPECT_EQ(a.getGestureSureWrongDirectionPartsCount(device), e.wrong);
    }
    // What the getters give for a remote with no finished move: zero for score and energies, -1
    // for the part counts and the time.
    void expectNotFound(u64 device)
    {
        EXPECT_EQ(a.getGestureScore(device), 0.0f);
        EXPECT_EQ(a.getGestureEnergy(device), 0.0f);
        EXPECT_EQ(a.getGestureEnergyFactor(device), 0.0f);
        EXPECT_EQ(a.getGestureSureRightDirectionPartsCount(device), -1);
        EXPECT_EQ(a.getGestureSureWrongDirectionPartsCount(device), -1);
        EXPECT_EQ(a.getGestureAutoCorrelationTime(device), -1.0f);
    }

    ScriptedGestureAdapter a;
};

TEST_F(GestureAdapterKinetra, ConsecutiveMovesShareASlotAndMatchTheLibraryFedDirectly)
{
    const std::vector<u8> full = classifier({50, 51, 52, 56, 61});
    const std::vector<Frame> first = swingFrames(60, 3, 0.0f);
    const std::vector<Frame> second = swingFrames(60, 4, 1.3f);
    // Wider than 32 bits, so an id cut down to 2 on the way would fail the checks.
    const u64 remote = 0x100000002ull;

    a.startGestureCapture(remote, full.data(), u32(full.size()));
    ASSERT_EQ(a.getGestureCaptureCount(), 1);
    EXPECT_EQ(a.getGestureCaptureDeviceId(0), remote);
    EXPECT_EQ(a.getGestureCaptureDeviceId(1), u64(-1));
    // A capture that is still running has no result yet.
    expectNotFound(remote);
    play(a, remote, first);
    a.endGestureCapture(remote);
    EXPECT_EQ(a.getGestureCaptureCount(), 0);
    const Expected e1 = direct(full, first, 0.1f, 0.3f);
    // Guards the comparison below from passing merely because both energies are zero.
    EXPECT_GT(e1.energy, 0.0f);
    expectResult(remote, e1);
    EXPECT_EQ(a.getGestureEnergyMean(remote), 100.0f);
    EXPECT_EQ(a.getGestureEnergyStdDev(remote), 25.0f);

    // The second move takes the same slot; the first result stays readable
    // while it runs and is replaced when it ends.
    a.startGestureCapture(remote, full.data(), u32(full.size()));
    EXPECT_EQ(a.getSlot(0)->m_deviceId, remote);
    // Stops halfway, at progress 0.5, to look at the results in mid-move; the adapter gets no
    // update between the two halves.
    play(a, remote, std::vector<Frame>(second.begin(), second.begin() + 30));
    expectResult(remote, e1);
    play(a, remote, std::vector<Frame>(second.begin() + 30, second.end()));
    a.endGestureCapture(remote);
    expectResult(remote, direct(full, second, 0.1f, 0.3f));
}

TEST_F(GestureAdapterKinetra, AFrameWithoutSamplesKeepsTheProgress)
{
    const std::vector<u8> bytes = classifier({56});
    a.startGestureCapture(1, bytes.data(), u32(bytes.size()));
    a.frame[1] = {Vec3d(0, 0, 1), Vec3d(0, 1, 1)};
    a.updateGestureCapture(1, 0.25f);
    EXPECT_EQ(a.getSlot(0)->m_lastProgress, 0.25f);
    a.frame[1].clear();
    a.updateGestureCapture(1, 0.5f);
    // Progress stays at 0.25 although 0.5 was passed, so the next samples would spread from 0.25.
    EXPECT_EQ(a.getSlot(0)->m_lastProgress, 0.25f);
    // Updates for a remote without a capture do nothing.
    EXPECT_EQ(a.updateGestureCapture(2, 0.5f), 0.0f);
}

TEST_F(GestureAdapterKinetra, RefusedStartsCaptureNothing)
{
    const std::vector<u8> good = classifier({56});
    // The header is accepted, the body's measure count is not what the mask builds.
    const std::vector<u8> refused = classifier({56}, 20);

    a.startGestureCapture(7, refused.data(), u32(refused.size()));
    EXPECT_EQ(a.getGestureCaptureCount(), 0);
    // Updating and ending a remote whose start was refused must neither crash nor leave a result.
    a.updateGestureCapture(7, 0.5f);
    a.endGestureCapture(7);
    expectNotFound(7);
    a.startGestureCapture(7, nullptr, 0);
    EXPECT_EQ(a.getGestureCaptureCount(), 0);

    // Four remotes fill the slots; a fifth and a second start of a busy one are ignored.
    for (u64 d = 0; d < 4; ++d)
        a.startGestureCapture(d, good.data(), u32(good.size()));
    a.startGestureCapture(4, good.data(), u32(good.size()));
    a.startGestureCapture(2, good.data(), u32(good.size()));
    EXPECT_EQ(a.getGestureCaptureCount(), 4);
    // Remote 0 counts as a real id here, and the ignored starts must not have moved or replaced
    // anyone.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.getGestureCaptureDeviceId(i), u64(i));
    a.endGestureCapture(4);
    expectNotFound(4);
}

TEST_F(GestureAdapterKinetra, AMoveWithoutEnergyMeasuresHasEnergyZero)
{
    const std::vector<u8> bytes = classifier({56});
    const std::vector<Frame> frames = swingFrames(40, 3, 0.0f);
    a.startGestureCapture(3, bytes.data(), u32(bytes.size()));
    play(a, 3, frames);
    a.endGestureCapture(3);
    // Checked against a literal zero as well, since the comparison below would also accept a
    // nonzero energy shared by both sides.
    EXPECT_EQ(a.getGestureEnergy(3), 0.0f);
    expectResult(3, direct(bytes, frames, 0.1f, 0.3f));
}

TEST_F(GestureAdapterKinetra, AClassifierForAnotherGraphRebuildsTheSlot)
{
    const std::vector<u8> accel = classifier({56});
    const std::vector<u8> full = classifier({50, 51, 52, 56, 61});
    const std::vector<Frame> frames = swingFrames(60, 3, 0.7f);
    // Started and ended without samples, just so the slot has been set up for the smaller mask
    // first.
    a.startGestureCapture(5, accel.data(), u32(accel.size()));
    a.endGestureCapture(5);

    // Same slot, another mask and energy use: scored as a fresh scorer would.
    a.startGestureCapture(5, full.data(), u32(full.size()));
    ASSERT_EQ(a.getGestureCaptureCount(), 1);
    play(a, 5, frames);
    a.endGestureCapture(5);
    expectResult(5, direct(full, frames, 0.1f, 0.3f));
}

} // namespace
