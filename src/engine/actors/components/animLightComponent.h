#pragma once

#include "core/Color.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/SafeArray.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/vec2d.h"
#include "core/math/vec3d.h"
#include "core/serializer/SerializerMacros.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/animation/AnimBoneDyn.h"
#include "engine/animation/AnimInfo.h"
#include "engine/animation/SubAnimFrameInfo.h"
#include "engine/animation/SubAnimSet.h"

namespace QAN
{

class AnimMarkerEvent;
class AnimMeshScene;
class AnimMeshScenePass;
class AnimPolyline;
class AnimSkeleton;
class JobUpdateVisual;
class SoundDictionary;
class AnimLightComponent_Template;

// One sub-animation asked to play in the coming frame: its cursor, its
// blend weight and whether its patches are drawn as well as its bones.
struct AnimLightFrameInfo
{
    QAN_DECLARE_SERIALIZE()

    SubAnimFrameInfo m_subAnimFrameInfo;
    f32 m_weight = 1.0f;
    int m_usePatches = 1;
};

// A generic bone name and the name this skeleton gives that bone.
struct BoneMapping
{
    QAN_DECLARE_SERIALIZE()

    StringID m_inputBone;
    StringID m_outputBone;
};

// What other code asks of an animated actor without knowing whether it is
// a 2D bone character or a 3D mesh.
class IAnimCommonInterface
{
public:
    virtual void IAnimsetAnim(const StringID& name) = 0;
    virtual bool IAnimisAnimFinished() const = 0;
    virtual bool IAnimisAnimLooped() const = 0;
    virtual u32 IAnimgetNumAnimsPlaying() const = 0;
    virtual void IAnimdbgGetCurAnim(u32 index, String8& out) const = 0;

protected:
    ~IAnimCommonInterface() = default;
};

// The 2D cut-out character: a skeleton of bones driving textured patches,
// posed every frame from the named sub-animations of the actor's set.
// Callers choose what plays in two steps: requests are gathered (reset, add,
// rate, loop, frame) and then committed as the frame infos the evaluation
// reads, so a frame never shows a half-built choice. `setAnim` is the
// one-call form, applied at the next update with a blend from the old pose.
// The evaluation runs in a reusable job that the scheduler runs at once, so
// bones, marker events and patches are current when Update returns.
class AnimLightComponent : public GraphicComponent, public IAnimCommonInterface
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimLightComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 NoIndex = 0xFFFFFFFFu;
    static constexpr u32 DefaultBlend = 0xFFFFFFFFu;

    AnimLightComponent();
    ~AnimLightComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;

    bool needsDraw() const override;
    bool needsDraw2D() const override;
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void batchPrimitives2D(const vector<View*>& views) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onCheckpointLoaded() override;
    void onActorClearComponents() override;
    void onEvent(Event* event) override;
    void onUnloadResources() override;
    void onResourceLoaded() override;
    void validate(int& isValid) override { isValid = 1; }
    AABB getVisualAABB() const override;
    Vec2d getOffset() const override;

    // IAnimCommonInterface.
    void IAnimsetAnim(const StringID& name) override { setAnim(name, DefaultBlend); }
    bool IAnimisAnimFinished() const override { return isAnimToPlayFinished(); }
    bool IAnimisAnimLooped() const override { return m_isLooped != 0; }
    u32 IAnimgetNumAnimsPlaying() const override { return getNumPlayingSubAnims(); }
    void IAnimdbgGetCurAnim(u32, String8&) const override {}

    // Steps of the update, overridden by the tree-driven component.
    virtual void updateAABB();
    virtual void updateAnimTime(f32 dt);
    virtual void updatePatches();
    virtual bool updateData();
    virtual bool postUpdateData() { return true; }
    virtual bool isSynchronous() const;
    // Plays `name` from the next update, blending from the current pose
    // over `blendFrames` frames (DefaultBlend: the template's default).
    virtual void setAnim(const StringID& name, u32 blendFrames);
    virtual void setFirstAnim();
    virtual void resetCurTime();
    virtual bool isAnimToPlayFinished() const;
    virtual bool getUseBase() const;
    virtual void processAnim();

    // Requests.
    void resetSubAnimsToPlay();
    // Index of the new request, or -1 for a name the set does not hold.
    int addSubAnimToPlay(const StringID& name, f32 weight, int usePatches);
    int addSubAnimToPlay(const SubAnimFrameInfo& cursor, f32 weight, int usePatches);
    void commitSubAnimsToPlay();
    // Puts every request at frame / 60 s; markers crossed go to `events`
    // (owned by the caller) unless it is null.
    void setCurFrame(f32 frame, SafeArray<AnimMarkerEvent*>* events);
    void setPlayRate(f32 rate);
    void setAnimLoop(int loop);
    bool isSubAnimFinished() const;
    u32 getNumPlayingSubAnims() const { return m_currentFrameSubAnims.size(); }
    SubAnim* getCurSubAnim(u32 index) const;
    f32 getCurTime(u32 index) const;
    void setCurrentBlendFrames(u32 frames);

    // State.
    virtual bool isLoaded() const;
    void enableDraw(bool enable) { m_drawEnabled = enable ? 1 : 0; }
    void setForceSynchro(int force) { m_forceSynchro = force ? 1 : 0; }
    void setColor(const Color& color) { m_currentColor = color; }
    void setInstancePositionOffset(const Vec2d& offset) { m_instancePositionOffset = offset; }
    void setScaleMultiplier(const Vec2d& scale) { m_scaleMultiplier = scale; }
    bool setSubSkeleton(const StringID& name);
    bool isProcedural() const { return m_isProcedural != 0; }
    Vec2d getScale() const;
    Vec3d getOffsettedPos() const;
    f32 getOffsettedAngle() const;
    const SubAnimSet& getSubAnimSet() const { return m_subAnimSet; }
    // The animation played when nothing else asks: the instance's, else the
    // template's.
    const StringID& getDefaultAnimation() const;
    const AnimLightComponent_Template* getAnimTemplate() const;
    AnimMeshScene* getAnimMeshScene() const { return m_AnimMeshScene; }

    // Bones and polylines, in world coordinates.
    AnimSkeleton* getSkeleton() const;
    // The bone index of the name, or -1.
    virtual s32 getBoneIndex(const StringID& name) const;
    bool isBoneDataOk(u32 index) const;
    // Null before loading; the root bone for a bone not kept up to date
    // while the actor is invisible.
    virtual AnimBoneDyn* getBone(u32 index) const;
    // False, with nothing written, before the animation is loaded or for no
    // such bone.
    bool getBonePos(u32 index, Vec3d& pos, int useEnd) const;
    // Bones of the current pose; 0 before loading.
    u32 getBoneCount() const;
    // Where a bone at `bonePos` (animation units, y down) stands from the
    // actor's point on screen for an actor of `scale`.
    static Vec2d boneTo2DOffset(const Vec2d& bonePos, const Vec2d& scale)
    {
        return Vec2d(bonePos.m_x * scale.m_x * 64.0f, bonePos.m_y * scale.m_y * -64.0f);
    }
    StringID getBoneFromGeneric(const StringID& name) const;
    AnimPolyline* getCurrentPolyline(const StringID& id, int unused) const;

    // The visual update.
    // Adds an evaluated pose to the run digest's "anim" line.
    static void notePose(const AnimInfo& info);
    bool fillAnimInfo();
    void updateEvents();
    void forceSynchronousFrame();
    void createAnimMeshScene();
    void deleteAnimMesh();
    void computeVisiblePrediction();
    AABB getAnimsAABB() const;
    void updateScissor();
    void addMeshSceneForRenderPass(const vector<View*>& views, u32 pass, f32 z);

    SafeArray<AnimMarkerEvent*> m_frameEvents;
    vector<AnimLightFrameInfo> m_currentFrameSubAnims;
    vector<AnimFrameInfo> m_animFrameInfo;
    SubAnimSet m_subAnimSet;
    Path m_materialShaderOverridePath;
    int m_vertexFormat = 0x4005;
    AnimMeshScene* m_AnimMeshScene = nullptr;
    vector<AnimMeshScenePass*> m_AnimMeshSceneAllPass;
    f32 m_currentDt = 0.0f;
    AABB m_visualAABB;
    Vec2d m_instancePositionOffset = Vec2d(0.0f, 0.0f);
    StringID m_playAnimName;
    u32 m_playAnimNumFrames = DefaultBlend;
    int m_previousLookRight = 0;
    u32 m_rootIndex = NoIndex;
    Color m_currentColor = Color::white();
    Color m_colorSrc = Color::white();
    Color m_colorDst = Color::white();
    f32 m_currentBlendFrames = 0.0f;
    // Plain flags (no packing order is read anywhere).
    u32 m_loadingOK : 1 = 0;
    u32 m_ignoreEvents : 1 = 0;
    u32 m_drawEnabled : 1 = 1;
    u32 m_isProcedural : 1 = 0;
    u32 m_updateAnimTime : 1 = 1;
    u32 m_isLooped : 1 = 0;
    u32 m_useRootRotation : 1 = 0;
    u32 m_animDefaultFlip : 1 = 0;
    u32 m_useScissor : 1 = 0;
    u32 m_semiForcedDirectUpdate : 1 = 0;
    u32 m_isVisiblePrediction : 1 = 1;
    u32 m_disableVisiblePrediction : 1 = 0;
    u32 m_forceSynchro : 1 = 0;
    u32 m_boneModification : 1 = 0;
    u32 m_boneModificationLocal : 1 = 0;
    f32 m_syncOffset = 0.0f;
    f32 m_startOffset = 0.0f;
    JobUpdateVisual* m_jobUpdateVisual = nullptr;
    int m_forceDirectUpdate = 0;
    vector<BoneMapping> m_boneList;
    map<StringID, StringID> m_boneMap;
    Vec2d m_scaleMultiplier = Vec2d(1.0f, 1.0f);
    u32 m_rank2D = 0;
    String8 m_errorStr;
    StringID m_subSkeleton;
    int m_subSkeletonIdx = -1;
    StringID m_defaultAnim;
    SoundDictionary* m_soundDictionary = nullptr;

protected:
    // Empties m_frameEvents, deleting the events when this component made
    // them (the cursors' copies); a tree's events are only borrowed.
    void clearFrameEvents();
    bool m_frameEventsOwned = true;

private:
    void resetSubAnimFrameInfoFlags();
    void updateSubAnimFrameInfoFlag(const SubAnimFrameInfo& cursor);
    void commitPlayAnim();
    void postChangeProperties();
    bool isLookingRight() const;
    // Scaled (re-ordered), mirrored, turned and moved like the actor.
    AABB placeBox(AABB box, bool scale64, bool mirrorY) const;
};

// The cooked description of a bone character: how its frames are sampled
// and blended, where it is drawn, its named sub-animations and their
// resources, its colour and its depth offsets.
class AnimLightComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimLightComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    AnimLightComponent_Template() = default;
    ~AnimLightComponent_Template() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override;
    bool onTemplateLoaded(int hotReload) override;
    void onTemplateDelete(int hotReload) override;

    int getIsSynchronous() const { return m_isSynchronous; }
    u32 getDefaultBlendFrames() const { return m_defaultBlendFrames; }

    int m_useBase = 0;
    int m_smoothAnim = 0;
    int m_canonizeTransitions = 1;
    u32 m_defaultBlendFrames = 0;
    u32 m_draw2D = 0;
    StringID m_visualAABBanimID;
    SubAnimSet_Template m_subAnimSet;
    StringID m_defaultAnimation;
    StringID m_subSkeleton;
    Color m_defaultColor = Color::white();
    int m_startFlip = 0;
    f32 m_backZOffset = 0.0f;
    f32 m_frontZOffset = 0.0f;
    f32 m_zOrderExtract = 0.0f;
    f32 m_zAmplify = 0.0f;
    int m_isSynchronous = 0;
    int m_restoreStateAtCheckpoint = 0;
    int m_disableVisiblePrediction = 0;
    int m_notifyAnimUpdate = 0;
    Vec2d m_scale = Vec2d(1.0f, 1.0f);
    vector<BoneMapping> m_boneList;
};

} // namespace QAN
