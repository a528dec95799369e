#pragma once

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_FlagClient.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoData.h"
#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"

namespace QAN
{

class QK_AvatarContainer;
class VexoComponent;

// The big card of a dancer picked on the floor's map: online level, account
// and player names, horoscope style, flag, avatar, a mark for video-channel
// players, the dancer's looping clip when the service gave one, and up to
// two buttons (add as friend; join, or create for oneself). The card shows
// one picto at a time; showing another replaces the content in place.
class QK_GVX_DancerCardComponent : public QK_UIWidgetGroupMenu, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GVX_DancerCardComponent, QK_UIWidgetGroupMenu)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 LOCID_FRIENDS_ADD = 8577;
    static constexpr u32 LOCID_FRIENDS_JOIN = 8576;
    static constexpr u32 LOCID_FRIENDS_CREATE = 8704;
    static constexpr u32 LOCID_ONLINESCORE_MAX = 8715;
    static constexpr u32 LOCID_GVX_ONLINELEVEL_LABEL = 8716;
    // Clip addresses come from the service: longer ones are refused.
    static constexpr u32 s_maxClipUrlLength = 1024;

    QK_GVX_DancerCardComponent();
    ~QK_GVX_DancerCardComponent() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onActorLoaded(HotReloadType hotReload) override;
    void onStartDestroy() override;
    void onBecomeInactive() override;
    void playUITapeLabel(const String8& label, bool onBrick) override;
    void onElementsReady() override;
    bool hasCursorOver(unsigned int player) const override;
    void assetNotify(const QK_MenuAsset* asset) override;

    void displayDancerCard(const QK_GVX_PlayerPicto* picto, QK_GVX_WorldMapType type);
    void hideDancerCard(int immediate);
    bool isDisplayed() const { return m_currentPlayerPicto != nullptr; }
    QK_UIWidgetGroupMenu* getLeftButton() const;
    QK_UIWidgetGroupMenu* getRightButton() const;
    void hideButtons();
    void displayHoroscope(int style);
    void loadFlagAsset(int country) { m_flag.load(country); }
    void unloadFlagAsset() { m_flag.unload(); }

    // The clip address a card may stream: https, to a host the content
    // policy allows, at most s_maxClipUrlLength characters; else empty.
    static String8 playableClipUrl(const String8& url);

    const QK_GVX_PlayerPicto* getCurrentPlayerPicto() const { return m_currentPlayerPicto; }

    QK_AvatarContainer* m_WDG_AvatarContainer = nullptr;
    const QK_GVX_PlayerPicto* m_currentPlayerPicto = nullptr;
    QK_GVX_FlagClient m_flag{this, this, "PlayerCountry"};
    int m_offlineFlagDisplayed = 0;
    int m_needToActiveLeftBtn = 0;
    int m_needToActiveRightBtn = 0;
    VexoComponent* m_VexoComponent = nullptr;
    int m_IsStreamingVideo = 0;
    int m_displayVideo = 0;
    int m_displayBuffering = 1;
    int m_autoLoop = 1;

private:
    void showButtons(const QK_GVX_PlayerPicto& picto, QK_GVX_WorldMapType type);
    void showAvatar(const QK_GVX_PlayerPicto& picto);
    void updateVideo();
    void stopVideo();
};

class QK_GVX_DancerCardComponent_Template : public QK_UIWidgetGroupMenu_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GVX_DancerCardComponent_Template, QK_UIWidgetGroupMenu_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_GVX_DancerCardComponent::GetClassCRCStatic(); }
};

} // namespace QAN
