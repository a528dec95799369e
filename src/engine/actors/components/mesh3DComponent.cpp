/*
 * Loads, poses, places and draws the 3D meshes of an actor. The template registers shared
 * resources and stores an image of the blend tree; an instance adds its own files, and
 * onResourceLoaded turns the loaded resources into drawable meshes and connects the animation
 * player to the component's lists. On each frame Update computes the bones and m_FinalMatrix, then
 * the bounds, and batchPrimitives draws from that state, so it relies on Update having run first.
 * Sub-mesh ids, meshes and visibility entries live in separate arrays matched by index.
 */
#include "engine/actors/components/mesh3DComponent.h"

#include "core/Log.h"
#include "core/boundingvolume/AABB3d.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/animation3D/Animation3DResource.h"
#include "engine/animation3D/Mesh3D.h"
#include "engine/animation3D/Mesh3DResource.h"
#include "engine/animation3D/Skeleton3D.h"
#include "engine/animation3D/Skeleton3DResource.h"
#include "engine/display/GFX_ZlistManager.h"
#include "gameplay/Events/GameplayEvents.h"
#include "platform/digest/StateDigest.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace QAN
{

using Matrix44 = SIMDSoftware::simd::Matrix44;
using SIMDSoftware::simd::makeFloat4;

namespace
{
// Gives null for an id of another type or a resource that is not loaded yet, so callers have to
// test the result.
Mesh3D* meshOf(const ResourceID& id)
{
    const auto* resource = DynamicCast<Mesh3DResource>(id.getResource());
    return resource && resource->isPhysicallyLoaded() ? resource->m_mesh3D : nullptr;
}

bool holds(const vector<ResourceID>& ids, const ResourceID& id)
{
    for (const ResourceID& held : ids)
        if (held == id)
            return true;
    return false;
}

// Row r of m times s.
void scaleRow(Matrix44& m, int r, f32 s)
{
    // Any index other than 0 or 1 means the third row.
    const SIMDSoftware::simd::Float4 row = r == 0 ? m.I() : r == 1 ? m.J() : m.K();
    const SIMDSoftware::simd::Float4 scaled = makeFloat4(row.m_x * s, row.m_y * s, row.m_z * s, row.m_w * s);
    if (r == 0)
        m.setI(scaled);
    else if (r == 1)
        m.setJ(scaled);
    else
        m.setK(scaled);
}

// diag(sx, sy, sz) x Rz(angle) x orientation, at pos.
Matrix44 placement(const Vec2d& scale, f32 sz, f32 angle, const Matrix44* orientation, const Vec3d& pos)
{
    Matrix44 out = Matrix44::identity();
    out.setRotationZ(angle);
    // The result is also the left operand, so mul has to cope with writing over its own input.
    if (orientation)
        out.mul(out, *orientation);
    // Scaling the rows after the rotation equals multiplying by the scale on the left: the mesh is
    // stretched along its own axes, whichever way the rotation points them. The position is set
    // last and so is not scaled.
    scaleRow(out, 0, scale.m_x);
    scaleRow(out, 1, scale.m_y);
    scaleRow(out, 2, sz);
    out.setT(makeFloat4(pos.m_x, pos.m_y, pos.m_z, 1.0f));
    return out;
}
// The "mesh3d" line of the run digest: every skinned 3D mesh's pose as it
// is updated (its bones' global matrices and its world matrix).
digest::StreamId meshStream()
{
    static std::mutex s_lock;
    static digest::StreamId s_stream = digest::INVALID_STREAM;
    // Tested before the lock is taken, so a run without the digest pays almost nothing here.
    if (!digest::isEnabled())
        return digest::INVALID_STREAM;
    std::lock_guard<std::mutex> guard(s_lock);
    // The stored id is compared with a lookup by name, and the stream is added again when the
    // digest no longer knows it under that id.
    if (s_stream == digest::INVALID_STREAM || digest::findStream("mesh3d") != s_stream)
        s_stream = digest::addStream("mesh3d");
    return s_stream;
}

void foldMatrix(digest::Hasher& out, const Matrix44& m)
{
    // Sixteen floats go in, row by row in the order I, J, K, T. The hash depends on this order, so
    // changing it changes the digest of an unchanged pose.
    for (const SIMDSoftware::simd::Float4& row : {m.I(), m.J(), m.K(), m.T()})
        for (f32 v : {row.m_x, row.m_y, row.m_z, row.m_w})
            out.f32v(v);
}

} // namespace

// ---------------------------------------------------------------- event

QAN_IMPLEMENT_EVENT(EventTransformQuery)

void EventTransformQuery::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The transform and its flags are not written; they only carry a question and its answer
    // between sender and receiver at run time.
    QAN_SERIALIZE_PARENT(Event);
}

// ---------------------------------------------------------------- component

QAN_IMPLEMENT_CREATION(Mesh3DComponent, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(Mesh3DComponent)

Mesh3DComponent::Mesh3DComponent() = default;

Mesh3DComponent::~Mesh3DComponent()
{
    // The tree came from the template's instance image, so it is released through the matching
    // destroy function.
    BlendTreeInstanceImage<Animation3DTree>::destroy(m_animation3DTree);
}

void Mesh3DComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent);
    if (serializer->meetsConditionFlags(flags, 0xC3))
    {
        QAN_SERIALIZE_MEMBER(m_ScaleZ);
        QAN_SERIALIZE_CONTAINER(m_materialList);
        QAN_SERIALIZE_MEMBER(m_mesh3DFile);
        QAN_SERIALIZE_CONTAINER(m_mesh3DFileList);
        QAN_SERIALIZE_MEMBER(m_skeleton3DFile);
        QAN_SERIALIZE_MEMBER(m_animation3DFile);
        QAN_SERIALIZE_CONTAINER(m_animation3DFileList);
        QAN_SERIALIZE_OBJECT(m_animation3DSet);
        QAN_SERIALIZE_MEMBER(m_animation3DNode);
        // The mode passes through an int copy, so a bad value read from data does not reach the
        // player's enum.
        int mode = int(m_anim.m_Mode);
        serializer->SerializeEnumBegin(nullptr, mode);
        serializer->SerializeEnumVar(Animation3DPlayer::modeCine, "Cine");
        serializer->SerializeEnumVar(Animation3DPlayer::modeContracted, "Contracted");
        serializer->SerializeEnumVar(Animation3DPlayer::modeExpanded, "Expanded");
        serializer->SerializeEnumVar(Animation3DPlayer::modeExpandedAffectPos, "ExpandedAffectPos");
        serializer->SerializeEnumEnd();
        if (serializer->isReading())
        {
            // A mode this component does not know is refused, not guessed.
            if (mode < 0 || mode > int(Animation3DPlayer::modeExpandedAffectPos))
                serializer->rejectValue("mesh mode");
            else
                m_anim.m_Mode = Animation3DPlayer::Mode(mode);
        }
        QAN_SERIALIZE_MEMBER(m_initialOrientation);
    }
    serializer->closeCondition();
}

const Mesh3DComponent_Template* Mesh3DComponent::getMeshTemplate() const
{
    return DynamicCast<Mesh3DComponent_Template>(m_template);
}

void Mesh3DComponent::onActorLoaded(HotReloadType hotReload)
{
    GraphicComponent::onActorLoaded(hotReload);
    const Mesh3DComponent_Template* t = getMeshTemplate();
    if (!m_actor || !t)
        return;
    // The materials and files named by the instance are registered with the actor's own container,
    // apart from the template's.
    ResourceContainer* container = &m_actor->getResourceContainer();
    for (GFXMaterialSerializable& material : m_materialList)
        material.onLoaded(container);

    // Own files first; the template's ids where the instance names none.
    const auto single = [&](ResourceID& id, const Path& file, const ResourceID& fromTemplate, ResourceType type) {
        // When neither the instance nor the template names a file, the id keeps its present value.
        if (file.isEmpty())
        {
            if (fromTemplate.isValid())
                id = fromTemplate;
        }
        else
            id = m_actor->addResource(type, file);
    };
    single(m_mesh3DID, m_mesh3DFile, t->m_mesh3DID, ResourceType_Mesh3D);
    m_mesh3DIDList.reserve(m_mesh3DFileList.size() + t->m_mesh3DFileList.size());
    for (const Path& file : m_mesh3DFileList)
        if (!file.isEmpty())
            m_mesh3DIDList.push_back(m_actor->addResource(ResourceType_Mesh3D, file));
    // The instance's own meshes come first, then the template's that are not already there: own A,
    // B and template B, C give A, B, C. This order is the index that the meshes and the visibility
    // entries use later.
    for (const ResourceID& id : t->m_mesh3DIDList)
        if (id.isValid() && !holds(m_mesh3DIDList, id))
            m_mesh3DIDList.push_back(id);
    single(m_skeleton3DID, m_skeleton3DFile, t->m_skeleton3DID, ResourceType_Skeleton3D);
    single(m_animation3DID, m_animation3DFile, t->m_animation3DID, ResourceType_Animation3D);
    m_animation3DList.reserve(m_animation3DFileList.size() + t->m_animation3DFileList.size());
    for (const Path& file : m_animation3DFileList)
        if (!file.isEmpty())
            m_animation3DList.push_back(m_actor->addResource(ResourceType_Animation3D, file));
    // The clips follow the same rule as the meshes: own ones first, no invalid ids and no template
    // clip that is already listed.
    for (const ResourceID& id : t->m_animation3DIDList)
        if (id.isValid() && !m_animation3DList.isInList(id))
            m_animation3DList.push_back(id);

    // The inputs are built before the tree because its initialisation receives a pointer to this
    // list.
    buildInputList(t->m_inputList, m_inputList);
    m_animation3DSet.setTemplate(&t->m_animation3DSet);
    m_animation3DSet.processLocalAnim();
    // A reload can find a tree from the previous load, which is released before the pointer is
    // overwritten.
    BlendTreeInstanceImage<Animation3DTree>::destroy(m_animation3DTree);
    m_animation3DTree = t->createAnimation3DTreeInstance();
    if (m_animation3DTree)
    {
        Animation3DTreeInitData data;
        data.m_inputs = &m_inputList;
        data.m_loadInPlace = 1;
        m_animation3DTree->init(&data, &t->m_animation3DTree);
    }

    // The forced box, scaled, ordered and moved with the actor, always
    // holding the actor's own position.
    const Vec2d scale = m_actor->getScale();
    const Vec3d pos = m_actor->getPos();
    // Worked on the x axis: a box from -1 to 2 with scale -1 at position 10 gives corners 1 and
    // -2, so the ordered world range is 8 to 11.
    const Vec2d a(t->m_forcedAABB.getMin().m_x * scale.m_x, t->m_forcedAABB.getMin().m_y * scale.m_y);
    const Vec2d b(t->m_forcedAABB.getMax().m_x * scale.m_x, t->m_forcedAABB.getMax().m_y * scale.m_y);
    AABB forced(Vec2d(std::min(a.m_x, b.m_x) + pos.m_x, std::min(a.m_y, b.m_y) + pos.m_y),
                Vec2d(std::max(a.m_x, b.m_x) + pos.m_x, std::max(a.m_y, b.m_y) + pos.m_y));
    forced.grow(Vec2d(pos.m_x, pos.m_y));
    m_actor->growAABB(forced);

    m_actor->registerEvent(EventTransformQuery::GetClassCRCStatic(), this);
    m_actor->registerEvent(EventQueryPosition::GetClassCRCStatic(), this);
    // The running orientation is a copy, so events and setOrientationFromAngleXY can change it
    // while the serialized start value stays as loaded.
    m_orientation = m_initialOrientation;
}

void Mesh3DComponent::onResourceLoaded()
{
    const Mesh3DComponent_Template* t = getMeshTemplate();
    // A static empty list gives the reference something valid to bind to when there is no
    // template.
    static const vector<GFXMaterialSerializable> s_none;
    const vector<GFXMaterialSerializable>& fallbacks = t ? t->m_materialList : s_none;
    if (Mesh3D* mesh = meshOf(m_mesh3DID))
    {
        // The drawable content is generated first and gets its materials afterwards, with the
        // template's list passed along as the fallback.
        mesh->MeshGenerate(m_3Dmesh.m_mesh, 0);
        mesh->SetMaterial(m_3Dmesh.m_mesh, m_materialList, fallbacks);
    }
    // The mesh list is sized to the ids even if some are not loaded, so index i names the same
    // sub-mesh in both lists.
    m_3DmeshList.resize(m_mesh3DIDList.size());
    for (u32 i = 0; i < m_mesh3DIDList.size(); ++i)
        if (Mesh3D* mesh = meshOf(m_mesh3DIDList[i]))
        {
            mesh->MeshGenerate(m_3DmeshList[i].m_mesh, 0);
            mesh->SetMaterial(m_3DmeshList[i].m_mesh, m_materialList, fallbacks);
        }
    // The set is resolved before the tree loads its resources, since the tree is handed that set
    // to work with.
    if (!m_animation3DSet.isResolved())
        m_animation3DSet.resolve();
    if (m_animation3DTree)
    {
        Animation3DTreeLoadResource load;
        load.m_animation3DSet = &m_animation3DSet;
        m_animation3DTree->onLoadResource(&load);
    }
    // A missing or unloaded resource arrives as null, which setSkeleton and setAnimation turn into
    // an empty player state.
    setSkeleton(DynamicCast<Skeleton3DResource>(m_skeleton3DID.getResource()));
    setAnimation(DynamicCast<Animation3DResource>(m_animation3DID.getResource()), 0.0f);
    // The player receives the addresses of this component's own members, so it sees later changes
    // to them, and they must stay in place while it uses them.
    m_anim.m_animation3DTree = m_animation3DTree;
    m_anim.m_animation3DList = &m_animation3DList;
    m_anim.m_animation3DSet = &m_animation3DSet;
    m_anim.m_inputList = &m_inputList;
    const Mesh3D* main = meshOf(m_mesh3DID);
    QAN_LOG_INFO("mesh3d: '%s' ready: %u vertices, %u sub-meshes, %d bones, %s",
                 m_actor ? m_actor->getUserFriendly().cStr() : "", main ? main->m_ListVertex.size() : 0u,
                 m_3DmeshList.size(), m_anim.m_Skeleton ? m_anim.m_Skeleton->getMaxBones() : 0,
                 m_anim.m_Animation ? "a clip" : "no clip");
}

void Mesh3DComponent::onUnloadResources()
{
    if (Mesh3D* mesh = meshOf(m_mesh3DID))
        mesh->MeshDestroyContent(m_3Dmesh.m_mesh);
    // The two lists can differ in length: ids are filled when the actor loads, meshes only once
    // the resources are there. The shorter one bounds the loop.
    for (u32 i = 0; i < std::min(m_mesh3DIDList.size(), m_3DmeshList.size()); ++i)
        if (Mesh3D* mesh = meshOf(m_mesh3DIDList[i]))
            mesh->MeshDestroyContent(m_3DmeshList[i].m_mesh);
    // The ids are kept, so a later onResourceLoaded can generate the meshes again.
    m_3DmeshList.clear();
    setAnimation(nullptr, 0.0f);
    setSkeleton(nullptr);
    setAction(StringID(""));
}

void Mesh3DComponent::releaseOwn(ResourceID& id, const Path& file)
{
    // Only an id that came from the instance's own file was added to the actor here. An id
    // borrowed from the template belongs to the template and is merely forgotten.
    if (id.isValid() && !file.isEmpty() && m_actor)
        m_actor->removeResource(id);
    id = ResourceID();
}

void Mesh3DComponent::releaseOwnList(vector<ResourceID>& ids, const vector<ResourceID>& templateIds)
{
    for (u32 i = 0; i < ids.size(); ++i)
    {
        const ResourceID fromTemplate = i < templateIds.size() ? templateIds[i] : ResourceID();
        if (ids[i].isValid() && ids[i] != fromTemplate && m_actor)
            m_actor->removeResource(ids[i]);
        ids[i] = ResourceID();
    }
    ids.clear();
}

void Mesh3DComponent::onActorClearComponents()
{
    GraphicComponent::onActorClearComponents();
    const Mesh3DComponent_Template* t = getMeshTemplate();
    static const vector<ResourceID> s_none;
    // The materials are detached from the meshes before they are unloaded below, so that no mesh
    // goes on using an unloaded material.
    if (m_mesh3DID.isValid())
        Mesh3D::DetachMaterial(m_3Dmesh.m_mesh);
    for (u32 i = 0; i < std::min(m_mesh3DIDList.size(), m_3DmeshList.size()); ++i)
        if (m_mesh3DIDList[i].isValid())
            Mesh3D::DetachMaterial(m_3DmeshList[i].m_mesh);
    ResourceContainer* container = m_actor ? &m_actor->getResourceContainer() : nullptr;
    for (GFXMaterialSerializable& material : m_materialList)
        material.onUnLoaded(container);
    // This must come before releaseOwn, which resets the id that meshOf needs to find the mesh.
    if (Mesh3D* mesh = meshOf(m_mesh3DID))
        mesh->MeshDestroyContent(m_3Dmesh.m_mesh);
    releaseOwn(m_mesh3DID, m_mesh3DFile);
    releaseOwnList(m_mesh3DIDList, t ? t->m_mesh3DIDList : s_none);
    releaseOwn(m_skeleton3DID, m_skeleton3DFile);
    // The player holds a plain pointer to the skeleton, so it is cleared along with the id.
    setSkeleton(nullptr);
    releaseOwn(m_animation3DID, m_animation3DFile);
    setAnimation(nullptr, 0.0f);
    releaseOwnList(m_animation3DList.m_Anims, t ? t->m_animation3DIDList : s_none);
}

void Mesh3DComponent::setSkeleton(Skeleton3DResource* resource)
{
    // A resource that exists but is not physically loaded counts as no skeleton.
    m_anim.setSkeleton(resource && resource->isPhysicallyLoaded() ? resource->m_skeleton3D : nullptr);
}

void Mesh3DComponent::setAnimation(Animation3DResource* resource, f32 startTime)
{
    Animation3D* clip = resource && resource->isPhysicallyLoaded() ? resource->m_animation3D : nullptr;
    if (!clip)
    {
        m_anim.setAnimation(nullptr, 0.0f, nullptr);
        // With the list empty, batchPrimitives finds no entry for any sub-mesh and so hides none
        // of them.
        m_mesh3DVisibility.clear();
        return;
    }
    // The player is given the place where the actor started in the world, not where it stands now.
    const Vec3d start = m_actor ? m_actor->getWorldInitialPos() : Vec3d(0.0f, 0.0f, 0.0f);
    m_anim.setAnimation(clip, startTime, &start);
    // A sub-mesh is switched by the clip's property named like its file.
    m_mesh3DVisibility.resize(m_mesh3DIDList.size());
    for (u32 i = 0; i < m_mesh3DIDList.size(); ++i)
    {
        // An entry is -1 for a sub-mesh the clip does not control, which is then drawn
        // unconditionally, or else an index into the player's property keys. If the file is called
        // "hat" and the clip has a property "hat" at index 3, the entry is 3 and the mesh shows
        // while key 3 is non-zero.
        m_mesh3DVisibility[i] = 0;
        const Resource* mesh = m_mesh3DIDList[i].getResource();
        if (!mesh)
            continue;
        m_mesh3DVisibility[i] = -1;
        int index = -1;
        if (clip->getUserPropertyIndexByName(StringID(mesh->getPath().getBasenameWithoutExtension()), index))
            m_mesh3DVisibility[i] = index;
    }
}

bool Mesh3DComponent::IAnimisAnimFinished() const
{
    // The answer comes from the tree's latest blend result; without a tree it is false.
    return m_animation3DTree && m_animation3DTree->m_currentBlendResult.m_animFinished;
}

bool Mesh3DComponent::IAnimisAnimLooped() const
{
    return m_animation3DTree && m_animation3DTree->m_currentBlendResult.m_animLooped;
}

u32 Mesh3DComponent::IAnimgetNumAnimsPlaying() const
{
    return m_animation3DTree ? m_animation3DTree->m_nodesList.size() : 0;
}

// ---------------------------------------------------------------- matrices

void Mesh3DComponent::ComputeMatrix(Matrix44& out) const
{
    if (!m_actor)
    {
        out = m_orientation;
        return;
    }
    const Vec2d scale = m_actor->getScale();
    // A z scale of 0 means that none was given, so the x scale is used for depth: an actor scaled
    // (2, 3) gets 2 along z.
    out = placement(scale, m_ScaleZ == 0.0f ? scale.m_x : m_ScaleZ, m_actor->getAngle(), &m_orientation,
                    m_actor->getPos());
}

void Mesh3DComponent::ComputeInitMatrix(Matrix44& out) const
{
    if (!m_actor)
    {
        out = Matrix44::identity();
        return;
    }
    const Vec2d scale = m_actor->getWorldInitialScale();
    // Built from the actor's initial scale, rotation and position. The component's orientation is
    // left out on purpose by passing null.
    out = placement(scale, m_ScaleZ == 0.0f ? scale.m_x : m_ScaleZ, m_actor->getWorldInitialRot(), nullptr,
                    m_actor->getWorldInitialPos());
}

void Mesh3DComponent::setOrientationFromAngleXY(f32 angleX, f32 angleY)
{
    Matrix44 x = Matrix44::identity();
    x.setRotationX(angleX);
    Matrix44 y = Matrix44::identity();
    y.setRotationY(angleY);
    // The X rotation is the left factor, so it is applied before the Y rotation; swapping the two
    // gives another orientation.
    m_orientation.mul(x, y);
    // The angles are stored beside the matrix. An EventTransformQuery that replaces the
    // orientation does not update them.
    m_currentAngleX = angleX;
    m_currentAngleY = angleY;
}

bool Mesh3DComponent::getBoneMatrix(u32 index, Matrix44& out) const
{
    // On failure out is left untouched, so the caller must check the result. The matrix is
    // relative to the mesh; getBoneGlobalMatrix adds the world placement.
    if (!hasBones() || index >= m_Gizmos.size())
        return false;
    out = m_Gizmos[index];
    return true;
}

bool Mesh3DComponent::getBoneGlobalMatrix(u32 index, Matrix44& out) const
{
    if (!hasBones() || index >= m_Gizmos.size())
        return false;
    Matrix44 world;
    // Bone 0 is placed by where the actor started, not where it stands.
    if (index == 0)
        ComputeInitMatrix(world);
    else
        world = m_FinalMatrix;
    // The bone is the left factor, so a point goes through the bone first and the world placement
    // second.
    out.mul(m_Gizmos[index], world);
    return true;
}

GFX_MATERIAL* Mesh3DComponent::getCurrentMeshMaterial()
{
    // The first sub-mesh takes precedence over the main mesh; the result is null when the chosen
    // mesh has no material.
    QAN_Mesh& mesh = m_3DmeshList.empty() ? m_3Dmesh.m_mesh : m_3DmeshList[0].m_mesh;
    return mesh.getNbMaterial() ? &mesh.getMaterial(0) : nullptr;
}

// ---------------------------------------------------------------- frame

void Mesh3DComponent::Update(f32 dt)
{
    GraphicComponent::Update(dt);
    m_deltaTime = dt;
    // The flag is lowered on each frame and raised again only when a pose has been computed. The
    // bounds, the digest and the draw all read it before they use the bones.
    m_GizmoOk = 0;
    if (Skeleton3D* skeleton = m_anim.m_Skeleton)
    {
        // A change of skeleton can change the number of bones, and the evaluation below needs one
        // matrix for each.
        if (m_Gizmos.size() != skeleton->m_ListBones.size())
            m_Gizmos.resize(skeleton->m_ListBones.size());
        if (m_anim.readyToPlay())
        {
            m_GizmoOk = m_anim.updateEdge(dt, m_Gizmos) ? 1 : 0;
            // The inverse kinematics step sits between evaluating the clip and computing the
            // global matrices, so its corrections carry through to the child bones.
            IKManagement();
            m_anim.computeGlobal(m_Gizmos);
        }
        // If the player is not ready or gave no pose, the skeleton computes the matrices itself,
        // so the mesh still has valid bones. Clip properties are sent only when the player did
        // provide the pose.
        if (!m_GizmoOk)
        {
            skeleton->ComputeGlobal(m_Gizmos);
            m_GizmoOk = 1;
        }
        else if (m_actor)
            m_anim.sendProperties(m_actor);
    }

    Matrix44 placed;
    ComputeMatrix(placed);
    // In contracted mode, or without bones, the mesh simply stands where the actor is placed.
    if (m_GizmoOk && !m_Gizmos.empty() && m_anim.m_Mode != Animation3DPlayer::modeContracted)
    {
        if (m_anim.m_Mode == Animation3DPlayer::modeCine)
            m_FinalMatrix.mul44(m_Gizmos[0], placed);
        else if (m_anim.m_Mode == Animation3DPlayer::modeExpanded ||
                 m_anim.m_Mode == Animation3DPlayer::modeExpandedAffectPos)
        {
            // m_ActorMatrix accumulates the movement handed over in m_MagicBoxPrev. Clearing the
            // flag ensures that each handover is folded in once and not again on the next frame.
            if (m_anim.m_MagicBoxPrevValid)
            {
                m_ActorMatrix.mul44(m_anim.m_MagicBoxPrev, m_ActorMatrix);
                m_anim.m_MagicBoxPrevValid = false;
            }
            if (m_anim.m_Mode == Animation3DPlayer::modeExpandedAffectPos && m_actor)
            {
                // The accumulated translation moves to the actor and is then zeroed, or it would
                // count twice: 3 along x with the actor at 10 puts the actor at 13 and leaves 0 in
                // the matrix. The placement is computed again because the actor has moved.
                const SIMDSoftware::simd::Float4 t = m_ActorMatrix.T();
                const Vec3d pos = m_actor->getPos();
                m_actor->setPos(Vec3d(pos.m_x + t.m_x, pos.m_y + t.m_y, pos.m_z + t.m_z));
                m_ActorMatrix.setT(makeFloat4(0.0f, 0.0f, 0.0f, 1.0f));
                ComputeMatrix(placed);
            }
            Matrix44 root;
            // From left to right the final matrix is the accumulated movement, the current box and
            // the actor's placement.
            root.mul44(m_anim.m_MagicBox, placed);
            m_FinalMatrix.mul44(m_ActorMatrix, root);
        }
    }
    else
        m_FinalMatrix = placed;
    // The digest and the bounds both read m_FinalMatrix, so they come after every branch that sets
    // it.
    notePose();
    updateAABB();
    // Material time advances once per update here, not per draw, so drawing into several views
    // does not speed it up.
    const auto tick = [dt](QAN_Mesh& mesh) {
        for (u32 i = 0; i < mesh.getNbMaterial(); ++i)
            mesh.getMaterial(i).m_elapsedTime += dt;
    };
    tick(m_3Dmesh.m_mesh);
    for (Mesh3DPrim& prim : m_3DmeshList)
        tick(prim.m_mesh);
}

void Mesh3DComponent::notePose() const
{
    const digest::StreamId stream = meshStream();
    if (stream == digest::INVALID_STREAM)
        return;
    digest::Hasher pose;
    // The bone count goes in first, so that poses with different numbers of bones differ from the
    // very start. Without a pose the count is 0 and only the world matrix follows.
    pose.u32v(m_GizmoOk && !m_Gizmos.empty() ? m_Gizmos.size() : 0u);
    if (m_GizmoOk)
        for (const Matrix44& bone : m_Gizmos)
            foldMatrix(pose, bone);
    foldMatrix(pose, m_FinalMatrix);
    // The whole pose is reduced to one 64-bit value, so the stream grows by 8 bytes per update
    // whatever the number of bones.
    const u64 value = pose.value();
    digest::feed(stream, &value, sizeof(value));
}

void Mesh3DComponent::updateAABB()
{
    updateAABB(m_mesh3DID, m_3Dmesh);
    for (u32 i = 0; i < std::min(m_mesh3DIDList.size(), m_3DmeshList.size()); ++i)
        updateAABB(m_mesh3DIDList[i], m_3DmeshList[i]);
}

void Mesh3DComponent::updateAABB(const ResourceID& id, Mesh3DPrim& prim)
{
    const Mesh3D* mesh = meshOf(id);
    if (!mesh || !m_actor)
        return;
    AABB3d box;
    // The actor's box grows by the mesh bounds carried through the final matrix, so this needs the
    // matrix of the current frame.
    mesh->BVtoAABB3d(box, m_FinalMatrix);
    m_actor->growAABB3d(box);
    const Mesh3DComponent_Template* t = getMeshTemplate();
    if (t && (t->m_forcedAABB.getMin() != Vec2d(0.0f, 0.0f) || t->m_forcedAABB.getMax() != Vec2d(0.0f, 0.0f)))
        m_actor->growAABB(t->m_forcedAABB);
    const Vec3d pos = m_actor->getPos();
    // The primitive's own box is the mesh bounds moved by the actor's position and, when posed, by
    // the root bone: bounds of -1 to 1 with the actor at 10 and the root at 2 give 11 to 13.
    prim.m_bvMin = pos + mesh->getBVMin();
    prim.m_bvMax = pos + mesh->getBVMax();
    if (m_GizmoOk && !m_Gizmos.empty())
    {
        const Vec3d root(m_Gizmos[0].T().m_x, m_Gizmos[0].T().m_y, m_Gizmos[0].T().m_z);
        prim.m_bvMin = prim.m_bvMin + root;
        prim.m_bvMax = prim.m_bvMax + root;
    }
}

void Mesh3DComponent::batchPrimitives(const vector<View*>& views)
{
    batchPrimitivesMesh3D(views, m_mesh3DID, m_3Dmesh);
    for (u32 i = 0; i < std::min(m_3DmeshList.size(), m_mesh3DIDList.size()); ++i)
    {
        // A missing entry or -1 means that the clip has no say, so the sub-mesh is drawn.
        if (i < m_mesh3DVisibility.size() && m_mesh3DVisibility[i] != -1)
        {
            const int key = m_mesh3DVisibility[i];
            // A key outside the player's list hides the sub-mesh, just as a value of 0 does.
            if (key < 0 || u32(key) >= m_anim.m_ListPropertyKey.size() || m_anim.m_ListPropertyKey[u32(key)].m_int == 0)
                continue;
        }
        batchPrimitivesMesh3D(views, m_mesh3DIDList[i], m_3DmeshList[i]);
    }
}

bool Mesh3DComponent::batchPrimitivesMesh3D(const vector<View*>& views, const ResourceID& id, Mesh3DPrim& prim)
{
    Mesh3D* mesh = meshOf(id);
    // An alpha below one step of an 8-bit channel would not be visible, so nothing is queued for
    // it.
    if (m_alpha < 1.0f / 255.0f || !mesh || !prim.m_mesh.m_vtxBuffer || !m_actor)
        return false;
    // A copy is changed, so the alpha and the box of this draw do not leak into the component's
    // stored parameters.
    GFXPrimitiveParam param = m_primitiveParam;
    param.m_colorFactor.m_a = m_alpha;
    param.m_BV = getVisualAABB();
    prim.m_mesh.setMatrix(m_FinalMatrix);
    // The primitive and the mesh inside it each keep their own parameters and filter flag, so both
    // receive the same values.
    prim.setCommonParam(param);
    prim.m_mesh.setCommonParam(param);
    prim.adjustZPassFilterFlag(param.m_gfxOccludeInfo);
    prim.m_mesh.adjustZPassFilterFlag(param.m_gfxOccludeInfo);
    // The bones are passed only when this frame has a pose; null tells the update that there are
    // none.
    mesh->MeshUpdate(prim.m_mesh, 0.0f, m_GizmoOk ? &m_Gizmos : nullptr);
    prim.m_gizmos.clear();
    AddPrimitiveInZList<0>(views, &prim, m_actor->getPos().m_z, m_actor->getRef());
    return true;
}

// ---------------------------------------------------------------- events

void Mesh3DComponent::onEvent(Event* event)
{
    // The base class sees the event first, so fades and resets work here as they do for other
    // graphic components.
    GraphicComponent::onEvent(event);
    if (auto* query = DynamicCast<EventTransformQuery>(event))
    {
        // One event serves two directions: with the request flag set it reads the current matrix,
        // otherwise it supplies a new orientation.
        if (query->m_requestTranform)
        {
            ComputeMatrix(query->m_transform);
            query->m_set = 1;
        }
        else
        {
            Matrix44 m = query->m_transform;
            // Only the rotation is kept. The translation is dropped and the axes are normalised,
            // because ComputeMatrix adds the actor's position and scale itself.
            m.setT(makeFloat4(0.0f, 0.0f, 0.0f, 1.0f));
            m_orientation.normalize33(m);
        }
        return;
    }
    auto* where = DynamicCast<EventQueryPosition>(event);
    if (!where || !where->m_boneId.isValid() || !m_anim.m_Skeleton)
        return;
    const int index = m_anim.m_Skeleton->getBoneIndexByName(where->m_boneId);
    Matrix44 world;
    // An unknown bone leaves the event as it was, with m_set not raised here, so the sender can
    // tell that no answer came.
    if (index < 0 || !getBoneGlobalMatrix(u32(index), world))
        return;
    where->m_pos = Vec3d(world.T().m_x, world.T().m_y, world.T().m_z);
    where->m_set = 1;
    // The angle is the direction of the bone's third axis seen in the XY plane: (0, 1) gives a
    // quarter turn. When that axis points almost straight along z, its XY part is shorter than
    // 1e-5 and has no usable direction, so the angle is 0.
    const f32 x = world.K().m_x;
    const f32 y = world.K().m_y;
    const f32 length2 = x * x + y * y;
    where->m_angle = length2 <= 1e-10f ? std::atan2(0.0f, 0.0f) : std::atan2(y, x);
}

// ---------------------------------------------------------------- template

QAN_IMPLEMENT_CREATION(Mesh3DComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(Mesh3DComponent_Template)

Mesh3DComponent_Template::~Mesh3DComponent_Template() = default;

void Mesh3DComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(GraphicComponent_Template);
    QAN_SERIALIZE_OBJECT(m_forcedAABB);
    QAN_SERIALIZE_CONTAINER(m_materialList);
    QAN_SERIALIZE_MEMBER(m_mesh3DFile);
    QAN_SERIALIZE_CONTAINER(m_mesh3DFileList);
    QAN_SERIALIZE_MEMBER(m_skeleton3DFile);
    QAN_SERIALIZE_MEMBER(m_animation3DFile);
    QAN_SERIALIZE_MEMBER(m_defaultColor);
    QAN_SERIALIZE_CONTAINER(m_animation3DFileList);
    QAN_SERIALIZE_OBJECT(m_animation3DTree);
    QAN_SERIALIZE_OBJECT(m_animation3DSet);
    QAN_SERIALIZE_CONTAINER(m_inputList);
}

ActorComponent* Mesh3DComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) Mesh3DComponent();
}

bool Mesh3DComponent_Template::onTemplateLoaded(int hotReload)
{
    bool ok = GraphicComponent_Template::onTemplateLoaded(hotReload);
    // Adding resources changes the owning template, while the accessor returns it as const.
    auto* owner = const_cast<Actor_Template*>(getActorTemplate());
    ResourceContainer* container = owner ? owner->getResourceContainer() : nullptr;
    for (GFXMaterialSerializable& material : m_materialList)
        material.onLoaded(container);
    if (owner)
    {
        if (!m_mesh3DFile.isEmpty())
            m_mesh3DID = owner->addResource(ResourceType_Mesh3D, m_mesh3DFile);
        // The ids keep the positions of the file list. An empty file name leaves an invalid id in
        // its slot, which the instance skips when it builds its own list.
        m_mesh3DIDList.resize(m_mesh3DFileList.size());
        for (u32 i = 0; i < m_mesh3DFileList.size(); ++i)
            m_mesh3DIDList[i] = m_mesh3DFileList[i].isEmpty() ? ResourceID()
                                                               : owner->addResource(ResourceType_Mesh3D, m_mesh3DFileList[i]);
        if (!m_skeleton3DFile.isEmpty())
            m_skeleton3DID = owner->addResource(ResourceType_Skeleton3D, m_skeleton3DFile);
        if (!m_animation3DFile.isEmpty())
            m_animation3DID = owner->addResource(ResourceType_Animation3D, m_animation3DFile);
        m_animation3DIDList.resize(m_animation3DFileList.size());
        for (u32 i = 0; i < m_animation3DFileList.size(); ++i)
            m_animation3DIDList[i] = m_animation3DFileList[i].isEmpty()
                                         ? ResourceID()
                                         : owner->addResource(ResourceType_Animation3D, m_animation3DFileList[i]);
    }
    // The call stands left of the && so that the tree is loaded even if the base class has already
    // failed.
    ok = m_animation3DTree.onTemplateLoaded(owner ? owner->getFile() : Path()) && ok;
    m_animation3DSet.postSerialize(container);
    // The tree is built once as a prototype and written to an image from which each component
    // makes its copy. Without a node factory no image is written here.
    if (ObjectFactory* instances = Animation3DTree::getNodeInstanceFactory())
    {
        Animation3DTree prototype;
        prototype.createFromTemplate(&m_animation3DTree);
        m_instanceData.write(prototype, *instances);
    }
    return ok;
}

void Mesh3DComponent_Template::onTemplateDelete(int hotReload)
{
    GraphicComponent_Template::onTemplateDelete(hotReload);
    m_animation3DTree.onTemplateDelete();
    auto* owner = const_cast<Actor_Template*>(getActorTemplate());
    ResourceContainer* container = owner ? owner->getResourceContainer() : nullptr;
    for (GFXMaterialSerializable& material : m_materialList)
        material.onUnLoaded(container);
    const auto release = [owner](ResourceID& id) {
        // The id is reset even when there is no owner, so a second deletion does not release the
        // same resource again.
        if (id.isValid() && owner)
            owner->removeResource(id);
        id = ResourceID();
    };
    release(m_mesh3DID);
    for (ResourceID& id : m_mesh3DIDList)
        release(id);
    release(m_skeleton3DID);
    release(m_animation3DID);
    for (ResourceID& id : m_animation3DIDList)
        release(id);
    // Assigning an empty image drops the stored one, so a deleted template no longer holds data
    // for new trees.
    m_instanceData = BlendTreeInstanceImage<Animation3DTree>();
}

Animation3DTree* Mesh3DComponent_Template::createAnimation3DTreeInstance() const
{
    // The new tree belongs to the caller; Mesh3DComponent releases it on reload and in its
    // destructor.
    return m_instanceData.instantiate();
}

} // namespace QAN
