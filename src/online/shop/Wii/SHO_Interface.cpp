/*
 * Forwards each flat shop call to one of two singletons, or answers it with a constant where no
 * work is done. Most calls go to the SHO instance; the download sizes and the clearing of the last
 * error go straight to WiiShopInterface. Nothing is stored here, so all state between a Begin call
 * and its End call lives in those objects.
 */
#include "online/shop/Wii/SHO_Interface.h"

#include "online/shop/Wii/SHO.h"
#include "online/shop/Wii/WiiShopInterface.h"

namespace QAN
{

namespace
{

// The pointer is dereferenced without a test, so GetInstance() must give a live object before any
// call that goes through here.
SHO& front() { return *SHO::GetInstance(); }

} // namespace

// Called on the class rather than through front(), so this line itself needs no instance.
s32 SHO_StoreInit() { return SHO::initShop(); }
s32 SHO_IsConnected() { return front().isConnected(false); }
s32 SHO_ProductListEnd() { return front().updateProductListDownload(false); }
s32 SHO_ProductListResultNbGet() { return front().getProductListResultNb(); }
// Refreshing is a stub: Begin starts nothing and End reports 3 (done) at once, so a caller polling
// End leaves its loop on the first pass.
s32 SHO_RefreshProductListBegin() { return 0; }
s32 SHO_RefreshProductListEnd() { return 3; }
s32 SHO_ProductPackListBegin(s32 pack) { return front().beginProductPackContentListDownload(pack); }
s32 SHO_ProductPackListEnd(s32 pack) { return front().updateProductPackContentListDownload(pack); }
u32 SHO_ProductPackEligibility(s32 pack) { return front().GetPackEligibility(pack); }
u32 SHO_ProductPackContentNbGet(s32 pack) { return front().GetPackEligibility(pack); }
std::string SHO_ProductPackIDGet(s32 pack) { return front().GetPackID(pack); }
std::string SHO_ProductPackTitleGet(s32 pack) { return _SHO_SecureStr(front().GetPackTitle(pack)); }
std::string SHO_ProductPackDescGet(s32 pack) { return _SHO_SecureStr(front().GetPackDescription(pack)); }
u32 SHO_ProductPackPackSizeGet(s32 pack) { return front().GetPackSize(pack); }
u32 SHO_ProductPackPackInodesGet(s32 pack) { return front().GetPackInodes(pack); }
std::string SHO_ProductPackPriceStrGet(s32 pack) { return front().GetPackPrice(pack); }
s32 SHO_ProductPackPriceGet(s32 pack) { return front().GetPackPriceVal(pack); }
std::string SHO_ProductContentTitleGet(s32 pack, u32 content) { return _SHO_SecureStr(front().GetContentTitle(pack, content)); }
std::string SHO_ProductContentAuthorGet(s32 pack, u32 content) { return front().GetContentAuthor(pack, content); }
u32 SHO_ProductContentDifficultyGet(s32 pack, u32 content) { return front().GetContentDifficulty(pack, content); }
u32 SHO_ProductContentSongTypeGet(s32 pack, u32 content) { return front().GetContentSongType(pack, content); }
// From here to the avatar count the content index is fixed at 0, so a pack with several songs is
// described by its first one.
std::string SHO_ProductContentCoverPreviewURLGet(s32 pack) { return front().GetContentCoverPreviewURL(pack, 0); }
std::string SHO_ProductContentVideoPreviewURLGet(s32 pack) { return front().GetContentVideoPreviewURL(pack, 0); }
std::string SHO_ProductContentAvatarPreviewURLGet(s32 pack) { return front().GetContentAvatarPreviewURL(pack, 0); }
std::string SHO_ProductContentMapNameGet(s32 pack) { return front().GetContentMapName(pack, 0); }
u32 SHO_ProductContentHighlighPositionGet(s32 pack) { return front().GetContentHighlightPosition(pack, 0); }
u32 SHO_ProductContentSongFlagsGet(s32 pack) { return front().GetContentSongFlags(pack, 0); }
u32 SHO_ProductContentBadgeGet(s32 pack) { return front().GetContentBadge(pack, 0); }
u8 SHO_ProductContentAvatarCountGet(s32 pack) { return front().GetContentAvatarCount(pack, 0); }
s32 SHO_ProductContentIsInSeasonPassGet(s32) { return 0; }
// The empty body leaves a running download untouched.
void SHO_DLPause(s32) {}
bool SHO_CartAddPack(s32 pack) { return front().AddPackToCart(pack); }
bool SHO_IsPackAlreadyPurchased(const char* id) { return front().isPackAlreadyPurchased(id); }
s32 SHO_PurchaseBegin() { return front().StartPurchaseAction(); }
// Both 3 and 4 mean done, 4 with the purchase still settling, so a test for 3 alone misses a
// finished call. A failure is a negated reason: too few points, reason 8, reads as -8.
s32 SHO_PurchaseEnd() { return front().TryEndPurchaseAction(); }
s32 SHO_PurchaseCancel() { return front().TryCancelPurchaseAction(); }
s32 SHO_PurchaseRelease() { return front().ReleasePurchaseAction(); }
s32 SHO_PurchaseTask_StateGet() { return front().GetPurchaseTaskState(); }
s32 SHO_UserBalanceGet() { return front().GetUserBalance(); }
u32 SHO_NANDFreeBlocksGet() { return front().GetFreeSpaceOnStorage(); }
u32 SHO_NANDFreeInodesGet() { return front().GetFreeInodesOnStorage(); }
// Zero when no download runs, so test it before dividing for a progress ratio.
u32 SHO_UpdateGetTotalSize() { return WiiShopInterface::GetInstance()->GetUpdateTotalSize(); }
u32 SHO_UpdateGetDownloadedSize() { return WiiShopInterface::GetInstance()->GetUpdateDownloadedSize(); }
s32 SHO_SetParentalCode(const char* code) { return front().SetParentalCode(code); }
// Language rows run from 1 to 6, German being 3; row 0 holds the reasons' names.
std::string SHO_GetLocalizedLastErrorMsg(u32 row) { return front().buildLocalizedLastErrorMsg(row); }
void SHO_ClearLastErrorCode() { WiiShopInterface::GetInstance()->ClearErrorCode(); }

} // namespace QAN
