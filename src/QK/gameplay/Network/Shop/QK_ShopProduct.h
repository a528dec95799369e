#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

// A product of the shop's catalogue. Least form: what the song carousel
// reads of it; the catalogue that fills products comes with the shop.
struct QK_ShopProduct
{
    // A downloadable song (else a song mode bought with mojo).
    s32 m_isDlc = 0;
    // The product's preview clip, empty for none.
    String8 m_videoURL;
    // What the tracking reports of a product: its song, mode and state.
    String8 m_mapName;
    s32 m_isPurchased = 0;
    // 0 none, 1 sale, 2 free, 3 new, 4 free and new, 5 sale and new.
    s32 m_productState = 0;
    // A SongGameMode, with its sub-flags and the song's difficulty.
    s32 m_songGameMode = 0;
    u32 m_songGameModeSubFlags = 0;
    s32 m_difficulty = 0;
    // The pack index the shop connection knows it by.
    s32 m_index = -1;
    // The mojo or points price, and the text the shop shows for it.
    u32 m_price = 0;
    String8 m_priceStr;
    // "YYYYMMDD" for a song mode released on a calendar date, else empty.
    String8 m_releaseDate;
    String8 m_title;
    String8 m_coverURL;
    s32 m_isDownloaded = 0;

    // A calendar product: a mode bought with mojo that opens on its date.
    bool isFreeMashup() const { return !m_isDlc && !m_releaseDate.isEmpty(); }
    // The two month characters of the release date; empty when the date is
    // too short to hold them (the date comes from the shop server).
    String8 getReleaseMonth() const;
};

} // namespace QAN
