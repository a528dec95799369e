#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"
#include "engine/musicband/ConductorBrick.h"
#include "engine/vexo/VexoPlayer.h"

namespace QAN
{

class VexoClockMetronome;

// Places a scene's video on a score: its own player runs on a clock that
// turns the score's beats into video time through the beat map of the
// scene's music track. A player in error never holds the score back: it
// counts as ready, also once sought, and is never started, stopped or
// sought (it is still discarded).
class VexoBrick : public ConductorBrick
{
public:
    VexoBrick() = default;
    // Gives back a clip the player still holds (its decoder reads the clock),
    // then deletes the clock; the player goes last.
    ~VexoBrick() override;

    void setSceneUID(ObjectRef scene) { m_sceneUID = scene; }
    // Replaces the parameters' output channel when not empty.
    void setChannelID(const String8& channel) { m_channelID = channel; }
    const String8& getChannelID() const { return m_channelID; }

    void init(const VexoPlayerParam& param);
    // 0.0 when the scene has no music track registered.
    f64 getTimeFromBeat(f32 beat) const;

    // Makes a new clock (deleting the old one), then initialises and
    // prepares the player for the brick's window.
    void prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData) override;
    void seekBrick(f32 localTime) override;
    // A player in error never gets ready again: it must not hold a seeking
    // score, any more than a preparing one.
    bool isBrickSeekFinished() const override { return m_player.isReady() || m_player.hasError(); }
    bool isBrickReady() const override { return m_player.isReady() || m_player.hasError(); }
    void discardBrick() override { m_player.discard(); }
    bool isBrickDiscarded() const override { return m_player.isDiscarded(); }
    void startBrick() override;
    void stopBrick() override;
    void updateBrick(f32 localTime) override { m_player.update(localTime); }
    bool isSceneNeeded(ObjectRef scene) const override { return scene == m_sceneUID; }
    String8 getBrickName() const override;
    // The file name of the video.
    String8 getBrickInfos() const override;

    const VexoPlayer& getPlayer() const { return m_player; }
    const VexoClockMetronome* getClock() const { return m_clock; }

private:
    String8 m_channelID;
    ObjectRef m_sceneUID;
    VexoClockMetronome* m_clock = nullptr;
    VexoPlayer m_player;
};

} // namespace QAN
