#pragma once

#include "core/strings/String8.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

class TapeCase_Component;

// Plays a named tape of a tape case for the brick's span: from a random
// place in its middle half, looping (a copy of the brick is chained after
// itself on the gameplay score), or driven by the brick's progress when the
// tape runs on the custom clock.
class QK_TapePlayBrick : public ConductorBrick
{
public:
    // The random part of a seek: any source of numbers (the console's
    // rand()); tests and replays inject a seeded one. Null restores the
    // brick's own generator.
    using RandomSource = u32 (*)(void* context);
    static void setRandomSource(RandomSource source, void* context);
    // Seeds the brick's own generator (1 at start, as the console's).
    static void seedRandom(u32 seed);

    // The progress a custom-clock tape receives at that local beat: only
    // strictly inside the brick (false at its ends, outside it, or for a
    // brick without length).
    static bool customRatio(f32 localBeat, s32 duration, f32& ratio);

    void setup(TapeCase_Component* tapeCase, const String8& label, int randomSeek, int loop);

    void prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData) override;
    void startBrick() override;
    void stopBrick() override;
    void updateBrick(f32 localBeat) override;
    String8 getBrickName() const override { return String8("TapePlay"); }
    String8 getBrickInfos() const override { return m_label; }

    TapeCase_Component* m_tapeCase = nullptr;
    String8 m_label;
    int m_randomSeek = 0;
    int m_stopTape = 0;
    s32 m_duration = 0;
    int m_loop = 0;

private:
    static u32 nextRandom();
    // A brick prepared again (after a seek) chains no second copy.
    bool m_loopChained = false;
};

} // namespace QAN
