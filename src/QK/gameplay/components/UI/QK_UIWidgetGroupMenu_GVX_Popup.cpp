/*
 * Runs a timed popup that closes when its time is up or when player 0 skips it. DisplayPopup()
 * enables the widget and starts the timer, Update() counts it down, and both ways of closing end
 * in HidePopup(). Opening and closing are broadcast to the game modules. The player recap panels
 * are filled by a separate call and reset whenever the popup is hidden or becomes inactive.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_GVX_Popup.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModule_Gameplay_GVX.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/actors/managers/UIMenuManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_GVX_Popup)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_GVX_Popup, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_GVX_Popup_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_GVX_Popup_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_GVX_Popup();
}

namespace
{

// The position in this table is also the player index used to fill the panel.
const char* const kRecapPanels[QK_UIWidgetGroupMenu_GVX_Popup::RECAP_PANELS] = {"Player_1", "Player_2", "Player_3",
                                                                                 "Player_4"};

void broadcast(const StringID& tag)
{
    QK_UIEventBase event(tag, String8(), ObjectRef());
    QK_GameModulesManager::broadcastToModules(event);
}

} // namespace

QK_UIWidgetGroupMenu_GVX_Popup::QK_UIWidgetGroupMenu_GVX_Popup()
{
    // Hidden until shown.
    m_defaultStateID = ST_Disabled;
    m_enabled = false;
}

void QK_UIWidgetGroupMenu_GVX_Popup::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    // Only the settings are serialized here; m_duration and m_timer belong to a single showing and
    // are set by DisplayPopup().
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
    QAN_SERIALIZE_MEMBER(m_defaultDuration);
    QAN_SERIALIZE_MEMBER(m_minDuration);
    QAN_SERIALIZE_MEMBER(m_skippable);
}

void QK_UIWidgetGroupMenu_GVX_Popup::DisplayPopup(f32 duration)
{
    setEnable(true);
    // DEFAULT_DURATION is a marker that selects the serialized duration. m_duration keeps the full
    // length so that receiveInput() can work out the elapsed time. A call while the popup is shown
    // restarts the full time and broadcasts the opening again.
    m_duration = duration == DEFAULT_DURATION ? m_defaultDuration : duration;
    m_timer = m_duration;
    broadcast(QK_GameModule_Gameplay_GVX::s_PopupOpen);
}

bool QK_UIWidgetGroupMenu_GVX_Popup::IsDisplayed() const
{
    // Both tests are needed: a skipped popup is disabled with time still left on its timer.
    return m_timer > 0.0f && m_enabled;
}

void QK_UIWidgetGroupMenu_GVX_Popup::HidePopup()
{
    // A popup never shown tells nobody it closed.
    if (m_enabled)
    {
        setEnable(false);
        broadcast(QK_GameModule_Gameplay_GVX::s_PopupClose);
    }
    // Runs even when the popup was not enabled, so panels filled without a showing are reset too.
    disableAllPlayerRecapElements();
}

void QK_UIWidgetGroupMenu_GVX_Popup::updateCountdown(f32 dt)
{
    if (m_enabled)
    {
        if (m_timer > 0.0f)
        {
            m_timer -= dt;
            // With 1 second and steps of 0.5, the second update reaches exactly 0 and closes the
            // popup.
            if (m_timer <= 0.0f)
            {
                // Set before hiding, so modules that receive the close broadcast already find
                // IsDisplayed() false.
                m_timer = -1.0f;
                HidePopup();
            }
        }
        else
        {
            // Enabled by other means than DisplayPopup: nothing to count.
            HidePopup();
        }
    }
    QK_UIWidgetGroupMenu::Update(dt);
}

void QK_UIWidgetGroupMenu_GVX_Popup::Update(f32 dt)
{
    updateCountdown(dt);
}

void QK_UIWidgetGroupMenu_GVX_Popup::receiveInput(unsigned int player, const StringID& action, PadType /*pad*/)
{
    // No press or release states: validation by player 0 may only skip it.
    if (!m_skippable || action.getId() != UIMenuManager::s_MenuConfirm || player != 0 || !m_enabled)
        return;
    // The elapsed time must exceed the minimum: with a duration of 5 and a minimum of 2, a timer
    // at 3 is still too early, while 2.9 closes the popup.
    if (m_duration - m_timer > m_minDuration)
        HidePopup();
}

void QK_UIWidgetGroupMenu_GVX_Popup::onBecomeInactive()
{
    QK_UIWidgetGroupMenu::onBecomeInactive();
    disableAllPlayerRecapElements();
}

void QK_UIWidgetGroupMenu_GVX_Popup::initPlayerRecapElement(const String8& flag, unsigned int playerIndex)
{
    QK_GameManager* game = QK_GameManager::getptr();
    // Must come before getPlayerByIndex() below, which needs a valid index.
    if (!game || playerIndex >= game->getPlayerCount())
        return;
    Actor* element = getElementByFlag(flag);
    QK_PlayerRecapComponent* recap = element ? element->GetComponent<QK_PlayerRecapComponent>() : nullptr;
    const QK_Player& player = game->getPlayerByIndex(playerIndex);
    // A panel whose player is not in the game is left untouched.
    if (!recap || player.m_state != QK_Player::PLAYER_INGAME)
        return;
    recap->setFromGVX();
    recap->setPlayerID(player.m_playerId);
}

void QK_UIWidgetGroupMenu_GVX_Popup::initAllPlayerRecapElements()
{
    for (u32 i = 0; i < RECAP_PANELS; ++i)
        initPlayerRecapElement(String8(kRecapPanels[i]), i);
}

void QK_UIWidgetGroupMenu_GVX_Popup::disablePlayerRecapElement(const String8& flag)
{
    Actor* element = getElementByFlag(flag);
    // No player is looked up here, so a panel is reset even if its player has left since it was
    // filled.
    if (QK_PlayerRecapComponent* recap = element ? element->GetComponent<QK_PlayerRecapComponent>() : nullptr)
        recap->resetPlayerRecapComponent();
}

void QK_UIWidgetGroupMenu_GVX_Popup::disableAllPlayerRecapElements()
{
    for (const char* flag : kRecapPanels)
        disablePlayerRecapElement(String8(flag));
}

} // namespace QAN
