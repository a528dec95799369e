#pragma once

#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/components/UI/QK_CarouselVideoPreview.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Base.h"
#include "core/strings/LocalisationId.h"

namespace QAN
{

class QK_UIWidgetGroupMenu;
class QK_UIWidgetGroupMenu_CoverShop;
class QK_UIWidgetGroupMenu_ShopFilter;
class TapePlayer;
class UITextBox;

// How the shop was reached when its carousel was entered.
enum EShopLayout : u32
{
    EShopLayout_Offline = 0,
    EShopLayout_Online = 1,
    EShopLayout_OnlineDown = 2,
    EShopLayout_Max = 3,
};

// The shop's product carousel: one shop cover per product of the current
// filter, headed by an offline cover when the shop cannot be reached, filled
// up to whole groups with empty slots. The filter button steps through the
// five product lists; the ring is built once the shop manager's lists are
// ready, not on entry.
class QK_UIPage_CVF_Shop : public QK_UIPage_CVF_Base
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Shop, QK_UIPage_CVF_Base)
    QAN_DECLARE_CREATION()

public:
    // Texts of an empty list: nothing to sell online, no party map.
    static constexpr u32 s_noContentText = 10023;
    static constexpr u32 s_noPartyMapText = 10022;
    static constexpr u32 s_helpValidate = 9717;
    static constexpr u32 s_helpNavigate = 9718;
    static constexpr u32 s_helpRemote = 9720;

    QK_UIPage_CVF_Shop();
    ~QK_UIPage_CVF_Shop() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onEvent(Event* event) override;
    void Update(f32 dt) override;
    void onEnterBegin() override;
    void onExitBegin() override;
    void onExitEnd() override;
    void enterHelpWidget() override;
    void onStop(const void* player) override;
    void prepareCoverflow() override;
    void unprepareCoverflow() override;
    void prepareCoverPool() override;
    void buildPool() override;
    void buildCoverList(int filter) override;
    void initEnteringCover() override;
    void prepareGroup(ECarouselPos group) override;
    void unPrepareGroup(ECarouselPos group) override;
    void setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor) override;
    void cleanCoverSpecificData(u32 slot) override;
    Actor* getDefaultHighlighted() override;
    // A downloadable product's clip plays on its highlighted cover, a mojo
    // product's song is heard; a scroll stops either.
    bool onButtonChange(const Actor* button, u32 player) override;
    void requestLeft(ECarouselScrollMode mode) override;
    void requestRight(ECarouselScrollMode mode) override;

    // The layout of a connection state; states still under way keep `previous`.
    static EShopLayout layoutFor(u32 connectionState, EShopLayout previous);
    // The no-content text of an empty list.
    static LocalisationId noContentText(EShopFilter filter, EShopLayout layout);
    // The middle index of the group of three that holds ring index `index`.
    static s32 groupMiddle(s32 index) { return index - index % 3 + 1; }

    // After a mojo purchase: an empty carousel until the lists are ready again.
    void refreshProductsLists();
    void nextFilter();
    void refreshCoverGroups();
    void initShopLayout();
    void onRefreshAllProducts();
    // The product lists the layout needs are built.
    bool productListsReady() const;
    void updateHelpWidget();
    void findNoContentTextBox();
    void releaseAllMenuAssets();
    QK_UIWidgetGroupMenu_CoverShop* slotShopCover(u32 slot) const;
    // True for a shop cover's product that is the new mash-up.
    bool isNewMashUp(const QK_ShopProduct* product) const;
    // The clip to play next (empty for none); a mojo product's song stops
    // and the shop's music comes back.
    void updateVideoPreview(const URL& url, Actor* cover = nullptr);

    const vector<QK_ShopProduct*>* m_selectedProductList = nullptr;
    int m_requestProductsRefresh = 0;
    int m_resetOnEnter = 1;
    QK_UIWidgetGroupMenu_ShopFilter* m_filterButton = nullptr;
    EShopFilter m_currentFilter = EShopFilter_Highlights;
    EShopLayout m_shopLayout = EShopLayout_Offline;
    UITextBox* m_noContentUITextBox = nullptr;
    QK_UIWidgetGroupMenu* m_licenceWidget = nullptr;
    int m_licenceTextSetted = 0;
    u32 m_currentInputPrior = 0;
    int m_delayPrior = 0;
    TapePlayer* m_filterTape = nullptr;
    // The offline cover the page's scene holds; it outlives the pool.
    Actor* m_sceneOfflineCover = nullptr;
    int m_playingUlcPreview = 0;
    QK_CarouselVideoPreview m_videoPreview;

private:
    void discardAllCovers();
};

class QK_UIPage_CVF_Shop_Template : public QK_UIPage_CVF_Base_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_CVF_Shop_Template, QK_UIPage_CVF_Base_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_CVF_Shop::GetClassCRCStatic(); }
};

} // namespace QAN
