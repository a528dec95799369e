#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "core/file/URL.h"

namespace QAN
{

class QK_MenuAsset;
class QK_UIWidgetGroup;
class QK_UIWidgetGroupMenu_CoverShop;
class VexoComponent;
struct QK_ShopProduct;

// One product of the shop before it is bought: its texts and cover, the
// pack's description (only while connected), the pack's avatars picture
// fetched by address, the label of the purchase button, and the product's
// preview clip streamed once a visit over its cover.
class QK_UIPage_Shop_Details : public QK_UIPage, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Details, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr u32 s_freeLabelText = 7318;
    static constexpr u32 s_buyLabelText = 8858;
    static constexpr u32 s_avatarsTitleText = 8797;
    static constexpr u32 s_avatarsDescriptionText = 8798;

    ~QK_UIPage_Shop_Details() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onEnterBegin() override;
    void onEnterEnd() override;
    void onExitBegin() override;
    void onStartDestroy() override;
    void assetNotify(const QK_MenuAsset* asset) override;

    // The purchase button's label: "download again" for a product that
    // costs nothing, "buy" otherwise.
    static u32 purchaseLabelFor(const QK_ShopProduct& product);

    void setDetails(const QK_ShopProduct* product);
    void setDescriptionWidget(QK_UIWidgetGroup* group);
    void setAvatarWidget(QK_UIWidgetGroup* group);
    // True when the asset changed the avatars picture.
    bool patch(const QK_MenuAsset* asset, Actor* target);
    void stopAvatarsLoadingAnim();
    bool clearAvatarsPreview();
    // Gives back what the page fetched over the network (the avatars
    // picture, the cover's picture).
    void releaseTheHTTPAssets();
    void initVideoActors();
    void processVideoStreaming();
    void clearVideo();
    void displayVideoPreview(int on);
    void videoIsStarving(int starving);
    void snapVideoPreviewToCoverAnchor(Actor* anchor);

    VexoComponent* m_vexoComponent = nullptr;
    int m_streamingVideo = 0;
    int m_playedVideo = 0;
    URL m_videoURL;
    const QK_ShopProduct* m_product = nullptr;
    QK_UIWidgetGroup* m_avatarsWidget = nullptr;
    QK_UIWidgetGroupMenu_CoverShop* m_coverShop = nullptr;
    int m_displayingVideo = 0;
    int m_videoStarveAndLoad = 0;
    Actor* m_videoTargetActor = nullptr;
    QK_MenuAsset* m_menuAssetAvatars = nullptr;
    Actor* m_targetAvatars = nullptr;

private:
    void stopVideo();
};

class QK_UIPage_Shop_Details_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Details_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Shop_Details::GetClassCRCStatic(); }
};

} // namespace QAN
