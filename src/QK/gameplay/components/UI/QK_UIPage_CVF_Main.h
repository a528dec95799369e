#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntryRefPtrList.h"
#include "QK/gameplay/components/UI/QK_CarouselVideoPreview.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "core/container/map.h"
#include "core/file/URL.h"
#include "engine/actors/ActorRef.h"

namespace QAN
{

class QK_AvatarAnchor;
class QK_MenuAsset;
class QK_UIWidgetGroupMenu_ChangePage_Dancercard;
struct QK_ShopProduct;

// The main menu's song carousel: the home group around the recommended
// song, every available song, shop covers up to a whole group, and the
// game-mode group. It loads the cover pictures outward from the centre,
// tells the shop covers what to show, and hides its home button while the
// home group is centred. A downloadable product's clip plays over its shop
// cover while the cover is highlighted.
class QK_UIPage_CVF_Main : public QK_UIPage_CVF_Base, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Main, QK_UIPage_CVF_Base)
    QAN_DECLARE_CREATION()

public:
    // Shop cover ids below 0: no answer yet, hidden, the entry when offline.
    static constexpr s32 s_shopLoading = -30;
    static constexpr s32 s_shopHidden = -20;
    static constexpr s32 s_shopOffline = -10;
    // Cover pictures asked around the centre at most (plus one).
    static constexpr u32 s_maxCoverToLoad = 50;

    QK_UIPage_CVF_Main();
    ~QK_UIPage_CVF_Main() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // Help lines: validate, navigate, and the remote's line.
    static constexpr u32 s_helpValidate = 9717;
    static constexpr u32 s_helpNavigate = 9718;
    static constexpr u32 s_helpRemote = 9720;

    void Update(f32 dt) override;
    void onEnterBegin() override;
    void onExitBegin() override;
    void onEnterEnd() override;
    void onExitEnd() override;
    bool onButtonChange(const Actor* button, u32 player) override;
    void requestLeft(ECarouselScrollMode mode) override;
    void requestRight(ECarouselScrollMode mode) override;
    void enterHelpWidget() override;
    void onStop(const void* player) override;
    void DPadGoUp() override;
    void DPadGoDown() override;
    void prepareCoverflow() override;
    void unprepareCoverflow() override;
    void buildPool() override;
    void prepareMenuAssets() override;
    void buildCoverList(int param) override;
    void initEnteringCover() override;
    void goLeft(u32 count) override;
    void goRight(u32 count) override;
    void prepareGroup(ECarouselPos group) override;
    void prepareExpand(ECarouselPos group) override;
    void unprepareExpand(ECarouselPos group) override;
    void updateCoverWidgetState(u32 slot) override;
    void setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor) override;
    void cleanCoverSpecificData(u32 slot) override;
    void updateCoversData(ECoverType type) override;
    void initializeCurrentHighlighted() override;
    Actor* getDefaultHighlighted() override;
    // The covers ask for their own pictures.
    void assetNotify(const QK_MenuAsset* /*asset*/) override {}

    void goHome();
    void refreshCoverflow();
    // After the fitness free mode ends or starts: the home covers' children
    // and the page's look (fitness or normal, centred or not) again.
    void refreshVisualState();
    static bool fitnessFreeModeOn();
    QK_MenuAsset* getMenuAssetFromSongID(u64 songId) const;
    void checkShopStatus();
    void setShopCoverDescriptorIndexValues();
    void buildDlcList();
    // The ring from the songs and products gathered: home group, songs, shop
    // covers to a whole group, game-mode group. While a song offers the
    // party master, its mode cover closes the shop covers' group.
    void buildRingFromContent();
    void releaseAllCoverAsset();
    void requestCoverAsset(u32 index);
    void updateMenuAssets(s32 center);
    bool isHomeGroup(ECarouselPos group) const;
    void setHomeButtonIsVorta(int isHome);
    void updateHelpWidget();
    // The dancer-card button shows the first player's card, or invites him
    // to make one while there is none.
    void setDancercardTopRightButton();
    QK_UIWidgetGroupMenu_ChangePage_Dancercard* dancercardButton() const;
    // The button's avatar anchor, given to the avatar manager for the first
    // player while the page is shown: the button stands the player's avatar.
    void registerAvatarAnchor();
    void unregisterAvatarAnchor();
    const QK_AvatarAnchor* m_buttonAvatarAnchor = nullptr;
    ActorRef m_buttonAvatarElement; // the anchor's actor: unregistered only while it lives
    static constexpr const char* s_dancercardButtonFriendly = "ui_menu_top_right_button_wdg@1";
    // The ring indices whose pictures are asked around `center`, in order:
    // the centre, then right and left alternately, the same index never
    // twice in a row, until more than `maxCount` requests were made.
    static void coverAssetWalk(u32 center, u32 ringSize, u32 maxCount, vector<u32>& out);

    // The shop cover's clip.
    QK_CarouselVideoPreview m_videoPreview;

    Actor* m_homeButtonActor = nullptr;
    String8 m_homeButtonFriendly;
    int m_homeButtonIsVorta = 0;
    QK_SongDatabaseEntryRefPtrList m_contentList;
    vector<const QK_ShopProduct*> m_dlcList;
    int m_dlcReady = 0;
    // A song is available in the party master: the ring offers its cover.
    int m_partyMasterOffered = 0;
    map<u64, QK_MenuAsset*> m_menuAssetCovers;
    s32 m_recommendedIndex = -1;
    int m_hasJustEnteredPage = 0;
    int m_hasShopConnectionResult = 0;
    int m_isShopOnline = 0;
    u32 m_currentInputPrior = 0;
    int m_delayPrior = 0;
};

class QK_UIPage_CVF_Main_Template : public QK_UIPage_CVF_Base_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Main_Template, QK_UIPage_CVF_Base_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_CVF_Main::GetClassCRCStatic(); }
};

} // namespace QAN
