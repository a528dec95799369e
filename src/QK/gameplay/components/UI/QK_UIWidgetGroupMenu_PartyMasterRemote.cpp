/*
 * Runs one choice of the party master's remote screen: its text, its video and background
 * components, its animation state and the pick it sends. onElementsReady looks up the parts,
 * playAnim moves between states, and getAnimTape chooses the tape by state and by m_songSwitch.
 * triggerValidate broadcasts m_id to the modules, but only while Update has made the input active.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PartyMasterRemote.h"

#include "QK/gameplay/GameModes/GameMode_PartyMaster/QK_GameModuleEvent_PartyMaster.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/LocalisationId.h"
#include "engine/actors/Actor.h"
#include "engine/actors/components/MaterialGraphicComponent.h"
#include "engine/actors/components/VexoTextureGraphicComponent.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_PartyMasterRemote, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_PartyMasterRemote_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_PartyMasterRemote)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_PartyMasterRemote_Template)

ActorComponent* QK_UIWidgetGroupMenu_PartyMasterRemote_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_PartyMasterRemote();
}

void QK_UIWidgetGroupMenu_PartyMasterRemote::Update(f32 dt)
{
    QK_UIWidgetGroupMenu::Update(dt);
    // The input follows the screen's request at once, whatever animation
    // still plays: a pick during the show animation is a pick.
    m_inputActive = m_inputActiveRequest ? 1 : 0;
}

void QK_UIWidgetGroupMenu_PartyMasterRemote::onFinalizeLoad()
{
    QK_UIWidgetGroupMenu::onFinalizeLoad();
    // -1 means no choice is assigned yet, and triggerValidate sends nothing for a negative id.
    m_id = -1;
    m_songSwitch = 0;
}

void QK_UIWidgetGroupMenu_PartyMasterRemote::onStartDestroy()
{
    m_songSwitch = 0;
    m_id = -1;
    QK_UIWidgetGroupMenu::onStartDestroy();
}

void QK_UIWidgetGroupMenu_PartyMasterRemote::onBecomeActive()
{
    clearPlayersOver();
    playAnim(ANIM_INIT);
}

void QK_UIWidgetGroupMenu_PartyMasterRemote::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    updateLocalisedLabel(String8("get_ready"), LocalisationId(GET_READY_TEXT));
    // The state is set without playing a tape, so playAnim(ANIM_INIT) stays silent until another
    // state has been entered.
    m_animationState = ANIM_INIT;
    m_text = GetUITextBox(String8("text"));
    if (m_text)
        m_text->setText(String8(""), 0);
    Actor* video = getElementByFlag(String8("vexo"));
    // The video and background may be absent from the widget; their pointers are then null.
    m_video = video ? video->GetComponent<VexoTextureGraphicComponent>() : nullptr;
    Actor* background = getElementByFlag(String8("bg"));
    m_background = background ? background->GetComponent<MaterialGraphicComponent>() : nullptr;
    m_songSwitch = 0;
    const TapeCase_Component* tapes = getTapeCase();
    const Tape* send = tapes ? tapes->getTape(String8("SEND")) : nullptr;
    // Taken from the plain SEND tape, song mode having just been cleared; -1 records that there is
    // no such tape.
    m_sendAnimDuration = send ? s32(send->getDuration()) / TAPE_TICKS_PER_BEAT : -1;
}

void QK_UIWidgetGroupMenu_PartyMasterRemote::setText(const String8& text)
{
    if (areElementsReady() && m_text)
        m_text->setText(text, 0);
}

String8 QK_UIWidgetGroupMenu_PartyMasterRemote::getAnimTape(EAnimationState state) const
{
    // An empty label tells playAnim that the state is already current, so asking for it twice does
    // not restart its tape.
    if (state == m_animationState)
        return String8();
    // Song mode has its own tapes except for INIT: ANIM_SHOW plays "SHOW" normally and "SHOW_SONG"
    // when m_songSwitch is set.
    const bool song = m_songSwitch != 0;
    switch (state)
    {
    case ANIM_INIT: return String8("INIT");
    case ANIM_SHOW: return String8(song ? "SHOW_SONG" : "SHOW");
    case ANIM_HIDE: return String8(song ? "HIDE_SONG" : "HIDE");
    case ANIM_SELECTED: return String8(song ? "SELECTED_SONG" : "SELECTED");
    case ANIM_SEND: return String8(song ? "SEND_SONG" : "SEND");
    default: return String8();
    }
}

void QK_UIWidgetGroupMenu_PartyMasterRemote::playAnim(EAnimationState state)
{
    // A request made before the elements are ready is dropped, not kept: the state does not change
    // either.
    if (!areElementsReady() || state > ANIM_SEND)
        return;
    const String8 label = getAnimTape(state);
    if (!label.isEmpty())
        playUITapeLabel(label, false);
    // Recorded only after getAnimTape, which compares the request with the previous state; set
    // earlier, it would make every label empty.
    m_animationState = state;
}

void QK_UIWidgetGroupMenu_PartyMasterRemote::triggerValidate(unsigned int player)
{
    QK_UIWidgetGroupMenu::triggerValidate(player);
    // The pick goes to the remote screen's state as the master's input.
    if (player != 0 || !m_inputActive || m_id < 0)
        return;
    QK_GameModuleEvent_PartyMaster_InputChoice pick;
    pick.m_choice = m_id;
    QK_GameModulesManager::broadcastToModules(pick);
}

} // namespace QAN
