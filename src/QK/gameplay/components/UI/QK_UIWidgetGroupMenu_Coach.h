#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

class QK_MenuAsset;
class QK_SongDatabaseEntry;

// A coach of the lobby: the coach's picture and four join slots that show
// the names of the players who chose it. Validating it asks for that coach;
// it follows the game manager's coach orders and tells the page who joined
// or left it.
class QK_UIWidgetGroupMenu_Coach : public QK_UIWidgetGroupMenu, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Coach, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 SLOTS = 4;

    ~QK_UIWidgetGroupMenu_Coach() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void onBecomeActive() override;
    void onBecomeInactive() override;
    void onElementsReady() override;
    void changeState(EWidgetStateID id) override;
    void triggerValidate(unsigned int player) override;
    virtual void setAssociatedCoach(const QK_SongDatabaseEntry* entry);
    void assetNotify(const QK_MenuAsset* asset) override;

    // Join slots a coach opens in a song of that many coaches: 4 shared
    // out, one more for the middle coach of a trio, none from five on.
    static u32 joinSlotsFor(int coaches, QK_CoachId coach);
    void addPlayer(QK_PlayerId player);
    void removePlayer(QK_PlayerId player);
    void clearPlayers();
    void clearAsset();
    void activateSlots(u32 count);
    void setPlayerName(u32 slot, QK_PlayerId player);
    void setDefaultAsset();
    void setLocked(int locked) { m_locked = locked; }
    int getFirstFreePos() const;

    QK_MenuAsset* m_assetCoach = nullptr;
    Actor* m_targetCoach = nullptr;
    QK_CoachId m_coachID = COACH_0;
    QK_PlayerId m_players[SLOTS] = {PLAYER_NONE, PLAYER_NONE, PLAYER_NONE, PLAYER_NONE};
    int m_locked = 0;

private:
    void listen(bool on);
};

class QK_UIWidgetGroupMenu_Coach_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_Coach_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_Coach::GetClassCRCStatic(); }
};

} // namespace QAN
