#pragma once

#include "core/Types.h"
#include "engine/events/Event.h"
#include "engine/musicband/BrickProvider.h"
#include "engine/musicband/ConductorBrick.h"

namespace QAN
{

// A brick without media of its own: it forwards every brick call to the
// provider registered for its scene and track type, and follows that
// provider's registrations and unregistrations. Without a provider it answers
// as the brick interface's defaults (ready, discarded, seek finished), so a
// block whose provider went away winds down normally.
class LegacyBrick : public ConductorBrick, public IEventListener
{
public:
    // Listens to the conductor's provider announcements.
    LegacyBrick();
    ~LegacyBrick() override;

    // Called right after addBrick: the provider may not be registered yet.
    void selectProvider(ObjectRef scene, TrackType type);

    void prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData) override;
    void seekBrick(f32 localTime) override;
    bool isBrickSeekFinished() const override;
    bool isBrickReady() const override;
    void discardBrick() override;
    bool isBrickDiscarded() const override;
    void startBrick() override;
    void stopBrick() override;
    void updateBrick(f32 localTime) override;
    bool isSceneNeeded(ObjectRef scene) const override { return scene == m_sceneId; }
    String8 getBrickName() const override;
    String8 getBrickInfos() const override;

    void onEvent(Event* event) override;
    String8 getListenerName() const override;

    BrickProvider* getProvider() const { return m_provider; }
    u32 getBrickId() const { return m_brickId; }

private:
    ObjectRef m_sceneId;
    TrackType m_trackType = TrackType_Audio;
    BrickProvider* m_provider = nullptr;
    u32 m_brickId = 0;
};

} // namespace QAN
