#pragma once

#include "core/Types.h"
#include "core/object/ObjectRef.h"
#include "engine/actors/ActorComponent.h"
#include "engine/sound/musictrack/MusicTrackData.h"

namespace QAN
{

// Publishes its template's music track to the conductor as scene data of
// its world's root scene, which is how the conductor's music-track brick
// finds the song of a scene.
class MusicTrackComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTrackComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    // The first component of a root scene wins; later ones publish nothing.
    void onFinalizeLoad() override;
    // Removes the root scene's entry, whoever published it.
    void onStartDestroy() override;
    String8 getListenerName() const override;

    ObjectRef getSceneUID() const { return m_sceneUID; }

private:
    ObjectRef m_sceneUID;
};

class MusicTrackComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MusicTrackComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return MusicTrackComponent::GetClassCRCStatic(); }

    MusicTrackData m_trackData;
};

} // namespace QAN
