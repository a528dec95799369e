#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_FlagClient.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoData.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/math/spline.h"

namespace QAN
{

class QK_AvatarContainer;
class QK_GVX_DancerCardComponent;
class QK_GVX_PlayerPictoComponent;
class QK_MenuAsset;

enum PlayerPictoAnimationState : u32
{
    QK_GVX_PlayerPicto_Anim_None = 0,
    QK_GVX_PlayerPicto_Anim_Waiting = 1,
    QK_GVX_PlayerPicto_Anim_Appear = 2,
    QK_GVX_PlayerPicto_Anim_Score = 3,
    QK_GVX_PlayerPicto_Anim_GlobalRank = 4,
    QK_GVX_PlayerPicto_Anim_Ready = 5,
    QK_GVX_PlayerPicto_Anim_Disappear = 6,
    QK_GVX_PlayerPicto_Anim_Loading = 7,
    QK_GVX_PlayerPicto_Anim_StateNb = 8,
};

enum PlayerPictoAnimationDancerCardState : u32
{
    QK_GVX_PlayerPicto_Anim_DancerCard_None = 0,
    QK_GVX_PlayerPicto_Anim_DancerCard_From = 1,
    QK_GVX_PlayerPicto_Anim_DancerCard_To = 2,
    QK_GVX_PlayerPicto_Anim_DancerCard_StateNb = 3,
};

enum PlayerPictoHaloType : s32
{
    QK_GVX_PlayerPictoHaloType_None = -1,
    QK_GVX_PlayerPictoHaloType_HighLighten = 4,
    QK_GVX_PlayerPictoHaloType_Local = 5,
    QK_GVX_PlayerPictoHaloType_Friend = 6,
    QK_GVX_PlayerPictoHaloType_FriendOffline = 7,
};

// One dancer on the floor's map: avatar, name, badge, score and rank, halo
// and crown. The picto component lends it a dancer's record; the widget
// fills itself, waits for its avatar and its country's flag, appears when
// the component says and, after a session, counts the score up and then
// shows the new online score.
class QK_UIWidgetGroupMenu_PlayerPicto : public QK_UIWidgetGroupMenu, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_PlayerPicto, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_PLAYER_ME = 9673;
    static constexpr u32 LOCID_PLAYERRANK = 8692;
    static constexpr u32 LOCID_ONLINESCORE_MAX = 8715;
    static constexpr u32 LOCID_ONLINESCORE_NEWPOINTS = 8717;
    // Online scores from this one up read as the "max" text.
    static constexpr u32 s_maxOnlineScore = 1000;
    static constexpr u32 s_hiddenSprite = 0xFFFFFFFFu;

    QK_UIWidgetGroupMenu_PlayerPicto();
    ~QK_UIWidgetGroupMenu_PlayerPicto() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onBecomeInactive() override;
    void setEnable(bool enable) override;
    void setAbsolutePosition(const Vec2d& pos, bool setInitial) override;
    void checkCursorPosition(unsigned int player, Vec3d pos) override;
    void receiveInput(unsigned int player, const StringID& action, PadType pad) override;
    void changeState(EWidgetStateID id) override;
    void onStartDestroy() override;
    // The flag arrived: it goes on the element "PlayerCountry".
    void assetNotify(const QK_MenuAsset* asset) override;

    // Asks the menu assets for a country's flag (none for a country without
    // one); the picto waits in Loading until it has arrived.
    void loadFlagAsset(int country);
    // Releases the flag, arrived or still on its way, and forgets it.
    void unloadFlagAsset();

    virtual void updateAnimations(f32 dt);
    virtual void setPlayerPicto(QK_GVX_PlayerPicto* picto, QK_GVX_WorldMapType type,
                                QK_GVX_PlayerPictoComponent* pool);

    void enablePlayerHalo(int on);
    s32 getPlayerHalo() const;
    bool tryWakeUp(f64 now);
    bool isWaiting() const;
    bool isReady() const { return m_animationStatus == QK_GVX_PlayerPicto_Anim_Ready; }
    void setSpriteIndex(const String8& flag, u32 index);
    bool increaseScore(f32 dt);
    void setKeepHighlighten(int on);
    // The picto slides to the middle of the screen under the dancer card
    // (To) or back to where it stood (From); the card follows it.
    void playDancerCardAnim(PlayerPictoAnimationDancerCardState state, QK_GVX_DancerCardComponent* card);
    void updateDancerCardAnimation(f32 dt);
    // The text an online score reads as: "max" from 1000 up, else three digits.
    void showOnlineScore(u32 score);

    const QK_GVX_PlayerPicto* getPlayerPicto() const { return m_currentPlayerPicto; }
    PlayerPictoAnimationState getAnimationStatus() const { return m_animationStatus; }
    EWidgetStateID getCurrentStateID() const;

    QK_AvatarContainer* m_WDG_AvatarContainer = nullptr;
    QK_GVX_PlayerPicto* m_currentPlayerPicto = nullptr;
    QK_GVX_PlayerPictoComponent* m_playerPictoComponent = nullptr;
    f32 m_playerScoreDisplayed = 0.0f;
    u32 m_playerGlobalRankDisplayed = 0;
    PlayerPictoAnimationState m_animationStatus = QK_GVX_PlayerPicto_Anim_None;
    QK_GVX_WorldMapType m_worldMapType = QK_GVX_WorldMap_Classic;
    int m_avatarOffsetSetted = 0;
    int m_bKeepHighlighten = 0;
    EWidgetStateID m_keepHighlightenPendingState = ST_Enabled;
    PlayerPictoAnimationDancerCardState m_animDancerCardState = QK_GVX_PlayerPicto_Anim_DancerCard_None;
    f32 m_animDancerCardTime = 0.0f;
    Vec2d m_animDancerCardOriginPos = Vec2d(0.0f, 0.0f);
    int m_animDancerCardOriginSet = 0;
    QK_GVX_DancerCardComponent* m_dancerCardComponent = nullptr;
    int m_dancerCardDisplayed = 0;
    bool m_avatarRequested = false;
    QK_GVX_FlagClient m_flag{this, this, "PlayerCountry"};

private:
    void forgetRecord();
};

class QK_UIWidgetGroupMenu_PlayerPicto_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_PlayerPicto_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_PlayerPicto::GetClassCRCStatic(); }

    // The easing of the slide towards the dancer card.
    Spline m_dancerCardTranslationCurve;
};

} // namespace QAN
