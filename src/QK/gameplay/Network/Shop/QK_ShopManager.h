#pragma once

#include <memory>
#include <vector>

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

struct QK_ShopProduct;

// The shop page's tabs.
enum EShopFilter : u32
{
    EShopFilter_Highlights = 0,
    EShopFilter_DlcSongs = 1,
    EShopFilter_Alternate = 2,
    EShopFilter_PartyMaps = 3,
    EShopFilter_Purchased = 4,
    EShopFilter_Max = 5,
};

// One list of everything that can be bought, downloadable songs and the
// song modes bought with mojo, sorted into the shop page's tabs. Each list is
// built once its source is ready (the shop connection's product list, the
// song database) and again after every reset; the menus hear of each by a
// QK_ShopManagerNotificationEvent.
class QK_ShopManager : public EventBroadcaster
{
public:
    QK_ShopManager();
    ~QK_ShopManager() override;

    static void create();
    static void destroy();
    static QK_ShopManager* get() { return s_instance; }

    void onEvent(Event*) override {}

    // Empties the product lists so that update builds both again.
    void init() { resetProductList(); }
    // Empties the products and the tabs, forgets the selected product, and
    // asks the carousel to rebuild its covers.
    void resetProductList();
    void destroyInternal();
    void update(f32 dt);
    bool isDlcListReady() const { return m_isDlcListInit != 0; }
    bool isReady() const { return m_isDlcListInit && m_isUlcListInit; }
    const String8& getNewMashUpMapName() const { return m_newMashUpMapName; }

    // The tab's products, in its order.
    const vector<QK_ShopProduct*>& getProductList(EShopFilter filter) const;
    // The downloadable song of that pack position, or none.
    QK_ShopProduct* getQKProductFromDlcID(s32 pack);
    // Appends the products about the song `name`: a battle product whose song
    // name contains it, any other whose song name equals it (without case);
    // downloadable songs already bought and downloaded are left out.
    void getProductListRelatedToSong(const String8& name, vector<QK_ShopProduct*>& out);
    // True for a product without release date; else only for a mash-up that
    // is among the unlockables' free mash-ups of the month.
    bool isProductAtReleaseDate(const QK_ShopProduct* product) const;
    // Sends a downloadable song to the shop connection (false for a mojo
    // product, or when the connection takes no request now).
    bool buyDLC(QK_ShopProduct* product, bool refresh);
    // Pays the product's mojo price and makes its mode available; false
    // (only the counter's animation plays) when the wallet cannot. A dated
    // product at its release date unlocks its calendar avatar either way.
    bool buyULC(QK_ShopProduct* product);
    // Once the downloadable list is rebuilt: reports the last pack sent if
    // it is now bought.
    void trackDlcPurchase();

    // The steps of update, public for the tests that drive them.
    void updateDlcProduct();
    void updateMojoProduct();
    void filterProducts();
    void updateUlcProductsHighlightPosition();
    u32 getProductCount() const { return u32(m_productList.size()); }
    // Appends a copy of the product; the copy is the one the tabs hold.
    QK_ShopProduct* addProduct(const QK_ShopProduct& product);

    s32 m_isDlcListInit = 0;
    s32 m_isUlcListInit = 0;
    QK_ShopProduct* m_currentSelectedProduct = nullptr;
    s32 m_lastSelectedDLCPrice = 0;
    s32 m_lastSelectedDLCPid = -1;
    s32 m_isRedownload = 0;
    String8 m_newMashUpMapName;

private:
    void retireProducts();

    // Owned one by one, so that a tab's pointers stay valid while the list
    // grows.
    std::vector<std::unique_ptr<QK_ShopProduct>> m_productList;
    // Products of earlier lists: covers and pages may still point at them
    // until they hear of the new list, so they live as long as the manager.
    std::vector<std::unique_ptr<QK_ShopProduct>> m_retiredProducts;
    vector<QK_ShopProduct*> m_productFiltered[EShopFilter_Max];

    static QK_ShopManager* s_instance;
};

} // namespace QAN
