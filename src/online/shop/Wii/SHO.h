#pragma once

// The shop front seen by the game. This form holds its list of packs: one
// per sellable song of the catalogue, ids "1" to "n" in catalogue order,
// sorted by the key the game asked for and addressed by position.

#include "core/Types.h"
#include "online/shop/STanDard/UnicodeFolding.h"
#include "online/shop/Wii/SHO_Errors.h"
#include "online/shop/Wii/SHO_Pack.h"

#include <memory>
#include <string>
#include <vector>

namespace QAN
{

class WiiShopInterface;

class SHO
{
public:
    enum OrderBy : s32
    {
        Order_ReleaseDate = 1,
        Order_Title = 2,
        Order_Artist = 3,
        Order_Genre = 4,
        Order_Featured = 11,
        Order_News = 12,
        Order_Popularity = 13,
    };

    // Where the shop front met an error.
    enum ErrorType : s32
    {
        InOnlineInit = 0,
        InFirstPartyShop = 1,
        InTLTShop = 2,
        InDLCLib = 3,
    };

    enum PurchaseState : s32
    {
        Idle = 0,
        AttemptingPurchase = 1,
        Purchasing = 2,
        Purchased = 3,
        SavingHistory = 4,
        HistorySaved = 5,
        RefreshingProductList = 6,
        ReadyToLoadDLC = 7,
        PreLoadingDLC = 8,
        LoadingDLC = 9,
        Cancelling = 10,
        Cancelled = 11,
        PurchaseFailed = 12,
    };

    static constexpr u32 CART_SIZE = 6;

    enum State : s32
    {
        Sleeping = 0,
        Running = 1,
        WaitingArtists = 2,
        WaitingPurchaseHistory = 3,
        Finished = 4,
        Error = 5,
    };

    enum FillState : s32
    {
        Empty = 0,
        InitWait = 1,
        ProductListWait = 2,
        UpdateWait = 3,
        Full = 4,
    };

    explicit SHO(WiiShopInterface& store) : m_store(store) {}
    ~SHO();

    // The one shop front of the game, over the facade's instance.
    static SHO* GetInstance();
    static void Destroy();
    static void Reinit();
    static WiiShopInterface* GetOnlineStore();

    // A new front over a reinitialised facade, started.
    static s32 initShop();
    // 1 connected, 0 working, minus a reason on failure.
    s32 isConnected(bool background);
    s32 beginProductListDownload(s32 orderBy, s32 orderWay, bool ignored);
    s32 updateProductListDownload(bool background);
    s32 beginProductPackContentListDownload(s32 pack);
    s32 updateProductPackContentListDownload(s32 pack);
    s32 beginRelease();
    bool updateRelease();
    // The background step, once a frame.
    void OneFrame();
    s32 GetUserBalance() const;
    u32 GetFreeSpaceOnStorage() const;
    u32 GetFreeInodesOnStorage() const;
    // The player's text of the last reason, in the row's language.
    std::string buildLocalizedLastErrorMsg(u32 row);

    // A pack's first content's fields; "" or 0 for a position or content that is not one.
    bool b_isValidContent(s32 pack, u32 content) const { return b_isValidIndex(pack) && content == 0; }
    std::string GetContentTitle(s32 pack, u32 content) const;
    std::string GetContentAuthor(s32 pack, u32 content) const;
    std::string GetContentCoverPreviewURL(s32 pack, u32 content) const;
    std::string GetContentVideoPreviewURL(s32 pack, u32 content) const;
    std::string GetContentAvatarPreviewURL(s32 pack, u32 content) const;
    std::string GetContentMapName(s32 pack, u32 content) const;
    u32 GetContentDifficulty(s32 pack, u32 content) const;
    u32 GetContentSongType(s32 pack, u32 content) const;
    u32 GetContentHighlightPosition(s32 pack, u32 content) const;
    u32 GetContentSongFlags(s32 pack, u32 content) const;
    u32 GetContentBadge(s32 pack, u32 content) const;
    u8 GetContentAvatarCount(s32 pack, u32 content) const;

    State OnlineStoreState = Sleeping;
    FillState me_FillStatus = Empty;

    // The new pack's position, or -1 when a pack of that id exists.
    s32 addNewPack(const char* id, u32 onlineIndex);
    // 2 for a position that is not a pack, else 3; with `remember`, before
    // the first refill, the song is removed again after it.
    s32 RemovePack(s32 pack, bool remember);
    s32 SetSortOrder(s32 orderBy, s32 orderWay, s32 packMode);
    // False for a key that is not one of the seven (the list stays as it is).
    bool SortPackList();
    bool FillDatas();
    void ReFillDatas();
    void ClearDatas() { mo_packVector.clear(); }

    s32 getProductListResultNb() const { return mb_filledState ? static_cast<s32>(mo_packVector.size()) : -1; }
    bool b_isValidIndex(s32 pack) const { return pack >= 0 && static_cast<size_t>(pack) < mo_packVector.size(); }
    s32 ul32_isValidID(const char* id) const;
    SHO_Pack* GetProduct(const char* id) const;

    std::string GetPackID(s32 pack) const;
    std::string GetPackTitle(s32 pack) const;
    u32 GetPackSize(s32 pack) const;
    u32 GetPackInodes(s32 pack) const;
    std::string GetPackDescription(s32 pack) const;
    s32 GetPackPriceVal(s32 pack) const;
    std::string GetPackPrice(s32 pack) const;
    u32 GetPackEligibility(s32 pack) const { return b_isValidIndex(pack) ? 1u : 0u; }
    s32 GetOnlineIndex(s32 pack) const;

    // Records the shop front's reason; its negation is the error result.
    s32 setLastShopError(ErrorType type, s32 ignored, s32 reason, bool background);

    // The cart: at most six packs, each once; only the first is bought.
    bool AddPackToCart(s32 pack);
    bool isPackAlreadyInCart(const char* id) const;
    bool isPackAlreadyPurchased(const char* id) const;
    s32 StartPurchaseAction();
    s32 TryEndPurchaseAction();
    s32 EndPurchaseAction();
    s32 TryCancelPurchaseAction();
    s32 CancelPurchaseAction();
    s32 ReleasePurchaseAction();
    s32 updateLoadNewDLC();
    // Holds HOME, RESET and POWER exactly while the state changes money or storage.
    void SetPurchaseState(PurchaseState state);
    static bool MustForbidHomeMenuResetAndPowerForPurchaseState(PurchaseState state);
    s32 GetPurchaseTaskState() const;
    s32 SetParentalCode(const char* code);
    PurchaseState GetPurchaseState() const { return ms_PurchaseState; }
    u32 GetCartCount() const { return static_cast<u32>(mo_CartPackIds.size()); }

    s32 mi_orderWay = 0;
    s32 mi_orderBy = Order_Title;
    s32 mi_packMode = 0;
    bool mb_filledState = false;
    bool mb_refillDatasCalledOnce = false;
    std::vector<std::unique_ptr<SHO_Pack>> mo_packVector;
    std::vector<std::string> mstr_contentIndexRemoved;
    ErrorReason me_Reason;
    ErrorReason me_ReasonOfBgFailure;
    std::string ms_LocalizedReason;
    std::vector<std::string> mo_CartPackIds;
    PurchaseState ms_PurchaseState = Idle;

private:
    WiiShopInterface& m_store;
    static std::unique_ptr<SHO> s_instance;
};

// A server text made safe for the game's texts: "<br>" removed and every "/"
// doubled, however long the text.
std::string _SHO_SecureStr(const std::string& text);
// Replaces every `what` from left to right, each search after the last
// replacement; true when anything was replaced.
bool _SHO_Replace(std::string& text, const std::string& what, const std::string& with);

} // namespace QAN
