#pragma once

#include "core/Types.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/math/SIMD/SIMD_Matrix44_Software.h"
#include "engine/actors/components/GraphicComponent_Template.h"
#include "engine/actors/components/graphiccomponent.h"
#include "engine/animation3D/Animation3DPlayer.h"
#include "engine/animation3D/Animation3DSet.h"
#include "engine/blendTree/Anim3DTree/Animation3DTree.h"
#include "engine/blendTree/BlendTreeInstanceImage.h"
#include "engine/blendTree/InputCriterias.h"
#include "engine/display/Primitives/Mesh3DPrim.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/events/Event.h"
#include "engine/resources/ResourceID.h"

namespace QAN
{

class Animation3DResource;
class Mesh3DComponent_Template;
class Skeleton3D;
class Skeleton3DResource;

// Reads (m_requestTranform set) the mesh's world matrix, or sets its
// orientation from the rotation part of m_transform.
class EventTransformQuery : public Event
{
    QAN_DECLARE_EVENT(EventTransformQuery, Event)

public:
    bbool m_requestTranform = 0;
    bbool m_set = 0;
    SIMDSoftware::simd::Matrix44 m_transform = SIMDSoftware::simd::Matrix44::identity();
};

// An actor's skinned 3D mesh: a main mesh and optional sub-meshes sharing one
// skeleton, played by a 3D animation player from a clip or a 3D blend tree.
// Each frame the player's pose (the bind pose: no pose evaluator exists)
// gives the bones' global matrices, the mesh is skinned in software and
// drawn at the actor's place; in the root-motion modes the clip's root
// matrix carries the actor on at each loop of the clip.
class Mesh3DComponent : public GraphicComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Mesh3DComponent, GraphicComponent)
    QAN_DECLARE_CREATION()

public:
    using Matrix44 = SIMDSoftware::simd::Matrix44;

    // How a chain of bones is bent towards a target.
    enum IKType : int
    {
        IKType_Normal = 0,      // the tip reaches the target, joints turned from the top down
        IKType_Reverse = 1,     // the same, joints turned from the tip's father up
        IKType_SmoothChain = 2, // every joint curls by the same turn, in one pass
        IKType_LookAt = 3,      // the chain's last segment points at the target
    };
    // One chain to bend in the next update in which the stage runs.
    struct RequestIK
    {
        StringID m_boneName;
        int m_IKType = IKType_Normal;
        int m_refBoneIdx = -1;       // the chain's tip bone
        u32 m_boneNb = 0;            // bones in the chain, tip included
        Matrix44 m_targetMatrix = Matrix44::identity(); // only its translation is used
        f32 m_maxRotationByBone = 0.0f; // radians a joint may turn in this request
        int m_maxIter = 0;
        f32 m_maxValue = 0.0f;       // stop distance, or stop angle for the look-at
    };

    Mesh3DComponent();
    ~Mesh3DComponent() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    // The instance block (mode as a named 4-byte enum, the initial
    // orientation last), read only under the instance-data conditions.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    bool needsDraw() const override { return true; }
    void onActorLoaded(HotReloadType hotReload) override;
    void onResourceLoaded() override;
    void onUnloadResources() override;
    void onActorClearComponents() override;
    void Update(f32 dt) override;
    void batchPrimitives(const vector<View*>& views) override;
    void onEvent(Event* event) override;

    const Mesh3DComponent_Template* getMeshTemplate() const;
    // Plays the tree node of that name; any other name returns to the clip.
    void setAction(const StringID& name) { m_anim.setAction(name); }
    void setAnimation(Animation3DResource* resource, f32 startTime);
    void setSkeleton(Skeleton3DResource* resource);
    bool IAnimisAnimFinished() const;
    bool IAnimisAnimLooped() const;
    u32 IAnimgetNumAnimsPlaying() const;

    // The actor's world matrix: scale (z from m_ScaleZ, or x when it is
    // exactly 0), the actor's z turn, then the orientation, at its position.
    void ComputeMatrix(Matrix44& out) const;
    // The same from the actor's initial placement, without the orientation.
    void ComputeInitMatrix(Matrix44& out) const;
    // Tilts the mesh about x then y.
    void setOrientationFromAngleXY(f32 angleX, f32 angleY);
    const Matrix44& getOrientation() const { return m_orientation; }

    // The player's skeleton, or null before the resources are ready.
    const Skeleton3D* getSkeleton() const { return m_anim.m_Skeleton; }
    bool hasBones() const { return !m_Gizmos.empty() && m_GizmoOk; }
    bool isBoneIndexValid(int index) const { return index >= 0 && u32(index) < m_Gizmos.size(); }
    // The bone's global matrix in skeleton space; false (out untouched)
    // without this frame's bones or past them.
    bool getBoneMatrix(u32 index, Matrix44& out) const;
    // The bone's world matrix: bone 0 placed by the actor's initial matrix,
    // any other by this frame's world matrix.
    bool getBoneGlobalMatrix(u32 index, Matrix44& out) const;
    // The first material of the first sub-mesh (else of the main mesh),
    // null when that mesh has none. The mesh owns it.
    GFX_MATERIAL* getCurrentMeshMaterial();

    // Queues a chain for the next update in which the stage is on; requests
    // wait while it is off and are spent by the update that solves them.
    void addRequestIK(const RequestIK& request) { m_requestsIK.push_back(request); }
    void setUseIK(bool on) { m_useIK = on ? 1 : 0; }
    // Bends the queued chains in the player's local matrices (between the
    // player's update and the global matrices).
    void IKManagement();
    // The bone's world matrix composed from the local matrices in m_Gizmos
    // along its fathers (bone 0 ends on the initial placement, another root
    // on the current one); false (out untouched) without this frame's bones,
    // past them, or on a broken father chain.
    bool getBoneGlobalMatrixFromFather(u32 index, Matrix44& out) const;
    // The chain's world matrices, top first, and its spent angles (zero).
    void registerMatricesFromRefBonesIK(int refBoneIdx, u32 boneNb);
    void matrix44TargetIK(const Matrix44& target, f32 maxRotationByBone, int maxIter, f32 maxValue);
    void matrix44TargetIKReverse(const Matrix44& target, f32 maxRotationByBone, int maxIter, f32 maxValue);
    void matrix44TargetIKLookAt(const Matrix44& target, f32 maxRotationByBone, int maxIter, f32 maxValue);
    void matrix44TargetIKSmoothChain(const Matrix44& target, f32 maxRotationByBone);
    // Writes the solved chain back into m_Gizmos as local matrices.
    void applyIK(int refBoneIdx);

    void updateAABB();
    void updateAABB(const ResourceID& id, Mesh3DPrim& prim);
    // Folds this frame's pose into the run digest's "mesh3d" line.
    void notePose() const;

    vector<GFXMaterialSerializable> m_materialList;
    ResourceID m_mesh3DID;
    Path m_mesh3DFile;
    vector<ResourceID> m_mesh3DIDList;
    vector<Path> m_mesh3DFileList;
    ResourceID m_skeleton3DID;
    Path m_skeleton3DFile;
    ResourceID m_animation3DID;
    Path m_animation3DFile;
    vector<Path> m_animation3DFileList;
    Animation3DList m_animation3DList;
    Animation3DSet m_animation3DSet;
    StringID m_animation3DNode;
    Animation3DTree* m_animation3DTree = nullptr;
    vector<Input> m_inputList;
    f32 m_ScaleZ = 0.0f;
    Matrix44 m_FinalMatrix = Matrix44::identity();
    Matrix44 m_ActorMatrix = Matrix44::identity();
    Matrix44 m_initialOrientation = Matrix44::identity();
    Matrix44 m_orientation = Matrix44::identity();
    f32 m_currentAngleX = 0.0f;
    f32 m_currentAngleY = 0.0f;
    Mesh3DPrim m_3Dmesh;
    vector<Mesh3DPrim> m_3DmeshList;
    vector<int> m_mesh3DVisibility;
    Animation3DPlayer m_anim;
    int m_GizmoOk = 0;
    vector<Matrix44> m_Gizmos;
    f32 m_deltaTime = 1.0f / 60.0f;
    int m_useIK = 0;
    vector<Matrix44> m_matricesIK;
    vector<f32> m_sumAnglesIK;
    vector<RequestIK> m_requestsIK;

private:
    bool batchPrimitivesMesh3D(const vector<View*>& views, const ResourceID& id, Mesh3DPrim& prim);
    void releaseOwn(ResourceID& id, const Path& file);
    void releaseOwnList(vector<ResourceID>& ids, const vector<ResourceID>& templateIds);
    // Turns chain entry k towards t (seen from the same point as e) within
    // its budget; the later entries follow about its position, each moved as
    // a whole (normal) or kept relative to its predecessor (relative). The
    // angle after the budget, turned or not.
    f32 turnJointIK(u32 k, const Vec3d& e, const Vec3d& t, f32 maxRotationByBone, bool relative);
};

// The cooked mesh component: files of the mesh, its sub-meshes, skeleton and
// clips, materials, the clip set, the 3D blend tree and its inputs.
class Mesh3DComponent_Template : public GraphicComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(Mesh3DComponent_Template, GraphicComponent_Template)
    QAN_DECLARE_CREATION()

public:
    Mesh3DComponent_Template() = default;
    ~Mesh3DComponent_Template() override;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return Mesh3DComponent::GetClassCRCStatic(); }
    // The files become resources of the owning actor template (empty paths
    // none), and the tree's instance image is written once.
    bool onTemplateLoaded(int hotReload) override;
    // Gives back every resource the load added and the image.
    void onTemplateDelete(int hotReload) override;
    // A new tree read from the image (null without one); the caller owns it
    // and releases it with BlendTreeInstanceImage<Animation3DTree>::destroy.
    Animation3DTree* createAnimation3DTreeInstance() const;

    AABB m_forcedAABB;
    vector<GFXMaterialSerializable> m_materialList;
    Path m_mesh3DFile;
    vector<Path> m_mesh3DFileList;
    Path m_skeleton3DFile;
    Path m_animation3DFile;
    Color m_defaultColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    vector<Path> m_animation3DFileList;
    Animation3DTree_Template m_animation3DTree;
    Animation3DSet_Template m_animation3DSet;
    vector<InputDesc> m_inputList;

    ResourceID m_mesh3DID;
    vector<ResourceID> m_mesh3DIDList;
    ResourceID m_skeleton3DID;
    ResourceID m_animation3DID;
    vector<ResourceID> m_animation3DIDList;
    BlendTreeInstanceImage<Animation3DTree> m_instanceData;
};

} // namespace QAN
