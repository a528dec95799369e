#pragma once

#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/file/Path.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/animation/AMVRenderData.h"
#include "engine/animation/SingleAnimData.h"
#include "engine/animation/SingleAnimDataRuntime.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class AnimMeshVertex;
class AnimMeshVertexComponent_Template;

// A run of instances drawn as one request at its own depth.
struct AMVPartition
{
    u32 m_begin = 0;
    u32 m_size = 0;
    f32 m_z = 0.0f;
};

// Many instances of one baked animation mesh set on one actor, each with
// its own animation, frame, colour and transform: a crowd behind the stage
// costs one draw request (or one per depth band). The instances come from
// the instance data once the mesh set is loaded, or other components drive
// them at run time (a render box anchors them to its borders). Instance
// operations ignore an index past the list rather than writing beyond it.
class AnimMeshVertexComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimMeshVertexComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    AnimMeshVertexComponent();
    ~AnimMeshVertexComponent() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsUpdate() const override;
    bool needsDraw() const override;
    bool needsDraw2D() const override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onResourceLoaded() override;
    // Frames advance by the engine frames gone since the last advance, so
    // skipped updates catch up.
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void batchPrimitives2D(const vector<View*>& views) override;
    void onEvent(Event* event) override;

    // Null without a template or before its mesh set is loaded.
    AnimMeshVertex* getAnimMeshVertex() const;
    u32 getAMVCount() const { return m_animListRuntime.size(); }
    // Null past the list.
    SingleAnimDataRuntime* getAMV(u32 i) { return i < m_animListRuntime.size() ? &m_animListRuntime[i] : nullptr; }
    void setAMV(u32 i, const SingleAnimDataRuntime& runtime);
    void setAMVFrame(u32 i, u32 frame);
    // The animation, from frame 0.
    void setAMVAnim(u32 i, u32 anim);
    void setAMVColor(u32 i, const Color& color);
    void setAMVTransformFrom(u32 i, const Vec3d& pos, f32 angle, const Vec2d& scale, int flip);
    // New instances at frame 0 of animation 0, white, untransformed;
    // existing ones are kept. `disablePartition` ends depth partitions for
    // good.
    void resizeAMVList(u32 count, bool disablePartition);
    void computePartition(bool disable);
    void setUseActorTransform(bool use) { m_useActorTransform = use ? 1 : 0; }

    const AnimMeshVertexComponent_Template* getAMVTemplate() const;

    // The stored instances, z-sorted and cut into depth partitions; nothing
    // without the mesh set or when the run-time list is already filled.
    void computeRuntimeData();
    // The instances' box: kept as the local box, or grown into the actor's.
    void updateAABB(bool local);
    // The local box placed with the actor's scale, flip, angle and position.
    AABB getAABB() const;
    // The actor's frame the instances are placed in; `twoD` turns y down and
    // drops the depth for the 2D lists.
    Transform3d getActorTransform(bool twoD) const;
    void fillAMVBaseData(const vector<View*>& views);

    vector<SingleAnimData> m_animList;
    u32 m_lastFrame = 0;
    AMVRenderData m_amvBaseData;
    AABB m_localAABB;
    u32 m_uid = 0xFFFFFFFFu;
    int m_drawEnabled = 1;
    int m_useEditor = 1;
    int m_useActorTransform = 1;
    f32 m_mergeRange = 10.0f;
    vector<AMVPartition> m_amvPartitionList;
    vector<SingleAnimDataRuntime> m_animListRuntime;
};

// The mesh set and material the instances are drawn with.
class AnimMeshVertexComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimMeshVertexComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    AnimMeshVertexComponent_Template();
    ~AnimMeshVertexComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return AnimMeshVertexComponent::GetClassCRCStatic(); }
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    // The loaded mesh set, or null.
    AnimMeshVertex* getAnimMeshVertex() const;

    int m_useEditor = 1;
    int m_defaultUpdate = 0;
    int m_useDataAnims = 1;
    int m_draw2D = 0;
    Path m_amvPath;
    GFXMaterialSerializable m_material;
    int m_useActorScale = 1;
    ResourceID m_amvResourceID;
};

} // namespace QAN
