#pragma once

#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "engine/musicband/ConductorBrick.h"
#include "engine/tapes/TapeMetronome.h"

namespace QAN
{

class String8;
class TapePlayer;

enum TapeBrickMode : s32
{
    TapeBrickMode_Uninitialized = 0,
    TapeBrickMode_SceneUID = 1,
    TapeBrickMode_SinglePlayer = 2,
};

// Tape ticks (24 a beat) of a score's beats.
f64 convertBeatTimeToTapeTime(f64 beats);

// Runs tapes on a music score's beat: advances its players with the brick's
// local time in ticks. Either takes over every non-engine-clock player of a
// scene, as they come and go, or drives the one player a tape case placed on
// the score. The players are never owned.
class TapeBrick : public ConductorBrick, public TapeMetronomePlayersObserver
{
public:
    TapeBrick() = default;
    // A brick deleted while still observing its scene leaves the metronome,
    // which would otherwise call into freed memory.
    ~TapeBrick() override;
    TapeBrick(const TapeBrick&) = delete;
    TapeBrick& operator=(const TapeBrick&) = delete;

    // Scene mode: the scene's players already registered, then every player
    // registered for it later.
    void init(ObjectRef scene, int autostart);
    // Single-player mode: the player starts with the brick.
    void init(TapePlayer* player);

    void prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData) override;
    void seekBrick(f32 localTime) override;
    bool isBrickReady() const override;
    void discardBrick() override;
    bool isBrickDiscarded() const override;
    void startBrick() override;
    void stopBrick() override;
    void updateBrick(f32 localTime) override;
    String8 getBrickName() const override;
    String8 getBrickInfos() const override;

    void onPlayerAdded(TapePlayer* player) override;
    void onPlayerRemove(TapePlayer* player) override;

    TapePlayerCoordinator m_coordinator;
    ObjectRef m_sceneUID;
    s32 m_autostart = 1;
    TapeBrickMode m_mode = TapeBrickMode_Uninitialized;
    bool m_hasStarted = false;
    MusicScoreType m_musicScore = MusicScoreType_Gameplay;

private:
    bool m_observing = false;
};

} // namespace QAN
