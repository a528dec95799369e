#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

// Places a scene's music track on a score: prepares an instance of the track
// through the music-track manager with its own Brick as user data, so the
// score's metronome names the brick that gives the score its time. Starting
// and stopping are the manager's, through the score's pause and resume.
class MusicTrackBrick : public ConductorBrick
{
public:
    MusicTrackBrick() = default;
    // Gives back an instance still held, so that no metronome keeps naming a
    // deleted brick.
    ~MusicTrackBrick() override;

    void setSceneUID(ObjectRef scene) { m_sceneUID = scene; }
    void setBusOverride(const String8& bus) { m_busOverride = bus; }
    void setCrossFade(f32 duration, bool now)
    {
        m_fadeDuration = duration;
        m_fadeNow = now;
    }
    void setBasicFade(f32 fadeIn, f32 fadeOut)
    {
        m_basicFadeActive = true;
        m_fadeInDuration = fadeIn;
        m_fadeOutDuration = fadeOut;
    }

    void prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData) override;
    void seekBrick(f32 localTime) override;
    bool isBrickSeekFinished() const override { return isBrickReady(); }
    bool isBrickReady() const override;
    void discardBrick() override;
    bool isBrickDiscarded() const override { return !m_instanceCreated; }
    // Releases the instance once the manager has discarded it.
    void updateBrick(f32 localTime) override;
    bool isSceneNeeded(ObjectRef scene) const override { return scene == m_sceneUID; }
    String8 getBrickName() const override;
    // The file name of the scene's track, or "No Wave".
    String8 getBrickInfos() const override;

    u32 getBrickId() const { return m_brickId; }
    bool isInstanceCreated() const { return m_instanceCreated; }

private:
    ObjectRef m_sceneUID;
    String8 m_busOverride;
    u32 m_brickId = 0;
    f32 m_fadeDuration = 0.0f;
    bool m_fadeNow = false;
    bool m_instanceCreated = false;
    bool m_basicFadeActive = false;
    f32 m_fadeInDuration = 0.0f;
    f32 m_fadeOutDuration = 0.0f;
};

} // namespace QAN
