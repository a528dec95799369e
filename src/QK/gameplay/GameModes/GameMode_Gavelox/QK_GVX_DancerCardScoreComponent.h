#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_FlagClient.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

class QK_GVX_PlayerPictoComponent;
struct QK_GVX_PlayerPicto;

enum DancerCardScoreAnimationState : u32
{
    QK_GVX_DancerCardScore_Anim_None = 0,
    QK_GVX_DancerCardScore_Anim_Switch = 1,
    QK_GVX_DancerCardScore_Anim_Appear = 2,
    QK_GVX_DancerCardScore_Anim_Score = 3,
    QK_GVX_DancerCardScore_Anim_GlobalRank = 4,
    QK_GVX_DancerCardScore_Anim_Disappear = 5,
};

// The small card of the world ranking beside the selected picto: the
// dancer's name, flag, song score and online level. Shown automatically
// for the local player after a song, it counts the score up from zero,
// then shows the new level and leaves by itself; shown for a picto the
// player steps to, it shows the figures at once and stays. A card asked
// for while the previous one is still leaving waits for it to be gone.
class QK_GVX_DancerCardScoreComponent : public QK_UIWidgetGroupMenu, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GVX_DancerCardScoreComponent, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_ONLINESCORE_MAX = 8715;
    static constexpr u32 LOCID_GVX_ONLINELEVEL_LABEL = 8716;
    static constexpr u32 LOCID_SCORE_LABEL = 8749;
    // The card never comes closer to the screen's top left corner than
    // this, in reference pixels.
    static constexpr f32 s_minX = 190.0f;
    static constexpr f32 s_minY = 240.0f;

    QK_GVX_DancerCardScoreComponent() = default;
    ~QK_GVX_DancerCardScoreComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onStartDestroy() override;
    void onBecomeInactive() override;
    void onElementsReady() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    void displayDancerCard(QK_GVX_PlayerPicto* picto, QK_GVX_PlayerPictoComponent* owner);
    // After a song: the score counts up from zero, then the card leaves.
    void autoDisplayDancerCard(QK_GVX_PlayerPicto* picto, QK_GVX_PlayerPictoComponent* owner);
    void hideDancerCard();
    void updateScoreNumber(u32 score);
    void updateLevelNumber(u32 level);
    // True once the shown score has reached the picto's.
    bool increaseScore(f32 dt);
    void loadFlagAsset(int country) { m_flag.load(country); }
    void unloadFlagAsset() { m_flag.unload(); }

    const QK_GVX_PlayerPicto* getCurrentPlayerPicto() const { return m_currentPlayerPicto; }
    DancerCardScoreAnimationState getAnimationStatus() const { return m_animationStatus; }

    QK_GVX_PlayerPicto* m_currentPlayerPicto = nullptr;
    QK_GVX_PlayerPicto* m_nextPlayerPicto = nullptr;
    QK_GVX_PlayerPictoComponent* m_playerPictoComponent = nullptr;
    DancerCardScoreAnimationState m_animationStatus = QK_GVX_DancerCardScore_Anim_None;
    f32 m_playerScoreDisplayed = 0.0f;
    QK_GVX_FlagClient m_flag{this, this, "BannerFlag"};

private:
    Vec2d offset() const;
};

class QK_GVX_DancerCardScoreComponent_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GVX_DancerCardScoreComponent_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_GVX_DancerCardScoreComponent::GetClassCRCStatic(); }

    // Where the card sits from its picto's widget.
    Vec2d m_offset = Vec2d(0.0f, 0.0f);
};

} // namespace QAN
