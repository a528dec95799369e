/*
 * Drives the club behind the floor's pages: announced view flags become widget, camera and
 * sequence labels, next to the crowd sound, the outside mix and the ticker. gss_beforeEnter resets
 * the flags and finds the actors; then processEvent changes flags and gss_process polls, both
 * going through CheckState, chooseState and UpdateState. The flags first choose the view and then
 * name the exit label, so they are cleared only after that label is played. Cameras and mix are
 * put back when a song video starts or after leaving, and m_camAlreadyReset keeps the second from
 * repeating the first.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GS_GVX_Background.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_WorldMapComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/GVX/QK_Playlist.h"
#include "QK/gameplay/Network/GVX/QK_Playlist_Data.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_TickerScroll.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/Log.h"
#include "core/math/Seeder.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/Sound/SoundComponent.h"
#include "engine/events/EngineEvents.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/scene/Scene.h"
#include "engine/singleton/Singletons.h"
#include "engine/sound/SoundManager.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <algorithm>
#include <cstdio>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_GS_GVX_Background, mId_GameplayMisc)

vector<LocalisationId> QK_GS_GVX_Background::m_tipsList;
vector<LocalisationId> QK_GS_GVX_Background::m_tipsList_Specific;

namespace
{
using GVX = QK_GameModule_Gameplay_GVX;
const char* const kOutsideTheClubMix = "GVX_OutsideTheClub";

// Gives an empty string when the singletons or the localisation manager are absent, so callers
// need no null check of their own.
String8 gvxBackgroundText(u32 id)
{
    const Singletons* singletons = Singletons::get();
    const LocalisationManager* localisation = singletons ? singletons->m_LocalisationManager : nullptr;
    return localisation ? localisation->getText(LocalisationId(id), nullptr) : String8();
}

// The ticker's figures stand out in white.
String8 gvxBackgroundFigure(u64 value)
{
    // The longest result fits: 12 characters of opening tag, up to 20 digits for a 64-bit value, 4
    // of closing tag and the terminator make 37.
    char text[64];
    std::snprintf(text, sizeof(text), "[C:ffffffff]%llu[C:]", static_cast<unsigned long long>(value));
    return String8(text);
}

String8 gvxBackgroundWord(const String8& word)
{
    return String8((std::string("[C:ffffffff]") + word.cStr() + "[C:]").c_str());
}

// A message with a chance in percent: drawn from the unseeded generator.
bool gvxBackgroundChance(u32 percent) { return Seeder::GetUnseededU32(0, 100) < percent; }
} // namespace

// The tip lists are static and shared by all instances, so they are cleared before being filled;
// otherwise a second screen would add the same tips again.
QK_GS_GVX_Background::QK_GS_GVX_Background() : QK_GS_GVX_SingleGSS("GVX_Background")
{
    m_tipsList.clear();
    for (u32 id : {8721u, 8729u, 9532u})
        m_tipsList.push_back(LocalisationId(id));
    m_tipsList_Specific.clear();
    m_tipsList_Specific.push_back(LocalisationId(8786u));
}

// Leaves m_currentState, m_WorldMapWidget and m_vantor_StarsCollectedWhileAway as they were on the
// last visit. The forced check in gss_beforeEnter makes up for the old state, and the last one
// keeps the stars message to one chance per screen object.
void QK_GS_GVX_Background::resetForEnter()
{
    m_outOfClubIsSet = 0;
    m_needToPlaycrowdSound = 0;
    m_crowdSoundComponent = nullptr;
    m_crowdSoundComponentHandle.invalidate();
    m_tapeCamera = m_tapeSequence = m_textBoxVantor = ActorRef();
    m_worldMapDisplayed = 0;
    m_isInWorldMap = m_isInInterlude = m_isInPartyRecap = m_isInFriend = m_exitWorldMap = 0;
    m_camAlreadyReset = 0;
    m_wasInHappyHour = 0;
    // All bits set means no beat decision has been made since entry, which differs from 0, where
    // the stop label has already been played.
    m_playingHappyhoursOnbeat = ~0u;
}

// Resolves the reference on each call instead of keeping a component pointer, and gives null when
// the actor is gone or has no tape case.
TapeCase_Component* QK_GS_GVX_Background::tape(const ActorRef& ref) const
{
    const Actor* actor = ref.getActor();
    return actor ? actor->GetComponent<TapeCase_Component>() : nullptr;
}

void QK_GS_GVX_Background::playSequence(const char* label)
{
    // The label is recorded even when no tape is found, so the record shows what was asked for and
    // not what was really played. playWidget and playCamera do the same.
    m_lastSequenceLabel = String8(label);
    if (TapeCase_Component* sequence = tape(m_tapeSequence))
        sequence->play(String8(label));
}

void QK_GS_GVX_Background::playWidget(const char* label)
{
    m_lastWidgetLabel = String8(label);
    const Actor* actor = m_WorldMapWidget.getActor();
    if (QK_UIWidgetGroup* widget = actor ? actor->GetComponent<QK_UIWidgetGroup>() : nullptr)
        widget->playUITapeLabel(String8(label), false);
}

void QK_GS_GVX_Background::playCamera(const char* label)
{
    m_lastCameraLabel = String8(label);
    if (TapeCase_Component* camera = tape(m_tapeCamera))
        camera->play(String8(label));
}

UITextBox* QK_GS_GVX_Background::vantorBox() const
{
    const Actor* actor = m_textBoxVantor.getActor();
    return actor ? actor->GetComponent<UITextBox>() : nullptr;
}

// Finds the page's actors, then starts sound, cameras and view in that order. A missing page or
// child is tolerated: its reference stays empty and the play helpers skip it.
EGSState_ReturnValue QK_GS_GVX_Background::gss_beforeEnter(f32)
{
    resetForEnter();
    if (const Actor* page = getRelatedPage())
    {
        // The camera tape sits on the page actor itself, while the sequence tape is looked for
        // among the children below.
        if (page->GetComponent<TapeCase_Component>())
            m_tapeCamera = ActorRef(page->getRef());
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        {
            Actor* child = ActorRef(ref).getActor();
            if (!child)
                continue;
            // The order of the tests matters: crowd, map widget and ticker are recognised first,
            // so the last branch takes as sequence tape only the first remaining child that has a
            // tape case and is no menu.
            const QK_UIWidgetGroupMenu* menu = child->GetComponent<QK_UIWidgetGroupMenu>();
            if (child->getUserFriendlyID() == StringID(CrowdId))
                m_crowdSoundComponent = child->GetComponent<SoundComponent>();
            else if (child->getUserFriendlyID() == StringID("wdg_worldmap"))
                m_WorldMapWidget = ActorRef(child->getRef());
            else if (menu && child->getUserFriendly() == String8("Vantor_wdg"))
            {
                Actor* field = menu->getElementByFlag(String8("textfield"));
                if (UITextBox* box = field ? field->GetComponent<UITextBox>() : nullptr)
                {
                    m_textBoxVantor = ActorRef(field->getRef());
                    // No scrolling is the sign UpdateVantor waits for, so setting it here makes
                    // the first gss_process compose a ticker. The box stays hidden until there is
                    // text to show.
                    box->m_textArea.setScrollType(TEXT_AUTOSCROLL_NONE);
                    box->setText(String8(), 0);
                    box->setIsVisible(0);
                }
            }
            else if (!menu && !m_tapeSequence.getActor() && child->GetComponent<TapeCase_Component>())
                m_tapeSequence = ActorRef(child->getRef());
        }
    }
    // A map placed in the club's scene on its own (not bound to the page)
    // serves as well.
    if (!m_WorldMapWidget.getActor())
        if (const Actor* page = getRelatedPage(); page && page->getScene())
            if (Actor* map = DynamicCast<Actor>(page->getScene()->getPickableFromUserFriendly(String8("wdg_worldmap"))))
                m_WorldMapWidget = ActorRef(map->getRef());
    // Comes after the child search because it tries to start the crowd sound at once, and that
    // needs m_crowdSoundComponent.
    setOutOfClubEffect(1);
    // The map itself is the widget's "WorldMap" element, or the widget's own
    // actor when it carries the map.
    if (Actor* widgetActor = m_WorldMapWidget.getActor())
    {
        const QK_UIWidgetGroup* widget = widgetActor->GetComponent<QK_UIWidgetGroup>();
        Actor* map = widget ? widget->getElementByFlag(String8("WorldMap")) : nullptr;
        if (!map && widgetActor->GetComponent<QK_GVX_WorldMapComponent>())
            map = widgetActor;
        // The map is published through the running module; gss_beforeLeave withdraws it again.
        if (GVX* module = GVX::getRunning(); module && map)
            module->m_backgroundWorldMap = ActorRef(map->getRef());
    }
    if (QK_GameManager* game = QK_GameManager::getptr())
        game->switchToGVXCameras();
    playCamera("ENTER");
    // Forced because m_currentState may still be Default from an earlier visit. The flags were
    // just reset, so the check picks Default, and with force it plays "INIT" on the widget and
    // "DEFAULT" on the camera.
    CheckState(1);
    // From here on processEvent may move the view and a song video may take the cameras back.
    m_isCamActived = 1;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Background::gss_process(f32 dt)
{
    // Polled on each tick as well as on events, because UpdateState also reads the happy hour and
    // the song's playing state, which processEvent does not track.
    CheckState(0);
    UpdateVantor(dt);
    // Retried here because the crowd actor may not have been physically ready when the sound was
    // first asked for.
    UpdateCrowdSound();
    return EGSState_ReturnRunning;
}

// The tests run in order of precedence, with force above all flags. For example, EnterPartyRecap
// followed by ExitInterlude leaves m_isInInterlude and m_isInPartyRecap set, so the result is
// "EXIT_RECAP"; without the recap flag it is "EXIT_INTERLUDE".
const char* QK_GS_GVX_Background::exitLabel(int force) const
{
    if (force)
        return "INIT";
    if (m_isInFriend)
        return "EXIT_FRIEND";
    if (m_exitWorldMap)
        return "EXIT_WORLDMAP";
    if (m_isInInterlude)
        return m_isInPartyRecap ? "EXIT_RECAP" : "EXIT_INTERLUDE";
    return "EXIT";
}

EGSState_ReturnValue QK_GS_GVX_Background::gss_processTerminate()
{
    // Cleared first so that events arriving during the leave only record flags and no longer start
    // view changes.
    m_isCamActived = 0;
    // The label is read from the flags, so it must be played before the next statement clears
    // them.
    if (m_worldMapDisplayed && m_WorldMapWidget.getActor())
        playWidget(exitLabel(0));
    m_worldMapDisplayed = m_isInWorldMap = m_isInInterlude = m_isInPartyRecap = m_isInFriend = m_exitWorldMap = 0;
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Background::gss_beforeLeave(f32)
{
    if (GVX* module = GVX::getRunning())
        module->m_backgroundWorldMap = ActorRef();
    return EGSState_ReturnSuccess;
}

EGSState_ReturnValue QK_GS_GVX_Background::gss_afterLeave(f32)
{
    // Skipped when a song video already took the cameras and the mix back, so that the cameras are
    // not switched a second time while leaving.
    if (!m_camAlreadyReset)
    {
        if (QK_GameManager* game = QK_GameManager::getptr())
            game->switchToDefaultCameras();
        setOutOfClubEffect(0);
    }
    m_camAlreadyReset = 0;
    return EGSState_ReturnSuccess;
}

// The base class sees the event first. View events then only change flags; the labels are played
// by CheckState, and only while the screen is active.
void QK_GS_GVX_Background::processEvent(Event* event)
{
    QK_GS_GVX_SingleGSS::processEvent(event);
    if (const auto* background = DynamicCast<QK_GameModuleEvent_GVX_Background>(event))
    {
        switch (background->m_state)
        {
        case backgroundState_EnterWorldMap:
            m_isInWorldMap = 1, m_isInInterlude = 0, m_isInPartyRecap = 0;
            break;
        case backgroundState_ExitWorldMap:
            // m_exitWorldMap lives just long enough for exitLabel to return "EXIT_WORLDMAP"; the
            // Default case of UpdateState clears it afterwards.
            m_exitWorldMap = 1, m_isInWorldMap = 0;
            break;
        case backgroundState_EnterInterlude:
            // Interlude, recap and friend views all keep m_isInWorldMap set, since chooseState
            // treats them as variants of the shown map and falls back to Default without it.
            m_isInWorldMap = 1, m_isInInterlude = 1, m_isInPartyRecap = 0;
            break;
        case backgroundState_ExitInterlude:
        case backgroundState_ExitFriend:
            // Only the map flag is dropped. The friend, interlude and recap flags stay so that
            // exitLabel can still tell which view is being left.
            m_isInWorldMap = 0;
            break;
        case backgroundState_EnterFriend:
            m_isInWorldMap = 1, m_isInFriend = 1, m_isInInterlude = 0, m_isInPartyRecap = 0;
            break;
        case backgroundState_EnterPartyRecap:
            m_isInWorldMap = 1, m_isInInterlude = 1, m_isInPartyRecap = 1;
            break;
        default:
            break;
        }
        if (m_isCamActived)
            CheckState(0);
    }
    else if (const auto* start = DynamicCast<QK_GameModuleEvent_GVX_StartSong>(event))
    {
        // Songs without video keep the club's cameras and muffled sound. With video both are
        // handed back now, and the flag tells gss_afterLeave that it is done.
        if (start->m_needVideo && m_isCamActived)
        {
            if (QK_GameManager* game = QK_GameManager::getptr())
                game->switchToDefaultCameras();
            setOutOfClubEffect(0);
            m_camAlreadyReset = 1;
        }
    }
    else if (const auto* outside = DynamicCast<QK_GameModuleEvent_GVX_PlayOutsideTheClub>(event))
        setOutOfClubEffect(outside->m_Started);
}

// The map flag decides first, then friend wins over interlude, and recap counts only inside an
// interlude. With map, interlude and recap set the result is Interlude_PartyRecap; adding friend
// makes it Friend.
GVX_BackgroundStates QK_GS_GVX_Background::chooseState() const
{
    if (!m_isInWorldMap)
        return GVX_BackgroundState_Default;
    if (m_isInFriend)
        return GVX_BackgroundState_Friend;
    if (!m_isInInterlude)
        return GVX_BackgroundState_WorldMap;
    return m_isInPartyRecap ? GVX_BackgroundState_Interlude_PartyRecap : GVX_BackgroundState_Interlude;
}

void QK_GS_GVX_Background::CheckState(int force)
{
    // Without a playlist nothing is updated, not even on a forced check, and m_currentState keeps
    // its value.
    if (!QK_Playlist::getptr())
        return;
    UpdateState(chooseState(), force);
}

// Works in three steps: the beat follows the song on each call, the ambiance follows view and
// happy hour, and the widget and camera move only on a new view or when forced. The beat and
// ambiance steps must precede the early return, as they can change while the view stays the same.
void QK_GS_GVX_Background::UpdateState(GVX_BackgroundStates state, int force)
{
    const QK_Playlist* playlist = QK_Playlist::getptr();
    const bool happy = playlist && playlist->isInHappyHour();
    const GVX* module = GVX::getRunning();
    const bool songPlaying = module && module->isSongPlaying();
    if (TapeCase_Component* sequence = tape(m_tapeSequence))
    {
        if (happy && songPlaying)
        {
            // The values are 1 for the happy-hour beat, 2 for the default beat and 0 for stopped.
            // The isPlaying tests keep a running beat from being restarted on each tick.
            m_playingHappyhoursOnbeat = 1;
            if (!sequence->isPlaying(String8("happyhours_onbeat")))
                playSequence("happyhours_onbeat");
        }
        else if (songPlaying)
        {
            m_playingHappyhoursOnbeat = 2;
            if (!sequence->isPlaying(String8("default_onbeat")))
                playSequence("default_onbeat");
        }
        else if (m_playingHappyhoursOnbeat != 0 && !sequence->isPlaying(String8("onbeat_stop")))
        {
            // Setting 0 makes the stop label play once per stop. The entry value also passes the
            // test, so entering without a song plays it once too.
            m_playingHappyhoursOnbeat = 0;
            playSequence("onbeat_stop");
        }
    }
    const bool changed = state != m_currentState;
    // A happy hour that starts or ends refreshes the ambiance even though the view is unchanged.
    if (changed || force || happy != (m_wasInHappyHour != 0))
    {
        // The happy hour outranks the view. Outside it, all views but Default share "gavelox", so
        // going from world map to interlude asks for the same label and a running ambiance is left
        // alone.
        const char* ambiance = happy ? "happyhours" : state == GVX_BackgroundState_Default ? "default" : "gavelox";
        TapeCase_Component* sequence = tape(m_tapeSequence);
        if (!sequence || !sequence->isPlaying(String8(ambiance)))
        {
            // Compared before playSequence overwrites the last label, so that a replay of the same
            // label is not logged again.
            if (m_lastSequenceLabel != String8(ambiance))
                QAN_LOG_INFO("GVX: club ambiance '%s'", ambiance);
            playSequence(ambiance);
        }
        m_wasInHappyHour = happy ? 1 : 0;
    }
    if (!changed && !force)
        return;
    // Both values are taken before the switch, because the cases choose their transition label
    // from the old view and then change m_worldMapDisplayed.
    const GVX_BackgroundStates previous = m_currentState;
    const bool shown = m_worldMapDisplayed != 0;
    switch (state)
    {
    case GVX_BackgroundState_Default:
        if (shown || force)
        {
            // exitLabel needs the flags as the events left them, so they are cleared only after
            // this call.
            playWidget(exitLabel(force));
            playCamera("DEFAULT");
            m_isInFriend = m_exitWorldMap = m_isInInterlude = m_isInPartyRecap = m_worldMapDisplayed = 0;
        }
        break;
    case GVX_BackgroundState_WorldMap:
        if (!shown || force || previous == GVX_BackgroundState_Interlude ||
            previous == GVX_BackgroundState_Interlude_PartyRecap)
        {
            // The label names the transition from the old view: coming from Interlude it is
            // "INTERLUDE_WORLDMAP", and from Default, where no map was shown, it is plain "ENTER".
            playWidget(previous == GVX_BackgroundState_Interlude                ? "INTERLUDE_WORLDMAP"
                       : previous == GVX_BackgroundState_Interlude_PartyRecap ? "RECAP_WORLDMAP"
                                                                               : "ENTER");
            playCamera("WORLD_MAP");
            m_worldMapDisplayed = 1;
            m_isInInterlude = m_isInPartyRecap = m_isInFriend = 0;
        }
        break;
    case GVX_BackgroundState_Interlude:
        if (!shown || force || previous == GVX_BackgroundState_WorldMap || previous == GVX_BackgroundState_Friend ||
            previous == GVX_BackgroundState_Interlude_PartyRecap)
        {
            playWidget(previous == GVX_BackgroundState_Friend                  ? "FRIEND_INTERLUDE"
                       : previous == GVX_BackgroundState_WorldMap             ? "WORLDMAP_INTERLUDE"
                       : previous == GVX_BackgroundState_Interlude_PartyRecap ? "RECAP_INTERLUDE"
                                                                               : "ENTER_INTERLUDE");
            playCamera("WORLD_MAP");
            m_worldMapDisplayed = 1;
            // m_isInInterlude is kept on purpose: chooseState needs it on the next tick and
            // exitLabel when the view is left.
            m_isInPartyRecap = m_isInFriend = 0;
        }
        break;
    case GVX_BackgroundState_Interlude_PartyRecap:
        if (!shown || force || previous == GVX_BackgroundState_WorldMap || previous == GVX_BackgroundState_Friend ||
            previous == GVX_BackgroundState_Interlude)
        {
            playWidget(previous == GVX_BackgroundState_Friend      ? "FRIEND_RECAP"
                       : previous == GVX_BackgroundState_WorldMap ? "WORLDMAP_RECAP"
                       : previous == GVX_BackgroundState_Interlude ? "INTERLUDE_RECAP"
                                                                   : "ENTER_RECAP");
            playCamera("WORLD_MAP");
            m_worldMapDisplayed = 1;
            // Both the interlude and recap flags stay set here, since the recap is recognised only
            // when the two are combined.
            m_isInFriend = 0;
        }
        break;
    case GVX_BackgroundState_Friend:
        if (!shown || force || previous == GVX_BackgroundState_Interlude ||
            previous == GVX_BackgroundState_Interlude_PartyRecap)
        {
            playWidget(previous == GVX_BackgroundState_Interlude                ? "INTERLUDE_FRIEND"
                       : previous == GVX_BackgroundState_Interlude_PartyRecap ? "RECAP_FRIEND"
                                                                               : "ENTER_FRIEND");
            playCamera("WORLD_MAP");
            m_worldMapDisplayed = 1;
            // Friend outranks these two in chooseState, but they are cleared so that they do not
            // linger once the friend view ends.
            m_isInInterlude = m_isInPartyRecap = 0;
        }
        break;
    default:
        break;
    }
    // Stored even when a case played nothing, so the next check compares against the view that was
    // asked for.
    m_currentState = state;
}

// Safe to repeat with the same value: m_outOfClubIsSet lets the bus mix start or stop only on a
// real change.
void QK_GS_GVX_Background::setOutOfClubEffect(int on)
{
    SoundManager* sound = SoundManager::getptr();
    if (const EventBusMix* mix = sound ? SoundManager::findBusMix(StringID(kOutsideTheClubMix)) : nullptr)
    {
        if (on && !m_outOfClubIsSet)
        {
            sound->playBusMix(&mix->m_busMix);
            m_outOfClubIsSet = 1;
            QAN_LOG_INFO("GVX: outside-the-club mix on");
        }
        else if (!on && m_outOfClubIsSet)
        {
            sound->stopBusMix(StringID(kOutsideTheClubMix));
            m_outOfClubIsSet = 0;
            QAN_LOG_INFO("GVX: outside-the-club mix off");
        }
    }
    // Outside the mix test, so the crowd sound follows the request even when the bus mix cannot be
    // found.
    m_needToPlaycrowdSound = on;
    UpdateCrowdSound();
}

// Brings the playing sound in line with m_needToPlaycrowdSound, using the handle as the record of
// whether it runs. Calling it again without a change does nothing.
void QK_GS_GVX_Background::UpdateCrowdSound()
{
    SoundComponent* crowd = m_crowdSoundComponent;
    const Actor* actor = crowd ? crowd->GetActor() : nullptr;
    // The wish stays in m_needToPlaycrowdSound, so returning here only delays the start or stop
    // until a later tick.
    if (!actor || !actor->isPhysicalReady())
        return;
    if (m_needToPlaycrowdSound && m_crowdSoundComponentHandle.isInvalid())
    {
        // If playSound gives back an invalid handle, the sound still counts as stopped and the
        // next tick tries again.
        m_crowdSoundComponentHandle = crowd->playSound(StringID(CrowdId), 0xFFFFFFFFu, nullptr, StringID::Invalid, 1, 0);
        if (!m_crowdSoundComponentHandle.isInvalid())
            QAN_LOG_INFO("GVX: crowd sound on");
    }
    else if (!m_needToPlaycrowdSound && !m_crowdSoundComponentHandle.isInvalid())
    {
        crowd->stopSound(m_crowdSoundComponentHandle, 0);
        // Without this the handle would still look like a running sound and the crowd could not be
        // started again.
        m_crowdSoundComponentHandle.invalidate();
        QAN_LOG_INFO("GVX: crowd sound off");
    }
}

void QK_GS_GVX_Background::UpdateVantor(f32)
{
    const UITextBox* box = vantorBox();
    // Any other scroll type means a ticker is still under way, and its text must not be replaced.
    if (box && box->m_textArea.getScrollType() == TEXT_AUTOSCROLL_NONE)
        SetNewVantor();
}

// Each message has its own condition and most also a percent draw, so the set differs from call to
// call and may be empty. Counts of 0 or 1 are left out throughout.
void QK_GS_GVX_Background::collectVantorMessages(vector<String8>& messages, map<String8, String8>& tags)
{
    QK_Playlist* playlist = QK_Playlist::getptr();
    GVX* module = GVX::getRunning();
    if (!playlist)
        return;
    const u32 players = playlist->getNbConnectedPlayers();
    auto add = [&messages](u32 id) { messages.push_back(gvxBackgroundText(id)); };
    if (players > 1 && gvxBackgroundChance(100))
    {
        add(8722);
        tags[String8("GVX_NUMBERPLAYERINGVX")] = gvxBackgroundFigure(players);
    }
    const u64 total = playlist->vantor_GetNbTotalStars();
    if (!m_vantor_StarsCollectedWhileAway && playlist->hasVantorInfo())
    {
        const u64 lastSeen = module ? module->m_lastNbTotalStars : 0;
        // Example: with 10 stars last seen, a total of 12 announces 2, while 11 announces nothing.
        // The test also keeps the subtraction from wrapping below zero. Without a module the
        // comparison starts from 0.
        if (total > lastSeen + 1)
        {
            add(8718);
            tags[String8("GVX_NUMBERSTARS_Absence")] = gvxBackgroundFigure(total - lastSeen);
        }
        // Set even when the gain was too small to announce, so the comparison is made once, as
        // soon as the world figures are there.
        m_vantor_StarsCollectedWhileAway = 1;
    }
    const u64 unlocked = playlist->getUnlockedSongId();
    // Both 0 and the all-ones id are treated as no song, so neither reaches the database lookup.
    if (playlist->hasUnlockData() && unlocked != 0 && unlocked != ~u64(0))
    {
        const QK_SongDatabase* songs = QK_SongDatabase::getptr();
        const QK_SongDatabaseEntry* entry = songs ? songs->getSongEntry(unlocked, SongGameMode_Max, SongVersion_Any) : nullptr;
        const QK_SongDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
        if (desc && gvxBackgroundChance(65))
        {
            add(8706);
            tags[String8("GVX_SONGUNLOCKED")] = gvxBackgroundWord(desc->m_title);
            tags[String8("GVX_ARTISTUNLOCKED")] = gvxBackgroundWord(desc->m_artist);
        }
    }
    if (playlist->isInHappyHour() && gvxBackgroundChance(100))
        add(8789);
    const u64 own = playlist->hasUnlockData() ? playlist->getNbStarsNew() : playlist->getNbStarsCurrent();
    // At least two stars must be missing: 50 needed with 48 owned announces 2, with 49 nothing.
    // The sum is done in 64 bits, and the test guards the subtraction below.
    if (u64(playlist->getNbStarsToNextLevel()) > own + 1 && gvxBackgroundChance(50))
    {
        add(8707);
        tags[String8("GVX_NUMBERSTARS_NEWSONG")] = gvxBackgroundFigure(playlist->getNbStarsToNextLevel() - own);
    }
    if (playlist->hasVantorInfo() && total > 1 && gvxBackgroundChance(75))
    {
        add(8708);
        tags[String8("GVX_NUMBERSTARS_ALREADYREACHED")] = gvxBackgroundFigure(total);
    }
    u32 country = 0, count = 0;
    if (playlist->vantor_GetRandCountryNbWeekStars(country, count) && count > 1 && gvxBackgroundChance(40))
    {
        add(8753);
        tags[String8("GVX_COUNTRY")] = gvxBackgroundWord(QK_UIPage_Country_Choice::getLocalizedCountry(country));
        tags[String8("GVX_NUMBERSTARSWEEK_COUNTRY")] = gvxBackgroundFigure(count);
    }
    const QK_Playlist_Data* data = playlist->getPlaylistData();
    const u32 weekly = data ? data->m_vantorDataResult.m_weeklyStarCount : 0;
    if (weekly > 1 && gvxBackgroundChance(25))
    {
        add(8720);
        tags[String8("GVX_NUMBERSTARSWEEK_COMMUNITY")] = gvxBackgroundFigure(weekly);
    }
    // Each tip is drawn separately, so anything from none to all four can join one ticker.
    for (const vector<LocalisationId>* tips : {&m_tipsList, &m_tipsList_Specific})
        for (const LocalisationId& id : *tips)
            if (gvxBackgroundChance(60))
                add(id.value);
    if (players > 1 && playlist->vantor_GetRandCountryNbPlayers(country, count))
    {
        // The country's figure may not exceed the connected players announced above: 12 reported
        // with 8 connected shows 8.
        const u32 capped = std::min(count, players);
        if (capped > 1 && gvxBackgroundChance(100))
        {
            add(8724);
            tags[String8("GVX_COUNTRY")] = gvxBackgroundWord(QK_UIPage_Country_Choice::getLocalizedCountry(country));
            tags[String8("GVX_PLAYERSBYCOUNTRY")] = gvxBackgroundFigure(capped);
        }
    }
}

// Reorders the caller's vector in place. An empty vector gives an empty string, and a single
// message is returned without any draw.
String8 QK_GS_GVX_Background::composeVantor(vector<String8>& messages)
{
    const u32 total = messages.size();
    for (u32 i = 0, n = total; n > 1; ++i, --n)
    {
        // Slot i is filled from the n messages not yet placed, itself included. With 3 messages,
        // slot 0 draws among 3 and slot 1 among 2, and the last one stays where it falls.
        const u32 j = i + Seeder::GetUnseededU32(0, n);
        // A draw equal to n would point past the end on the first slot and on later ones alike, so
        // it leaves the slot unchanged.
        if (j != i && j < total)
        {
            const String8 kept = messages[i];
            messages[i] = messages[j];
            messages[j] = kept;
        }
    }
    std::string text;
    for (u32 i = 0; i < total; ++i)
    {
        if (i)
            text.append(32, ' ');
        text += messages[i].cStr();
    }
    return String8(text.c_str());
}

void QK_GS_GVX_Background::SetNewVantor()
{
    UITextBox* box = vantorBox();
    if (!box)
        return;
    // Hidden before the early returns, so a finished ticker disappears when there is nothing new.
    // Those returns leave the scroll type alone, so UpdateVantor tries again on the next tick.
    box->setIsVisible(0);
    const QK_Playlist* playlist = QK_Playlist::getptr();
    if (!playlist || !playlist->hasPlaylist())
        return;
    vector<String8> messages;
    map<String8, String8> tags;
    collectVantorMessages(messages, tags);
    if (messages.size() == 0)
        return;
    // The text goes in with its tags, and their values are inserted afterwards, so one value
    // serves each message that uses the tag.
    box->setText(composeVantor(messages), 0);
    FontTextArea& area = box->m_textArea;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        area.insertTextValue(it->first, it->second);
    box->setIsVisible(1);
    scrollTickerOnceFromTheRight(area);
    QAN_LOG_INFO("GVX: ticker with %u messages", messages.size());
}

} // namespace QAN
