#pragma once

#include "QK/gameplay/Managers/MenuAssets/IMenuAssetsClient.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"
#include "core/strings/LocalisationId.h"

namespace QAN
{

class QK_MenuAsset;
class QK_SongDatabaseEntry;
struct QK_ShopProduct;

// The cover of one shop product: picture, artist, title, mode label, price
// or release month, and the badges of its state (new, free, on sale,
// downloadable, calendar). Serves the shop carousel, the details page (which
// forces the real price of a free product) and the song carousel (which may
// put it in a loading, hidden or offline state). The product belongs to the
// shop manager; the cover only reads it.
class QK_UIWidgetGroupMenu_CoverShop : public QK_UIWidgetGroupMenu_Cover, public IMenuAssetsClient
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverShop, QK_UIWidgetGroupMenu_Cover)
    QAN_DECLARE_CREATION()

public:
    ~QK_UIWidgetGroupMenu_CoverShop() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void onElementsReady() override;
    void onStartDestroy() override;
    void returnToEnabled(unsigned int player) override;
    void triggerTransition(EWidgetStateID source, EWidgetStateID target) override;
    void triggerValidate(unsigned int player) override;
    void assetNotify(const QK_MenuAsset* asset) override;

    virtual void setShopProduct(const QK_ShopProduct* product, int showPriceEvenIfItIsZero);
    const QK_ShopProduct* getShopProduct() const { return m_shopProduct; }
    // Extended data of a prepared group; nothing beyond the cover's own yet.
    virtual void requestExtendedAssets() { releaseExtendedAssets(); }
    virtual void releaseExtendedAssets() {}

    // The localisation of a release date's month (characters 4 and 5), or
    // Invalid when the date holds no month "01".."12".
    static LocalisationId releaseMonthLocalisation(const String8& releaseDate);
    // The price text: the real price on a page that forces it for a free
    // product, the shop's price text otherwise.
    static const String8& priceText(const QK_ShopProduct& product, int showPriceEvenIfItIsZero);
    // The song a mojo product unlocks as the menu music previews it (its
    // first album when it has one), or null.
    static QK_SongDatabaseEntry* previewSongOf(const QK_ShopProduct* product);
    // The badge labels of a product state, in the order they play.
    static u32 stateBadges(s32 state, const char* (&labels)[2]);

    void updateTexts();
    void initTapeState();
    void setVideoPreviewLoading(int on);
    void setVideoPreviewPlaying(int on);
    void setInLoadingState();
    void setInHiddenState();
    void setInOfflineState();
    void clearAllCoverTexts();
    void disposeMenuAssets();
    // True when the asset changed the picture.
    bool patch(const QK_MenuAsset* asset, Actor* target);
    Actor* getVideoAnchor() const { return m_videoAnchor; }

    const QK_ShopProduct* m_shopProduct = nullptr;
    int m_showPriceEvenIfItIsZero = 0;
    QK_MenuAsset* m_menuAssetCover = nullptr;
    Actor* m_targetCover = nullptr;
    Actor* m_videoAnchor = nullptr;

private:
    void play(const char* label) { playUITapeLabel(String8(label), false); }
    void showDefaultPicture(const char* name);
    void setAvailable(int on);
};

class QK_UIWidgetGroupMenu_CoverShop_Template : public QK_UIWidgetGroupMenu_Cover_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIWidgetGroupMenu_CoverShop_Template, QK_UIWidgetGroupMenu_Cover_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIWidgetGroupMenu_CoverShop::GetClassCRCStatic(); }
};

} // namespace QAN
