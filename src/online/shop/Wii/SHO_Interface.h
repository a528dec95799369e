#pragma once

// The shop as the game sees it: one flat function per call of the shop
// front's instance. Results: 1 working, 2 busy or refused, 3 done, 4 done
// with a purchase settling, 0 not yet, minus a reason on failure. Texts
// shown on screen are made safe first.

#include "core/Types.h"

#include <string>

namespace QAN
{

s32 SHO_StoreInit();
s32 SHO_IsConnected();
s32 SHO_ProductListEnd();
s32 SHO_ProductListResultNbGet();
s32 SHO_RefreshProductListBegin();
s32 SHO_RefreshProductListEnd();
s32 SHO_ProductPackListBegin(s32 pack);
s32 SHO_ProductPackListEnd(s32 pack);
u32 SHO_ProductPackEligibility(s32 pack);
u32 SHO_ProductPackContentNbGet(s32 pack);
std::string SHO_ProductPackIDGet(s32 pack);
std::string SHO_ProductPackTitleGet(s32 pack);
std::string SHO_ProductPackDescGet(s32 pack);
u32 SHO_ProductPackPackSizeGet(s32 pack);
u32 SHO_ProductPackPackInodesGet(s32 pack);
std::string SHO_ProductPackPriceStrGet(s32 pack);
s32 SHO_ProductPackPriceGet(s32 pack);
std::string SHO_ProductContentTitleGet(s32 pack, u32 content);
std::string SHO_ProductContentAuthorGet(s32 pack, u32 content);
u32 SHO_ProductContentDifficultyGet(s32 pack, u32 content);
u32 SHO_ProductContentSongTypeGet(s32 pack, u32 content);
std::string SHO_ProductContentCoverPreviewURLGet(s32 pack);
std::string SHO_ProductContentVideoPreviewURLGet(s32 pack);
std::string SHO_ProductContentAvatarPreviewURLGet(s32 pack);
std::string SHO_ProductContentMapNameGet(s32 pack);
u32 SHO_ProductContentHighlighPositionGet(s32 pack);
u32 SHO_ProductContentSongFlagsGet(s32 pack);
u32 SHO_ProductContentBadgeGet(s32 pack);
u8 SHO_ProductContentAvatarCountGet(s32 pack);
s32 SHO_ProductContentIsInSeasonPassGet(s32 pack);
void SHO_DLPause(s32 pack);
bool SHO_CartAddPack(s32 pack);
bool SHO_IsPackAlreadyPurchased(const char* id);
s32 SHO_PurchaseBegin();
s32 SHO_PurchaseEnd();
s32 SHO_PurchaseCancel();
s32 SHO_PurchaseRelease();
s32 SHO_PurchaseTask_StateGet();
s32 SHO_UserBalanceGet();
u32 SHO_NANDFreeBlocksGet();
u32 SHO_NANDFreeInodesGet();
// The running download's size and what of it arrived (0 when none runs).
u32 SHO_UpdateGetTotalSize();
u32 SHO_UpdateGetDownloadedSize();
s32 SHO_SetParentalCode(const char* code);
// The message row is the shop's for the game's language (getLanguageIndex).
std::string SHO_GetLocalizedLastErrorMsg(u32 row);
void SHO_ClearLastErrorCode();

} // namespace QAN
