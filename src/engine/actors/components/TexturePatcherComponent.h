#pragma once

#include "core/file/Path.h"
#include "engine/actors/ActorComponent.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

// Puts textures made at run time (a video channel's picture, a download)
// into the first material graphic component of its actor: each of its four
// paths, once a texture of that name exists, goes into the diffuse slot of
// atlas layer 0, 1, 2 or 3. A path not there yet is looked up again every
// update; unloading empties the slots, and the next update patches again.
class TexturePatcherComponent : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TexturePatcherComponent, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 PATH_COUNT = 4;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override { return true; }
    bool needsDraw() const override { return false; }
    bool needsDraw2D() const override { return false; }
    void Update(f32 dt) override;
    void onUnloadResources() override;

    // The texture named by the path, put into the slot of the actor's first
    // material graphic component when both exist; invalid when no such
    // texture exists (yet).
    ResourceID setTexture(const Path& path, u32 slot);
    // The texture-set slot path k (0..3) goes to.
    static u32 slotOf(u32 k);
    const ResourceID& getPatched(u32 k) const { return m_diffuseResId[k]; }

    Path m_diffusePath1;
    Path m_diffusePath2;
    Path m_diffusePath3;
    Path m_diffusePath4;

private:
    const Path& pathOf(u32 k) const;

    ResourceID m_diffuseResId[PATH_COUNT];
};

class TexturePatcherComponent_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TexturePatcherComponent_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return TexturePatcherComponent::GetClassCRCStatic(); }
};

} // namespace QAN
