#pragma once

// The shop front seen by the game. This form holds its list of packs: one
// per sellable song of the catalogue, ids "1" to "n" in catalogue order,
// sorted by the key the game asked for and addressed by position.

#include "core/Types.h"
#include "online/shop/STanDard/UnicodeFolding.h"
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

    explicit SHO(WiiShopInterface& store) : m_store(store) {}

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

    s32 mi_orderWay = 0;
    s32 mi_orderBy = Order_Title;
    s32 mi_packMode = 0;
    bool mb_filledState = false;
    bool mb_refillDatasCalledOnce = false;
    std::vector<std::unique_ptr<SHO_Pack>> mo_packVector;
    std::vector<std::string> mstr_contentIndexRemoved;

private:
    WiiShopInterface& m_store;
};

} // namespace QAN
