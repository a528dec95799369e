/*
 * Gives the start button its five states and replaces two of them: Highlighted validates on the
 * press itself, and Selected only leads back to rest. Update is the second way out of Selected,
 * taken when none of the widget's tapes is playing any more, so the button recovers even if no
 * release arrives.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyStart.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/tapes/TapePlayer.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_LobbyStart)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_LobbyStart_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_LobbyStart, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_LobbyStart_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_LobbyStart_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_LobbyStart();
}

QK_UIWidgetGroupMenu_LobbyStart::~QK_UIWidgetGroupMenu_LobbyStart() = default;

void QK_UIWidgetGroupMenu_LobbyStart::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu_ChangePage);
}

void QK_UIWidgetGroupMenu_LobbyStart::createStates()
{
    m_states.reserve(5);
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Enabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_LobbyStart_Highlighted(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Disabled(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_Generic_Focused(this));
    m_states.push_back(new (MemoryId::mId_UI) QK_UIWidgetState_LobbyStart_Selected(this));
}

void QK_UIWidgetGroupMenu_LobbyStart::Update(f32 dt)
{
    QK_UIWidgetGroupMenu_ChangePage::Update(dt);
    const QK_UIWidgetState* state = getCurrentState();
    // In the other states the tapes are of no interest, and the button must not be pushed back to
    // Enabled.
    if (!state || state->m_ID != ST_Selected)
        return;
    vector<TapePlayer*> players;
    if (const TapeCase_Component* tapes = getTapeCase())
        tapes->getTapePlayers(players);
    // One playing tape is enough to stay Selected. With no tape case or no tape players the list
    // is empty and the button returns to rest on this update.
    for (const TapePlayer* player : players)
        if (player && player->isPlaying())
            return;
    returnToEnabled(0);
}

void QK_UIWidgetState_LobbyStart_Highlighted::receive(EUIWigdetExtTrigger trigger, unsigned int player)
{
    if (!m_owner)
        return;
    if (trigger == ExtTrigger_Press)
    {
        // The state changes before the validation, so whatever triggerValidate sets off already
        // finds the button Selected.
        m_owner->changeState(ST_Selected);
        m_owner->triggerValidate(player);
    }
    else if (trigger == ExtTrigger_CursorOut || trigger == ExtTrigger_FocusOut || trigger == ExtTrigger_Reset)
        m_owner->changeState(ST_Enabled);
}

void QK_UIWidgetState_LobbyStart_Selected::receive(EUIWigdetExtTrigger trigger, unsigned int /*player*/)
{
    if (!m_owner)
        return;
    if (trigger == ExtTrigger_Release || trigger == ExtTrigger_CursorOut || trigger == ExtTrigger_Reset)
    {
        // Selected is left through Highlighted, so both transitions run in turn. Nothing is
        // validated, since the press already did that.
        m_owner->changeState(ST_Highlighted);
        m_owner->changeState(ST_Enabled);
    }
}

} // namespace QAN
