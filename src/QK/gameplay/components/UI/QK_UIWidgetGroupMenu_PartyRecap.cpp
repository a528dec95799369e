/*
 * Fills the end-of-stay popup from the running module's party stats. DisplayPopup resets the
 * record state, writes the labels, requests the flag pictures and decides which records were
 * beaten; the pictures arrive later through assetNotify. Update counts down to the mojo reward,
 * and HidePopup pays it if it is still due, plays the closing animations and releases flags and
 * avatar. These steps share m_flagAssets, the three record flags and m_mojoWaiting with its timer.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyRecap.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Informations.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <limits>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_PartyRecap, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_PartyRecap_Template, mId_Serialization)

const String8 WDG_PARTYRECAP_FLAG_TIMEVALUE("Time_Value");
const String8 WDG_PARTYRECAP_FLAG_STARSVALUE("Stars_Value");
const String8 WDG_PARTYRECAP_FLAG_SCOREVALUE("Level_Value");
// These names count from 1 while slots count from 0, so slot 0 is "Flag1" and slot 6 is "Flag7".
// ShowFlag also looks up the same name with "_shadow" added.
const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_0("Flag1");
const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_1("Flag2");
const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_2("Flag3");
const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_3("Flag4");
const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_4("Flag5");
const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_5("Flag6");
const String8 WDG_PARTYRECAP_FLAG_COUNTRYFLAG_6("Flag7");
const String8 WDG_PARTYRECAP_FLAG_COUNTRIESCOUNT("AndMore_Value");
// The number in a label stands for the figure: 1 time, 2 stars, 3 score. HidePopup plays the
// DISAPPEAR label of a figure whose APPEAR label was played, so the two sets must stay paired.
const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_TIME_APPEAR("APPEAR_RECORD_1");
const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_STARS_APPEAR("APPEAR_RECORD_2");
const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_SCORE_APPEAR("APPEAR_RECORD_3");
const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_TIME_DISAPPEAR("DISAPPEAR_RECORD_1");
const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_STARS_DISAPPEAR("DISAPPEAR_RECORD_2");
const String8 GVX_PARTYRECAP_TAPELABEL_NEWRECORD_SCORE_DISAPPEAR("DISAPPEAR_RECORD_3");

ActorComponent* QK_UIWidgetGroupMenu_PartyRecap_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_PartyRecap();
}

namespace
{

String8 partyRecapText(u32 id)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(LocalisationId(id), nullptr) : String8();
}

String8 partyRecapFormat(const char* format, int value)
{
    String8 text;
    text.setTextFormat(format, value);
    return text;
}

} // namespace

QK_UIWidgetGroupMenu_PartyRecap::~QK_UIWidgetGroupMenu_PartyRecap()
{
    // This object is the client of its flag requests, so they are released before it goes away.
    unloadFlagsAsset();
}

// A slot of FLAG_ID_COUNT or more gives an empty string, which ShowFlag takes as nothing to draw.
// The table's order must follow the enum.
String8 QK_UIWidgetGroupMenu_PartyRecap::GetActorFlag(u32 slot)
{
    static const String8* const s_flags[FLAG_ID_COUNT] = {
        &WDG_PARTYRECAP_FLAG_COUNTRYFLAG_0, &WDG_PARTYRECAP_FLAG_COUNTRYFLAG_1, &WDG_PARTYRECAP_FLAG_COUNTRYFLAG_2,
        &WDG_PARTYRECAP_FLAG_COUNTRYFLAG_3, &WDG_PARTYRECAP_FLAG_COUNTRYFLAG_4, &WDG_PARTYRECAP_FLAG_COUNTRYFLAG_5,
        &WDG_PARTYRECAP_FLAG_COUNTRYFLAG_6};
    return slot < FLAG_ID_COUNT ? *s_flags[slot] : String8();
}

// An m_endTime of -1 marks a stay still running: started at 40 with now at 100, it counts 100 - 40
// + 1 = 61 seconds, while a stay ended at 100 gives 60. Fractions are cut, so 59.9 becomes 59. The
// cap comes before the cast because converting a double beyond the u32 range is undefined
// behaviour.
u32 QK_UIWidgetGroupMenu_PartyRecap::partyDuration(const GVX_PartyStats& stats, f64 now)
{
    const f64 seconds = stats.m_endTime == -1.0 ? f64(f32(now)) - stats.m_startTime + 1.0
                                                : stats.m_endTime - stats.m_startTime;
    // A clock that went back (or a stay never started) shows no time.
    return seconds > 0.0 ? u32(std::min(seconds, f64(std::numeric_limits<u32>::max()))) : 0u;
}

// The parts are joined with nothing between them, so any gap has to come from the localised words.
// 3600 gives just the hour part, 125 gives 2 minutes and 5 seconds, and 0 still gives "0 " with
// the second text.
String8 QK_UIWidgetGroupMenu_PartyRecap::durationText(u32 seconds, const String8& hour, const String8& minute,
                                                       const String8& second)
{
    // 3725 splits into h = 1, m = (3725 - 3600) / 60 = 2 and s = 5; the 5 is then left out because
    // there is an hour.
    const u32 h = seconds / 3600;
    const u32 m = (seconds - h * 3600) / 60;
    const u32 s = seconds % 60;
    String8 text;
    if (h > 0)
        text += partyRecapFormat("%d ", int(h)) + hour;
    if (m > 0)
        text += partyRecapFormat("%d ", int(m)) + minute;
    if (h == 0)
        text += partyRecapFormat("%d ", int(s)) + second;
    return text;
}

bool QK_UIWidgetGroupMenu_PartyRecap::IsReadyToDisplay() const
{
    const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    return module && module->getPartyStats().m_ready && module->getPartyStats().m_mapsCount != 0;
}

void QK_UIWidgetGroupMenu_PartyRecap::setEnable(bool enable)
{
    // The close event goes out on each disabling call, even if the popup was already off, as no
    // earlier state is checked here.
    if (!enable)
    {
        QK_UIEventBase event(QK_GameModule_Gameplay_GVX::s_ClosePartyRecapId, String8(), ObjectRef());
        QK_GameModulesManager::broadcastToModules(event);
    }
    QK_UIWidgetGroupMenu_GVX_Popup::setEnable(enable);
}

void QK_UIWidgetGroupMenu_PartyRecap::DisplayPopup(f32 duration)
{
    QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning();
    if (!module)
        return;
    const GVX_PartyStats& stats = module->getPartyStats();
    // HidePopup leaves the three record flags set, so they are cleared here; a stale one would pay
    // for a record that was not beaten.
    m_newRecordTimePlayed = m_newRecordStarsPlayed = m_newRecordScorePlayed = 0;
    m_mojoWaiting = 0;
    m_timerMojoWait = 0.0f;

    const u32 seconds = partyDuration(stats, QK_Playlist::getLocalTime());
    updateLocalisedLabel(String8("TimeLabel"), LocalisationId(LOCID_PARTYRECAP_DURATION));
    updateLocalisedLabel(String8("StarsLabel"), LocalisationId(LOCID_PARTYRECAP_STARS));
    updateLocalisedLabel(String8("OnlieLevelLabel"), LocalisationId(LOCID_PARTYRECAP_SCORE));
    updateLabel(WDG_PARTYRECAP_FLAG_TIMEVALUE,
                durationText(seconds, partyRecapText(LOCID_PARTYRECAP_HOUR), partyRecapText(LOCID_PARTYRECAP_MIN),
                             partyRecapText(LOCID_PARTYRECAP_SEC)));
    updateLabel(WDG_PARTYRECAP_FLAG_STARSVALUE, partyRecapFormat("+ %i", int(stats.m_stars)));
    updateLabel(WDG_PARTYRECAP_FLAG_SCOREVALUE, partyRecapFormat("+ %i", int(stats.m_levelUp)));

    const u32 met = stats.m_countriesMet.size();
    if (met != 0)
    {
        // Resets the slots to NO_COUNTRY first. After a stay with five countries, one with two
        // would otherwise keep the old ids in slots 2 to 4 and request them again.
        unloadFlagsAsset();
        for (u32 i = 0; i < std::min<u32>(met, FLAG_ID_COUNT); ++i)
            m_flagAssets[i].countryId = stats.m_countriesMet[i];
        loadFlagsAsset();
        updateLocalisedLabel(String8("CountryMetLabel"), LocalisationId(LOCID_PARTYRECAP_COUNTRIESMET));
    }
    if (met > FLAG_ID_COUNT)
    {
        // With 10 countries met, seven get a flag slot and this label reads "( 3 )".
        updateLabel(WDG_PARTYRECAP_FLAG_COUNTRIESCOUNT, partyRecapFormat("( %i )", int(met - FLAG_ID_COUNT)));
        updateLocalisedLabel(String8("CountryCountLabel"), LocalisationId(LOCID_PARTYRECAP_COUNTRIESMORE));
    }
    else
    {
        clearLabel(String8("CountryCountLabel"));
        clearLabel(WDG_PARTYRECAP_FLAG_COUNTRIESCOUNT);
    }

    // No saved duration yet is the largest finite float: the first stay is
    // always a record.
    if (f32(seconds) > stats.m_savedDuration || stats.m_savedDuration == std::numeric_limits<f32>::max())
    {
        // Equalling the best is no record: with 300 seconds saved, 300 does not count and 301
        // does. The stars and score tests below are strict too.
        playUITapeLabel(GVX_PARTYRECAP_TAPELABEL_NEWRECORD_TIME_APPEAR, false);
        m_newRecordTimePlayed = 1;
    }
    if (stats.m_stars > stats.m_savedStars)
    {
        playUITapeLabel(GVX_PARTYRECAP_TAPELABEL_NEWRECORD_STARS_APPEAR, false);
        m_newRecordStarsPlayed = 1;
    }
    if (stats.m_levelUp > stats.m_savedLevelUp)
    {
        playUITapeLabel(GVX_PARTYRECAP_TAPELABEL_NEWRECORD_SCORE_APPEAR, false);
        m_newRecordScorePlayed = 1;
    }
    for (u32 slot = 0; slot < FLAG_ID_COUNT; ++slot)
        ShowFlag(QK_WDG_PARTYRECAP_FLAG(slot), 0);

    u64 avatar = 0;
    u32 onlineScore = 0;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (const QK_PlayerInfo* info = playlist ? playlist->getCurrentPlayerInfo() : nullptr)
    {
        const QK_AvatarDatabase* avatars = QK_AvatarDatabase::s_instance;
        avatar = avatars ? avatars->makeCurrentQKAvatarUniqueID(info->m_avatarID) : 0;
        onlineScore = info->m_onlineScore;
    }
    if (stats.m_levelUp != 0)
    {
        // Asked only after a level gain. A result with all 64 bits set means there is no avatar to
        // announce; otherwise the informations screen shows it, if its node and screen exist.
        const u64 unlocked = module->checkAvatarUnlocked(onlineScore);
        const auto* node = DynamicCast<QK_GM_FlowNodeScreen>(module->getFlowNode(QK_GameModule_Gameplay_GVX::ENode_Informations));
        auto* informations = node ? DynamicCast<QK_GS_GVX_Informations>(node->m_screen) : nullptr;
        if (unlocked != ~u64(0) && informations)
            informations->ShowAvatarUnlockedPopup(unlocked);
    }
    Actor* anchorElement = getElementByFlag(String8("avatar_anchor"));
    if (const QK_AvatarAnchor* anchor = anchorElement ? anchorElement->GetComponent<QK_AvatarAnchor>() : nullptr)
    {
        Actor* actor = GetActor();
        const ObjectRef scene = actor && actor->getScene() ? actor->getScene()->getRef() : ObjectRef();
        m_avatarContainer.init(avatar, scene, PLAYER_NONE);
        m_avatarContainer.registerAnchor(anchor);
    }

    // Three records still make one reward, as they collapse into a single flag here. This has to
    // come after the record tests above.
    m_mojoWaiting = m_newRecordTimePlayed || m_newRecordStarsPlayed || m_newRecordScorePlayed;
    if (m_mojoWaiting)
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        {
            modules->setCurrentMojoAmount();
            modules->showMojoWidget(1, 0);
        }
    QK_UIWidgetGroupMenu_GVX_Popup::DisplayPopup(duration);
}

// Leaves m_mojoWaiting alone: the caller must clear it after paying, or the next Update or
// HidePopup would pay again.
void QK_UIWidgetGroupMenu_PartyRecap::payRecordReward()
{
    if (QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
        module->AddMojo(eMojoGainType_GVX_RecapNewRecord, 0xFFFFFFFFu);
}

void QK_UIWidgetGroupMenu_PartyRecap::Update(f32 dt)
{
    updateCountdown(dt);
    m_avatarContainer.Update(dt);
    if (!m_mojoWaiting)
        return;
    // The timer starts from the zero set in DisplayPopup; with a dt of 0.5 it reaches MOJO_WAIT on
    // the fourth update.
    m_timerMojoWait += dt;
    if (m_timerMojoWait >= MOJO_WAIT)
    {
        payRecordReward();
        m_mojoWaiting = 0;
    }
}

void QK_UIWidgetGroupMenu_PartyRecap::HidePopup()
{
    QK_UIWidgetGroupMenu_GVX_Popup::HidePopup();
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->showMojoWidget(0, 0);
    unloadFlagsAsset();
    m_avatarContainer.unspawnAvatar();
    if (m_newRecordTimePlayed)
        playUITapeLabel(GVX_PARTYRECAP_TAPELABEL_NEWRECORD_TIME_DISAPPEAR, false);
    if (m_newRecordStarsPlayed)
        playUITapeLabel(GVX_PARTYRECAP_TAPELABEL_NEWRECORD_STARS_DISAPPEAR, false);
    if (m_newRecordScorePlayed)
        playUITapeLabel(GVX_PARTYRECAP_TAPELABEL_NEWRECORD_SCORE_DISAPPEAR, false);
    if (QK_GameModule_Gameplay_GVX::getRunning())
    {
        // A reward still pending is paid now: skipping the popup loses none.
        if (m_mojoWaiting)
            payRecordReward();
        m_mojoWaiting = 0;
        m_timerMojoWait = 0.0f;
    }
}

// Switches a flag and its shadow together: slot 2 touches "Flag3" and "Flag3_shadow". A missing
// element, or one without a MaterialGraphicComponent, is skipped.
void QK_UIWidgetGroupMenu_PartyRecap::ShowFlag(QK_WDG_PARTYRECAP_FLAG slot, int visible)
{
    const String8 flag = GetActorFlag(slot);
    if (flag.isEmpty())
        return;
    for (const String8& name : {flag, flag + String8("_shadow")})
        if (Actor* element = getElementByFlag(name))
            if (MaterialGraphicComponent* graphic = element->GetComponent<MaterialGraphicComponent>())
                graphic->setIsDrawEnabled(visible);
}

void QK_UIWidgetGroupMenu_PartyRecap::loadFlagsAsset()
{
    // Releasing empties the slots' countries: keep them for the requests.
    u32 countries[FLAG_ID_COUNT];
    for (u32 i = 0; i < FLAG_ID_COUNT; ++i)
        countries[i] = m_flagAssets[i].countryId;
    unloadFlagsAsset();
    for (u32 i = 0; i < FLAG_ID_COUNT; ++i)
    {
        PartyRecap_FlagAsset& slot = m_flagAssets[i];
        slot.countryId = countries[i];
        if (slot.menuAsset || slot.countryId == NO_COUNTRY)
            continue;
        slot.menuAsset = QK_GameModule_Gameplay_GVX::loadFlagAsset(slot.countryId, nullptr, this);
    }
}

// Can be called repeatedly: a released slot goes back to having no asset, so a second pass
// releases nothing. DisplayPopup relies on this, as loadFlagsAsset unloads once more.
void QK_UIWidgetGroupMenu_PartyRecap::unloadFlagsAsset()
{
    for (PartyRecap_FlagAsset& slot : m_flagAssets)
    {
        if (slot.menuAsset)
            QK_GameModule_Gameplay_GVX::unloadFlagAsset(slot.menuAsset, this);
        slot = PartyRecap_FlagAsset();
    }
}

void QK_UIWidgetGroupMenu_PartyRecap::assetNotify(const QK_MenuAsset* asset)
{
    if (!asset || asset->getStatus() != MenuAssetStatus_Ready)
        return;
    // Pictures fill the slots in the order they arrive.
    for (u32 i = 0; i < FLAG_ID_COUNT; ++i)
    {
        // The picture is not matched to the slot's countryId: if the third country's flag arrives
        // first, it takes slot 0. A slot without an element is passed over, and the return keeps
        // one picture from filling several slots.
        PartyRecap_FlagAsset& slot = m_flagAssets[i];
        Actor* element = getElementByFlag(GetActorFlag(i));
        if (slot.assetLoaded || !element)
            continue;
        asset->patchActor(element, MenuAssetLayer_None);
        slot.assetLoaded = 1;
        ShowFlag(QK_WDG_PARTYRECAP_FLAG(i), 1);
        return;
    }
}

} // namespace QAN
