#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/pair.h"
#include "engine/musicband/BrickProvider.h"
#include "engine/musicband/MusicScore.h"

namespace QAN
{

class BrickProviderLibrary;
class IEventListener;

// Schedules media on musical time: owns the Menu and Gameplay scores, which
// follow the beat of their music tracks, the scene-data library (a scene's
// music track, a scene's video parameters, by scene and class) and the
// brick-provider library. Main thread only; nothing is locked.
//
// Operations given a score type outside the two scores do nothing and answer
// as for an empty score.
class Conductor : public TemplateSingleton<Conductor>
{
public:
    Conductor();
    ~Conductor() override;

    // The Menu score, then the Gameplay score.
    void update();

    u32 addBlock(MusicScoreType type, const BlockDescriptor& descriptor);
    template <typename T>
    T* addBrick(MusicScoreType type, u32 blockId, const BrickDescriptor& descriptor)
    {
        MusicScore* score = getScore(type);
        return score ? score->template addBrick<T>(blockId, descriptor) : nullptr;
    }
    void removeBlock(MusicScoreType type, u32 blockId);
    bool isReady(MusicScoreType type) const;
    void pause(MusicScoreType type);
    void resume(MusicScoreType type);
    bool isPlaying(MusicScoreType type) const;
    void reset(MusicScoreType type);
    const MusicScoreTime& getCurrentBeat(MusicScoreType type) const;
    // The whole beat (the float part truncated first), never below 0.
    s32 getCurrentAbsoluteIBeat(MusicScoreType type) const;
    // Never below 0.0.
    f32 getCurrentAbsoluteFBeat(MusicScoreType type) const;
    bool isSceneNeeded(ObjectRef scene) const;

    // The first registration of a scene and class stays until it is
    // unregistered; the registrant keeps the data alive meanwhile.
    template <typename T>
    void registerSceneData(ObjectRef scene, const T* data)
    {
        registerSceneDataByKey(scene, T::GetClassCRCStatic(), data);
    }
    template <typename T>
    void unregisterSceneData(ObjectRef scene)
    {
        unregisterSceneDataByKey(scene, T::GetClassCRCStatic());
    }
    template <typename T>
    const T* getSceneData(ObjectRef scene) const
    {
        return static_cast<const T*>(getSceneDataByKey(scene, T::GetClassCRCStatic()));
    }

    void registerBrickProvider(ObjectRef scene, TrackType type, BrickProvider* provider);
    void unregisterBrickProvider(ObjectRef scene, TrackType type, BrickProvider* provider);
    BrickProvider* getBrickProvider(ObjectRef scene, TrackType type) const;
    void registerBrickProviderListener(IEventListener* listener);
    void unregisterBrickProviderListener(IEventListener* listener);

    // Null for a type outside the two scores.
    MusicScore* getScore(MusicScoreType type) const;
    BrickProviderLibrary* getProviderLibrary() const { return m_providerLibrary; }

private:
    void registerSceneDataByKey(ObjectRef scene, u32 typeKey, const void* data);
    void unregisterSceneDataByKey(ObjectRef scene, u32 typeKey);
    const void* getSceneDataByKey(ObjectRef scene, u32 typeKey) const;

    map<pair<ObjectRef, u32>, const void*> m_sceneDataLibrary;
    BrickProviderLibrary* m_providerLibrary = nullptr;
    MusicScore* m_musicScores[MusicScoreType_Count] = {};
};

} // namespace QAN
