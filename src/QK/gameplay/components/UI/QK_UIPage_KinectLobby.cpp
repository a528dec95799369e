/*
 * Runs the lobby where players take a slot and a coach before a song. Entry reads the song's coach
 * count, derives the layout type from it and the game mode, and requests one picture per coach. As
 * each picture arrives it is copied into a texture the page owns, so the menu assets can be given
 * back shortly after. Each frame then compares the seated players with the slots as last shown,
 * replays labels on a change, and cuts every slot's part out of its coach's texture. Events start
 * the song or go back, and uninit returns the page to its blank state for the next visit.
 */
#include "QK/gameplay/components/UI/QK_UIPage_KinectLobby.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/Kinect/QK_KinectPlayerMappingManager.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetPatch.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAssetsManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/Kinect/QK_KinectMenuWidgets.h"
#include "QK/gameplay/components/UI/QK_UIAnchor.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "QK/gameplay/components/kinectlobby/QK_KinectLobbyComponents.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/display/Texture.h"
#include "engine/display/material/GFX_MATERIAL.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/scene/Scene.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_KinectLobby)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_KinectLobby_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_KinectLobby, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_KinectLobby_Template, mId_Serialization)

namespace QK_KinectLobbyPageImpl
{

// StartSelected, GoBack and MapIsReady are received in onEvent; StartSong and PrevPage are the
// ones this page sends out.
const StringID s_klStartSelected("StartSelected");
const StringID s_klGoBack("GoBack");
const StringID s_klMapIsReady("MapIsReady");
const StringID s_klStartSong("StartSong");
const StringID s_klPrevPage("PrevPage");
const char* const s_klJoin = "JOIN";
const char* const s_klTaken = "TAKEN";
// Marks an empty slot in m_oldSlots, where a seated slot holds its player's main device id.
constexpr u64 s_klNoSlotDevice = ~0ull;

// The localised text of `id`, or `fallback` when the table has none.
String8 klText(u32 id, const char* fallback)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    // Stays 0 without a manager as well, so the fallback also covers a missing localisation
    // system.
    s32 found = 0;
    String8 text = texts ? texts->getText(LocalisationId(id), &found) : String8();
    return found ? text : String8(fallback);
}

QK_UIWidgetGroup* klGroup(Actor* actor)
{
    // Null goes in and comes out as null, which lets the label and element helpers below take the
    // result of a failed lookup unchecked.
    return actor ? actor->GetComponent<QK_UIWidgetGroup>() : nullptr;
}

void klPlay(Actor* actor, const char* label)
{
    if (QK_UIWidgetGroup* group = klGroup(actor))
        group->playUITapeLabel(String8(label), false);
}

Actor* klElement(Actor* actor, const char* flag)
{
    const QK_UIWidgetGroup* group = klGroup(actor);
    return group ? group->getElementByFlag(String8(flag)) : nullptr;
}

// The actor placed on the anchor: its offset to its parent becomes the
// anchor's position less the parent's, z 0; no such anchor counts as far
// off the screen's left.
void klSnapToAnchor(Actor* actor, EAnchorID id)
{
    if (!actor)
        return;
    // With the anchor at (640, 360) and the parent at (100, 50) the actor's offset becomes (540,
    // 310). The first anchor with the id wins, and an actor without a parent is measured from the
    // origin.
    Vec3d at(-3000.0f, 0.0f, 0.0f);
    if (const Scene* scene = actor->getScene())
        for (Actor* candidate : scene->m_ActorsList)
        {
            const QK_UIAnchor* anchor = candidate ? candidate->GetComponent<QK_UIAnchor>() : nullptr;
            if (anchor && anchor->m_anchorID == s32(id))
            {
                at = candidate->getPos();
                break;
            }
        }
    Vec2d parent(0.0f, 0.0f);
    if (const Actor* owner = actor->getParent().getActor())
        parent = owner->get2DPos();
    actor->setBoundLocalPos(Vec3d(at.m_x - parent.m_x, at.m_y - parent.m_y, 0.0f));
}

// The caller owns the result and gives it back through klDestroy. It may be null, and the name
// serves as the resource's path, so each texture is given its own.
TextureDyn* klMakeTexture(u32 width, u32 height, const char* name)
{
    TextureDyn::TextureInfo info;
    info.m_width = width;
    info.m_heigth = height;
    info.m_format = TexturePixFormat::PF_RGBA;
    info.m_CpuAccess = TextureDyn::CpuAccess_None;
    TextureDyn* texture = TextureDyn::createLoadedResource(info, Path(name));
    if (texture)
    {
        // Clamped on both axes: a cut-out near an edge must not wrap round.
        texture->setUVAddressModeX(1);
        texture->setUVAddressModeY(1);
    }
    return texture;
}

// Taking the pointer by reference lets it be nulled here, so destroying the same member again, as
// uninit followed by the destructor does, has no effect.
void klDestroy(TextureDyn*& texture)
{
    if (texture)
        TextureDyn::DestroyLoadedResource(texture);
    texture = nullptr;
}

// One quad over the whole target, drawn with the source texture between
// the two uv corners (render to texture).
void klDrawToTexture(const Texture* source, TextureDyn* target, const Vec2d& uv0, const Vec2d& uv1, u32 colour)
{
    GFXAdapter* gfx = GFXAdapter::getptr();
    if (!gfx || !source || !target)
        return;
    void* handle = gfx->beginRenderToTexture(target);
    // Without a handle the quad would land on the screen.
    if (!handle)
        return;
    // The quad is sized in the target's own pixels, so the uv range given is stretched over all of
    // it, whatever the source's size.
    gfx->drawQuad2D(0.0f, 0.0f, f32(target->getSizeX()), f32(target->getSizeY()), 0.0f, 0.0f, Vec2d(0.0f, 0.0f),
                    colour, source, &uv0, &uv1);
    gfx->endRenderToTexture(target, handle);
}

} // namespace QK_KinectLobbyPageImpl

using namespace QK_KinectLobbyPageImpl;

QK_UIPage_KinectLobby::QK_UIPage_KinectLobby() = default;

QK_UIPage_KinectLobby::~QK_UIPage_KinectLobby()
{
    // After uninit these calls find only null pointers; they matter for a page destroyed without
    // it.
    releaseAssets();
    for (u32 i = 0; i < SLOTS; ++i)
    {
        klDestroy(m_coachTextures[i]);
        klDestroy(m_coachTexturesToShow[i]);
    }
}

void QK_UIPage_KinectLobby::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

// ---------------------------------------------------------------- entering

void QK_UIPage_KinectLobby::onEnterBegin()
{
    QK_UIPage::onEnterBegin();
    if (const GFXAdapter* gfx = GFXAdapter::getptr())
        if (gfx->getScreenWidth() && gfx->getScreenHeight())
        {
            m_fScreenW = f32(gfx->getScreenWidth());
            m_fScreenH = f32(gfx->getScreenHeight());
        }
    // The order counts: initSongInfo sets the coach number, type and offsets that the textures
    // use, initFullWidget finds the group whose elements initSlotList collects, and initSongTexts
    // finds the boxes that are cleared last.
    initFullWidget();
    initSongInfo();
    initializeCoachTextures();
    initSlotsData();
    // Every player is put back to connected, so an in-game state met later by startSong was given
    // after this point.
    if (QK_GameManager* game = QK_GameManager::getptr())
        for (u32 i = 0; i < game->getPlayerCount(); ++i)
            game->getPlayerByIndex(i).setState(QK_Player::PLAYER_CONNECTED);
    initSlotList();
    initSongTexts();
    deactivateContinueButton();
    clearSongTexts();
}

void QK_UIPage_KinectLobby::onEnterEnd()
{
    QK_UIPage::onEnterEnd();
    // The title and artist were blanked in onEnterBegin and appear only now, once the entry is
    // over.
    fillSongTexts();
}

void QK_UIPage_KinectLobby::onSceneActive()
{
    QK_UIPage::onSceneActive();
    // Found with the scene and dropped again by uninit when the scene goes inactive. Until then
    // activateContinueButton and deactivateContinueButton have nothing to act on.
    m_continueButton = getActorFromFriendly(String8("ui_wdg_continue"));
    if (QK_UIWidgetGroup* button = klGroup(m_continueButton))
        button->updateLabel(String8("text"), klText(8828, "Start Song"));
    if (QK_UIWidgetGroup* back = klGroup(getActorFromFriendly(String8("ui_wdg_topleft"))))
        back->updateLabel(String8("text"), klText(7009, "Back"));
}

void QK_UIPage_KinectLobby::initFullWidget()
{
    m_fullWdg = getActorFromFriendly(String8("ui_wdg_kinnectlobby_fullgroup"));
}

// These words are part of the key under which the coach offsets are looked up, so they must match
// the offset data letter for letter.
const char* QK_UIPage_KinectLobby::getTypeWord(EKinectLobby_Types type)
{
    switch (type)
    {
    case KL_Type_Duet: return "Duo";
    case KL_Type_Battle: return "Battle";
    case KL_Type_OnStage: return "Osc";
    case KL_Type_Quattro: return "Quattro";
    case KL_Type_Sextet: return "Sextet";
    default: return "Solo";
    }
}

void QK_UIPage_KinectLobby::initSongInfo()
{
    QK_GameManager* game = QK_GameManager::getptr();
    if (game)
        game->coachsOrderClear();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    m_nbCoaches = song ? song->m_nbCoach : 0;
    // In the classic and sweat modes the coach count decides: 2 gives Duet, 3 OnStage, 4 Quattro,
    // 5 or 6 Sextet, and 1 or more than 6 Solo. Battle and OSC fix the type whatever the count.
    // Other modes leave the type as it was, which after uninit is Solo.
    if (m_nbCoaches >= 1 && game)
        switch (game->getCurrentGameplayModule())
        {
        case EGameModule_GP_Classic:
        case EGameModule_GP_Sweat:
            m_oKLType = m_nbCoaches == 2   ? KL_Type_Duet
                        : m_nbCoaches == 3 ? KL_Type_OnStage
                        : m_nbCoaches == 4 ? KL_Type_Quattro
                        : (m_nbCoaches == 5 || m_nbCoaches == 6) ? KL_Type_Sextet
                                                                   : KL_Type_Solo;
            break;
        case EGameModule_GP_Battle: m_oKLType = KL_Type_Battle; break;
        case EGameModule_GP_OSC: m_oKLType = KL_Type_OnStage; break;
        default: break;
        }
    m_CoachOffsetsMap.clear();
    const Actor* holder = getActorFromFriendly(String8("KL_CoachOffsets"));
    const QK_KL_CoachOffsets* offsets = holder ? holder->GetComponent<QK_KL_CoachOffsets>() : nullptr;
    if (!offsets || !song)
        return;
    // Must follow the choice of type above, as the type's word is part of the lookup. A coach
    // without an entry is left out of the map and getCoachOffset then answers zero for it.
    const String8 word(getTypeWord(m_oKLType));
    for (int coach = 0; coach < m_nbCoaches; ++coach)
    {
        const String8 index(std::to_string(coach).c_str());
        Vec2d offset;
        if (offsets->getOffset(song->getMapName(), word, index, offset))
            m_CoachOffsetsMap[StringID(index)] = offset;
    }
}

Vec2d QK_UIPage_KinectLobby::getCoachOffset(int coach) const
{
    // The key is the hash of the decimal index, built exactly as initSongInfo stores it; the two
    // have to change together.
    const auto found = m_CoachOffsetsMap.find(StringID(std::to_string(coach).c_str()));
    return found == m_CoachOffsetsMap.end() ? Vec2d(0.0f, 0.0f) : found->second;
}

// ---------------------------------------------------------------- coach pictures

void QK_UIPage_KinectLobby::initializeCoachTextures()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    // The per-coach arrays hold SLOTS entries, so a song with more coaches than that has only the
    // first ones pictured.
    const int coaches = std::min(m_nbCoaches, int(SLOTS));
    for (int i = 0; i < coaches; ++i)
    {
        // Frees what an earlier entry may have left, since the pointer is overwritten on the next
        // step.
        klDestroy(m_coachTextures[i]);
        const std::string name = "kinectlobby/coach" + std::to_string(i);
        m_coachTextures[i] = klMakeTexture(COACH_TEXTURE_SIZE, COACH_TEXTURE_SIZE, name.c_str());
        m_coachTexturesAcquired[i] = 0;
        const std::string actorName = "ui_lobby_coach_" + std::to_string(i);
        // The default picture stands in until assetNotify brings the real one.
        QK_MenuAssetPatch::showDefault(getActorFromFriendly(String8(actorName.c_str())), MenuAssetType_Coaches,
                                       "default");
        if (!assets || !song)
            continue;
        String8 tag;
        tag.setTextFormat("coach%d", i + 1);
        // The request numbers coaches from 1 while the tag set afterwards counts from 0: coach 0
        // is asked for as "coach1" and then tagged "0". A request answered with null leaves the
        // coach unacquired, and the timeout ends the wait.
        m_coachAssets[i] = assets->requestMenuAsset(song->getUniqueSongID(), MenuAssetType_Coaches, this, StringID(tag));
        if (m_coachAssets[i])
            assets->setMenuAssetTag(m_coachAssets[i], StringID(std::to_string(i).c_str()));
    }
    // With no coach to wait for, this already finds everything ready.
    refreshAssetsReadiness();
}

void QK_UIPage_KinectLobby::assetNotify(const QK_MenuAsset* asset)
{
    if (!asset)
        return;
    const MenuAssetStatus status = asset->getStatus();
    // Broken passes as well as ready, so that a coach whose picture failed is still shown by its
    // status and can count as acquired if its actor has a diffuse texture.
    if (status != MenuAssetStatus_Preparing && status != MenuAssetStatus_Ready && status != MenuAssetStatus_Broken)
        return;
    if (asset->getType() == MenuAssetType_KinectLobby)
    {
        for (auto& entry : m_assetMap)
            if (entry.second.m_asset == asset && !entry.second.m_ready && status == MenuAssetStatus_Ready)
            {
                // Each slot entry is patched once; its ready flag keeps later notifications for
                // the same asset from doing it again.
                asset->patchActor(entry.second.m_actor, MenuAssetLayer_None);
                entry.second.m_ready = 1;
            }
    }
    else if (asset->getType() == MenuAssetType_Coaches)
        initCoachAsset(asset);
    refreshAssetsReadiness();
}

void QK_UIPage_KinectLobby::initCoachAsset(const QK_MenuAsset* asset)
{
    int coach = -1;
    // The coach is identified by the asset pointer kept at the request, so an asset that is not in
    // the table is ignored.
    for (u32 i = 0; i < SLOTS; ++i)
        if (m_coachAssets[i] == asset)
            coach = int(i);
    if (coach < 0)
        return;
    const std::string actorName = "ui_lobby_coach_" + std::to_string(coach);
    Actor* actor = getActorFromFriendly(String8(actorName.c_str()));
    // The actor has to receive the picture first, because the texture copied below is read back
    // from the actor's material.
    QK_MenuAssetPatch::showByStatus(asset, actor, MenuAssetType_Coaches);
    const MaterialGraphicComponent* picture = actor ? actor->GetComponent<MaterialGraphicComponent>() : nullptr;
    const GFX_MATERIAL* material = picture ? picture->getMaterial() : nullptr;
    const Texture* source = material ? material->getTexture(TEXSET_ID_DIFFUSE) : nullptr;
    if (!source)
        return;
    // The whole picture is copied into the page's own texture. From here the slots draw from the
    // copy, which is why releaseAssets can give the menu asset back while the lobby is still
    // shown.
    klDrawToTexture(source, m_coachTextures[coach], Vec2d(0.0f, 0.0f), Vec2d(1.0f, 1.0f), 0xFFFFFFFFu);
    acquireCoachTexture(coach);
}

Vec2d QK_UIPage_KinectLobby::getAlphaParameters(int coach) const
{
    if (m_oKLType != KL_Type_Solo)
        return Vec2d(2.0f, 1.0f);
    const f32 y = getCoachOffset(coach).m_y;
    // In Solo the two values follow the coach's vertical offset and stay 0.125 apart: an offset of
    // 0.1 gives 0.4 and 0.525. The other types use a fixed pair.
    return Vec2d(0.5f - y, 0.625f - y);
}

void QK_UIPage_KinectLobby::acquireCoachTexture(int coach)
{
    if (coach < 0 || coach >= int(SLOTS))
        return;
    // The parameters depend on the type and offsets, so initSongInfo must have run before a coach
    // is acquired.
    m_alphaParams[coach] = getAlphaParameters(coach);
    m_coachTexturesAcquired[coach] = 1;
    refreshAssetsReadiness();
}

void QK_UIPage_KinectLobby::refreshAssetsReadiness()
{
    // An empty map is ready: no operation of the lobby puts a slot picture
    // in it, and waiting for one would hold every visit for the 10 s check.
    int slotsReady = 1;
    for (const auto& entry : m_assetMap)
        slotsReady &= entry.second.m_ready ? 1 : 0;
    int coachesReady = 1;
    const int coaches = std::min(m_nbCoaches, int(SLOTS));
    for (int i = 0; i < coaches; ++i)
        coachesReady &= m_coachTexturesAcquired[i] ? 1 : 0;
    // Taken before the flags are overwritten, so that the timers below are armed only on the step
    // from not ready to ready. Otherwise each further notification would push the release back by
    // another second.
    const int wasReady = m_allSlotAssetsReady && m_allCoachAssetsReady;
    m_allSlotAssetsReady = slotsReady;
    m_allCoachAssetsReady = coachesReady;
    if (m_allSlotAssetsReady && m_allCoachAssetsReady && !wasReady)
    {
        m_changeLayoutTimer = m_changeLayoutTime;
        m_releaseDelay = 1.0f;
    }
}

void QK_UIPage_KinectLobby::assetLoadingSecurityCheck(f32 dt)
{
    if (m_allSlotAssetsReady && m_allCoachAssetsReady)
        return;
    // Counts only while something is missing. Once the limit is reached the page goes on as if all
    // had loaded, so a picture that never arrives cannot block the slots, and the release is
    // scheduled just as after a normal load.
    m_assetloadAssertTimer += dt;
    if (m_assetloadAssertTimer < m_assetloadAssertTime)
        return;
    m_allSlotAssetsReady = 1;
    m_allCoachAssetsReady = 1;
    m_releaseDelay = 1.0f;
}

void QK_UIPage_KinectLobby::assetReleaseUpdate(f32 dt)
{
    // A negative delay means that no release is pending; releaseAssets sets it to -1. Armed at
    // 1.0, it runs out after one second of updates and the release happens once.
    if (m_releaseDelay < 0.0f)
        return;
    m_releaseDelay -= dt;
    if (m_releaseDelay <= 0.0f)
        releaseAssets();
}

void QK_UIPage_KinectLobby::releaseAssets()
{
    // Each asset is released in the name of this page, the same listener that requested it.
    // Calling this again is harmless, because the map is emptied and the table nulled; the copied
    // coach textures are not touched.
    QK_MenuAssetsManager* assets = QK_MenuAssetsManager::s_instance;
    for (auto& entry : m_assetMap)
        if (assets && entry.second.m_asset)
            assets->releaseMenuAsset(entry.second.m_asset, this);
    m_assetMap.clear();
    for (const QK_MenuAsset*& asset : m_coachAssets)
    {
        if (assets && asset)
            assets->releaseMenuAsset(asset, this);
        // The loop variable is a reference into m_coachAssets, so this clears the table entry
        // itself.
        asset = nullptr;
    }
    m_releaseDelay = -1.0f;
}

// ---------------------------------------------------------------- slots

int QK_UIPage_KinectLobby::getSlotId(const String8& friendlyName)
{
    static const char* const prefixes[] = {"Slot_P", "WDG_Carriage_", "lobby_pip_"};
    const char* name = friendlyName.cStr();
    if (!name)
        return -1;
    for (u32 p = 0; p < 3; ++p)
    {
        const size_t length = std::strlen(prefixes[p]);
        // Exactly one character may follow the prefix, so "Slot_P10" is refused.
        if (std::strncmp(name, prefixes[p], length) != 0 || std::strlen(name) != length + 1)
            continue;
        // A character that is not a digit gives a number outside the slot range and ends as -1.
        // "Slot_P2" and "WDG_Carriage_3" both name slot 2, while "lobby_pip_0" gives -1.
        const int digit = name[length] - '0';
        // "Slot_P0".."Slot_P5", the others numbered from 1.
        const int slot = p == 0 ? digit : digit - 1;
        return (slot >= 0 && slot < int(SLOTS)) ? slot : -1;
    }
    return -1;
}

void QK_UIPage_KinectLobby::initSlotsData()
{
    for (QK_KL_SlotDataComponent*& data : m_slotsData)
        data = nullptr;
    Actor* page = GetActor();
    if (!page)
        return;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        const char* name = child ? child->getUserFriendly().cStr() : nullptr;
        // Only a coarse filter, as the text may stand anywhere in the name; getSlotId then demands
        // the exact form.
        if (!name || !std::strstr(name, "Slot_P"))
            continue;
        QK_KL_SlotDataComponent* data = child->GetComponent<QK_KL_SlotDataComponent>();
        const int slot = getSlotId(child->getUserFriendly());
        // The first child found for a slot keeps it. A slot left without data is passed over by
        // the setup and the updates.
        if (data && slot >= 0 && !m_slotsData[slot])
            m_slotsData[slot] = data;
    }
}

bool QK_UIPage_KinectLobby::isPlayerSeated(int slot) const
{
    // The slot number doubles as the player id. A player counts as seated only with both a main
    // device and a coach, so a connected player who has not chosen yet still shows the slot as
    // free.
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(QK_PlayerId(slot)) : nullptr;
    return player && player->getDeviceId(QK_Player::DEVICE_MAIN) != QK_Player::NO_DEVICE &&
           player->m_coachId != COACH_NONE;
}

void QK_UIPage_KinectLobby::initSlotList()
{
    QK_UIWidgetGroup* full = klGroup(m_fullWdg);
    for (u32 i = 0; i < SLOTS; ++i)
    {
        // The element flags count from 1, so slot 0 owns "carriage_1" and "pip_1".
        const std::string carriage = "carriage_" + std::to_string(i + 1);
        const std::string pip = "pip_" + std::to_string(i + 1);
        m_carriages[i] = full ? full->getElementByFlag(String8(carriage.c_str())) : nullptr;
        m_pips[i] = full ? full->getElementByFlag(String8(pip.c_str())) : nullptr;
        const char* label = isPlayerSeated(int(i)) ? s_klTaken : s_klJoin;
        klPlay(m_carriages[i], label);
        klPlay(m_pips[i], label);
    }
}

void QK_UIPage_KinectLobby::initCarriage(int slot)
{
    klPlay(m_carriages[slot], isPlayerSeated(slot) ? s_klTaken : s_klJoin);
    // The head component is told which slot it belongs to; the carriage must already have been
    // collected by initSlotList.
    if (Actor* head = klElement(m_carriages[slot], "head"))
        if (QK_KL_HeadComponent* component = head->GetComponent<QK_KL_HeadComponent>())
            component->setSlotId(EKinectLobby_Slots(slot));
}

void QK_UIPage_KinectLobby::initPIP(int slot)
{
    klPlay(m_pips[slot], isPlayerSeated(slot) ? s_klTaken : s_klJoin);
    m_silhouetteActors[slot] = klElement(m_pips[slot], "pipBar");
}

void QK_UIPage_KinectLobby::initSlots()
{
    m_assetMap.clear();
    // A slot is set up only when its data, carriage and pip were all found, the same condition the
    // per-frame loop applies.
    for (u32 i = 0; i < SLOTS; ++i)
        if (m_slotsData[i] && m_carriages[i] && m_pips[i])
        {
            initPIP(int(i));
            initCarriage(int(i));
        }
    const Actor* silhouette = getActorFromFriendly(String8("KLSilhouette"));
    m_silhouette = silhouette ? silhouette->GetComponent<QK_KL_SilhouetteComponent>() : nullptr;
    // Keeps Update from repeating this each frame; uninit clears it, so the next visit sets its
    // slots up again.
    m_slotsInitialized = 1;
}

// ---------------------------------------------------------------- per frame

void QK_UIPage_KinectLobby::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    // Without the full group nothing below runs, so the loading and release timers stand still
    // too.
    if (!m_fullWdg)
        return;
    if (!m_slotsInitialized)
        initSlots();
    // The timeout comes first because it can declare the coaches ready and arm the release delay,
    // and the two calls after it act on those values in the same frame.
    assetLoadingSecurityCheck(dt);
    assetReleaseUpdate(dt);
    updateSlotsComponents(dt);
}

// Battle shares the Duet label, and Solo and Quattro both fall to the four-player one.
const char* QK_UIPage_KinectLobby::getMasterLabel(EKinectLobby_Types type)
{
    switch (type)
    {
    case KL_Type_Duet:
    case KL_Type_Battle: return "Master_4xDuet";
    case KL_Type_Sextet: return "Master_6xPlayers";
    case KL_Type_OnStage: return "Master_3xOSC";
    default: return "Master_4xPlayers";
    }
}

void QK_UIPage_KinectLobby::updateSlotsPositions(int visibleSlots)
{
    // This is called every frame, so the label and the position are applied only when the number
    // of visible slots changes. The -1 set by uninit makes the first real count of a visit pass.
    if (!m_fullWdg || visibleSlots == m_iNumVisibleSlots)
        return;
    m_iNumVisibleSlots = visibleSlots;
    klPlay(m_fullWdg, getMasterLabel(m_oKLType));
    klSnapToAnchor(m_fullWdg, UI_ANCHOR_KLOBBY_SOLO_0);
}

void QK_UIPage_KinectLobby::updatePIPLayout()
{
    m_changeLayoutTimer = 0.0f;
    // Goes before the textures, which divide the zone by the slot count stored here.
    updateSlotsPositions(getLayoutSlotCount());
    updateCoachTextures();
}

void QK_UIPage_KinectLobby::updateSlotsComponents(f32 /*dt*/)
{
    updatePIPLayout();
    for (u32 i = 0; i < SLOTS; ++i)
    {
        if (!m_slotsData[i] || !m_carriages[i] || !m_pips[i])
            continue;
        updateCarriage(int(i));
        const QK_GameManager* game = QK_GameManager::getptr();
        const QK_Player* player = game ? game->getPlayerById(QK_PlayerId(i)) : nullptr;
        // Labels are played only when a slot changes between empty and seated, judged against
        // m_oldSlots; played every frame they would keep restarting.
        if (!isPlayerSeated(int(i)))
        {
            if (m_oldSlots[i] != s_klNoSlotDevice)
            {
                klPlay(m_carriages[i], s_klJoin);
                klPlay(m_pips[i], s_klJoin);
                playJoinSound(int(i));
                m_oldSlots[i] = s_klNoSlotDevice;
            }
            continue;
        }
        if (m_oldSlots[i] == s_klNoSlotDevice)
        {
            klPlay(m_carriages[i], s_klTaken);
            klPlay(m_pips[i], s_klTaken);
        }
        // The player cannot be null here, since isPlayerSeated found the same one. A seated player
        // whose device changes is just remembered, with no label replayed.
        m_oldSlots[i] = player->getDeviceId(QK_Player::DEVICE_MAIN);
    }
}

void QK_UIPage_KinectLobby::updateCoachTextures()
{
    // A negative count means that no layout has been applied yet, and before the coaches are ready
    // the source textures may still be undrawn.
    if (m_iNumVisibleSlots < 0 || !m_allCoachAssetsReady)
        return;
    for (u32 i = 0; i < SLOTS; ++i)
    {
        if (!m_slotsData[i] || !m_pips[i])
            continue;
        // Comes before the bar is given its picture, because the slot's texture is created in this
        // call the first time.
        updateCoachSlotTexture(int(i));
        Actor* bar = klElement(m_pips[i], "coachBar");
        MaterialGraphicComponent* picture = bar ? bar->GetComponent<MaterialGraphicComponent>() : nullptr;
        if (picture && m_coachTexturesToShow[i])
            picture->setTexture(ResourceID(m_coachTexturesToShow[i]));
    }
}

f32 QK_UIPage_KinectLobby::getFullSlotsZoneW() const
{
    f32 width = 0.0f;
    // Each slot is 114 wide on a 1280-wide screen, so 4 slots take 456, or 684 when the screen is
    // 1920 wide. The fixed widths below are the same rule for 3, 6 and 4 slots, used while no
    // count is known.
    if (m_iNumVisibleSlots >= 0)
        width = 114.0f * f32(m_iNumVisibleSlots);
    else
        width = m_oKLType == KL_Type_OnStage ? 342.0f : m_oKLType == KL_Type_Sextet ? 684.0f : 456.0f;
    return width * m_fScreenW / 1280.0f;
}

f32 QK_UIPage_KinectLobby::getFullSlotsZoneH() const
{
    // The zone takes 320 of 720 lines, which makes 480 on a 1080-line screen.
    return 320.0f * m_fScreenH / 720.0f;
}

f32 QK_UIPage_KinectLobby::getCoachMappingDeviation() const
{
    // The result d corrects for the shape of the area a coach fills: getCoachSlotRect shows 1 + 2d
    // of the texture's width across it. For Duet with 4 slots at 1280 by 720, the area is 228 by
    // 320, d is -0.14375 and the width 0.7125, which is 228 / 320, so the coach is not squeezed.
    const f32 W = getFullSlotsZoneW();
    const f32 H = getFullSlotsZoneH();
    const f32 n = f32(m_iNumVisibleSlots);
    switch (m_oKLType)
    {
    case KL_Type_Solo: return 0.5f * (W - H) / std::max(W, H);
    case KL_Type_Duet:
    case KL_Type_Battle:
    {
        const f32 w = W / 2.0f;
        return 0.5f * (w - H) / std::max(w, H);
    }
    case KL_Type_Quattro:
    case KL_Type_Sextet:
    {
        // Needs a visible slot count above zero. With 4 slots c is 114 against a height of 320, so
        // d is about -0.322. The result is never positive here, even for a slot wider than it is
        // high.
        const f32 c = W / n;
        return c >= H ? -0.5f * (1.0f - H / c) : -0.5f * (1.0f - c / H);
    }
    case KL_Type_OnStage:
    {
        const f32 c = W / 3.0f;
        return 0.5f * (c - H) / std::max(c, H);
    }
    default: return 0.0f;
    }
}

int QK_UIPage_KinectLobby::getCoachTextureIndex(int slot) const
{
    const int n = m_iNumVisibleSlots;
    switch (m_oKLType)
    {
    case KL_Type_Solo: return 0;
    case KL_Type_Duet:
    // The first half of the slots shows coach 0 and the second half coach 1: with 4 visible, slots
    // 0 and 1 against 2 and 3.
    case KL_Type_Battle: return 2 * slot >= n ? 1 : 0;
    case KL_Type_Quattro: return slot % 4;
    case KL_Type_OnStage:
        if (n == 3)
            return slot % 3;
        // With more than one slot to a coach they go in pairs: 0 and 1, 2 and 3, then the rest.
        return slot < 2 ? 0 : slot < 4 ? 1 : 2;
    case KL_Type_Sextet: return slot;
    default: return 0;
    }
}

void QK_UIPage_KinectLobby::getCoachSlotRect(int slot, f32& u, f32& v, f32& w, f32& h) const
{
    // Yields the centre (u, v) and size (w, h) of the slot's cut-out in its coach's texture,
    // shifted by that coach's offset. The slot count must be above zero, as it divides the width.
    const f32 n = f32(m_iNumVisibleSlots);
    const f32 d = getCoachMappingDeviation();
    const Vec2d head = getCoachOffset(getCoachTextureIndex(slot));
    switch (m_oKLType)
    {
    case KL_Type_Solo:
        // One coach is spread over all slots and only half the height is shown. With 4 slots at
        // 1280 by 720, d is about 0.149 and w about 0.325, so the centres run from about 0.013 for
        // slot 0 to 0.987 for slot 3, evenly about the middle.
        w = (1.0f + 2.0f * d) / n;
        u = (f32(slot) + 0.5f) * w - d + head.m_x;
        h = 0.5f;
        v = 0.25f + head.m_y;
        break;
    case KL_Type_Duet:
    case KL_Type_Battle:
    {
        // Slots are counted within their own half, so with 4 visible, slot 2 gets the same cut-out
        // as slot 0, but from the other coach. The test below avoids a remainder by zero when a
        // single slot is visible.
        const int half = m_iNumVisibleSlots / 2;
        w = (1.0f + 2.0f * d) / (n / 2.0f);
        u = (f32(half > 0 ? slot % half : 0) + 0.5f) * w - d + head.m_x;
        h = 1.0f;
        v = 0.5f + head.m_y;
        break;
    }
    case KL_Type_Quattro:
    case KL_Type_Sextet:
    case KL_Type_OnStage:
        // Each slot shows a coach over the full height, centred, and only the width is narrowed to
        // the slot's shape.
        w = 1.0f + 2.0f * d;
        u = 0.5f + head.m_x;
        h = 1.0f;
        v = 0.5f + head.m_y;
        break;
    default:
        u = v = 0.5f;
        w = h = 1.0f;
        break;
    }
}

void QK_UIPage_KinectLobby::updateCoachSlotTexture(int slot)
{
    // The rectangle and the texture size both divide by this count.
    if (m_iNumVisibleSlots <= 0)
        return;
    f32 u = 0.0f, v = 0.0f, w = 0.0f, h = 0.0f;
    getCoachSlotRect(slot, u, v, w, h);
    // Created once and kept until uninit. The slot count cancels out of the width, which comes to
    // 114 by 320 at 1280 by 720, so a later change of count does not call for a new texture.
    if (!m_coachTexturesToShow[slot])
    {
        const std::string name = "kinectlobby/slot" + std::to_string(slot);
        m_coachTexturesToShow[slot] = klMakeTexture(u32(getFullSlotsZoneW() / f32(m_iNumVisibleSlots)),
                                                    u32(getFullSlotsZoneH()), name.c_str());
    }
    const TextureDyn* source = m_coachTextures[getCoachTextureIndex(slot)];
    if (!source || !m_coachTexturesToShow[slot])
        return;
    // Inset by half a texel of the source, so the border does not bleed in;
    // clamped vertically only.
    const f32 halfU = source->getSizeX() ? 0.5f / f32(source->getSizeX()) : 0.0f;
    const f32 halfV = source->getSizeY() ? 0.5f / f32(source->getSizeY()) : 0.0f;
    // The horizontal range may leave 0 to 1, as in Solo, where slot 0 of 4 starts near -0.149; the
    // clamped addressing set in klMakeTexture then repeats the edge texels.
    Vec2d uv0(u - w / 2.0f + halfU, v - h / 2.0f + halfV);
    Vec2d uv1(u + w / 2.0f - halfU, v + h / 2.0f - halfV);
    uv0.m_y = std::clamp(uv0.m_y, 0.0f, 1.0f);
    uv1.m_y = std::clamp(uv1.m_y, 0.0f, 1.0f);
    klDrawToTexture(source, m_coachTexturesToShow[slot], uv0, uv1, 0xFF0000FFu);
}

void QK_UIPage_KinectLobby::updateCarriage(int slot)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(QK_PlayerId(slot)) : nullptr;
    QK_UIWidgetGroup* carriage = klGroup(m_carriages[slot]);
    if (!carriage)
        return;
    // A slot without a coach invites to join, even if its player already has a device.
    if (!player || player->m_coachId == COACH_NONE)
    {
        carriage->updateLabel(String8("nameText"), klText(8553, "Join"));
        return;
    }
    if (QK_UIWidgetGroup* crown = klGroup(carriage->getElementByFlag(String8("crown"))))
    {
        const QK_KinectPlayerMappingManager* mapping = QK_KinectPlayerMappingManager::getptr();
        // The crown marks the one who steers the menus: it shows on the carriage whose player's
        // main device is the controlling one.
        const bool controls = mapping && mapping->getMenuControllingPlayerDeviceId().m_id ==
                                                 player->getDeviceId(QK_Player::DEVICE_MAIN);
        crown->setEnable(controls);
    }
    // The game manager is not null at this point, as the player was obtained from it.
    carriage->updateLabel(String8("nameText"), game->getPlayerName(player->m_playerId));
}

String8 QK_UIPage_KinectLobby::getJoinSoundName(int slot)
{
    std::string name = "hud_kin_lobbyconnect_player";
    // Only the first four slots have a numbered sound: slot 0 gives
    // "hud_kin_lobbyconnect_player01", while slot 4 uses the bare name.
    if (slot >= 0 && slot < 4)
        name += "0" + std::to_string(slot + 1);
    return String8(name.c_str());
}

void QK_UIPage_KinectLobby::playJoinSound(int slot)
{
    SoundComponent* sound = m_fullWdg ? m_fullWdg->GetComponent<SoundComponent>() : nullptr;
    if (sound)
        sound->playSound(StringID(getJoinSoundName(slot)), u32(-1), nullptr, StringID(u32(0)), 1, 0);
}

// ---------------------------------------------------------------- events

void QK_UIPage_KinectLobby::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    // A coach choice is settled entirely here, so it never reaches the tag tests below.
    if (const auto* coach = DynamicCast<QK_UICoachSelected>(event))
    {
        if (QK_GameManager* game = QK_GameManager::getptr())
            game->inGameUpdatePlayer(coach->m_player, coach->m_coach);
        return;
    }
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    if (!ui)
        return;
    if (ui->m_Tag == s_klStartSelected)
    {
        const QK_GameManager* game = QK_GameManager::getptr();
        bool seated = false;
        // One seated player is enough to start; with none, or without a game manager, the request
        // is dropped and the lobby stays.
        for (u32 i = 0; game && i < game->getPlayerCount(); ++i)
        {
            const QK_Player& player = game->getPlayerByIndex(i);
            seated |= player.m_playerId != PLAYER_NONE &&
                      player.getDeviceId(QK_Player::DEVICE_MAIN) != QK_Player::NO_DEVICE &&
                      player.m_coachId != COACH_NONE;
        }
        if (seated)
        {
            // Set before the broadcast, since onExitBeginTransition picks the exit animation from
            // it and the event may set the exit going.
            m_flowConfig = FlowConfig_Forward;
            startSong();
        }
    }
    else if (ui->m_Tag == s_klGoBack)
    {
        m_flowConfig = FlowConfig_Backward;
        QK_UIEventBase back(s_klPrevPage, String8(), ObjectRef());
        QK_GameModulesManager::broadcastToModules(back);
    }
    else if (ui->m_Tag == s_klMapIsReady)
        activateContinueButton();
}

void QK_UIPage_KinectLobby::startSong()
{
    if (QK_GameManager* game = QK_GameManager::getptr())
        if (!game->inGameAllPlayersReady())
            for (u32 i = 0; i < game->getPlayerCount(); ++i)
            {
                QK_Player& player = game->getPlayerByIndex(i);
                if (player.m_state == QK_Player::PLAYER_INGAME)
                    game->inGameAutoAssignCoach(&player);
            }
    QK_UIEventBase start(s_klStartSong, String8(), ObjectRef());
    QK_GameModulesManager::broadcastToModules(start);
}

void QK_UIPage_KinectLobby::activateContinueButton()
{
    // Undoes the disabling done in onEnterBegin, once MapIsReady has arrived.
    klPlay(m_continueButton, "ENABLE");
    if (QK_UIWidgetGroupMenu* button = m_continueButton ? m_continueButton->GetComponent<QK_UIWidgetGroupMenu>() : nullptr)
        button->setEnable(true);
}

void QK_UIPage_KinectLobby::deactivateContinueButton()
{
    if (QK_UIWidgetGroupMenu* button = m_continueButton ? m_continueButton->GetComponent<QK_UIWidgetGroupMenu>() : nullptr)
        button->setEnable(false);
    klPlay(m_continueButton, "DISABLE");
}

// ---------------------------------------------------------------- texts and leaving

void QK_UIPage_KinectLobby::initSongTexts()
{
    const QK_UIWidgetGroup* title = klGroup(getActorFromFriendly(String8("ui_wdg_kl_title")));
    // Either box may be missing; filling and clearing test each one on its own.
    m_songName = title ? title->GetUITextBox(String8("titlename")) : nullptr;
    m_songArtist = title ? title->GetUITextBox(String8("artistname")) : nullptr;
}

void QK_UIPage_KinectLobby::fillSongTexts()
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* song = game ? game->getCurrentSongDescTemplate() : nullptr;
    if (m_songName)
        m_songName->setText(song ? song->m_title : String8(""));
    if (m_songArtist)
        m_songArtist->setText(song ? song->m_artist : String8(""));
}

void QK_UIPage_KinectLobby::clearSongTexts()
{
    if (m_songName)
        m_songName->setText(String8(""));
    if (m_songArtist)
        m_songArtist->setText(String8(""));
}

void QK_UIPage_KinectLobby::onExitBegin()
{
    QK_UIPage::onExitBegin();
    clearSongTexts();
    // Moves the whole group to the far-left anchor, or to the default place off the left edge if
    // the scene has none.
    klSnapToAnchor(m_fullWdg, UI_ANCHOR_LOBBY_FARLEFT);
}

void QK_UIPage_KinectLobby::onExitBeginTransition()
{
    // Only an explicit step back plays the backward animation; any other way out counts as
    // forward.
    playPageAnim(String8(m_flowConfig == FlowConfig_Backward ? "EXIT_BACKWARD" : "EXIT_FORWARD"), Transition_Exit,
                 false);
}

void QK_UIPage_KinectLobby::uninit()
{
    // Puts back the values a new visit relies on: the looked-up pointers go, the slot flag makes
    // Update set the slots up again, and the timeout starts from zero. It runs both when the scene
    // goes inactive and at destruction, and a second run finds nothing left to free.
    m_fScreenW = 1280.0f;
    m_fScreenH = 720.0f;
    m_changeLayoutTimer = m_changeLayoutTime;
    m_assetloadAssertTimer = 0.0f;
    m_songName = m_songArtist = nullptr;
    m_continueButton = m_fullWdg = nullptr;
    m_silhouette = nullptr;
    for (u32 i = 0; i < SLOTS; ++i)
    {
        m_silhouetteActors[i] = m_carriages[i] = m_pips[i] = nullptr;
        m_slotsData[i] = nullptr;
        m_coachTexturesAcquired[i] = 0;
        m_oldSlots[i] = s_klNoSlotDevice;
    }
    m_slotsInitialized = m_allCoachAssetsReady = m_allSlotAssetsReady = 0;
    m_oKLType = KL_Type_Solo;
    m_nbCoaches = 0;
    m_iNumVisibleSlots = -1;
    m_CoachOffsetsMap.clear();
    // Also cancels a pending release delay, so no countdown carries over into the next visit.
    releaseAssets();
    for (u32 i = 0; i < SLOTS; ++i)
    {
        klDestroy(m_coachTexturesToShow[i]);
        klDestroy(m_coachTextures[i]);
    }
}

void QK_UIPage_KinectLobby::onSceneInactive()
{
    QK_UIPage::onSceneInactive();
    // The widget pointers belong to the scene's actors, so they are dropped along with the
    // textures rather than kept for the next activation.
    uninit();
}

void QK_UIPage_KinectLobby::onStartDestroy()
{
    QK_UIPage::onStartDestroy();
    uninit();
}

ActorComponent* QK_UIPage_KinectLobby_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_KinectLobby();
}

} // namespace QAN
