// Sampling tracks as frame evaluation does: 8 characters, each playing 3
// tracks of 40 bones (four eased keys per bone), every bone sampled through
// its three-key cache and added into the character's bones.
//  - BM_AnimSamplingSequential: the frame advances by one each pass (the
//    cache answers most samples).
//  - BM_AnimSamplingSeeking: a new pseudo-random frame each pass (searches
//    and refills).
// ratio_to_lerp is the time over a straight loop that linearly interpolates
// the same dequantised keys (known segment, no search, no easing) into the
// same bones.

#include "AnimCook.h"
#include "common/BenchTiming.h"
#include "engine/animation/AnimTrack.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

constexpr u32 Characters = 8;
constexpr u32 Bones = 40;
constexpr u32 FrameInfos = 3;
// Shared by the source text and the reference loop, so both see the same segments. The last entry
// has to match the `endFrame 59` written by trackSource.
const f32 KeyFrames[] = {0.f, 20.f, 40.f, 59.f};

std::string trackSource(u32 variant)
{
    std::string s = "endFrame 59\nmaxima 4 8 4\n";
    for (u32 b = 0; b < Bones; ++b)
    {
        s += "bone\n";
        for (u32 k = 0; k < 4; ++k)
            s += "pas " + std::to_string(u32(KeyFrames[k])) + " " + std::to_string(0.1f * f32((b + k + variant) % 7)) + " " +
                 std::to_string(0.5f * f32(k)) + " " + std::to_string(0.25f * f32(b % 5)) + " 1 1 " +
                 std::to_string(k == 3 ? 0 : 3) + "\n";
    }
    return s;
}

// Characters share the three tracks but own their bones, and each character and track pair has its
// own key cache. Both the sampler and the reference loop write into the same bones.
struct Scene
{
    Scene()
    {
        for (u32 t = 0; t < FrameInfos; ++t)
        {
            std::vector<u8> bytes;
            std::string error;
            // Once one track fails, the short circuit skips the rest and `ok` stays false, which
            // samplingBench checks before timing.
            ok = ok && QANTools::cookTrack(trackSource(t), false, bytes, error) &&
                 QANTools::readTrack(bytes.data(), u32(bytes.size()), tracks[t]);
        }
        for (u32 c = 0; c < Characters; ++c)
        {
            bones[c].resize(Bones);
            for (u32 t = 0; t < FrameInfos; ++t)
            {
                // Three cache entries for each bone. They start at frame -1, which no key uses, so
                // none can pass for a real key.
                caches[c][t].resize(3 * Bones);
                for (QAN::AnimTrackBonePASCut& e : caches[c][t])
                    e.m_frame = -1.f;
            }
        }
        // The keys dequantised once, for the reference loop.
        for (u32 t = 0; t < FrameInfos; ++t)
            for (u32 b = 0; b < Bones; ++b)
                for (u32 k = 0; k < 4; ++k)
                {
                    // `m_trackPASIndex` is where the bone's keys start in the track's common list;
                    // adding k relies on all four being stored in a row.
                    const QAN::AnimTrackBonePAS& key =
                        tracks[t].m_trackListPAS.m_data[tracks[t].m_bonesList[b].m_trackPASIndex + k];
                    // Stored values are fractions of the track's maximum in steps of 1/32768, so a
                    // stored 16384 means half the maximum.
                    const f32 pos = tracks[t].m_bonesMaxPos / 32768.f;
                    const f32 ang = tracks[t].m_bonesMaxAngle / 32768.f;
                    const f32 scl = tracks[t].m_bonesMaxScale / 32768.f;
                    f32* v = keys[t][b][k];
                    v[0] = key.m_AngleLocal * ang;
                    v[1] = key.m_PosLocalX * pos;
                    v[2] = key.m_PosLocalY * pos;
                    v[3] = key.m_ScaleX * scl;
                    v[4] = key.m_ScaleY * scl;
                }
    }
    // Both loops add to or multiply the bones' current values, so without this reset results would
    // pile up from one pass to the next.
    void rest(u32 c)
    {
        for (QAN::AnimBoneDyn& d : bones[c])
            d = QAN::AnimBoneDyn();
    }
    void sample(f32 frame)
    {
        for (u32 c = 0; c < Characters; ++c)
        {
            rest(c);
            // Each track is weighted by a third, so the three together weigh one. The flag is true
            // only for the first track applied to a character.
            for (u32 t = 0; t < FrameInfos; ++t)
                tracks[t].ComputeAnimFrame(nullptr, &bones[c], caches[c][t], frame, 1.f / 3.f, t == 0, nullptr, 0);
        }
        benchmark::DoNotOptimize(bones[0][0].m_PosLocal.m_x);
    }
    void lerp(f32 frame)
    {
        u32 k = 0;
        // Stopping at k = 2 keeps k + 1 inside the four keys. Frame 30.5 gives k = 1 and f = (30.5
        // - 20) / 20 = 0.525; a frame exactly on a key ends the earlier segment with f = 1. One
        // search is enough because all bones share the key frames.
        while (k < 2 && frame > KeyFrames[k + 1])
            ++k;
        const f32 f = (frame - KeyFrames[k]) / (KeyFrames[k + 1] - KeyFrames[k]);
        for (u32 c = 0; c < Characters; ++c)
        {
            rest(c);
            for (u32 t = 0; t < FrameInfos; ++t)
                for (u32 b = 0; b < Bones; ++b)
                {
                    const f32* a = keys[t][b][k];
                    const f32* z = keys[t][b][k + 1];
                    QAN::AnimBoneDyn& d = bones[c][b];
                    d.m_AngleLocal += (a[0] + (z[0] - a[0]) * f) / 3.f;
                    d.m_PosLocal.m_x += (a[1] + (z[1] - a[1]) * f) / 3.f;
                    d.m_PosLocal.m_y += (a[2] + (z[2] - a[2]) * f) / 3.f;
                    // Angles and positions are averaged by thirds above, while scales are
                    // multiplied in at full strength.
                    d.m_Scale.m_x *= a[3] + (z[3] - a[3]) * f;
                    d.m_Scale.m_y *= a[4] + (z[4] - a[4]) * f;
                }
        }
        benchmark::DoNotOptimize(bones[0][0].m_PosLocal.m_x);
    }

    bool ok = true;
    QAN::AnimTrack tracks[FrameInfos];
    QAN::SafeArray<QAN::AnimBoneDyn> bones[Characters];
    QAN::SafeArray<QAN::AnimTrackBonePASCut> caches[Characters][FrameInfos];
    f32 keys[FrameInfos][Bones][4][5] = {};
};

void samplingBench(benchmark::State& state, bool seeking)
{
    Scene scene;
    if (!scene.ok)
    {
        state.SkipWithError("the tracks did not cook");
        return;
    }
    u32 step = 0;
    // Sequential frames run 1.5, 2.5 up to 58.5, then wrap to 0.5, so they fall between keys.
    // Seeking relies on unsigned wraparound to scatter the steps and yields 0 to 58.99, never past
    // the last key; step 1 gives 2161 / 100 = 21.61.
    const auto nextFrame = [&] {
        ++step;
        return seeking ? f32((step * 2654435761u) % 5900u) / 100.f : f32(step % 59u) + 0.5f;
    };
    const double sampled = qkbench::timed(state, [&] { scene.sample(nextFrame()); });
    // Restarting the counter makes the reference loop begin the same frame sequence as the
    // sampler.
    step = 0;
    double reference = 0.0;
    const int rounds = 2000;
    reference = qkbench::secondsOf([&] {
                    for (int i = 0; i < rounds; ++i)
                        scene.lerp(nextFrame());
                }) /
                rounds;
    // Both times cover one pass of 8 x 3 x 40 = 960 bone samples, including the choice of frame.
    state.counters["ratio_to_lerp"] = reference > 0 ? sampled / reference : 0.0;
}

void BM_AnimSamplingSequential(benchmark::State& state) { samplingBench(state, false); }
BENCHMARK(BM_AnimSamplingSequential)->Unit(benchmark::kMicrosecond);

void BM_AnimSamplingSeeking(benchmark::State& state) { samplingBench(state, true); }
BENCHMARK(BM_AnimSamplingSeeking)->Unit(benchmark::kMicrosecond);

} // namespace
