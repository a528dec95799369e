/*
 * Keeps an online button's labels and its highlighted preview in step with the shared playlist.
 * Update polls the playlist and rewrites labels when a remembered value differs. changeState
 * switches the preview on for ST_Highlighted and cleans up for other states, while updatePreview
 * moves between song and interlude by the clock. Validation sets m_bPressed, which halts this
 * polling until the widget becomes active again.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Button_GVX.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverContainer.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_HappyHours.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/events/EngineEvents.h"
#include "engine/sound/SoundManager.h"
#include "online/tracking/QK_TrackingManager.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_GVX, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_GVX_Template, mId_Serialization)

namespace
{
const char* const kGvxButtonMix = "MENU_GVX_OutsideTheClub";
// Stored in m_previewName to mark that the interlude is playing, so it must differ from the song
// names the playlist gives.
const char* const kGvxInterludeName = "gvx_interlude";
} // namespace

ActorComponent* QK_UIWidgetGroupMenu_Button_GVX_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Button_GVX();
}

void QK_UIWidgetGroupMenu_Button_GVX::onElementsReady()
{
    QK_UIWidgetGroupMenu_Button_Home::onElementsReady();
    Actor* happyHours = getElementByFlag(String8("UI_WDG_Happy_Hour"));
    // Kept as a reference and resolved at each use, so an actor that has gone is found missing
    // rather than called.
    m_happyHours = happyHours ? ActorRef(happyHours->getRef()) : ActorRef();
    clearLabel(String8("UI_ONLINE_DANCERS_TITLE"));
    clearLabel(String8("UI_ONLINE_DANCERS"));
    // Neither start value is one updateLabels can expect: the unlock flag is 0 or 1, and a count
    // is not negative. The first pass therefore writes both labels.
    m_lastNbDancers = -1;
    m_displayedSongUnlock = ~u32(0);
    m_autoAddToNavigationGrid = 0;
}

void QK_UIWidgetGroupMenu_Button_GVX::onBecomeActive()
{
    // Calls the widget group's version directly, passing over the button classes in between.
    // Clearing m_bPressed lets Update work again after an earlier validation.
    QK_UIWidgetGroup::onBecomeActive();
    m_bPressed = 0;
}

void QK_UIWidgetGroupMenu_Button_GVX::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    cleanButton();
}

void QK_UIWidgetGroupMenu_Button_GVX::changeState(EWidgetStateID id)
{
    // Runs before the base call, whatever state the widget is in. Going from ST_Highlighted to
    // ST_Selected ends the preview, and coming back starts it anew.
    if (id == ST_Highlighted)
        m_bPreviewRunning = 1;
    else
        cleanButton();
    QK_UIWidgetGroupMenu::changeState(id);
}

void QK_UIWidgetGroupMenu_Button_GVX::cleanButton()
{
    m_bPreviewRunning = 0;
    // Forgetting the name makes the next highlight start its music again, even if the same song is
    // still running.
    m_previewName = String8();
    if (SoundManager* sound = SoundManager::getptr(); sound && SoundManager::findBusMix(StringID(kGvxButtonMix)))
        sound->stopBusMix(StringID(kGvxButtonMix));
    if (SoundComponent* crowd = GetActor() ? GetActor()->GetComponent<SoundComponent>() : nullptr)
        crowd->stopSound(m_crowdSoundComponentHandle, 0);
}

void QK_UIWidgetGroupMenu_Button_GVX::triggerValidate(unsigned int player)
{
    if (QK_TrackingManager* tracking = QK_TrackingManager::getptr())
        tracking->processCoverFlowGVXActivation();
    // Goes straight to the page-change behaviour, past Button_Home's own override level.
    // m_bPressed is set afterwards, so the labels and preview stay as they are from here on.
    QK_UIWidgetGroupMenu_ChangePage::triggerValidate(player);
    m_bPressed = 1;
}

void QK_UIWidgetGroupMenu_Button_GVX::createStates() { QK_UIWidgetGroupMenu_ChangePage::createStates(); }

void QK_UIWidgetGroupMenu_Button_GVX::receiveInput(unsigned int player, const StringID& action, PadType pad)
{
    // The parent is looked up on each input, so the choice follows the widget if it is bound
    // elsewhere. Without an actor or parent the page-change handling applies.
    const Actor* parent = GetActor() ? GetActor()->getParent().getActor() : nullptr;
    if (parent && parent->GetComponent<QK_UIWidgetGroupMenu_CoverContainer>())
        QK_UIWidgetGroupMenu_Button_Home::receiveInput(player, action, pad);
    else
        QK_UIWidgetGroupMenu_ChangePage::receiveInput(player, action, pad);
}

void QK_UIWidgetGroupMenu_Button_GVX::updateLabels()
{
    // Not checked for null here: the caller, Update, has already found the playlist present and
    // ready.
    QK_Playlist* playlist = QK_Playlist::getptr();
    if (const QK_GameModule_Gameplay_GVX* module = QK_GameModule_Gameplay_GVX::getRunning())
    {
        const u64 unlocked = playlist->getUnlockedSongId();
        // Zero and all ones do not count as an unlocked song. With 42 unlocked and 41 last seen
        // the flag is 1; once the module also holds 42 it falls to 0. With no module running, the
        // label keeps its last setting.
        const u32 flag = unlocked != module->m_lastSongIdUnlocked && unlocked != 0 && unlocked != ~u64(0) ? 1u : 0u;
        if (flag != m_displayedSongUnlock)
        {
            playUITapeLabel(String8(flag ? "MAP_NEW_ON" : "MAP_NEW_OFF"), false);
            m_displayedSongUnlock = flag;
        }
    }
    const Actor* happyActor = m_happyHours.getActor();
    if (QK_UIWidgetGroup_HappyHours* happyHours =
            happyActor ? happyActor->GetComponent<QK_UIWidgetGroup_HappyHours>() : nullptr)
        happyHours->setPlayExitAnim(playlist->isInHappyHour() ? 0 : 1);
    const s32 dancers = s32(playlist->getNbConnectedPlayers());
    // A count below two shows nothing: 2 writes the title and number, 1 clears both. The count is
    // remembered in either case, so the labels are touched on a change and not on each frame.
    if (dancers != m_lastNbDancers)
    {
        if (dancers >= 2)
        {
            updateLocalisedLabel(String8("UI_ONLINE_DANCERS_TITLE"), LocalisationId(LOCID_DANCERS_TITLE));
            updateLabel(String8("UI_ONLINE_DANCERS"), dancers);
        }
        else
        {
            clearLabel(String8("UI_ONLINE_DANCERS_TITLE"));
            clearLabel(String8("UI_ONLINE_DANCERS"));
        }
        m_lastNbDancers = dancers;
        QAN_LOG_INFO("widget 'gvx_button': %d dancers shown", dancers);
    }
}

void QK_UIWidgetGroupMenu_Button_GVX::playCrowd()
{
    SoundComponent* crowd = GetActor() ? GetActor()->GetComponent<SoundComponent>() : nullptr;
    // A valid handle means the crowd was already started, so passing from song to interlude does
    // not start a second one.
    if (crowd && m_crowdSoundComponentHandle.isInvalid())
        m_crowdSoundComponentHandle =
            crowd->playSound(StringID(CROWD_SOUND_ID), 0xFFFFFFFFu, nullptr, StringID::Invalid, 1, 0);
}

void QK_UIWidgetGroupMenu_Button_GVX::updatePreview()
{
    const Actor* actor = GetActor();
    // Null until the actor is physically ready, which holds back both song and interlude; the next
    // Update tries again.
    SoundComponent* sound = actor && actor->isPhysicalReady() ? actor->GetComponent<SoundComponent>() : nullptr;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const bool ready = playlist && playlist->isReady() && playlist->hasPlaylist();
    QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr();
    // With an end time of 500, a local time of 499 selects the song and 500 the interlude. A
    // playlist that is absent or not ready also leads to the interlude.
    if (ready && QK_Playlist::getLocalTime() < playlist->getCurrentSongEndTime())
    {
        const String8& name = playlist->getCurrentSongName();
        if (name == m_previewName)
            return;
        const QK_SongDatabase* songs = QK_SongDatabase::getptr();
        QK_SongDatabaseEntry* entry = songs ? songs->getSongEntry(name, SongGameMode_Max, SongVersion_Any, -1) : nullptr;
        // Leaves before the name is stored, so a missing database entry or sound component is
        // tried again on the next Update. Storing it first would make the test above treat the
        // song as started.
        if (!entry || !sound)
            return;
        m_previewName = name;
        if (music)
            music->startPreview(entry);
        SoundManager* manager = SoundManager::getptr();
        // The mix is started for a song and not for the interlude; cleanButton stops it.
        if (const EventBusMix* mix = manager ? SoundManager::findBusMix(StringID(kGvxButtonMix)) : nullptr)
            manager->playBusMix(&mix->m_busMix);
        playCrowd();
        return;
    }
    if (m_previewName == String8(kGvxInterludeName) || !sound)
        return;
    m_previewName = String8(kGvxInterludeName);
    if (music)
        music->startGVXInterlude();
    playCrowd();
}

void QK_UIWidgetGroupMenu_Button_GVX::Update(f32 dt)
{
    QK_UIWidgetGroupMenu_Button_Home::Update(dt);
    if (m_bPressed || !areElementsReady())
        return;
    const QK_Playlist* playlist = QK_Playlist::getptr();
    // Labels need a ready playlist, but the preview below does not, since updatePreview falls back
    // to the interlude.
    if (playlist && playlist->isReady() && playlist->hasPlaylist())
        updateLabels();
    if (m_bPreviewRunning)
        updatePreview();
}

} // namespace QAN
