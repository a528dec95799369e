#include "online/shop/Wii/SHO.h"

#include "online/shop/Wii/WiiShopInterface.h"

#include <algorithm>
#include <cstring>

namespace QAN
{

namespace
{

// What a sort compares of one pack, read and folded once before sorting:
// the comparisons then never change anything, and a missing text or date
// counts as empty, so the order is a strict weak ordering.
struct PackKeys
{
    SHO_Pack* pack = nullptr;
    FoldedText title, artist, genre;
    std::string date;
    u32 popular = 0, featured = 0, news = 0;
};

bool titleBefore(const PackKeys& a, const PackKeys& b) { return NFDstrCmp(a.title, b.title) < 0; }

bool byWay(s32 difference, s32 orderWay) { return orderWay == 0 ? difference < 0 : difference > 0; }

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

bool dateBefore(const PackKeys& a, const PackKeys& b, s32 orderWay)
{
    const s32 c = std::strcmp(a.date.c_str(), b.date.c_str());
    return c != 0 ? byWay(c, orderWay) : artistBefore(a, b, orderWay);
}

// The higher value first for order way 0.
bool valueBefore(u32 a, u32 b, s32 orderWay) { return orderWay == 0 ? a > b : a < b; }

} // namespace

s32 SHO::addNewPack(const char* id, u32 onlineIndex)
{
    if (ul32_isValidID(id) >= 0)
        return -1;
    const std::string date = SHO_PackDate(m_store.GetReleaseDate(static_cast<s32>(onlineIndex)));
    mo_packVector.push_back(std::make_unique<SHO_Pack>(id, date.c_str()));
    mo_packVector.back()->mi_OnlineIndex = onlineIndex;
    return static_cast<s32>(mo_packVector.size()) - 1;
}

s32 SHO::RemovePack(s32 pack, bool remember)
{
    if (!b_isValidIndex(pack))
        return 2;
    if (remember && !mb_refillDatasCalledOnce)
        mstr_contentIndexRemoved.push_back(m_store.GetContentIdStr(static_cast<s32>(mo_packVector[pack]->mi_OnlineIndex)));
    mo_packVector.erase(mo_packVector.begin() + pack);
    return 3;
}

s32 SHO::SetSortOrder(s32 orderBy, s32 orderWay, s32 packMode)
{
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
    return mb_filledState ? (SortPackList() ? 1 : 0) : 1;
}

bool SHO::SortPackList()
{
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
    case Order_Featured:
        std::sort(keys.begin(), keys.end(),
                  [way](const PackKeys& a, const PackKeys& b) { return valueBefore(a.featured, b.featured, way); });
        break;
    case Order_News:
        std::sort(keys.begin(), keys.end(),
                  [way](const PackKeys& a, const PackKeys& b) { return valueBefore(a.news, b.news, way); });
        break;
    default:
        std::sort(keys.begin(), keys.end(),
                  [way](const PackKeys& a, const PackKeys& b) { return valueBefore(a.popular, b.popular, way); });
        break;
    }
    for (size_t i = 0; i < keys.size(); ++i)
        mo_packVector[i].reset(keys[i].pack);
    return true;
}

bool SHO::FillDatas()
{
    const u32 count = m_store.GetCatalogSize();
    for (u32 i = 0; i < count; ++i)
        addNewPack(std::to_string(i + 1).c_str(), i);
    mb_filledState = true;
    SortPackList();
    return true;
}

void SHO::ReFillDatas()
{
    if (mb_refillDatasCalledOnce)
        return;
    FillDatas();
    for (const std::string& removed : mstr_contentIndexRemoved)
        for (size_t p = 0; p < mo_packVector.size(); ++p)
            if (m_store.GetContentIdStr(static_cast<s32>(mo_packVector[p]->mi_OnlineIndex)) == removed)
            {
                RemovePack(static_cast<s32>(p), false);
                break;
            }
    mb_refillDatasCalledOnce = true;
}

s32 SHO::ul32_isValidID(const char* id) const
{
    if (!id)
        return -1;
    for (size_t p = 0; p < mo_packVector.size(); ++p)
        if (std::strncmp(mo_packVector[p]->msz_id.c_str(), id, 256) == 0)
            return static_cast<s32>(p);
    return -1;
}

SHO_Pack* SHO::GetProduct(const char* id) const
{
    const s32 p = ul32_isValidID(id);
    return p >= 0 ? mo_packVector[static_cast<size_t>(p)].get() : nullptr;
}

std::string SHO::GetPackID(s32 pack) const { return b_isValidIndex(pack) ? mo_packVector[pack]->msz_id : std::string(); }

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

s32 SHO::GetPackPriceVal(s32 pack) const { return b_isValidIndex(pack) ? m_store.GetPriceVal(GetOnlineIndex(pack)) : 0; }

std::string SHO::GetPackPrice(s32 pack) const
{
    return b_isValidIndex(pack) ? m_store.GetPrice(GetOnlineIndex(pack)) : std::string();
}

} // namespace QAN
