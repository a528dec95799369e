#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Player.h"

#include "QK/gameplay/Managers/QK_GameManager.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/sound/SoundDictionary.h"
#include "engine/tapes/components/TapeCase_Component.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Player, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupHUD_Player_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Player)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupHUD_Player_Template)

ActorComponent* QK_UIWidgetGroupHUD_Player_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupHUD_Player();
}

namespace QK_UIWidgetGroupHUD_PlayerImpl
{
TapeCase_Component* tapeCaseOf(const ActorComponent& component)
{
    const Actor* actor = component.GetActor();
    return actor ? actor->GetComponent<TapeCase_Component>() : nullptr;
}
} // namespace QK_UIWidgetGroupHUD_PlayerImpl

void QK_UIWidgetGroupHUD_Player::playUITapeLabel(const String8& label, int /*flag*/)
{
    if (m_labelHistory.size() >= LABEL_HISTORY)
        m_labelHistory.erase(m_labelHistory.begin());
    m_labelHistory.push_back(label);
    if (TapeCase_Component* tapes = QK_UIWidgetGroupHUD_PlayerImpl::tapeCaseOf(*this))
        tapes->play(label);
}

void QK_UIWidgetGroupHUD_Player::stopUITapeLabel(const String8& label)
{
    if (TapeCase_Component* tapes = QK_UIWidgetGroupHUD_PlayerImpl::tapeCaseOf(*this))
        tapes->stop(label);
}

bool QK_UIWidgetGroupHUD_Player::isPlayingUITapeLabel(const String8& label) const
{
    const TapeCase_Component* tapes = QK_UIWidgetGroupHUD_PlayerImpl::tapeCaseOf(*this);
    return tapes && tapes->isPlaying(label);
}

void QK_UIWidgetGroupHUD_Player::routeLabelSound(const String8& label)
{
    TapeCase_Component* tapes = QK_UIWidgetGroupHUD_PlayerImpl::tapeCaseOf(*this);
    QK_GameManager* game = QK_GameManager::getptr();
    if (tapes && game)
        game->useSoundDictionnary(SoundChannel_OwnerController, m_playerId, tapes->getTapePlayer(label));
}

void QK_UIWidgetGroupHUD_Player::winTheLead()
{
    playUITapeLabel(String8("HUD_LEADER_STOP"), 0);
    const String8 get("HUD_LEADER_GET");
    playUITapeLabel(get, 0);
    routeLabelSound(get);
}

void QK_UIWidgetGroupHUD_Player::winningTheLead(int on)
{
    playUITapeLabel(String8(on ? "HUD_LEADER_GETTING" : "HUD_LEADER_STOP"), 0);
}

void QK_UIWidgetGroupHUD_Player::loseTheLead()
{
    playUITapeLabel(String8("HUD_LEADER_LOSE"), 0);
}

void QK_UIWidgetGroupHUD_Player::playIngameJoinSound()
{
    static const char* const labels[PLAYER_MAX] = {"HUD_JOIN_PLAYER_01", "HUD_JOIN_PLAYER_02", "HUD_JOIN_PLAYER_03",
                                                   "HUD_JOIN_PLAYER_04"};
    if (!QK_UIWidgetGroupHUD_PlayerImpl::tapeCaseOf(*this) || m_playerId < PLAYER_0 || m_playerId >= PLAYER_MAX)
        return;
    const String8 label(labels[m_playerId]);
    playUITapeLabel(label, 0);
    routeLabelSound(label);
}

} // namespace QAN
