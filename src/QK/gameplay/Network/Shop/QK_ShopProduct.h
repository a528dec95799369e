#pragma once

#include "core/Types.h"
#include "core/strings/String8.h"

namespace QAN
{

class QK_SongDescTemplate;

// A product of the shop's catalogue: a downloadable song from the shop's
// product list, or a song mode bought with mojo.
struct QK_ShopProduct
{
    QK_ShopProduct() = default;
    // A song mode bought with mojo: the song's texts and map, the mode's
    // sub-flags, and its mojo price ("x<price>").
    QK_ShopProduct(const QK_SongDescTemplate& desc, s32 mode);

    // The pack position in the product list; -1 for a mojo product.
    s32 m_index = -1;
    String8 m_title = String8("Title");
    String8 m_artist = String8("Artist");
    String8 m_songName = String8("Song Name");
    String8 m_description = String8("Description");
    String8 m_id;
    u64 m_songID = 0;
    s32 m_price = 0;
    String8 m_avatarsURL;
    s32 m_isDownloaded = 1;
    // The highlights tab's rank; the largest value sorts last.
    s32 m_highlightValue = 2147483647;
    s32 m_avatarsNumber = 0;
    s32 m_inSeasonPass = 0;
    // A downloadable song (else a song mode bought with mojo).
    s32 m_isDlc = 0;
    // The product's preview clip, empty for none.
    String8 m_videoURL;
    // What the tracking reports of a product: its song, mode and state.
    String8 m_mapName;
    s32 m_isPurchased = 0;
    // 0 none, 1 sale, 2 free, 3 new, 4 free and new, 5 sale and new.
    s32 m_productState = 0;
    // A SongGameMode (6: none), with its sub-flags and the song's difficulty.
    s32 m_songGameMode = 6;
    u32 m_songGameModeSubFlags = 0;
    s32 m_difficulty = 0;
    // The text the shop shows for the price: the price itself, or for a
    // song already bought whether it is on the console.
    String8 m_priceStr = String8("0");
    // The price in points, whatever the product's state.
    String8 m_realPriceStr;
    // "YYYYMMDD" for a song mode released on a calendar date, else empty.
    String8 m_releaseDate;
    String8 m_coverURL;

    // A calendar product: a mode bought with mojo that opens on its date.
    bool isFreeMashup() const { return !m_isDlc && !m_releaseDate.isEmpty(); }
    // The two month characters of the release date; empty when the date is
    // too short to hold them (the date comes from the shop server).
    String8 getReleaseMonth() const;
    const String8& getRealPriceStr() const { return m_realPriceStr; }
    // Fills both price texts from the localisation (the points, "downloaded",
    // "download again").
    void initPriceStr();

    // Localisation ids of the price texts.
    static constexpr u32 PriceTextId = 8700;
    static constexpr u32 DownloadedTextId = 9793;
    static constexpr u32 DownloadAgainTextId = 7318;
};

} // namespace QAN
