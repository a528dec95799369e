/*
 * Shows who sits in one lobby slot, with m_curPlayerID as the shared state: PLAYER_NONE means a
 * free slot, and setName and onEvent both decide from it. activateSlot and deactivateSlot change
 * it, play the matching tapes and attach or detach the slot's avatar anchor. Between
 * onBecomeActive and onBecomeInactive the widget is registered for dancercard and avatar changes,
 * which refresh a taken slot.
 */
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_LobbyPlayer.h"

#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/Managers/QK_AvatarManager.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/strings/LocalisationId.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Managers/PadRumbleManager.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_LobbyPlayer)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_LobbyPlayer_Template)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_LobbyPlayer, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_LobbyPlayer_Template, mId_Serialization)

ActorComponent* QK_UIWidgetGroupMenu_LobbyPlayer_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_LobbyPlayer();
}

QK_UIWidgetGroupMenu_LobbyPlayer::~QK_UIWidgetGroupMenu_LobbyPlayer() = default;

void QK_UIWidgetGroupMenu_LobbyPlayer::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIWidgetGroupMenu);
    // The enum goes through a plain integer so that a value read from data can be range-checked
    // before it is cast back. When writing, the function stops after the member and leaves
    // m_lobbyPlayer untouched.
    s32 slot = s32(m_lobbyPlayer);
    QAN_SERIALIZE_MEMBER(slot);
    if (!serializer->isReading())
        return;
    if (slot < 0 || slot >= s32(LobbyPlayer_Count))
    {
        serializer->rejectValue("lobby player slot outside 0..3");
        // A bad slot is reported and falls back to the left one, so m_lobbyPlayer stays within 0
        // to 3 after a read: 4 or -1 both become 0.
        slot = LobbyPlayer_Left;
    }
    m_lobbyPlayer = eLobbyPlayer(slot);
}

// Registers or unregisters both event types from one list, so the two directions cannot drift
// apart. Without a module manager it does nothing.
void QK_UIWidgetGroupMenu_LobbyPlayer::listen(bool on)
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    for (u32 crc : {QK_UIEventRefreshDancercard::GetClassCRCStatic(), QK_UIEventChangeAvatar::GetClassCRCStatic()})
    {
        if (on)
            modules->registerEvent(crc, this);
        else
            modules->unregisterEvent(crc, this);
    }
}

QK_AvatarAnchor* QK_UIWidgetGroupMenu_LobbyPlayer::anchor() const
{
    return QK_AvatarAnchor::ofWidget(this);
}

void QK_UIWidgetGroupMenu_LobbyPlayer::onBecomeActive()
{
    QK_UIWidgetGroupMenu::onBecomeActive();
    playUITapeLabel(String8("DEVICE_NINTENDO"), false);
    disable();
    listen(true);
}

void QK_UIWidgetGroupMenu_LobbyPlayer::onBecomeInactive()
{
    // Events are cut off first, so that none of the two registered kinds restarts a tape while the
    // slot is being closed.
    listen(false);
    disable();
    if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
        if (const QK_AvatarAnchor* a = anchor())
            avatars->unregisterAnchor(a);
    QK_UIWidgetGroupMenu::onBecomeInactive();
}

void QK_UIWidgetGroupMenu_LobbyPlayer::onElementsReady()
{
    QK_UIWidgetGroupMenu::onElementsReady();
    // A fresh set of elements starts as a free slot, and the id has to be cleared before setName
    // picks the text.
    m_curPlayerID = PLAYER_NONE;
    setName();
}

void QK_UIWidgetGroupMenu_LobbyPlayer::activateSlot(QK_PlayerId player)
{
    enable();
    QK_GameManager* game = QK_GameManager::getptr();
    const u64 remote = game ? game->getDeviceId(QK_Player::DEVICE_MAIN, player) : QK_Player::NO_DEVICE;
    // Only remotes 0 to 3 have a label. Without a valid one the number tape, name, sound link and
    // rumble are skipped, and m_curPlayerID keeps its value.
    if (remote != QK_Player::NO_DEVICE && remote < 4)
    {
        // Set before setName below, which reads it to find the player's dancercard.
        m_curPlayerID = player;
        String8 label;
        // Remotes count from 0 but the labels from 1: remote 2 plays "IS_PLAYER_3".
        label.setTextFormat("IS_PLAYER_%d", int(remote) + 1);
        playUITapeLabel(label, false);
        setName();
        // Ties the sounds of the label's tape to this player's own controller channel.
        if (TapeCase_Component* tapes = getTapeCase(); tapes && game)
            game->useSoundDictionnary(SoundChannel_OwnerController, player, tapes->getTapePlayer(label));
        if (PadRumbleManager* rumble = PadRumbleManager::s_instance)
            rumble->startRumble(StringID("MediumMedium"), u32(remote));
    }
    if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
        if (const QK_AvatarAnchor* a = anchor())
            avatars->registerAnchor(player, a);
}

void QK_UIWidgetGroupMenu_LobbyPlayer::deactivateSlot()
{
    disable();
    // Cleared before setName, which then puts the free slot text back.
    m_curPlayerID = PLAYER_NONE;
    if (QK_AvatarManager* avatars = QK_AvatarManager::getptr())
        if (const QK_AvatarAnchor* a = anchor())
            avatars->unregisterAnchor(a);
    setName();
}

void QK_UIWidgetGroupMenu_LobbyPlayer::setName()
{
    UITextBox* box = GetUITextBox(String8("UI_PLAYER_NAME"));
    if (!box)
        return;
    if (m_curPlayerID == PLAYER_NONE)
    {
        box->setLoc(LocalisationId(s_freeSlotText));
        return;
    }
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(m_curPlayerID) : nullptr;
    // A player is found only through a game manager, so testing player also covers game here. A
    // missing player or card leads to a blank name, not to the free slot text.
    const QK_Dancercard* card = player ? game->getDancercard(player->m_dancercardID) : nullptr;
    // The free slot's text is a localised one: the name replaces it, shown
    // as typed.
    box->setText(String8(), 1);
    box->setPlainText(card ? card->m_name : String8(""));
}

void QK_UIWidgetGroupMenu_LobbyPlayer::onEvent(Event* event)
{
    QK_UIWidgetGroupMenu::onEvent(event);
    if (m_curPlayerID == PLAYER_NONE)
        return;
    if (const auto* refresh = DynamicCast<QK_UIEventRefreshDancercard>(event))
    {
        // Every listening slot may get the event, so one meant for another player is dropped here.
        if (refresh->m_playerId != m_curPlayerID)
            return;
        setName();
        playUITapeLabel(String8("AVATAR_SWAP"), false);
    }
    else if (const auto* avatar = DynamicCast<QK_UIEventChangeAvatar>(event))
        if (avatar->m_player == m_curPlayerID)
            playUITapeLabel(String8("AVATAR_SWAP"), false);
}

} // namespace QAN
