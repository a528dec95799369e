#pragma once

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
// song modes bought with mojo, sorted into the shop page's tabs. Least form:
// the start-up's calls only; neither list is built yet (the products come
// with the shop catalogue), so the manager never reports ready.
class QK_ShopManager : public EventBroadcaster
{
public:
    QK_ShopManager();
    ~QK_ShopManager() override;

    static void create();
    static void destroy();
    static QK_ShopManager* get() { return s_instance; }

    // Empties the product lists so that update builds both again.
    void init() { resetProductList(); }
    void resetProductList();
    void update(f32 dt);
    bool isDlcListReady() const { return m_isDlcListInit != 0; }
    bool isReady() const { return m_isDlcListInit && m_isUlcListInit; }
    const String8& getNewMashUpMapName() const { return m_newMashUpMapName; }
    // Appends the catalogue's products of the song of that title, but for
    // downloadable songs already bought and downloaded.
    void getProductListRelatedToSong(const String8& title, vector<QK_ShopProduct*>& out);
    // True for a product without release date, or for the free mash-up of
    // the month.
    bool isProductAtReleaseDate(const QK_ShopProduct* product) const;
    // Pays the product's mojo price and unlocks it; false (nothing paid)
    // when the wallet cannot.
    bool buyULC(QK_ShopProduct* product);

    s32 m_isDlcListInit = 0;
    s32 m_isUlcListInit = 0;
    s32 m_lastSelectedDLCPrice = -1;
    s32 m_lastSelectedDLCPid = -1;
    s32 m_isRedownload = 0;
    String8 m_newMashUpMapName;
    QK_ShopProduct* m_currentSelectedProduct = nullptr;
    // The catalogue's products; empty until the shop catalogue comes.
    vector<QK_ShopProduct*> m_catalogue;

private:
    static QK_ShopManager* s_instance;
};

} // namespace QAN
