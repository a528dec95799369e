/*
 * Implements the lobby's actor components: a table of coach offsets, a slot marker, a player's
 * head and the silhouette toy. The first two mostly hold serialized data, while the head and the
 * toy own textures that must be given back. The head replaces its render target on each scene
 * activation and releases it on destruction. Every way of leaving the toy except its destructor
 * goes through ExitToy, which runs the current state's exit action before freeing what that action
 * uses. Pointers and ids are cleared once released, so the cleanup paths can overlap without
 * freeing twice.
 */
#include "QK/gameplay/components/kinectlobby/QK_KinectLobbyComponents.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPiPManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "core/math/Seeder.h"
#include "core/math/vec2d.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/resources/ResourceManager.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_KL_CoachOffsets)
QAN_IMPLEMENT_SERIALIZE(QK_KL_CoachOffsets_Template)
QAN_IMPLEMENT_CREATION(QK_KL_CoachOffsets, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_KL_CoachOffsets_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_KL_SlotDataComponent)
QAN_IMPLEMENT_SERIALIZE(QK_KL_SlotDataComponent_Template)
QAN_IMPLEMENT_CREATION(QK_KL_SlotDataComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_KL_SlotDataComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_KL_HeadComponent)
QAN_IMPLEMENT_SERIALIZE(QK_KL_HeadComponent_Template)
QAN_IMPLEMENT_CREATION(QK_KL_HeadComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_KL_HeadComponent_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_KL_LobbyToyComponent)
QAN_IMPLEMENT_SERIALIZE(QK_KL_LobbyToyComponent_Template)
QAN_IMPLEMENT_CREATION(QK_KL_LobbyToyComponent, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_KL_LobbyToyComponent_Template, mId_Serialization)

namespace QK_KinectLobbyComponentsImpl
{

// The decimal number at the start of `text`, 0 when there is none.
f32 klNumber(const std::string& text)
{
    // strtof stops at the first character that is not part of a number, so "12abc" gives 12.
    return text.empty() ? 0.0f : std::strtof(text.c_str(), nullptr);
}

void klRelease(ResourceID& id)
{
    if (id.isValid())
        if (ResourceManager* resources = ResourceManager::getptr())
            resources->releaseResource(id);
    // Reset even when there is no resource manager, so a second call has nothing to release.
    id = ResourceID();
}

} // namespace QK_KinectLobbyComponentsImpl

using namespace QK_KinectLobbyComponentsImpl;

// ---------------------------------------------------------------- coach offsets

void QK_KL_CoachOffsets::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    QAN_SERIALIZE_MEMBER(m_offsetMappings);
}

bool QK_KL_CoachOffsets::getOffset(const String8& a, const String8& b, const String8& c, Vec2d& out) const
{
    // A std::string must not be built from a null pointer, so a null text counts as empty. The
    // parts are joined without a separator and must match the stored key exactly.
    std::string key(a.cStr() ? a.cStr() : "");
    key += b.cStr() ? b.cStr() : "";
    key += c.cStr() ? c.cStr() : "";
    // Set before the lookup, so that every early return leaves (0, 0) rather than the caller's old
    // value.
    out = Vec2d(0.0f, 0.0f);
    const auto found = m_offsetMappings.find(String8(key.c_str()));
    if (found == m_offsetMappings.end())
        return false;
    const char* text = found->second.cStr();
    const std::string value(text ? text : "");
    if (value.empty())
        return false;
    const size_t blank = value.find(' ');
    // "12.5 -3" splits at the first blank into (12.5, -3). Further blanks before the second number
    // do no harm, because strtof skips them.
    if (blank != std::string::npos)
        out = Vec2d(klNumber(value.substr(0, blank)), klNumber(value.substr(blank + 1)));
    return true;
}

ActorComponent* QK_KL_CoachOffsets_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_KL_CoachOffsets();
}

// ---------------------------------------------------------------- slot data

void QK_KL_SlotDataComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
    // The enum goes through a plain int, so that a value out of range can be caught before it
    // reaches m_slotId.
    int slot = m_slotId;
    serializer->SerializeEnumBegin(nullptr, slot);
    serializer->SerializeEnumVar(KL_Slot_NONE, "KL_Slot_NONE");
    serializer->SerializeEnumVar(KL_Slot_P0, "KL_Slot_P0");
    serializer->SerializeEnumVar(KL_Slot_P1, "KL_Slot_P1");
    serializer->SerializeEnumVar(KL_Slot_P2, "KL_Slot_P2");
    serializer->SerializeEnumVar(KL_Slot_P3, "KL_Slot_P3");
    serializer->SerializeEnumVar(KL_Slot_P4, "KL_Slot_P4");
    serializer->SerializeEnumVar(KL_Slot_P5, "KL_Slot_P5");
    serializer->SerializeEnumVar(KL_Slot_Count, "KL_Slot_Count");
    serializer->SerializeEnumEnd();
    // KL_Slot_Count is a name the serializer accepts, but as a slot it would index one past the
    // end, so 6 becomes KL_Slot_NONE like -1 or 7. When writing, m_slotId is left alone.
    if (serializer->isReading())
        // The page indexes its six slots by this number: any other value is
        // no slot at all.
        m_slotId = (slot >= KL_Slot_P0 && slot < KL_Slot_Count) ? EKinectLobby_Slots(slot) : KL_Slot_NONE;
    QAN_SERIALIZE_MEMBER(m_texturePathMappings);
}

ActorComponent* QK_KL_SlotDataComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_KL_SlotDataComponent();
}

// ---------------------------------------------------------------- head

QK_KL_HeadComponent::~QK_KL_HeadComponent() { releaseTarget(); }

void QK_KL_HeadComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicComponent);
}

void QK_KL_HeadComponent::onActorLoaded(HotReloadType hotReload)
{
    MaterialGraphicComponent::onActorLoaded(hotReload);
    if (Actor* actor = GetActor())
        actor->setIs2D(1);
    const GFX_MATERIAL* material = getMaterial();
    // Looked up after the parent's load step; it stays null when there is no material.
    m_defaultTexture = material ? material->getTexture(TEXSET_ID_DIFFUSE) : nullptr;
}

void QK_KL_HeadComponent::releaseTarget()
{
    // This test and the reset below let scene activation, onStartDestroy and the destructor all
    // call this in any order.
    if (!m_targetTexture)
        return;
    TextureDyn::DestroyLoadedResource(m_targetTexture);
    m_targetTexture = nullptr;
}

void QK_KL_HeadComponent::onSceneActive()
{
    MaterialGraphicComponent::onSceneActive();
    // The scene can become active again without the head being destroyed, so the former target
    // goes first; otherwise its pointer would be overwritten and the texture lost.
    releaseTarget();
    TextureDyn::TextureInfo info;
    info.m_width = TARGET_WIDTH;
    info.m_heigth = TARGET_HEIGHT;
    info.m_format = TexturePixFormat::PF_RGBA;
    info.m_CpuAccess = TextureDyn::CpuAccess_None;
    // A name of its own: heads sharing one name would share one target.
    char name[64];
    // The object's address tells apart heads that are alive at the same time.
    std::snprintf(name, sizeof(name), "kinectlobby/head_%p", static_cast<const void*>(this));
    m_targetTexture = TextureDyn::createLoadedResource(info, Path(name));
    // Counts only targets that were really made: creation may return null, and the head then goes
    // on without one.
    if (m_targetTexture)
        ++m_targetsMade;
    // Samples and device from an earlier activation are dropped, so a new one starts with no
    // history.
    m_centerUQueue.clear();
    m_centerVQueue.clear();
    m_halfWQueue.clear();
    m_halfHQueue.clear();
    m_oldDeviceId = DeviceId::DEVICE_NONE;
}

void QK_KL_HeadComponent::Update(f32 dt)
{
    MaterialGraphicComponent::Update(dt);
    render();
}

// No camera picture to cut the head from: the head shows nothing.
void QK_KL_HeadComponent::render()
{
    // Runs on every update, so a texture set on the head from elsewhere lasts only until the next
    // one.
    setTexture(ResourceID());
}

void QK_KL_HeadComponent::onStartDestroy()
{
    // Released before the parent tears down its part. The destructor calls this again and finds a
    // null pointer.
    releaseTarget();
    MaterialGraphicComponent::onStartDestroy();
}

void QK_KL_HeadComponent_Template::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(MaterialGraphicComponent_Template);
    QAN_SERIALIZE_MEMBER(m_defaultTexturePath);
}

ActorComponent* QK_KL_HeadComponent_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_KL_HeadComponent();
}

// ---------------------------------------------------------------- lobby toy

QK_KL_LobbyToyComponent::QK_KL_LobbyToyComponent()
    : m_abPattern(new bool[size_t(PATTERN_WIDTH) * PATTERN_HEIGHT]())
{
}

// Frees the resources without running a state's exit action; ExitToy does both and is the normal
// way out.
QK_KL_LobbyToyComponent::~QK_KL_LobbyToyComponent() { FreeResources(); }

void QK_KL_LobbyToyComponent::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(ActorComponent);
}

void QK_KL_LobbyToyComponent::Update(f32 dt)
{
    // Only records the time step: no state is advanced here, and m_eNextState is not acted upon.
    m_dt = dt;
}

void QK_KL_LobbyToyComponent::onActorLoaded(HotReloadType hotReload)
{
    ActorComponent::onActorLoaded(hotReload);
    if (Actor* actor = GetActor())
        actor->setIs2D(1);
}

void QK_KL_LobbyToyComponent::onSceneActive()
{
    // Asks for the first state only when the toy is disabled, so activation does not disturb a
    // state already under way.
    if (m_eCurrentState == KL_LT_State_Disabled)
        m_eNextState = KL_LT_State_CheckSongCount;
    // Zero means that no target has been chosen yet. ExitToy leaves the number alone, so a target
    // once drawn survives leaving and coming back to the scene.
    if (m_uNextSongToPlay == 0)
        SetNextSongToPlay();
}

void QK_KL_LobbyToyComponent::onSceneInactive() { ExitToy(); }

void QK_KL_LobbyToyComponent::onStartDestroy() { ExitToy(); }

void QK_KL_LobbyToyComponent::onBecomeActive()
{
    // Paired with the call in onBecomeInactive: the toy hears UI events only between the two.
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->registerEvent(QK_UIEventBase::GetClassCRCStatic(), this);
}

void QK_KL_LobbyToyComponent::onBecomeInactive()
{
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->unregisterEvent(QK_UIEventBase::GetClassCRCStatic(), this);
}

void QK_KL_LobbyToyComponent::onEvent(Event* event)
{
    static const StringID s_prevPage("PrevPage");
    static const StringID s_startSong("StartSong");
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    // The cast gives null for an event that is not a UI event, so the tag is read only after that
    // test.
    if (ui && (ui->m_Tag == s_prevPage || ui->m_Tag == s_startSong))
        ExitToy();
}

u32 QK_KL_LobbyToyComponent::GetSongCount() const
{
    const QK_GameStatsManager* stats = QK_GameStatsManager::getptr();
    if (!stats)
        return 0;
    // The songs counted in the OSC stats are taken out of the total.
    return stats->getPlayedSongNumber() - stats->getOSCStats().m_playedCount;
}

void QK_KL_LobbyToyComponent::SetNextSongToPlay()
{
    // The draw is added to the current count, so the target is relative: with 10 songs counted and
    // a draw of 3 it is 13.
    m_uNextSongToPlay = GetSongCount() + Seeder::getSharedSeeder().GetU32(2, 5);
}

void QK_KL_LobbyToyComponent::ExitToy()
{
    // Must come first: the exit actions unlock textures, stop the sound and clear the timer
    // through pointers that FreeResources sets to null. Freeing first would turn those steps into
    // no-ops and destroy textures before their Unlock.
    ExitCurrentState();
    FreeResources();
    // With both states disabled, a second call runs no exit action. This matters because leaving
    // the scene and being destroyed both end here.
    m_eCurrentState = KL_LT_State_Disabled;
    m_eNextState = KL_LT_State_Disabled;
}

void QK_KL_LobbyToyComponent::ExitCurrentState()
{
    switch (m_eCurrentState)
    {
    case KL_LT_State_Loading: ExitStateLoading(); break;
    case KL_LT_State_Showing: ExitStateShowing(); break;
    case KL_LT_State_Playing: ExitStatePlaying(); break;
    case KL_LT_State_Exploding: ExitStateExploding(); break;
    // The remaining states, Disabled among them, have nothing to undo.
    default: break;
    }
}

void QK_KL_LobbyToyComponent::ExitStateLoading()
{
    klRelease(m_rSilhouette);
    klRelease(m_rPattern);
}

void QK_KL_LobbyToyComponent::ExitStateShowing()
{
    // Only unlocks: the texture itself lives on until FreeResources.
    if (m_ptSilhouetteRender)
        m_ptSilhouetteRender->Unlock();
}

void QK_KL_LobbyToyComponent::ExitStatePlaying()
{
    if (m_pSound)
        m_pSound->stopSound(m_handle, 0);
    // The text is blanked so that the last time shown does not stay on screen after the state
    // ends.
    if (m_pTimer)
        m_pTimer->setText(String8(""));
}

void QK_KL_LobbyToyComponent::ExitStateExploding()
{
    // This state unlocks the glow target as well as the silhouette, whereas Showing unlocks only
    // the silhouette.
    if (m_ptSilhouetteRender)
        m_ptSilhouetteRender->Unlock();
    if (m_ptSilhouetteRenderGlow)
        m_ptSilhouetteRenderGlow->Unlock();
    // A duet uses a left and a right silhouette in place of the single one. An empty resource id
    // takes the picture off, and each component may be null.
    if (m_bIsDuet)
    {
        if (m_aSilhouetteDuetLeft)
            m_aSilhouetteDuetLeft->setTexture(ResourceID());
        if (m_aSilhouetteDuetRight)
            m_aSilhouetteDuetRight->setTexture(ResourceID());
    }
    else if (m_aSilhouette)
        m_aSilhouette->setTexture(ResourceID());
}

void QK_KL_LobbyToyComponent::DeleteTexture(TextureDyn* texture)
{
    // Null is accepted and not counted, so m_texturesDeleted rises only for textures really
    // destroyed.
    if (!texture)
        return;
    TextureDyn::DestroyLoadedResource(texture);
    ++m_texturesDeleted;
}

void QK_KL_LobbyToyComponent::FreeResources()
{
    DeleteTexture(m_ptSilhouetteRender);
    // DeleteTexture gets a copy of the pointer and cannot clear it, so each caller does so itself;
    // a later call would otherwise destroy the same texture again.
    m_ptSilhouetteRender = nullptr;
    DestroyKinectTexture();
    FreeSceneReferences();
    DestroyRenderTargets();
    for (vector<LobbyToy_Pixel>& pixels : m_vvPixels)
        vector<LobbyToy_Pixel>().swap(pixels);
    // Swapping with an empty temporary gives the memory back, whereas clear() would keep the
    // vector's capacity.
    vector<vector<LobbyToy_Pixel>>().swap(m_vvPixels);
}

void QK_KL_LobbyToyComponent::FreeSceneReferences()
{
    // These are only forgotten, not deleted: the toy does not own the components it points to.
    m_aSilhouette = nullptr;
    m_aSilhouetteDuetLeft = nullptr;
    m_aSilhouetteDuetRight = nullptr;
    m_pTimer = nullptr;
    m_pSound = nullptr;
}

void QK_KL_LobbyToyComponent::DestroyRenderTargets()
{
    // The glow target stands for the whole group: when it is null, the misc and blur targets are
    // not looked at. Code that makes them must therefore make the glow target too.
    if (!m_ptSilhouetteRenderGlow)
        return;
    DeleteTexture(m_ptSilhouetteRenderGlow);
    m_ptSilhouetteRenderGlow = nullptr;
    DeleteTexture(m_renderMisc.pMiscRGBA1);
    m_renderMisc.pMiscRGBA1 = nullptr;
    DeleteTexture(m_renderMisc.pMiscRGBA2);
    m_renderMisc.pMiscRGBA2 = nullptr;
    // Taken by reference, so that the null is written into the array and not into a copy.
    for (TextureDyn*& blur : m_renderMisc.pBlurRGBA)
    {
        DeleteTexture(blur);
        blur = nullptr;
    }
}

void QK_KL_LobbyToyComponent::DestroyKinectTexture()
{
    // Only a picture the manager made is dropped; it makes none here.
    if (m_pipId == 0)
        return;
    if (QK_KinectPiPManager* pip = QK_KinectPiPManager::get())
        pip->releasePiP(m_pipId);
    // Cleared even without a manager, so the same id is not released twice.
    m_pipId = 0;
}

ActorComponent* QK_KL_LobbyToyComponent_Template::createComponent() const
{
    // Value-initializes a 512 x 424 pattern on the heap through the constructor, so each toy
    // starts with every flag false.
    return new (MemoryId::mId_GameplayTemplate) QK_KL_LobbyToyComponent();
}

} // namespace QAN
