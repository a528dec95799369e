/*
 * Reads a frieze from its cooked form, finishes it on load, updates it each frame, answers events
 * and queues its meshes for drawing. Geometry is held in local space; a move rebuilds the mesh
 * matrices, the world boxes and the collision lines from it, with the overall box last because it
 * is grown from the others. Collision and region registration follow activation, each behind a
 * flag that stops it running twice. A change flag lets a purely static frieze skip most of its
 * update until something touches it. While digests are on, drawing also notes the resulting state
 * under a lock, and the digest stream folds and clears it.
 */
#include "engine/display/Frieze/Frieze.h"

#include "core/Log.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/ActorsManager.h"
#include "engine/display/Frieze/DataFluid.h"
#include "engine/display/Frieze/FriezeRecords.h"
#include "engine/physics/PhysBody.h"
#include "engine/physics/PhysShapes.h"
#include "engine/display/Frieze/FriseConfig.h"
#include "engine/display/material/GFXMaterialShader_Template.h"
#include "engine/display/GFX_ZlistManager.h"
#include "engine/display/Camera.h"
#include "engine/display/View.h"
#include "engine/events/EngineEvents.h"
#include "engine/events/Event.h"
#include "engine/singleton/Singletons.h"
#include "gameplay/Events/GameplayEvents.h"
#include "gameplay/Managers/RegionsManager.h"
#include "platform/digest/StateDigest.h"

#include <cfloat>
#include <mutex>
#include <vector>
#include <cmath>
#include <new>

namespace QAN
{

namespace FriseImpl
{
// Serializer groups of a frieze's cooked form.
constexpr u32 kMaskCheckpoint = 12;
constexpr u32 kMaskPoints = 240;
// These bits are tested on the raw call flags, not as a condition: either one keeps the point list
// out of the stream even when kMaskPoints is met.
constexpr u32 kMaskNoPoints = 0x800 | 0x1000;
constexpr u32 kMaskPlacement = 192;
constexpr u32 kMaskInstance = 195;
// Cooked placement tolerance.
constexpr f32 kCookEpsilon = 1e-5f;

// A vector of records whose count is held to what the bytes left can carry
// (minBytes per element) before anything is allocated.
template <typename T>
void serializeBounded(CSerializerObject* serializer, vector<T>& v, u32 minBytes, u32 flags)
{
    u32 n = v.size();
    if (serializer->isReading())
    {
        // With minBytes 8 and 80 bytes left, a count above 10 cannot be genuine and is refused.
        // The vector is then left as it was, since nothing has been allocated yet.
        if (!serializer->ReadArrayCount(nullptr, n, minBytes))
            return;
        if (!serializer->m_allocator.allocVector(v, n))
        {
            serializer->failData("no room for a frieze build list");
            return;
        }
    }
    else if (!serializer->WriteArrayCount(nullptr, n))
        return;
    // Stops at the first error, so after a damaged element the rest keep the state that the
    // allocation gave them.
    for (u32 i = 0; i < n && !serializer->hasError(); ++i)
        v[i].Serialize(serializer, flags);
}

// The bound is inclusive: 1.0 and 1.000005 are near, 1.0 and 1.00002 are not. A NaN on either side
// compares false, so it counts as a difference and leads the caller to update the transform.
bool near(f32 a, f32 b)
{
    return std::fabs(a - b) <= kCookEpsilon;
}

// The "frieze" line of the run digest: per frame, for every frieze drawn,
// its mesh boxes, mesh matrix translation, water surface and swimmers and
// collision points, in the order they were drawn. The stream is added by the
// first frieze drawn while digests are on, so runs without friezes keep
// their digest lines.
struct DigestNotes
{
    // Guards both the stream id and the values, which drawing appends to and the digest fold reads
    // and clears.
    std::mutex lock;
    digest::StreamId stream = digest::INVALID_STREAM;
    std::vector<f32> values;
};

// The notes are built on first use, so they do not depend on the order in which globals of
// different files are constructed.
DigestNotes& digestNotes()
{
    static DigestNotes s_notes;
    return s_notes;
}

// The count goes in ahead of the values, so frames that noted different amounts hash differently
// from their first word. Clearing at the end makes each digest cover just what was drawn since the
// last one.
void foldDigest(digest::Hasher& out, void*)
{
    DigestNotes& n = digestNotes();
    std::lock_guard<std::mutex> guard(n.lock);
    out.u32v(u32(n.values.size()));
    for (f32 v : n.values)
        out.f32v(v);
    n.values.clear();
}

void noteBox(std::vector<f32>& to, const AABB& box)
{
    to.insert(to.end(), {box.getMin().m_x, box.getMin().m_y, box.getMax().m_x, box.getMax().m_y});
}
} // namespace FriseImpl

// A phase in radians: a seeder value of 0.25 gives a quarter turn, about 1.571. The constructor
// takes one for each frieze, and the instance group of the serializer can replace it with a stored
// one.
f32 randomizeAnimGlobalSync()
{
    return Seeder::getSharedSeeder().GetFloat() * MTH_2PI;
}

// ---- records

QAN_IMPLEMENT_SERIALIZE(Frise::IndexList)

void Frise::IndexList::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    QAN_SERIALIZE_MEMBER(m_list);
    QAN_SERIALIZE_MEMBER(m_idTexConfig);
}

// Only the two boxes are in the stream. The mesh itself is not, so it has to be made again from
// the build lists after reading.
QAN_IMPLEMENT_SERIALIZE(Frise::MeshStaticData)
void Frise::MeshStaticData::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    serializeAABB(serializer, m_aabbWorld);
    serializeAABB(serializer, m_aabbLocal);
}

QAN_IMPLEMENT_SERIALIZE(Frise::MeshAnimData)
void Frise::MeshAnimData::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    serializeAABB(serializer, m_aabbWorld);
    serializeAABB(serializer, m_aabbLocal);
}

QAN_IMPLEMENT_SERIALIZE(Frise::MeshOverlayData)
void Frise::MeshOverlayData::SerializeImpl(CSerializerObject* serializer, u32 /*flags*/)
{
    serializeAABB(serializer, m_aabbWorld);
    serializeAABB(serializer, m_aabbLocal);
    QAN_SERIALIZE_MEMBER(m_cosAngle);
    QAN_SERIALIZE_MEMBER(m_sinAngle);
}

QAN_IMPLEMENT_SERIALIZE(Frise::MeshFluidData)
void Frise::MeshFluidData::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // The fluid comes first here, and its local box precedes the world one, the reverse of the
    // other mesh records. The order is the stream's layout, so the lines cannot be swapped to
    // match them.
    m_data.Serialize(serializer, flags);
    serializeAABB(serializer, m_aabbLocal);
    serializeAABB(serializer, m_aabbWorld);
}

QAN_IMPLEMENT_SERIALIZE(Frise::CollisionData)
void Frise::CollisionData::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // A point list takes at least its count and loop words.
    FriseImpl::serializeBounded(serializer, m_localCollisionList, 8, flags);
    QAN_SERIALIZE_CONTAINER(m_worldCollisionList);
}

// The lines and their shapes belong to this record and are freed with it, the shape before the
// line that points to it. The body pointer is only cleared, not freed. Null entries are allowed in
// the list.
Frise::CollisionData::~CollisionData()
{
    for (PolyLine*& line : m_worldCollisionList)
    {
        if (!line)
            continue;
        line->m_physBody = nullptr;
        deleteCategory(line->m_physShape);
        line->m_physShape = nullptr;
        deleteCategory(line);
    }
}

// ---- object

Frise::Frise()
{
    m_ObjectType = eFrise;
    m_xfForCook.m_rot.setIdentity();
    m_xfForCook.m_pos = Vec2d(0.f, 0.f);
    m_primitiveParamSerialized.m_colorFactor = Color(1.f, 1.f, 1.f, 1.f);
    m_primitiveParamRunTime.m_colorFactor = Color(1.f, 1.f, 1.f, 1.f);
    // The polyline is a member that points back at its own frieze, so a frieze must stay at its
    // address: a byte copy would leave the pointer on the old object.
    m_visualPolyline.m_ownerFrise = this;
    m_animGlobalSync = randomizeAnimGlobalSync();
}

Frise::~Frise()
{
    // Normally gone with onDestroy; a frieze deleted without it frees them here.
    clearComputedData();
    deleteCategory(m_pRecomputeData);
}

IRTTIObject* Frise::CreateNewObject() const
{
    return CreateNewObjectStatic();
}

IRTTIObject* Frise::CreateNewObjectStatic()
{
    return new (MemoryId::mId_Serialization) Frise();
}

IRTTIObject* Frise::CreatePlacementNewObjectStatic(char* where)
{
    // The caller provides memory large and aligned enough for a Frise and keeps ownership of it.
    // The leading :: picks the global placement form, whatever operator new the class may have.
    // Null in gives null out.
    return where ? ::new (where) Frise() : nullptr;
}

void Frise::Serialize(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeGroup(this, flags);
}

// One sequence of calls both reads and writes, so the order here is the layout of the cooked
// stream. Adding, removing or moving a field shifts all that follows, and friezes cooked before
// the change can no longer be read.
void Frise::serializeCookedGeometry(CSerializerObject* serializer, u32 flags)
{
    serializer->SerializeObject(nullptr, m_pCollisionData, flags);
    serializer->SerializeObject(nullptr, m_pMeshStaticData, flags);
    serializer->SerializeObject(nullptr, m_pMeshAnimData, flags);
    serializer->SerializeObject(nullptr, m_pMeshOverlayData, flags);
    QAN_SERIALIZE_OBJECT(m_visualPolyline);
    QAN_SERIALIZE_OBJECT(m_visualPolyPointLocal);
    MeshBuildData& b = m_meshBuildData;
    // An index list takes at least its count and texture words; vertices
    // take their cooked sizes.
    FriseImpl::serializeBounded(serializer, b.m_animIndexList, 8, flags);
    FriseImpl::serializeBounded(serializer, b.m_animVertexList, VertexPNC3T::s_cookedSize, flags);
    FriseImpl::serializeBounded(serializer, b.m_staticIndexList, 8, flags);
    FriseImpl::serializeBounded(serializer, b.m_staticVertexList, VertexPCT::s_cookedSize, flags);
    // This is a single index list rather than a vector of them, so it has no outer count to bound.
    b.m_overlayIndexList.Serialize(serializer, flags);
    FriseImpl::serializeBounded(serializer, b.m_overlayVertexList, VertexPCBT::s_cookedSize, flags);
    serializer->SerializeObject(nullptr, m_pMeshFluidData, flags);
    QAN_SERIALIZE_MEMBER(m_aabbMinZ);
    QAN_SERIALIZE_MEMBER(m_aabbMaxZ);
}

void Frise::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    using namespace FriseImpl;
    QAN_SERIALIZE_PARENT(Pickable);
    // The checkpoint group adds just the target colour of a fade. Flag 4, which
    // postLoadCheckpointData passes, is one of the mask's bits (12 is 8 + 4), and that method then
    // takes the drawn colour from this field.
    if (serializer->meetsConditionFlags(flags, kMaskCheckpoint))
        QAN_SERIALIZE_MEMBER(m_eventShowColorDst);
    if (serializer->meetsConditionFlags(flags, CSerializerObject::Condition_BinaryData))
        serializeCookedGeometry(serializer, flags);
    const bool editable = serializer->meetsConditionFlags(flags, CSerializerObject::Condition_TemplateOnly);
    if (editable)
    {
        // The editable form stores the edges and the loop state directly at the frieze's own
        // level, where the points group below nests them in an object of their own.
        QAN_SERIALIZE_CONTAINER(m_pointsList.m_edgeData);
        QAN_SERIALIZE_MEMBER(m_pointsList.m_loop);
    }
    if (serializer->meetsConditionFlags(flags, kMaskPoints) && !(flags & kMaskNoPoints))
        QAN_SERIALIZE_OBJECT(m_pointsList);
    if (serializer->meetsConditionFlags(flags, kMaskPlacement))
    {
        QAN_SERIALIZE_MEMBER(m_templatePath);
        QAN_SERIALIZE_MEMBER(m_switchTexturePipeExtremity);
        QAN_SERIALIZE_MEMBER(m_switchExtremityStart);
        QAN_SERIALIZE_MEMBER(m_switchExtremityStop);
        QAN_SERIALIZE_MEMBER(m_fillUVOrigin);
        // This flag and the two fields after it record where the geometry stood when it was
        // cooked. onLoaded uses the flag to choose the cooked path, and
        // checkUpdateTransformForDataCooked compares the placement with the present one.
        QAN_SERIALIZE_MEMBER(m_preComputedForCook);
        QAN_SERIALIZE_OBJECT(m_xfForCook);
        QAN_SERIALIZE_MEMBER(m_depthForCook);
    }
    if (serializer->meetsConditionFlags(flags, kMaskInstance))
    {
        if (editable)
        {
            // The editable form carries these four parameters as plain fields of the frieze, ahead
            // of the whole parameter object that follows in both forms.
            QAN_SERIALIZE_MEMBER(m_primitiveParamSerialized.m_colorFactor);
            QAN_SERIALIZE_MEMBER(m_primitiveParamSerialized.m_colorFog);
            QAN_SERIALIZE_MEMBER(m_primitiveParamSerialized.m_useStaticFog);
            QAN_SERIALIZE_MEMBER(m_primitiveParamSerialized.m_renderInReflection);
        }
        QAN_SERIALIZE_OBJECT(m_primitiveParamSerialized);
        QAN_SERIALIZE_MEMBER(m_uvXoffSet);
        QAN_SERIALIZE_MEMBER(m_uvYoffSet);
        QAN_SERIALIZE_MEMBER(m_uvX_flip);
        QAN_SERIALIZE_MEMBER(m_uvY_flip);
        QAN_SERIALIZE_MEMBER(m_uvY_tile);
        QAN_SERIALIZE_MEMBER(m_fillOffSetUv);
        // Replaces the random phase from the constructor, so a stored frieze sways in the same
        // phase after each load.
        QAN_SERIALIZE_MEMBER(m_animGlobalSync);
        QAN_SERIALIZE_MEMBER(m_atlasIndex);
        QAN_SERIALIZE_MEMBER(m_atlasTessellationIndex);
        QAN_SERIALIZE_MEMBER(m_thickness);
        QAN_SERIALIZE_MEMBER(m_useMovingCollision);
        QAN_SERIALIZE_MEMBER(m_usePrimParamFcg);
        QAN_SERIALIZE_MEMBER(m_lockTexture);
        QAN_SERIALIZE_MEMBER(m_materialShaderOverridePath);
    }
}

const FriseConfig* Frise::getConfig() const
{
    // The cast is unchecked and holds because requestTemplateType asks the database for a
    // FriseConfig. The result is null while no template has been obtained, so callers have to test
    // it.
    return static_cast<const FriseConfig*>(m_templatePickable);
}

void Frise::requestTemplateType()
{
    TemplateDatabase* database = TemplateDatabase::getptr();
    m_templatePickable = database ? database->requestTemplate<FriseConfig>(m_templatePath, getRef()) : nullptr;
}

// ---- life cycle

void Frise::onLoaded(HotReloadType hotReload)
{
    // A scene may hand a loaded frieze to onLoaded again; its geometry is
    // finished once.
    const bool wasLoaded = isLoadedDone();
    // wasLoaded is read before this call because the base class may mark the object as loaded,
    // after which a first load and a repeated one would look the same.
    Pickable::onLoaded(hotReload);
    if (wasLoaded)
        return;
    m_disablePhysic = false;
    // One means that no colour fade is running: processUpdateColor returns at once until an
    // EventShow sets this back to zero.
    m_eventShowTime = 1.f;
    resetGFXPrimitiveParamRunTime();
    initEventShowColors();
    acquireMaterialOverride();
    setUpdateGroup(WorldUpdate::UpdateGroup_Environment);
    // A checkpoint reload keeps the geometry already built. Otherwise cooked geometry is finished
    // and then checked against the present placement, while a frieze without it is built from its
    // points.
    if (hotReload != HotReloadType_Checkpoint)
    {
        if (m_preComputedForCook)
        {
            executeRecomputeDataCooked();
            checkUpdateTransformForDataCooked();
        }
        else
            forceRecomputeData(0);
    }
    // This has to follow the build, which decides what meshes exist. A frieze with no fluid,
    // overlay or animated mesh has nothing that moves by itself, so it updates only on a change;
    // the flag set here lets the first update through.
    if (!m_pMeshFluidData && !m_pMeshOverlayData && !m_pMeshAnimData)
    {
        m_updateOnlyOnChange = 1;
        m_hasChangedForUpdate = 1;
    }
}

void Frise::onFinalizeLoad(int hotReload)
{
    Pickable::onFinalizeLoad(hotReload);
    if (!m_usePrimParamFcg)
    {
        // The instance counts as left at the defaults when its parameters equal them in all but
        // the bounding box. The box is neutralised in the copy because it differs between friezes
        // and would make the test fail.
        GFXPrimitiveParam mine = m_primitiveParamSerialized;
        mine.m_BV = GFXPrimitiveParam::ms_default.m_BV;
        m_usePrimParamFcg = mine == GFXPrimitiveParam::ms_default ? 1 : 0;
    }
    if (const FriseConfig* config = getConfig())
    {
        GFXPrimitiveParam theirs = config->m_primitiveParam;
        theirs.m_BV = GFXPrimitiveParam::ms_default.m_BV;
        if (m_usePrimParamFcg && theirs != GFXPrimitiveParam::ms_default)
        {
            // The configuration's parameters replace the untouched ones of the instance. The
            // run-time copy and both fade colours derive from the serialized set, so they have to
            // be refreshed too; the reset also puts the frieze's own box back in place of the
            // configuration's.
            m_primitiveParamSerialized = config->m_primitiveParam;
            resetGFXPrimitiveParamRunTime();
            initEventShowColors();
        }
        if (m_pMeshFluidData)
            m_pMeshFluidData->m_data.spawnFxActor(config->m_fluid.m_fxActor);
    }
}

void Frise::requestDestruction()
{
    if (isDestructionRequested())
        return;
    Pickable::requestDestruction();
    // Drops a queued rebuild, so an update that still comes before the destruction does not make
    // geometry for a frieze that is going away.
    m_querriedRecomputeData = false;
}

void Frise::onStartDestroy(int hotReload)
{
    if (m_pCollisionData)
        for (PolyLine* line : m_pCollisionData->m_worldCollisionList)
            if (line)
                line->onStartDestroy();
    Pickable::onStartDestroy(hotReload);
}

void Frise::onDestroy(int hotReload)
{
    clearComputedData();
    releaseMaterialOverride();
    Pickable::onDestroy(hotReload);
}

void Frise::update(f32 dt)
{
    const FriseConfig* config = getConfig();
    if (!config)
        return;
    if (!m_updateOnlyOnChange || m_hasChangedForUpdate)
    {
        // The flag is cleared before the work, not after it: processUpdateColor sets it again
        // while a fade runs, which brings a change-only frieze back here next frame. Clearing it
        // at the end would stop the fade after one step.
        m_hasChangedForUpdate = 0;
        m_time += dt;
        // A queued rebuild runs ahead of the rest because it can replace the collision and mesh
        // data that the steps after it use.
        if (m_querriedRecomputeData)
            executeRecomputeData(0);
        processUpdateColor(dt);
        // The moving shapes catch up with their lines here, so the difference made by a move lasts
        // until the next update and no longer.
        syncMovingPolylines();
        // Only methods 4 and 7 have a simulated surface, the first stepped as a fluid and the
        // second as a string. onFluidEvent lets through the same two, so a new simulated method
        // has to be added in both places.
        if (m_pMeshFluidData && config->m_methode == 4)
            m_pMeshFluidData->m_data.ProcessEdgeFluidList_InFluid(dt);
        else if (m_pMeshFluidData && config->m_methode == 7)
            m_pMeshFluidData->m_data.ProcessEdgeFluidList_InString(dt);
    }
    // This stands outside the change test, so turning the collision display on works for a static
    // frieze too. The bands are built once and kept until updatePolylineCollision clears them
    // after a move.
    if (isCollisionShown() && m_pCollisionData && !m_pCollisionShown)
        buildCollisionShown();
    if (m_pMeshStaticData)
    {
        // The elapsed time advances even on frames where the change test above failed, so a
        // time-driven material keeps running on a frieze that otherwise rests. Only the material
        // of the first element is advanced.
        if (m_pMeshStaticData->m_mesh.getNbMeshElement())
        {
            QAN_Mesh& mesh = m_pMeshStaticData->m_mesh;
            mesh.getMaterial(mesh.getMeshElement(0).m_materialIdx).m_elapsedTime += dt;
        }
        return;
    }
    if (m_pMeshFluidData)
        m_pMeshFluidData->m_data.bindFxActor();
    if (m_pMeshAnimData || m_pMeshOverlayData)
    {
        f32 rot = m_animGlobalRotCur.m_value + config->m_vtxAnim.m_globalRotSpeed.m_value;
        rot = std::fmod(rot, MTH_2PI);
        // Keeps the rotation in [0, 2 pi): 6.2 + 0.2 = 6.4 wraps to about 0.117. The test is
        // written as a negation so that a NaN, for which both comparisons are false, is also reset
        // to zero instead of staying in the value for good.
        if (!(rot >= 0.f && rot < MTH_2PI))
            rot = 0.f;
        m_animGlobalRotCur.m_value = rot;
        const VertexAnim& a = config->m_vtxAnim;
        if (m_pMeshAnimData && m_pMeshAnimData->m_mesh.getNbMeshElement())
        {
            QAN_Mesh& mesh = m_pMeshAnimData->m_mesh;
            GFX_MATERIAL& material = mesh.getMaterial(mesh.getMeshElement(0).m_materialIdx);
            material.initLocalParamsIfNeeded();
            // Time, phase, speed and rotation are handed to both the material and applyAnimSway,
            // so the shader and the sway worked out on the CPU use the same numbers. The order
            // within the vector matters to both.
            const GFX_Vector4 params{m_time, m_animGlobalSync, a.m_globalSpeed, rot};
            if (material.m_localParams)
                material.m_localParams->m_matParams.m_vparams[0] = params;
            material.m_elapsedTime += dt;
            applyAnimSway(params);
        }
        else if (m_pMeshOverlayData && m_pMeshOverlayData->m_mesh.getNbMeshElement())
        {
            // Reached only when there is no animated mesh with elements: if both kinds are
            // present, the animated one is the one driven.
            setMeshOverlayDataMatrix(a);
            QAN_Mesh& mesh = m_pMeshOverlayData->m_mesh;
            mesh.getMaterial(mesh.getMeshElement(0).m_materialIdx).m_elapsedTime += dt;
        }
    }
}

void Frise::processUpdateColor(f32 dt)
{
    if (m_eventShowTime >= 1.f)
        return;
    m_hasChangedForUpdate = 1;
    // With a transition of 0.5 s the speed is 2, so steps of 1/60 s add 1/30 each and the fade
    // ends after about 30 updates. A transition of zero gives a speed of FLT_MAX, and the first
    // update with a positive dt then jumps past 1.
    const f32 t = m_eventShowTime + dt * m_eventShowTimeSpeed;
    m_eventShowTime = t;
    Color c;
    // The ends are snapped to the exact colours, so the last step shows the target without
    // rounding error. In between the mix is linear: alpha going from 1 to 0 is 0.75 at t = 0.25.
    if (t >= 0.98f)
        c = m_eventShowColorDst;
    else if (t <= 0.02f)
        c = m_eventShowColorScr;
    else
    {
        const Color& a = m_eventShowColorScr;
        const Color& b = m_eventShowColorDst;
        c = Color(a.m_a * (1.f - t) + b.m_a * t, a.m_r * (1.f - t) + b.m_r * t, a.m_g * (1.f - t) + b.m_g * t,
                  a.m_b * (1.f - t) + b.m_b * t);
    }
    m_primitiveParamRunTime.m_colorFactor = c;
    // Reached once per fade, since the next call returns at the top. If the event asked for both,
    // pausing wins and the frieze is not destroyed.
    if (t >= 1.f)
    {
        if (m_eventShowPauseOnEnd)
            disable();
        else if (m_eventShowDestroyOnEnd)
            requestDestruction();
    }
}

void Frise::onPickableEvent(Event* event)
{
    if (!event)
        return;
    // Listeners are served before this frieze acts, so they also get the collision events for
    // which the method returns early below. References that no longer resolve, or that lead to
    // something other than a Pickable, are skipped.
    for (const ObjectRef& ref : m_eventListeners)
        if (BaseObject* listener = ref.getObject())
            if (Pickable* target = DynamicCast<Pickable>(listener))
                target->onPickableEvent(event);
    if (auto* collision = DynamicCast<EventDisableCollision>(event))
    {
        m_hasChangedForUpdate = 1;
        if (collision->m_disable)
        {
            // The flag outlives activation changes: onBecomeActive and enable both test it, so a
            // frieze with its collision turned off does not register again when it wakes.
            m_disablePhysic = true;
            unregisterPhysic();
        }
        else
        {
            m_disablePhysic = false;
            // An inactive frieze just drops the flag here; onBecomeActive does the registering
            // when its turn comes.
            if (isActive())
                registerPhysic();
        }
        return;
    }
    if (auto* pause = DynamicCast<EventPause>(event))
    {
        m_hasChangedForUpdate = 1;
        if (pause->m_pause)
            disable();
        else
            enable();
    }
    else if (auto* show = DynamicCast<EventShow>(event))
    {
        m_hasChangedForUpdate = 1;
        m_eventShowTime = 0.f;
        // The fade starts from the colour drawn now, not from the serialized one, so a show event
        // that arrives in the middle of another fade continues without a jump.
        m_eventShowColorScr = m_primitiveParamRunTime.m_colorFactor;
        m_eventShowPauseOnEnd = show->m_pauseOnEnd;
        m_eventShowDestroyOnEnd = show->m_destroyOnEnd;
        if (show->m_overrideColor)
            m_eventShowColorDst = show->m_newColor;
        else
        {
            m_eventShowColorDst = m_primitiveParamRunTime.m_colorFactor;
            // The event's alpha scales the serialized alpha, not the present one: 0.8 with an
            // event alpha of 0.5 gives 0.4 however often the event is repeated. The other channels
            // stay as they are drawn now.
            m_eventShowColorDst.m_a = m_primitiveParamSerialized.m_colorFactor.m_a * show->m_alpha;
        }
        m_eventShowTimeSpeed = show->m_transitionTime > 0.f ? 1.f / show->m_transitionTime : FLT_MAX;
    }
    else if (auto* teleport = DynamicCast<EventTeleport>(event))
    {
        if (teleport->m_applyPosAndAngle)
        {
            setPos(teleport->m_pos);
            setAngle(teleport->m_angle);
        }
    }
    onFluidEvent(event);
}

void Frise::onFluidEvent(Event* event)
{
    const FriseConfig* config = getConfig();
    if (!config || !m_pMeshFluidData || (config->m_methode != 4 && config->m_methode != 7))
        return;
    DataFluid& fluid = m_pMeshFluidData->m_data;
    const Vec2d still(0.f, 0.f);
    if (auto* stick = DynamicCast<EventStickOnPolyline>(event))
    {
        // Stick events carry no speed, so the actor enters and leaves with zero. Leaving needs
        // only the reference and works for an actor that no longer resolves; entering needs the
        // actor itself, for its radius.
        if (!stick->m_sticked)
            fluid.removeActor(stick->m_actor, still, false);
        else if (auto* actor = DynamicCast<Actor>(stick->m_actor.getObject()))
            fluid.addActor(stick->m_actor, still, actor->getRadius(), 1.f, stick->m_weight, false, false);
    }
    else if (auto* swim = DynamicCast<EventSwiming>(event))
    {
        if (swim->m_swiming)
            fluid.addActor(swim->m_actor, swim->m_speed, swim->m_radius, swim->m_waterMultiplier, swim->m_weight,
                           swim->m_queryPosition != 0, swim->m_noFX != 0);
        else
            fluid.removeActor(swim->m_actor, swim->m_speed, swim->m_noFX != 0);
    }
    else if (auto* plouf = DynamicCast<EventSwimingPlouf>(event))
        fluid.sendPerturbation(plouf->m_pos, plouf->m_alteration, plouf->m_radius, plouf->m_isRandom != 0, 1.f);
    else if (auto* generator = DynamicCast<EventStringWaveGenerator>(event))
    {
        if (generator->m_add)
            fluid.addStringWaveGenerator(generator->m_actor);
        else
            fluid.removeStringWaveGenerator(generator->m_actor);
    }
}

// ---- activation and registration

void Frise::onBecomeActive()
{
    Pickable::onBecomeActive();
    if (!m_disablePhysic && !m_physicRegistered)
    {
        // The flag is set even when there are no collision lines; it says that collision is
        // wanted, and the connections are refreshed only if lines exist.
        m_physicRegistered = true;
        if (m_pCollisionData)
            updateConnections();
    }
    const FriseConfig* config = getConfig();
    if (config && config->m_regionId.isValid())
        registerRegion(config);
}

void Frise::onBecomeInactive()
{
    Pickable::onBecomeInactive();
    m_physicRegistered = false;
    unregisterRegion();
}

void Frise::disable()
{
    Pickable::disable();
    m_physicRegistered = false;
    unregisterRegion();
}

void Frise::enable()
{
    Pickable::enable();
    // Enabling a frieze that is not active registers nothing; onBecomeActive does that later. For
    // an active one this restores what disable dropped.
    if (!isActive())
        return;
    if (!m_disablePhysic && !m_physicRegistered)
    {
        m_physicRegistered = true;
        if (m_pCollisionData)
            updateConnections();
    }
    const FriseConfig* config = getConfig();
    if (config && config->m_regionId.isValid() && !m_regionRegistered)
        registerRegion(config);
}

void Frise::registerPhysic()
{
    if (m_physicRegistered)
        return;
    m_physicRegistered = true;
    if (m_pCollisionData)
        updateConnections();
}

// Only the flag is dropped, which lets the next registerPhysic go through and refresh the
// connections. onDepthChanged relies on this pair.
void Frise::unregisterPhysic()
{
    m_physicRegistered = false;
}

void Frise::registerRegion(const FriseConfig* config)
{
    if (m_regionRegistered || !config)
        return;
    RegionsManager* regions = Singletons::get() ? Singletons::get()->m_RegionsManager : nullptr;
    if (!regions)
        return;
    // The region is entered under the visual polyline's reference and with the depth of this
    // moment, so a later depth change has to remove it and add it again, as onDepthChanged does.
    regions->addRegion(m_visualPolyline.getRef(), config->m_regionId, DepthRange(getDepth()));
    m_regionRegistered = 1;
}

void Frise::unregisterRegion()
{
    if (!m_regionRegistered)
        return;
    if (RegionsManager* regions = Singletons::get() ? Singletons::get()->m_RegionsManager : nullptr)
        regions->removeRegion(m_visualPolyline.getRef());
    // Cleared even if the manager has already gone, so the frieze does not go on believing that it
    // is registered.
    m_regionRegistered = 0;
}

void Frise::resetGFXPrimitiveParamRunTime()
{
    m_primitiveParamRunTime = m_primitiveParamSerialized;
    // The copy above brings in the serialized box, which says nothing about where the frieze
    // stands now, so the current box is put back.
    m_primitiveParamRunTime.m_BV = getAABB();
}

void Frise::initEventShowColors()
{
    // Source and target start equal, so a checkpoint saved before any show event stores the
    // frieze's own colour.
    m_eventShowColorScr = m_primitiveParamSerialized.m_colorFactor;
    m_eventShowColorDst = m_primitiveParamSerialized.m_colorFactor;
}

void Frise::acquireMaterialOverride()
{
    // Giving back the earlier shader first means that calling this again never holds two
    // references.
    releaseMaterialOverride();
    // Null for an empty path: the configuration's shaders are drawn then.
    m_matShaderOverride = GFXMaterialShaderManager::instance().acquire(m_materialShaderOverridePath);
}

void Frise::releaseMaterialOverride()
{
    GFXMaterialShaderManager::instance().release(m_matShaderOverride);
    // Clearing the pointer keeps a later call from giving the same reference back a second time.
    m_matShaderOverride = nullptr;
}

void Frise::preLoadChekpointData()
{
    resetTransformationToInitial();
    resetGFXPrimitiveParamRunTime();
}

void Frise::postLoadCheckpointData()
{
    ActorsManager* actors = Singletons::get() ? Singletons::get()->m_ActorsManager : nullptr;
    ActorsManager::FriseDataContainer* data = actors ? actors->getSerializeDataFrise(this) : nullptr;
    // Without saved data the frieze stays as preLoadChekpointData left it, at its initial
    // transform and serialized colour.
    if (!data || !data->m_checkpoint)
        return;
    // The same checkpoint can be loaded more than once, so reading has to start from its beginning
    // each time.
    data->m_checkpoint->rewindForReading();
    CSerializerObjectBinary serializer;
    serializer.Init(data->m_checkpoint, 0);
    serializer.m_properties = 0x11;
    Serialize(&serializer, 4);
    // A fade that was running when the checkpoint was saved is not resumed: the frieze goes
    // straight to the target colour, and the source is made equal to it.
    m_primitiveParamRunTime.m_colorFactor = m_eventShowColorDst;
    m_eventShowColorScr = m_eventShowColorDst;
}


// ---- transforms

Transform2d Frise::buildTransform() const
{
    return buildTransform(get2DPos(), getAngle(), getScale(), getIsFlipped());
}

// The columns are the rotated and scaled axes, and a flip negates the first, mirroring along the
// frieze's own x axis. With a quarter turn and scale (2, 3) they are (0, 2) and (-3, 0), so local
// (1, 0) lands at pos + (0, 2), or at pos - (0, 2) when flipped.
Transform2d Frise::buildTransform(const Vec2d& pos, f32 a, const Vec2d& s, int flipped)
{
    Vec2d x(std::cos(a) * s.m_x, std::sin(a) * s.m_x);
    const Vec2d y(-std::sin(a) * s.m_y, std::cos(a) * s.m_y);
    if (flipped)
        x = Vec2d(-x.m_x, -x.m_y);
    return Transform2d(matrix2d(x, y), pos);
}

void Frise::setLocalToWorldMatrix(SIMDSoftware::simd::Matrix44* out) const
{
    using namespace SIMDSoftware::simd;
    const f32 a = getAngle();
    const Vec2d s = getScale();
    // Negating the x scale has the same effect as the negated column in buildTransform. The two
    // must agree, or the meshes would be drawn away from their boxes and collision lines.
    const f32 sx = getIsFlipped() ? -s.m_x : s.m_x;
    const Vec3d p = getPos();
    out->setI(loadXYZW(std::cos(a) * sx, std::sin(a) * sx, 0.f, 0.f));
    out->setJ(loadXYZW(-std::sin(a) * s.m_y, std::cos(a) * s.m_y, 0.f, 0.f));
    // Depth has no scale of its own and takes the mean of the two: scale (2, 4) stretches z by 3.
    // updateAABB uses the same mean for the 3D box.
    out->setK(loadXYZW(0.f, 0.f, (s.m_x + s.m_y) * 0.5f, 0.f));
    out->setT(loadXYZW(p.m_x, p.m_y, p.m_z, 1.f));
}

void Frise::updateTransformationFromLocalToWorld()
{
    const Transform2d xf = buildTransform();
    updateMeshMatrixAndAabb(xf);
    updatePolylineCollision(xf);
    updateVisualPolyline(xf);
    updateFluidData(xf);
    // Last, because it grows the overall box from the mesh, fluid and line boxes that the calls
    // above have just moved.
    updateAABB(xf);
}

// The order matters. The moving shapes first take in the lines as they are, then the lines move
// and lose their connections, then the connections are made again from the new points, and finally
// the shapes are marked as moved.
void Frise::processUpdateTransform()
{
    if (getWorldUpdateElement())
        m_hasChangedForUpdate = 1;
    // The moving shapes keep where the lines were until the next update.
    syncMovingPolylines();
    updateTransformationFromLocalToWorld();
    updateConnections();
    markMovingPolylinesMoved();
}

void Frise::onPosChanged(const Vec3d&)
{
    processUpdateTransform();
}

void Frise::onAngleChanged(f32)
{
    processUpdateTransform();
}

void Frise::onScaleChanged(const Vec2d&)
{
    processUpdateTransform();
}

void Frise::onDepthChanged(f32)
{
    if (m_pCollisionData)
    {
        // Dropping the registration and taking it again makes registerPhysic refresh the
        // connections at the new depth; those found at the old depth are reset in between. The new
        // depth is read from getDepth, as the argument is not used.
        unregisterPhysic();
        for (PolyLine* line : m_pCollisionData->m_worldCollisionList)
            if (line)
            {
                line->m_depth = getDepth();
                line->m_connection.reset();
            }
        if (isActive() && !m_disablePhysic)
            registerPhysic();
    }
    m_visualPolyline.m_depth = getDepth();
    unregisterRegion();
    const FriseConfig* config = getConfig();
    if (isActive() && config && config->m_regionId.isValid())
        registerRegion(config);
    processUpdateTransform();
}

void Frise::onFlipChanged()
{
    const FriseConfig* config = getConfig();
    // Where texture coordinates may flip with the frieze, or without a configuration, a new
    // transform is enough. Otherwise the mirrored frieze needs geometry of its own and is built
    // again.
    if (!config || config->m_useFriezeFlipToFlipUV)
        processUpdateTransform();
    else
        forceRecomputeData(0);
}

void Frise::checkUpdateTransformForDataCooked()
{
    using FriseImpl::near;
    // Tested first because a new depth needs more than a transform: the lines and the region also
    // have to move to it. The transform is updated along with that, so the other comparisons are
    // skipped.
    if (!near(getDepth(), m_depthForCook))
    {
        onDepthChanged(m_depthForCook);
        processUpdateTransform();
        return;
    }
    const Transform2d cur = buildTransform();
    const Transform2d& cook = m_xfForCook;
    bool differs = !near(cur.m_pos.m_x, cook.m_pos.m_x) || !near(cur.m_pos.m_y, cook.m_pos.m_y);
    if (!differs)
    {
        const Vec2d one(1.f, 1.f);
        // Turning (1, 1) forward and then back cancels the angle, so what is left shows the scale
        // alone. The angle has its own test below.
        const Vec2d a = cur.inverseRotateVector(cur.transformVector(one));
        const Vec2d b = cook.inverseRotateVector(cook.transformVector(one));
        differs = !near(a.m_x, b.m_x) || !near(a.m_y, b.m_y);
    }
    if (!differs)
    {
        const f32 a = std::atan2(cur.m_rot.m_col1.m_y, cur.m_rot.m_col1.m_x);
        const f32 b = std::atan2(cook.m_rot.m_col1.m_y, cook.m_rot.m_col1.m_x);
        // Brings the difference into half a turn either way. Headings of 3.1 and -3.1 differ by
        // 6.2, which becomes about -0.083; without the wrap, equal headings on either side of the
        // pi seam would count as moved. A flip shows here as well, since it negates the first
        // column and so turns this angle by pi.
        f32 d = std::fmod(a - b, MTH_2PI);
        if (d > MTH_PI)
            d -= MTH_2PI;
        else if (d < -MTH_PI)
            d += MTH_2PI;
        differs = std::fabs(d) > FriseImpl::kCookEpsilon;
    }
    if (differs)
        processUpdateTransform();
}

void Frise::updatePolylineCollision(const Transform2d& xf)
{
    if (!m_pCollisionData)
        return;
    // The shown bands follow the lines: made again at the next update.
    clearCollisionShown();
    CollisionData& c = *m_pCollisionData;
    for (u32 j = 0; j < c.m_worldCollisionList.size(); ++j)
    {
        PolyLine* line = c.m_worldCollisionList[j];
        if (!line || j >= c.m_localCollisionList.size())
            continue;
        line->m_connection.reset();
        const PolyPointList& local = c.m_localCollisionList[j];
        // The smaller count is used so that neither list is read or written past its end if the
        // two differ.
        const u32 n = std::min(line->getPosCount(), local.getPosCount());
        for (u32 k = 0; k < n; ++k)
        {
            // Mirroring reverses the direction in which the points run, and with it the side the
            // line faces. Reading them backwards restores it: with four points, k = 0 takes point
            // 3 and k = 3 takes point 0.
            const u32 src = getIsFlipped() ? n - 1 - k : k;
            line->m_edgeData.setPosAt(xf.transformPos(local.getPosAt(src)), k);
        }
        line->m_querriedRecomputeData = 1;
        // Recomputed at once rather than at some later update, because updateAABB reads the line's
        // box later in the same pass.
        line->executeRecomputeData();
    }
}

void Frise::updateVisualPolyline(const Transform2d& xf)
{
    const u32 n = m_visualPolyPointLocal.getPosCount();
    if (n == 0)
        return;
    const u32 m = std::min(n, m_visualPolyline.getPosCount());
    for (u32 k = 0; k < m; ++k)
    {
        const u32 src = getIsFlipped() ? n - 1 - k : k;
        m_visualPolyline.m_edgeData.setPosAt(xf.transformPos(m_visualPolyPointLocal.getPosAt(src)), k);
    }
    m_visualPolyline.m_querriedRecomputeData = 1;
    m_visualPolyline.executeRecomputeData();
}

void Frise::transformLocalAabbToWorld(const AABB& local, AABB& world, const Transform2d& xf)
{
    const Vec2d& a = local.getMin();
    const Vec2d& b = local.getMax();
    // All four corners are needed, since after a rotation any of them can be the extreme one. A
    // box from (0, 0) to (2, 1) given a quarter turn about the origin becomes (-1, 0) to (0, 2);
    // moving only its minimum and maximum would not do for angles in between.
    world = AABB(xf.transformPos(a));
    world.grow(xf.transformPos(Vec2d(b.m_x, a.m_y)));
    world.grow(xf.transformPos(b));
    world.grow(xf.transformPos(Vec2d(a.m_x, b.m_y)));
}

void Frise::updateMeshMatrixAndAabb(const Transform2d& xf)
{
    SIMDSoftware::simd::Matrix44 m;
    setLocalToWorldMatrix(&m);
    if (m_pMeshStaticData)
    {
        // The vertices stay in local space, so a move costs one matrix per mesh and no vertex
        // work.
        m_pMeshStaticData->m_mesh.m_Matrix = m;
        transformLocalAabbToWorld(m_pMeshStaticData->m_aabbLocal, m_pMeshStaticData->m_aabbWorld, xf);
    }
    if (m_pMeshAnimData)
    {
        m_pMeshAnimData->m_mesh.m_Matrix = m;
        transformLocalAabbToWorld(m_pMeshAnimData->m_aabbLocal, m_pMeshAnimData->m_aabbWorld, xf);
    }
    if (m_pMeshOverlayData)
    {
        m_pMeshOverlayData->m_mesh.m_Matrix = m;
        transformLocalAabbToWorld(m_pMeshOverlayData->m_aabbLocal, m_pMeshOverlayData->m_aabbWorld, xf);
    }
}

namespace
{

PhysShapeMovingPolyline* movingShapeOf(PolyLine* line)
{
    return line ? DynamicCast<PhysShapeMovingPolyline>(line->m_physShape) : nullptr;
}

} // namespace

void Frise::syncMovingPolylines()
{
    if (!m_useMovingCollision || !m_pCollisionData)
        return;
    for (PolyLine* line : m_pCollisionData->m_worldCollisionList)
        if (PhysShapeMovingPolyline* shape = movingShapeOf(line))
            shape->sync();
}

void Frise::markMovingPolylinesMoved()
{
    if (!m_useMovingCollision || !m_pCollisionData)
        return;
    for (PolyLine* line : m_pCollisionData->m_worldCollisionList)
        if (PhysShapeMovingPolyline* shape = movingShapeOf(line))
        {
            // Marked only after the lines have their new points. The body's box is then refreshed
            // so that it covers the new place.
            shape->m_moved = 1;
            if (line->m_physBody)
                line->m_physBody->updateAABB();
        }
}

void Frise::initializeMovingPolylinesAfterRecomputeData()
{
    if (!m_pCollisionData)
        return;
    // A new build has no earlier place: each moving shape starts from the
    // lines as built.
    for (PolyLine* line : m_pCollisionData->m_worldCollisionList)
    {
        if (!line)
            continue;
        if (PhysShapeMovingPolyline* shape = m_useMovingCollision ? movingShapeOf(line) : nullptr)
        {
            // Marking the shape before syncing it makes its state match the lines just built, so a
            // fresh build does not look like a move. The body box below is refreshed for still
            // lines too, unlike in markMovingPolylinesMoved.
            shape->m_moved = 1;
            shape->sync();
        }
        if (line->m_physBody)
            line->m_physBody->updateAABB();
    }
}

void Frise::updateAABB(const Transform2d& xf)
{
    // Starting from the position gives a valid box even for a frieze without points or meshes, and
    // the position is always inside it.
    AABB box(xf.m_pos);
    for (u32 i = 0; i < m_pointsList.getPosCount(); ++i)
        box.grow(xf.transformPos(m_pointsList.getPosAt(i)));
    if (m_pMeshFluidData)
    {
        box.grow(m_pMeshFluidData->m_aabbWorld);
        // Effects play anywhere on the surface: the effect actor is seen
        // wherever the water is.
        if (Pickable* fx = DynamicCast<Pickable>(m_pMeshFluidData->m_data.m_fxActor.getObject()))
            fx->growAABB(m_pMeshFluidData->m_aabbWorld);
    }
    if (m_pMeshStaticData)
        box.grow(m_pMeshStaticData->m_aabbWorld);
    if (m_pMeshAnimData)
        box.grow(m_pMeshAnimData->m_aabbWorld);
    if (m_pMeshOverlayData)
        box.grow(m_pMeshOverlayData->m_aabbWorld);
    if (m_pCollisionData)
        for (const PolyLine* line : m_pCollisionData->m_worldCollisionList)
            if (line && line->getPosCount())
                box.grow(line->m_aabb);
    if (m_visualPolyline.getPosCount())
        box.grow(m_visualPolyline.m_aabb);
    m_primitiveParamRunTime.m_BV = box;
    setAABB(box);
    const FriseConfig* config = getConfig();
    if (!config)
        return;
    const f32 z6[6] = {config->m_zVtxExtrudeUp,    config->m_zVtxExtrudeDown,           config->m_zVtxExtrudeStart,
                       config->m_zVtxExtrudeStop,  config->m_zVtxExtrudeExtremityStart, config->m_zVtxExtrudeExtremityStop};
    bool any = m_aabbMinZ != 0.f || m_aabbMaxZ != 0.f;
    // The range always includes zero, the frieze's own plane, even if all the extrusions go one
    // way.
    f32 zMin = std::min(0.f, m_aabbMinZ), zMax = std::max(0.f, m_aabbMaxZ);
    for (f32 z : z6)
    {
        any = any || z != 0.f;
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    }
    // A frieze that is flat in z gets no 3D box here.
    if (!any)
        return;
    const Vec2d s = getScale();
    const f32 k = (s.m_x + s.m_y) * 0.5f;
    const f32 z = getDepth();
    // With extrusions from -0.2 to 0.5, scale (2, 2) and depth 3, the box runs from 2.6 to 4 in z.
    setAABB3d(AABB3d(Vec3d(box.getMin().m_x, box.getMin().m_y, zMin * k + z),
                     Vec3d(box.getMax().m_x, box.getMax().m_y, zMax * k + z)));
}

// ---- drawing

void Frise::batchPrimitives(const vector<View*>& views)
{
    renderFrieze(views);
}

void Frise::renderFrieze(const vector<View*>& views)
{
    if (isDestructionRequested())
        return;
    const f32 z = getDepth();
    auto queue = [&](QAN_Mesh& mesh, f32 depth) {
        if (mesh.getNbMeshElement() == 0)
            return;
        // The run-time parameters are handed over on each draw, so a running fade and the present
        // box reach the mesh without the mesh being rebuilt.
        mesh.setCommonParam(m_primitiveParamRunTime);
        mesh.adjustZPassFilterFlag(m_primitiveParamRunTime.m_gfxOccludeInfo);
        AddPrimitiveInZList<0>(views, &mesh, depth, getRef());
    };
    if (digest::isEnabled())
        noteDigest();
    if (m_pMeshStaticData)
        queue(m_pMeshStaticData->m_mesh, z);
    if (m_pMeshAnimData)
        queue(m_pMeshAnimData->m_mesh, z + 0.0001f);
    if (m_pMeshOverlayData)
        queue(m_pMeshOverlayData->m_mesh, z);
    if (m_pMeshFluidData)
        queueFluid(views);
    // In front of the strips and the animated layer.
    if (m_pCollisionShown)
        queue(m_pCollisionShown->m_mesh, z + 0.0002f);
}

namespace FriseImpl
{
// The box at depth z is in front of all five planes of the camera.
bool boxInFrustum(const FrustumDesc& frustum, const AABB& box, f32 z)
{
    for (const Plane& plane : frustum.m_frustumPlanes)
    {
        const Vec3d& n = plane.m_normal;
        // Picks the corner lying least far along the plane's normal; if even that one is beyond
        // the constant, the whole box is. For normal (1, 0, 0) and constant 10, a box with x from
        // 8 to 12 passes on 8, and one from 11 to 15 is rejected on 11. The test errs on the side
        // of keeping: a box outside the view can still pass every plane.
        const Vec3d corner(n.m_x >= 0.f ? box.getMin().m_x : box.getMax().m_x,
                           n.m_y >= 0.f ? box.getMin().m_y : box.getMax().m_y, z);
        if (n.m_x * corner.m_x + n.m_y * corner.m_y + n.m_z * corner.m_z > plane.m_constant)
            return false;
    }
    return true;
}
} // namespace FriseImpl

void Frise::queueFluid(const vector<View*>& views)
{
    DataFluid& data = m_pMeshFluidData->m_data;
    const vector<EdgeFluidLevel>& levels = data.m_edgeFluidListLevels;
    // Way 0 sets the copies apart along the quad's own z step: depth 1, position 2 and a step of
    // -0.5 give 0. For other ways, the depth used for visibility also counts the copy's height,
    // while the sorting depth does not.
    auto levelDepth = [&](const EdgeFluidLevel& level, const EdgeFluid& e, bool forBox) {
        if (level.m_data.m_way == 0)
            return e.m_depth + level.m_data.m_pos * e.m_delta.m_z;
        return forBox ? e.m_depth + level.m_data.m_posZ + e.m_worldHeight * level.m_data.m_pos * level.m_data.m_heightScale
                      : e.m_depth + level.m_data.m_pos;
    };
    // The range covers the frieze's depth and all of its copies. Each copy is then tested at both
    // ends of this shared range, not at its own depth.
    f32 zMin = getDepth(), zMax = getDepth();
    for (const EdgeFluidLevel& level : levels)
        if (const EdgeFluid* e = data.getLevelEdge(level))
        {
            const f32 z = levelDepth(level, *e, true);
            zMin = std::min(zMin, z);
            zMax = std::max(zMax, z);
        }
    // The primitives are made again on each call. Their addresses went into the draw lists last
    // time, so those lists must be finished with by now.
    data.m_drawDataList.clear();
    for (const EdgeFluidLevel& level : levels)
    {
        const EdgeFluid* e = data.getLevelEdge(level);
        if (!e)
            continue;
        bool visible = false;
        for (const View* view : views)
        {
            const Camera* camera = view ? view->getCamera() : nullptr;
            if (camera && (FriseImpl::boxInFrustum(camera->m_viewFrustum, e->m_worldAABB, zMin) ||
                           FriseImpl::boxInFrustum(camera->m_viewFrustum, e->m_worldAABB, zMax)))
            {
                // One view that sees the quad is enough; the primitive is then offered to all the
                // views.
                visible = true;
                break;
            }
        }
        if (!visible)
            continue;
        FluidToDraw record;
        if (!e->FillFluidToDraw(level.m_data, level.m_layerInfos, level.m_xf, level.m_scale, record))
            continue;
        // The record borrows the material of the quad, so the quad list must not change until the
        // record has been drawn.
        record.m_pMaterial = &e->m_material;
        const f32 depth = levelDepth(level, *e, false);
        FullFluidToDraw* target = nullptr;
        for (FullFluidToDraw& primitive : data.m_drawDataList)
            if (primitive.m_mode == level.m_data.m_way && std::fabs(primitive.m_depth - depth) <= 0.00001f)
                target = &primitive;
        if (target)
            target->m_worldAABB.grow(e->m_worldAABB);
        else
        {
            data.m_drawDataList.emplace_back();
            // Taken again after the insertion, which may have moved the elements.
            target = &data.m_drawDataList.back();
            target->m_mode = level.m_data.m_way;
            target->m_depth = depth;
            target->setCommonParam(m_primitiveParamRunTime);
            target->adjustZPassFilterFlag(m_primitiveParamRunTime.m_gfxOccludeInfo);
            target->m_worldAABB = e->m_worldAABB;
            // Cleared first, so that the flags below come from this quad's material. The quad that
            // opens a group decides them for those that join later, as joining only grows the box
            // and adds a record.
            target->cleanPassFilterFlag();
            target->addPassFilterFlag(e->m_material, m_primitiveParamRunTime.m_gfxOccludeInfo);
            target->adjustZPassFilterFlag(GFXOccludeInfo(2));
        }
        target->m_fluidList.push_back(record);
    }
    // Queued only once the list is complete. The draw lists take addresses, and a primitive queued
    // inside the loop could be moved when a later one is added.
    for (FullFluidToDraw& primitive : data.m_drawDataList)
        AddPrimitiveInZList<0>(views, &primitive, primitive.m_depth, getRef());
}

void Frise::noteDigest() const
{
    using namespace FriseImpl;
    DigestNotes& n = digestNotes();
    std::lock_guard<std::mutex> guard(n.lock);
    // The stream id is shared by all friezes, so the test and the registration both happen under
    // the lock and the stream is added once.
    if (n.stream == digest::INVALID_STREAM)
        n.stream = digest::addStream("frieze", &foldDigest, nullptr);
    std::vector<f32>& to = n.values;
    // What is appended from here on, and in what order, makes up the digest. Any change to it
    // alters the digest of runs that draw friezes.
    noteBox(to, getAABB());
    if (m_pMeshStaticData)
    {
        noteBox(to, m_pMeshStaticData->m_aabbWorld);
        const SIMDSoftware::simd::Float4& t = m_pMeshStaticData->m_mesh.m_Matrix.T();
        const SIMDSoftware::simd::Float4& i = m_pMeshStaticData->m_mesh.m_Matrix.I();
        to.insert(to.end(), {t.m_x, t.m_y, t.m_z, i.m_x, i.m_y});
        // The built mesh's shape: its triangles per texture.
        const QAN_Mesh& mesh = m_pMeshStaticData->m_mesh;
        for (u32 e = 0; e < mesh.getNbMeshElement(); ++e)
            to.push_back(f32(mesh.getMeshElement(e).m_count));
    }
    // The sway: the animated box and its first swaying vertex as drawn this
    // frame; the overlay box and its eight offsets.
    if (m_pMeshAnimData)
    {
        noteBox(to, m_pMeshAnimData->m_aabbWorld);
        const vector<VertexPNC3T>& rest = m_pMeshAnimData->m_rest;
        // Only the first vertex with a sway weight is noted, together with its index; a mesh
        // without one adds nothing. Its place is the rest position plus the offset for this
        // frame's parameters.
        for (u32 i = 0; i < rest.size(); ++i)
            if (rest[i].m_uv3.x != 0.f || rest[i].m_uv3.y != 0.f)
            {
                const Vec2d d = getAnimSwayOffset(rest[i], m_pMeshAnimData->m_params);
                to.insert(to.end(), {f32(i), rest[i].m_pos.m_x + d.m_x, rest[i].m_pos.m_y + d.m_y});
                break;
            }
    }
    // The water: its box and every quad's corners.
    if (m_pMeshFluidData)
    {
        noteBox(to, m_pMeshFluidData->m_aabbWorld);
        const vector<EdgeFluid>& quads = m_pMeshFluidData->m_data.m_edgeFluidList;
        // The count precedes the quads, so a quad that goes missing cannot be made up for by other
        // values that follow.
        to.push_back(f32(quads.size()));
        for (const EdgeFluid& q : quads)
        {
            for (const Vec2d& p : q.m_pos)
                to.insert(to.end(), {p.m_x, p.m_y});
            // The moving surface: its drawn heights and the scrolled UVs.
            const vector<Vec2d>& heights = q.getUsedLevel(0);
            // m_lastIndex is itself included, hence the <=, and the size test stops the loop if
            // fewer heights are held.
            for (u32 k = 0; k <= q.m_lastIndex && k < heights.size(); ++k)
                to.push_back(heights[k].m_y);
            to.insert(to.end(), {q.m_uv[0].m_x, q.m_uv[0].m_y});
        }
        // The actors in the water: where each was last and how hard it pushes.
        const vector<FluidActorInfo>& swimmers = m_pMeshFluidData->m_data.m_contactActorsInfo;
        to.push_back(f32(swimmers.size()));
        for (const FluidActorInfo& a : swimmers)
            to.insert(to.end(), {a.m_prevPos.m_x, a.m_prevPos.m_y, a.m_prevInfluence});
    }
    if (m_pMeshOverlayData)
    {
        noteBox(to, m_pMeshOverlayData->m_aabbWorld);
        // Four rows of four floats hold the eight x and y offsets.
        if (const SIMDSoftware::simd::Matrix44* m = m_pMeshOverlayData->m_mesh.m_pMatrixOverlay)
            for (u32 k = 0; k < 4; ++k)
                to.insert(to.end(), {m->m_lines[k].m_x, m->m_lines[k].m_y, m->m_lines[k].m_z, m->m_lines[k].m_w});
    }
    // The collision lines: per line its loop state and shape kind, then
    // per point where it is and its game material (low bits of the id).
    if (m_pCollisionData)
        for (const PolyLine* line : m_pCollisionData->m_worldCollisionList)
            if (line)
            {
                to.insert(to.end(), {f32(line->m_edgeData.m_loop), line->m_physShape ? 1.f : 0.f});
                for (u32 k = 0; k < line->getPosCount(); ++k)
                {
                    const PolyLineEdge& e = line->m_edgeData.m_edgeData[k];
                    // Sixteen bits fit a float exactly, which holds whole numbers up to 16777216;
                    // a full 32-bit id could be rounded, and two materials would then look alike.
                    to.insert(to.end(), {e.m_pos.m_x, e.m_pos.m_y, f32(e.m_gameMaterial.getId() & 0xFFFFu)});
                }
            }
}

} // namespace QAN
