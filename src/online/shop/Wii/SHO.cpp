/*
 * Keeps the sorted list of packs on offer and drives connecting, listing, measuring and buying
 * through the shared m_store. OneFrame runs the background path: connect, request the catalogue,
 * wait for it, fill the list. A pack keeps its place in the catalogue as mi_OnlineIndex, and its
 * texts, price and sizes are read from the store through that index, because list positions change
 * with every sort or removal. A purchase goes from AddPackToCart to StartPurchaseAction, then
 * TryEndPurchaseAction is polled until it ends and ReleasePurchaseAction until it answers 1.
 * ms_PurchaseState links those calls and decides whether HOME, RESET and POWER are held.
 */
#include "online/shop/Wii/SHO.h"

#include "online/WiiNetworkManager.h"
#include "online/shop/Wii/DLC_Storage.h"
#include "online/shop/Wii/WiiShopInterface.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace QAN
{

namespace
{

// What a sort compares of one pack, read and folded once before sorting:
// the comparisons then never change anything, and a missing text or date
// counts as empty, so the order is a strict weak ordering.
struct PackKeys
{
    // While a sort runs this is the only pointer to the pack, which SortPackList has released from
    // the list and must put back.
    SHO_Pack* pack = nullptr;
    FoldedText title, artist, genre;
    std::string date;
    u32 popular = 0, featured = 0, news = 0;
};

bool titleBefore(const PackKeys& a, const PackKeys& b) { return NFDstrCmp(a.title, b.title) < 0; }

// Order way 0 is ascending, any other value descending. A difference of 0 is false both ways, so
// callers settle ties first.
bool byWay(s32 difference, s32 orderWay) { return orderWay == 0 ? difference < 0 : difference > 0; }

// Packs of the same artist fall back to the title, which runs A to Z even when the artists run
// backwards.
bool artistBefore(const PackKeys& a, const PackKeys& b, s32 orderWay)
{
    const s32 c = NFDstrCmp(a.artist, b.artist);
    return c != 0 ? byWay(c, orderWay) : titleBefore(a, b);
}

bool genreBefore(const PackKeys& a, const PackKeys& b, s32 orderWay)
{
    const s32 c = NFDstrCmp(a.genre, b.genre);
    return c != 0 ? byWay(c, orderWay) : artistBefore(a, b, orderWay);
}

// Dates are compared as text, so a pack without a date comes first for order way 0 and last
// otherwise.
bool dateBefore(const PackKeys& a, const PackKeys& b, s32 orderWay)
{
    const s32 c = std::strcmp(a.date.c_str(), b.date.c_str());
    return c != 0 ? byWay(c, orderWay) : artistBefore(a, b, orderWay);
}

// The higher value first for order way 0.
bool valueBefore(u32 a, u32 b, s32 orderWay) { return orderWay == 0 ? a > b : a < b; }

} // namespace

// Answers the new pack's position, or -1 when the id is already listed. That refusal lets
// FillDatas run again over a filled list and add only what is absent. The position holds only
// until the next sort or removal.
s32 SHO::addNewPack(const char* id, u32 onlineIndex)
{
    if (ul32_isValidID(id) >= 0)
        return -1;
    const std::string date = SHO_PackDate(m_store.GetReleaseDate(static_cast<s32>(onlineIndex)));
    mo_packVector.push_back(std::make_unique<SHO_Pack>(id, date.c_str()));
    mo_packVector.back()->mi_OnlineIndex = onlineIndex;
    return static_cast<s32>(mo_packVector.size()) - 1;
}

// Answers 3 once removed and 2 for a position out of range. Later packs move down by one.
s32 SHO::RemovePack(s32 pack, bool remember)
{
    if (!b_isValidIndex(pack))
        return 2;
    // The content id is kept rather than the pack id, which is only a catalogue number given by
    // FillDatas. It has to be read before the erase destroys the pack. After the one refill
    // nothing would use it any more.
    if (remember && !mb_refillDatasCalledOnce)
        mstr_contentIndexRemoved.push_back(m_store.GetContentIdStr(static_cast<s32>(mo_packVector[pack]->mi_OnlineIndex)));
    mo_packVector.erase(mo_packVector.begin() + pack);
    return 3;
}

s32 SHO::SetSortOrder(s32 orderBy, s32 orderWay, s32 packMode)
{
    // Must be worked out before mi_packMode is overwritten below, or a change of mode would go
    // unnoticed.
    const bool refill = mb_filledState && packMode != mi_packMode;
    mi_orderBy = orderBy;
    mi_orderWay = orderWay;
    mi_packMode = packMode;
    if (refill)
    {
        ClearDatas();
        FillDatas();
        return 1;
    }
    // Before the first fill the order is only stored and the answer is 1; FillDatas sorts by it
    // later. Afterwards 0 means an order SortPackList does not know.
    return mb_filledState ? (SortPackList() ? 1 : 0) : 1;
}

bool SHO::SortPackList()
{
    // An unknown order is refused before any pack leaves the list, so a false answer changes
    // nothing.
    switch (mi_orderBy)
    {
    case Order_ReleaseDate:
    case Order_Title:
    case Order_Artist:
    case Order_Genre:
    case Order_Featured:
    case Order_News:
    case Order_Popularity:
        break;
    default:
        return false;
    }
    std::vector<PackKeys> keys(mo_packVector.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        PackKeys& k = keys[i];
        // From here to the resets at the end the list holds null pointers, so nothing in between
        // may look up a pack by position or id.
        k.pack = mo_packVector[i].release();
        const s32 index = static_cast<s32>(k.pack->mi_OnlineIndex);
        UTF8_To_NFD(m_store.GetTitle(index).c_str(), k.title);
        UTF8_To_NFD(m_store.GetArtistName(index).c_str(), k.artist);
        UTF8_To_NFD(m_store.GetCategory(index).c_str(), k.genre);
        k.date = k.pack->mb_hasDate ? k.pack->ms_ReleaseDate : std::string();
        k.popular = m_store.GetPopularity(index);
        k.featured = m_store.GetFeatured(index);
        k.news = m_store.GetNews(index);
    }
    const s32 way = mi_orderWay;
    switch (mi_orderBy)
    {
    case Order_ReleaseDate:
        std::sort(keys.begin(), keys.end(), [way](const PackKeys& a, const PackKeys& b) { return dateBefore(a, b, way); });
        break;
    case Order_Title:
        // Titles always run A to Z.
        std::sort(keys.begin(), keys.end(), titleBefore);
        break;
    case Order_Artist:
        std::sort(keys.begin(), keys.end(), [way](const PackKeys& a, const PackKeys& b) { return artistBefore(a, b, way); });
        break;
    case Order_Genre:
        std::sort(keys.begin(), keys.end(), [way](const PackKeys& a, const PackKeys& b) { return genreBefore(a, b, way); });
        break;
    // Featured, news and popularity have no second key, and std::sort does not keep equal elements
    // in order, so packs of equal value may change places between sorts.
    case Order_Featured:
        std::sort(keys.begin(), keys.end(),
                  [way](const PackKeys& a, const PackKeys& b) { return valueBefore(a.featured, b.featured, way); });
        break;
    case Order_News:
        std::sort(keys.begin(), keys.end(),
                  [way](const PackKeys& a, const PackKeys& b) { return valueBefore(a.news, b.news, way); });
        break;
    // Only Order_Popularity can arrive here, since the first switch has turned every unknown order
    // away.
    default:
        std::sort(keys.begin(), keys.end(),
                  [way](const PackKeys& a, const PackKeys& b) { return valueBefore(a.popular, b.popular, way); });
        break;
    }
    for (size_t i = 0; i < keys.size(); ++i)
        mo_packVector[i].reset(keys[i].pack);
    return true;
}

// Ids are the catalogue index plus one, as text: a catalogue of three gives "1", "2" and "3" for
// indices 0, 1 and 2. An empty catalogue still counts as filled.
bool SHO::FillDatas()
{
    const u32 count = m_store.GetCatalogSize();
    for (u32 i = 0; i < count; ++i)
        addNewPack(std::to_string(i + 1).c_str(), i);
    mb_filledState = true;
    SortPackList();
    return true;
}

// Works once in the life of the object. FillDatas adds the packs not yet listed, which also brings
// back those removed earlier, so the remembered content ids are then used to take them out again.
void SHO::ReFillDatas()
{
    if (mb_refillDatasCalledOnce)
        return;
    FillDatas();
    for (const std::string& removed : mstr_contentIndexRemoved)
        for (size_t p = 0; p < mo_packVector.size(); ++p)
            if (m_store.GetContentIdStr(static_cast<s32>(mo_packVector[p]->mi_OnlineIndex)) == removed)
            {
                // Passing true here would append to mstr_contentIndexRemoved while the outer loop
                // walks it, which can invalidate its iterators. The erase also shifts the
                // positions, hence the break.
                RemovePack(static_cast<s32>(p), false);
                break;
            }
    mb_refillDatasCalledOnce = true;
}

// Despite its name it answers the pack's position, or -1 when the id is null or not listed.
// Position 0 is a valid find, so test for >= 0.
s32 SHO::ul32_isValidID(const char* id) const
{
    if (!id)
        return -1;
    for (size_t p = 0; p < mo_packVector.size(); ++p)
        if (std::strncmp(mo_packVector[p]->msz_id.c_str(), id, 256) == 0)
            return static_cast<s32>(p);
    return -1;
}

// The list keeps ownership. The pointer survives a sort, which moves only the pointers, but not
// the pack's removal.
SHO_Pack* SHO::GetProduct(const char* id) const
{
    const s32 p = ul32_isValidID(id);
    return p >= 0 ? mo_packVector[static_cast<size_t>(p)].get() : nullptr;
}

std::string SHO::GetPackID(s32 pack) const { return b_isValidIndex(pack) ? mo_packVector[pack]->msz_id : std::string(); }

// The bridge from a list position to the catalogue: after a sort, position 0 may well hold
// catalogue index 4. An invalid position gives -1.
s32 SHO::GetOnlineIndex(s32 pack) const
{
    return b_isValidIndex(pack) ? static_cast<s32>(mo_packVector[pack]->mi_OnlineIndex) : -1;
}

std::string SHO::GetPackTitle(s32 pack) const
{
    return b_isValidIndex(pack) ? m_store.GetTitle(GetOnlineIndex(pack)) : std::string();
}

u32 SHO::GetPackSize(s32 pack) const { return b_isValidIndex(pack) ? m_store.GetNeededFSBlockSize(GetOnlineIndex(pack)) : 0u; }

u32 SHO::GetPackInodes(s32 pack) const { return b_isValidIndex(pack) ? m_store.GetNeededUserInodes(GetOnlineIndex(pack)) : 0u; }

std::string SHO::GetPackDescription(s32 pack) const
{
    return b_isValidIndex(pack) ? m_store.GetLongDesc(GetOnlineIndex(pack)) : std::string();
}

// An invalid position also gives 0, so a price of 0 alone does not prove that the pack exists.
s32 SHO::GetPackPriceVal(s32 pack) const { return b_isValidIndex(pack) ? m_store.GetPriceVal(GetOnlineIndex(pack)) : 0; }

std::string SHO::GetPackPrice(s32 pack) const
{
    return b_isValidIndex(pack) ? m_store.GetPrice(GetOnlineIndex(pack)) : std::string();
}

std::unique_ptr<SHO> SHO::s_instance;

SHO* SHO::GetInstance()
{
    if (!s_instance)
        s_instance = std::make_unique<SHO>(*WiiShopInterface::GetInstance());
    return s_instance.get();
}

WiiShopInterface* SHO::GetOnlineStore() { return WiiShopInterface::GetInstance(); }

// Blocks the calling thread until the store is no longer busy, unless the front is already
// sleeping. The final reset runs the destructor, which gives the console's buttons back.
void SHO::Destroy()
{
    if (!s_instance)
        return;
    if (s_instance->OnlineStoreState != Sleeping)
    {
        s_instance->beginRelease();
        // updateRelease itself steps the store, so this loop is what lets the cancelled operation
        // come to its end.
        while (!s_instance->updateRelease())
            std::this_thread::yield();
    }
    s_instance.reset();
}

// The old front goes first, so that its running operation has ended before the store is set up
// anew. Any SHO pointer taken earlier dangles afterwards.
void SHO::Reinit()
{
    Destroy();
    GetInstance();
    WiiShopInterface::GetInstance()->Reinit();
}

// Running is what lets OneFrame leave Empty. The instance is fetched after Reinit because Reinit
// has replaced it.
s32 SHO::initShop()
{
    Reinit();
    GetInstance()->OnlineStoreState = Running;
    return 0;
}

// Polled: 1 when connected, 0 while under way, otherwise minus the reason's code. The network
// comes first, then the store's Init, then its updates, with at most one of these steps per call.
s32 SHO::isConnected(bool background)
{
    WiiNetworkManager* network = WiiNetworkManager::Instance();
    if (!network->IsRunning())
    {
        if (!network->HasError())
            return 0;
        network->ForceReinit();
        // The store must have the network's code before setLastShopError, which takes the reason
        // from the store.
        m_store.SetCustomerErrorCode(network->GetLastUserErrorCode());
        return setLastShopError(InOnlineInit, 1, SHO_C_AutoDetectReason, background);
    }
    if (m_store.IsIdle() && !m_store.bIsInit())
    {
        m_store.Init();
        return m_store.HasError() ? setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, background) : 0;
    }
    if (m_store.IsConnected())
        return 1;
    m_store.Update();
    return m_store.HasError() ? setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, background) : 0;
}

// Asks for the catalogue only while the list is unfilled, and always answers 3. A failed request
// shows up in updateProductListDownload.
s32 SHO::beginProductListDownload(s32 orderBy, s32 orderWay, bool)
{
    if (!mb_filledState)
        m_store.GetContentSets();
    SetSortOrder(orderBy, orderWay, 0);
    return 3;
}

// Polled: 3 once the list is filled, 1 while waiting, otherwise minus the reason's code. A filled
// list is sorted again on each call.
s32 SHO::updateProductListDownload(bool background)
{
    if (mb_filledState)
    {
        SortPackList();
        return 3;
    }
    if (OnlineStoreState == Error)
        return setLastShopError(InFirstPartyShop, 0, SHO_C_AutoDetectReason, background);
    if (OnlineStoreState == Finished)
        return FillDatas() ? 3 : setLastShopError(InTLTShop, 0, SHO_C_BugInternalError, false);
    if (m_store.HasError())
    {
        OnlineStoreState = Error;
        return setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, background);
    }
    // Finished is only noted here and the answer is still 1; the next call fills the list and
    // answers 3.
    if (m_store.IsIdle() && m_store.bIsPopulated())
        OnlineStoreState = Finished;
    else
        m_store.Update();
    return 1;
}

// Answers 3 once the measure is requested. 2 means the store was busy and nothing was requested
// for this pack, so the caller has to ask again.
s32 SHO::beginProductPackContentListDownload(s32 pack)
{
    if (!m_store.IsIdle())
    {
        m_store.Update();
        return 2;
    }
    m_store.GetRequirement(GetOnlineIndex(pack));
    return m_store.HasError() ? setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, false) : 3;
}

s32 SHO::updateProductPackContentListDownload(s32)
{
    s32 result = 3;
    if (!m_store.IsIdle())
    {
        m_store.Update();
        result = 1;
    }
    // An error raised by the update just made outranks the 1 or 3. A measure that ends in this
    // call still answers 1, and the next call gives 3.
    return m_store.HasError() ? setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, false) : result;
}

// Cancels what the store is doing and always answers 3; the release is complete only when
// updateRelease says true.
s32 SHO::beginRelease()
{
    m_store.Cancel();
    if (m_store.HasError() && WiiShopInterface::bIsErrorNeedConnectionReset(m_store.errorReason().mi_Code))
        WiiNetworkManager::Instance()->ForceReinit();
    return 3;
}

bool SHO::updateRelease()
{
    if (m_store.GetState() == WiiShopInterface::STATE_BUSY)
    {
        m_store.Update();
        return false;
    }
    OnlineStoreState = Sleeping;
    return true;
}

// Called once a frame. The fill status goes from Empty to InitWait, ProductListWait and then
// UpdateWait, or to Full when connecting or listing fails. Leaving Empty and the first connection
// step happen in the same frame.
void SHO::OneFrame()
{
    if (me_FillStatus == Empty && OnlineStoreState != Sleeping)
        me_FillStatus = InitWait;
    switch (me_FillStatus)
    {
    case InitWait:
    {
        const s32 connected = isConnected(true);
        if (connected == 1)
        {
            beginProductListDownload(Order_Title, 0, true);
            me_FillStatus = ProductListWait;
        }
        else if (connected < 0)
            me_FillStatus = Full;
        break;
    }
    case ProductListWait:
    {
        // SHO_C_FailTLTConnection is let through as if the list had arrived; any other negative
        // answer ends in Full.
        const s32 listed = updateProductListDownload(true);
        if (listed == 3 || listed == -SHO_C_FailTLTConnection)
            me_FillStatus = UpdateWait;
        else if (listed < 0)
            me_FillStatus = Full;
        break;
    }
    // Both end states keep stepping a busy store, so an operation begun by another method still
    // moves on.
    case UpdateWait:
    case Full:
        if (m_store.GetState() == WiiShopInterface::STATE_BUSY)
            m_store.Update();
        break;
    default:
        break;
    }
    // Asked after the switch, so an update made in this frame is seen at once. Only the first such
    // event has an effect, as ReFillDatas works once.
    if (m_store.bIsJustTMDUpdated())
        ReFillDatas();
}

s32 SHO::GetUserBalance() const { return m_store.GetUserWiiPoints(); }
u32 SHO::GetFreeSpaceOnStorage() const { return m_store.GetFreeBlocks(); }
u32 SHO::GetFreeInodesOnStorage() const { return m_store.GetFreeInodes(); }

// More than a getter: it marks the background failure as told, which lets setLastShopError record
// another one, and it clears the store's error. Without a valid reason it does neither.
std::string SHO::buildLocalizedLastErrorMsg(u32 row)
{
    if (!me_Reason.isValid())
        return ms_LocalizedReason = "Unreported error";
    me_Reason.buildMessageWithArgs(row, ms_LocalizedReason);
    me_ReasonOfBgFailure.mb_PendingNotification = false;
    // Has to come before ClearErrorCode, while the store still holds the error being asked about.
    if (m_store.HasFatalError() || WiiShopInterface::bIsErrorNeedConnectionReset(me_Reason.mi_Code))
        WiiNetworkManager::Instance()->ForceReinit();
    m_store.ClearErrorCode();
    return ms_LocalizedReason;
}

// Two forms of reader follow. This one needs a valid content of the pack as well as a valid pack;
// a failed check gives 0 or an empty text.
#define QK_SHO_CONTENT_FIELD(Type, Name, Facade)                                                                       \
    Type SHO::Name(s32 pack, u32 content) const                                                                        \
    {                                                                                                                  \
        return b_isValidContent(pack, content) ? static_cast<Type>(m_store.Facade(GetOnlineIndex(pack))) : Type();     \
    }
// The content number is ignored here, so any number gives the pack's own value as long as the pack
// is valid.
#define QK_SHO_PACK_FIELD(Type, Name, Facade)                                                                          \
    Type SHO::Name(s32 pack, u32) const                                                                                \
    {                                                                                                                  \
        return b_isValidIndex(pack) ? static_cast<Type>(m_store.Facade(GetOnlineIndex(pack))) : Type();               \
    }

// For instance, GetContentAuthor(2, 0) reads the store's artist name at the online index of the
// pack in position 2.
QK_SHO_PACK_FIELD(std::string, GetContentTitle, GetTitle)
QK_SHO_PACK_FIELD(std::string, GetContentAuthor, GetArtistName)
QK_SHO_PACK_FIELD(std::string, GetContentCoverPreviewURL, GetThumbnail)
QK_SHO_PACK_FIELD(std::string, GetContentVideoPreviewURL, GetPreviewURL)
QK_SHO_PACK_FIELD(std::string, GetContentAvatarPreviewURL, GetAvatarPreviewURL)
QK_SHO_PACK_FIELD(std::string, GetContentMapName, GetMapName)
QK_SHO_CONTENT_FIELD(u32, GetContentDifficulty, GetDifficulty)
QK_SHO_CONTENT_FIELD(u32, GetContentSongType, GetSongType)
QK_SHO_CONTENT_FIELD(u32, GetContentHighlightPosition, GetHighlightPosition)
QK_SHO_CONTENT_FIELD(u32, GetContentSongFlags, GetSongFlags)
QK_SHO_CONTENT_FIELD(u32, GetContentBadge, GetBadge)
QK_SHO_CONTENT_FIELD(u8, GetContentAvatarCount, GetAvatarCount)

#undef QK_SHO_CONTENT_FIELD
#undef QK_SHO_PACK_FIELD

SHO::~SHO()
{
    // A front that goes mid-purchase must not leave HOME, RESET and POWER held.
    SetPurchaseState(Idle);
}

// Answers minus the reason's code, so code 12 gives -12, and drops the text built for an earlier
// error.
s32 SHO::setLastShopError(ErrorType type, s32, s32 reason, bool background)
{
    ms_LocalizedReason.clear();
    // Once a background failure is recorded, a foreground network or store error answers with that
    // failure's code and leaves me_Reason as it was.
    if (!background && me_ReasonOfBgFailure.mi_Code != 0 && (type == InOnlineInit || type == InFirstPartyShop))
        return -me_ReasonOfBgFailure.mi_Code;
    if (reason == SHO_C_AutoDetectReason)
        me_Reason = type == InTLTShop ? ErrorReason(SHO_C_UnknownReason) : m_store.errorReason();
    else
        me_Reason = ErrorReason(reason);
    if (background)
    {
        if (!WiiShopInterface::bIsErrorPrerequisiteForShop(me_Reason.mi_Code))
            WiiNetworkManager::Instance()->ForceReinit();
        // A failure still waiting to be told is not overwritten, and the same reason is not
        // recorded twice in a row.
        if (me_Reason.mb_PendingNotification && !me_ReasonOfBgFailure.mb_PendingNotification &&
            me_Reason != me_ReasonOfBgFailure)
            me_ReasonOfBgFailure = me_Reason;
    }
    return -me_Reason.mi_Code;
}

bool SHO::isPackAlreadyInCart(const char* id) const
{
    if (!id)
        return false;
    for (const std::string& inCart : mo_CartPackIds)
    {
        if (inCart == id)
            return true;
        // A bundle holds its contents: either side may name the other.
        if (const SHO_Pack* cartPack = GetProduct(inCart.c_str()))
            for (const auto& content : cartPack->mo_ContentVector)
                if (content->msz_id == id)
                    return true;
        if (const SHO_Pack* pack = GetProduct(id))
            for (const auto& content : pack->mo_ContentVector)
                if (content->msz_id == inCart)
                    return true;
    }
    return false;
}

// False when the cart is full, the position is invalid, or the pack or a bundle sharing its
// content is already there. The cart holds ids, since a sort would make positions point at other
// packs.
bool SHO::AddPackToCart(s32 pack)
{
    if (mo_CartPackIds.size() >= CART_SIZE || !b_isValidIndex(pack) ||
        isPackAlreadyInCart(mo_packVector[static_cast<size_t>(pack)]->msz_id.c_str()))
        return false;
    mo_CartPackIds.push_back(mo_packVector[static_cast<size_t>(pack)]->msz_id);
    return true;
}

// What counts is presence on the device, not a record of payment. An id not in the list answers
// false.
bool SHO::isPackAlreadyPurchased(const char* id) const
{
    const SHO_Pack* pack = GetProduct(id);
    if (!pack)
        return false;
    const s32 record = m_store.GetContentId(static_cast<s32>(pack->mi_OnlineIndex));
    return m_store.engine().GetCatalog().OnDevice(record);
}

// The default holds the buttons, so a state added to the enum is protected until it is listed
// here.
bool SHO::MustForbidHomeMenuResetAndPowerForPurchaseState(PurchaseState state)
{
    switch (state)
    {
    case Idle:
    case HistorySaved:
    case ReadyToLoadDLC:
    case Cancelling:
    case Cancelled:
    case PurchaseFailed:
        return false;
    default:
        return true;
    }
}

// Hooks run only when the need changes: AttemptingPurchase to Purchasing calls none, Purchasing to
// HistorySaved enables. Writing ms_PurchaseState directly would skip them and could leave the
// buttons held.
void SHO::SetPurchaseState(PurchaseState state)
{
    const bool forbidNow = MustForbidHomeMenuResetAndPowerForPurchaseState(state);
    const bool forbadeBefore = MustForbidHomeMenuResetAndPowerForPurchaseState(ms_PurchaseState);
    const DLC_ConsoleHooks& hooks = DLC_GetConsoleHooks();
    if (forbidNow && !forbadeBefore)
    {
        if (hooks.disableHomeButton)
            hooks.disableHomeButton();
        if (hooks.disableResetAndPower)
            hooks.disableResetAndPower();
    }
    else if (!forbidNow && forbadeBefore)
    {
        if (hooks.enableHomeButton)
            hooks.enableHomeButton();
        if (hooks.enableResetAndPower)
            hooks.enableResetAndPower();
    }
    ms_PurchaseState = state;
}

// The first match wins, so the order of the questions decides if the store reports several at
// once.
s32 SHO::GetPurchaseTaskState() const
{
    if (m_store.IsDownloadingContent())
        return 12;
    if (m_store.IsDownloadingTitle())
        return 11;
    if (m_store.IsPurchasingTitle())
        return 10;
    if (m_store.IsTransferingBanner())
        return 15;
    if (m_store.IsTransferingContent())
        return 16;
    return 13;
}

s32 SHO::SetParentalCode(const char* code)
{
    m_store.SetParentalCode(code);
    return m_store.HasError() ? setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, false) : 3;
}

// Buys only the first pack of the cart; 1 means the operation has started.
s32 SHO::StartPurchaseAction()
{
    const SHO_Pack* pack = mo_CartPackIds.empty() ? nullptr : GetProduct(mo_CartPackIds.front().c_str());
    if (!pack)
        return setLastShopError(InFirstPartyShop, 0, SHO_C_BugInternalError, false);
    // Set before the store is touched, so the buttons are already held when the request goes out.
    // The failure path below frees them.
    SetPurchaseState(AttemptingPurchase);
    // Nothing to do once bought: the shop library's own callback suffices.
    m_store.RegisterPurchasingCallback([] {});
    const s32 index = static_cast<s32>(pack->mi_OnlineIndex);
    // A pack already on the device is downloaded again instead of being bought a second time.
    if (isPackAlreadyPurchased(pack->msz_id.c_str()))
        m_store.ReDownloadContent(index);
    else
        m_store.PurchaseContent(index);
    if (m_store.HasError())
    {
        SetPurchaseState(PurchaseFailed);
        return setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, false);
    }
    SetPurchaseState(Purchasing);
    return 1;
}

// Polled: 1 bought, 2 failed, 3 cancelled, 0 still buying, 4 cancelling, negative for an error.
// The call in which the purchase completes still answers 0; the next finds HistorySaved and
// answers 1.
s32 SHO::TryEndPurchaseAction()
{
    switch (ms_PurchaseState)
    {
    case Purchased:
    case SavingHistory:
    case HistorySaved:
        return 1;
    case Purchasing:
    case Cancelling:
        return EndPurchaseAction();
    case Cancelled:
        return 3;
    case PurchaseFailed:
        return 2;
    default:
        return setLastShopError(InFirstPartyShop, 0, SHO_C_BugInternalError, false);
    }
}

s32 SHO::EndPurchaseAction()
{
    if (ms_PurchaseState == Idle || ms_PurchaseState == AttemptingPurchase)
        return setLastShopError(InFirstPartyShop, 0, SHO_C_BugInternalError, false);
    m_store.Update();
    if (m_store.HasError())
    {
        // An error leads to Cancelling, not PurchaseFailed, so polling can go on. Once the error
        // is cleared and the store is idle, the purchase ends as Cancelled.
        SetPurchaseState(Cancelling);
        return setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, false);
    }
    if (m_store.IsIdle())
    {
        if (ms_PurchaseState == Cancelling)
        {
            SetPurchaseState(Cancelled);
            return 3;
        }
        SetPurchaseState(HistorySaved);
        return 0;
    }
    // The store may be cancelling without CancelPurchaseAction having been called; the state
    // follows it.
    if (m_store.IsCancelling())
    {
        SetPurchaseState(Cancelling);
        return 4;
    }
    return ms_PurchaseState == Cancelling ? 4 : 0;
}

s32 SHO::TryCancelPurchaseAction() { return ms_PurchaseState == Purchasing ? CancelPurchaseAction() : 2; }

s32 SHO::CancelPurchaseAction()
{
    // The purchase operation itself is never cancelled.
    if (!m_store.IsOnAPurchasingProcedure() || m_store.IsPurchasingTitle())
    {
        // Answers 2, with nothing changed, while the store is busy with something that cannot be
        // cancelled. If it is idle, Cancelling is set and the next EndPurchaseAction turns it into
        // Cancelled.
        if (!m_store.IsIdle())
            return 2;
        SetPurchaseState(Cancelling);
        return 1;
    }
    if (!m_store.Cancel())
        return setLastShopError(InFirstPartyShop, 1, SHO_C_AutoDetectReason, false);
    SetPurchaseState(Cancelling);
    return 1;
}

// Takes two calls: the first empties the cart and answers 0, the second returns to Idle and
// answers 1. Other states, PurchaseFailed among them, answer 2 and keep the cart.
s32 SHO::ReleasePurchaseAction()
{
    switch (ms_PurchaseState)
    {
    case HistorySaved:
    case Cancelled:
        mo_CartPackIds.clear();
        SetPurchaseState(ReadyToLoadDLC);
        return 0;
    case ReadyToLoadDLC:
    case PreLoadingDLC:
    case LoadingDLC:
        return updateLoadNewDLC();
    default:
        return 2;
    }
}

s32 SHO::updateLoadNewDLC()
{
    SetPurchaseState(Idle);
    return 1;
}

// An empty search text is refused because it would match at every position and the loop would not
// end.
bool _SHO_Replace(std::string& text, const std::string& what, const std::string& with)
{
    if (what.empty())
        return false;
    bool replaced = false;
    // The search resumes behind the inserted text, otherwise replacing "/" by "//" would find its
    // own result for ever: "a/b" becomes "a//b" and goes on from index 3.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    {
        text.replace(at, what.size(), with);
        replaced = true;
    }
    return replaced;
}

// "a<br>b/c" becomes "ab//c". Apply it once only, as a second pass would double the slashes again.
std::string _SHO_SecureStr(const std::string& text)
{
    if (text.empty())
        return text;
    std::string out = text;
    _SHO_Replace(out, "<br>", "");
    _SHO_Replace(out, "/", "//");
    return out;
}

} // namespace QAN
