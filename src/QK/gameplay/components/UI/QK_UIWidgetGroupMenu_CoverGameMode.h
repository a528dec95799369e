#pragma once

#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"

namespace QAN
{

class QK_MenuAsset;
class QK_SongDatabaseEntry;
class TRCMessage_Base;

// A game mode's cover in the main carousel (on-stage, battle, mash-up): bound
// to a mode, it draws one song available in that mode from the shared
// seeder, shows its texts, picture and the mode's name, previews it when
// highlighted, and on validation makes the mode's module and that song the
// game's current ones before following its connection. In the fitness free
// mode, battle and party-master first ask the player to leave it.
class QK_UIWidgetGroupMenu_CoverGameMode : public QK_UIWidgetGroupMenu_Cover, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverGameMode, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupMenu_CoverGameMode() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onElementsReady() override;
    void onStartDestroy() override;
    void triggerTransition(EWidgetStateID source, EWidgetStateID target) override;
    void triggerValidate(unsigned int player) override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // The game-mode flags of the song query for `mode`; 0 for a mode no
    // cover offers.
    static u32 modeFlags(SongGameMode mode);
    // The module a validated cover starts; EGameModule_Max for none.
    static EGameModule moduleFor(SongGameMode mode);

    void setAssociatedData(SongGameMode mode);
    void releaseAssociatedData();
    void updateStarState();
    void patch(const QK_MenuAsset* asset);
    // Leaves the fitness free mode, then validates for the remembered player.
    void configureGameManager();
    static void onClosePopUpCoverGameMode(const StringID& id, TRCMessage_Base* message, void* cover);

    SongGameMode m_gameMode = SongGameMode_Max;
    QK_MenuAsset* m_menuAssetCover = nullptr;
    Actor* m_targetCover = nullptr;
    QK_SongDatabaseEntry* m_songEntry = nullptr;
    EGameModule m_moduleToActivtate = EGameModule_Max;
    u32 m_playerTrigger = 0;
    s32 m_isNew = 0;

private:
    void showDefault(const char* name);
    void releaseCoverAsset();
    // The game manager takes the mode and the song, then the connection.
    void startMode(unsigned int player);
};

class QK_UIWidgetGroupMenu_CoverGameMode_Template : public QK_UIWidgetGroupMenu_Cover_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverGameMode_Template, QK_UIWidgetGroupMenu_Cover_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverGameMode::GetClassCRCStatic(); }
};

} // namespace QAN
