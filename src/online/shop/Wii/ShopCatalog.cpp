/*
 * Turns the shop library's content sets into catalogue items and keeps them next to the console's
 * own content records. CatalogManager sends the attribute keys with each batch request, the
 * library fills its batch list, and UpdateReading passes that list to Catalog::Add, where the
 * CatalogItem constructor looks the attributes up by key. The description key sits in a file-wide
 * variable that both the request and the parser use, so the language has to be chosen before the
 * first batch is asked for. Item indexes are positions in the catalogue and change when it is
 * cleared or when disc songs are removed.
 */
#include "online/shop/Wii/ShopCatalog.h"

#include "core/Log.h"
#include "core/file/WII/DLCFile.h"
#include "engine/file/ContentAccessPolicy.h"

#include <cstdlib>
#include <cstring>

namespace QAN
{

// The order is fixed: the Key values below are positions in this table, so "dlc_type" at position
// 29 has to stay there for Key_DlcType. An entry put in the middle shifts the meaning of those
// after it.
const char* const const_wiiShopAttributes[SHOP_ATTRIBUTE_COUNT] = {
    "name",       "artist",    "category", "duration",     "rating PEGI", "soloduo",  "shortdesc",
    "longdesc",   "NewSince",  "thumbnail", "videopreview", "avatarpreview", "avatarcount", "difficulty",
    "sweat",      "featured",  "popular",  "news",         "TitleVersion", "Tallory", "Quenda",
    "SpecialEdition", "Prices", "prio_en", "prio_es",     "prio_fr",     "prio_du",  "prio_ge",
    "prio_it",    "dlc_type",  "dlc_flags", "high_light",  "badge",       "map_name",
};

namespace
{

// Positions in const_wiiShopAttributes. The numbers left out, such as 2 or 22, are attributes
// asked of the shop that no item field is read from.
enum Key : u32
{
    Key_Name = 0,
    Key_Artist = 1,
    Key_Duration = 3,
    Key_SoloDuo = 5,
    Key_Description = 7,
    Key_NewSince = 8,
    Key_Thumbnail = 9,
    Key_VideoPreview = 10,
    Key_AvatarPreview = 11,
    Key_AvatarCount = 12,
    Key_Difficulty = 13,
    Key_Sweat = 14,
    Key_Featured = 15,
    Key_Popular = 16,
    Key_News = 17,
    Key_TitleVersion = 18,
    Key_EditionY = 19,
    Key_EditionZ = 20,
    Key_EditionX = 21,
    Key_PrioEn = 23,
    Key_DlcType = 29,
    Key_DlcFlags = 30,
    Key_HighLight = 31,
    Key_Badge = 32,
    Key_MapName = 33,
};

// The description key each message row reads; all of one length.
const char* descriptionKey(u32 languageIndex)
{
    static const char* const KEYS[] = {"longdesc", "longdesc", "descr_fr", "descr_de",
                                       "descr_es", "descr_it", "descr_du"};
    // Rows 0 and 1 share "longdesc", row 4 gives "descr_es", and a row from 7 up falls back to
    // "longdesc" instead of reading past the table.
    return languageIndex < 7 ? KEYS[languageIndex] : "longdesc";
}

// The language's description key, shared by every parse of one reading.
std::string s_descriptionKey = "longdesc";

// Finds the place of each known key once, so that later reads are plain array lookups. It refers
// to the set without copying it and must not outlive it.
class Attributes
{
public:
    explicit Attributes(const ECContentCatalogInfo& set) : m_set(set)
    {
        // -1 marks a key the set does not carry; 0 would point at its first attribute.
        for (s32& p : m_positions)
            p = -1;
        // Names have to match exactly, case included: "artist" fills position 1, "Artist" fills
        // none and is ignored.
        for (size_t a = 0; a < set.attributes.size(); ++a)
            for (u32 k = 0; k < SHOP_ATTRIBUTE_COUNT; ++k)
                if (set.attributes[a].name.compare(0, 256, keyName(k), 0, 256) == 0)
                {
                    m_positions[k] = static_cast<s32>(a); // a key given twice keeps the last
                    break;
                }
    }
    // A key the set does not carry reads as empty.
    const std::string& text(u32 key) const
    {
        // Static because the function returns a reference, which a local string would leave
        // dangling.
        static const std::string empty;
        return m_positions[key] < 0 ? empty : m_set.attributes[static_cast<size_t>(m_positions[key])].value;
    }
    s32 number(u32 key) const { return std::atoi(text(key).c_str()); }
    // Tells a missing key from one whose value is 0, which number() cannot do.
    bool has(u32 key) const { return m_positions[key] >= 0; }

private:
    static const char* keyName(u32 key)
    {
        // The table holds only "longdesc", so the description has to be looked up under the key
        // chosen for the language.
        return key == Key_Description ? s_descriptionKey.c_str() : const_wiiShopAttributes[key];
    }
    const ECContentCatalogInfo& m_set;
    s32 m_positions[SHOP_ATTRIBUTE_COUNT];
};

// Previews are fetched by the players' consoles: only secure addresses of
// an allowed host are kept, without the spaces the catalogue may put
// around them.
std::string safePreview(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    // With the first non-space at 2 and the last at 9, eight characters are kept. The last search
    // cannot fail, since a non-space was found above.
    const std::string url = text.substr(first, text.find_last_not_of(' ') - first + 1);
    if (url.compare(0, 8, "https://") != 0 || !ContentAccessPolicy::isUrlAllowed(url.c_str()))
        return std::string();
    return url;
}

} // namespace

bool CatalogItem::isAcceptable(const ECContentCatalogInfo& set)
{
    // Three content indexes still fit an item; a set with four is refused.
    return set.contentIndexes.size() <= SHOP_MAX_CONTENT_INDEXES;
}

CatalogItem::CatalogItem(const ECContentCatalogInfo& set)
{
    const Attributes a(set);
    name = a.text(Key_Name);
    artist = a.text(Key_Artist);
    desc = a.text(Key_Description);
    mapName = a.text(Key_MapName);
    duration = static_cast<u16>(a.number(Key_Duration));
    const std::string& mode = a.text(Key_SoloDuo);
    // A missing key or any other word gives 0.
    soloduo = mode == "solo" ? 1 : mode == "duo" ? 2 : mode == "quattro" ? 4 : 0;
    thumbnail = safePreview(a.text(Key_Thumbnail));
    videopreview = safePreview(a.text(Key_VideoPreview));
    avatarpreview = safePreview(a.text(Key_AvatarPreview));
    avatarCount = static_cast<u8>(a.number(Key_AvatarCount));
    newsince = a.text(Key_NewSince);
    // Drops the last three characters, so "2010-05-01" becomes "2010-05"; a text of three
    // characters or fewer stays whole.
    if (newsince.size() >= 4)
        newsince.resize(newsince.size() - 3);
    difficulty = static_cast<u8>(a.number(Key_Difficulty));
    sweat = static_cast<u8>(a.number(Key_Sweat));
    featured = static_cast<u8>(a.number(Key_Featured));
    popular = static_cast<u8>(a.number(Key_Popular));
    publishnew = static_cast<u8>(a.number(Key_News));
    version = static_cast<u32>(a.number(Key_TitleVersion));
    // Editions that carry some songs on their disc name them by a key of
    // their own; the edition is the last letter of the game code.
    const char edition = static_cast<char>(DLCFile::getShopTitleId() & 0xFF);
    const u32 editionKey = edition == 'Y' ? Key_EditionY : edition == 'Z' ? Key_EditionZ : edition == 'X' ? Key_EditionX
                                                                                                         : SHOP_ATTRIBUTE_COUNT;
    // The key has to be present as well as 0: a missing key also reads as 0 and would mark songs
    // as on the disc that are not.
    onDVD = editionKey != SHOP_ATTRIBUTE_COUNT && a.has(editionKey) && a.number(editionKey) == 0;
    priority = static_cast<u32>(a.number(Key_PrioEn));
    type = static_cast<u8>(a.number(Key_DlcType));
    flags = static_cast<u32>(a.number(Key_DlcFlags));
    highlight = static_cast<u32>(a.number(Key_HighLight));
    badge = static_cast<u8>(a.number(Key_Badge));
    titleId = set.titleId;
    // A set without pricing cannot be bought; itemId and price then stay 0. Otherwise only the
    // first pricing counts.
    outdated = set.licensePricings.empty();
    if (!outdated)
    {
        itemId = set.licensePricings[0].itemId;
        price = std::atoi(set.licensePricings[0].price.amount.c_str());
    }
    // Add refuses longer sets beforehand, but the constructor can be called without it, and
    // indexes has room for three.
    nIndexes = static_cast<u32>(set.contentIndexes.size() < SHOP_MAX_CONTENT_INDEXES ? set.contentIndexes.size()
                                                                                      : SHOP_MAX_CONTENT_INDEXES);
    for (u32 k = 0; k < nIndexes; ++k)
        indexes[k] = set.contentIndexes[k];
    ClearRequirement();
}

void Catalog::Add(const std::vector<ECContentCatalogInfo>& sets)
{
    for (const ECContentCatalogInfo& set : sets)
    {
        // Tested before the item is built, because the constructor would cut the list to three and
        // the song's other contents would never be downloaded.
        if (!CatalogItem::isAcceptable(set))
        {
            QAN_LOG_WARNING("shop: a set of title %016llx names %u contents, more than a song holds; not listed",
                            static_cast<unsigned long long>(set.titleId), unsigned(set.contentIndexes.size()));
            continue;
        }
        dlcVector.push_back(std::make_unique<CatalogItem>(set));
    }
}

void Catalog::RemoveDVDMaps()
{
    // Later items move down, so an index taken before this call may name another song afterwards.
    std::erase_if(dlcVector, [](const std::unique_ptr<CatalogItem>& item) { return item->onDVD; });
}

const CatalogItem* Catalog::item(s32 index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index. The catalogue
    // owns the item; the pointer holds until the item is removed.
    return index >= 0 && static_cast<u32>(index) < dlcVector.size() ? dlcVector[static_cast<size_t>(index)].get()
                                                                      : nullptr;
}

s32 Catalog::GetContentId(s32 index) const
{
    const CatalogItem* it = item(index);
    if (!it)
        return -1;
    // The item's order wins over the device's: for contents 7 and 5 with device records 5 and 7,
    // the answer is position 1.
    for (u32 k = 0; k < it->nIndexes; ++k)
        for (size_t p = 0; p < localContents.size(); ++p)
            if (localContents[p].index == it->indexes[k])
                return static_cast<s32>(p);
    return -1;
}

bool Catalog::OnDevice(s32 position) const
{
    return position >= 0 && static_cast<size_t>(position) < localContents.size() &&
           (localContents[static_cast<size_t>(position)].flags & 1u) != 0;
}

s32 Catalog::GetServerContentInfosAsync()
{
    // The library gets a pointer to this list and works on after the call returns, so the
    // catalogue must outlive the operation.
    serverContents.clear();
    const s32 op = ec::EC_ListTitleContents(m_titleID, MAX_CONTENT_RECORDS, &serverContents);
    if (op < 0 && m_error)
        m_error->Set(op);
    return op;
}

s32 Catalog::GetLocalContentInfosNum()
{
    localContentsNum = 0;
    return ec::EC_GetContentInfos(m_titleID, nullptr, &localContentsNum);
}

s32 Catalog::GetLocalContentInfos()
{
    // Takes the count left by GetLocalContentInfosNum, which therefore has to run first; with a
    // count of 0 no record is read.
    u32 count = localContentsNum < MAX_CONTENT_RECORDS ? localContentsNum : MAX_CONTENT_RECORDS;
    localContents.assign(count, ECContentInfo());
    const s32 result = ec::EC_GetContentInfos(m_titleID, localContents.data(), &count);
    // Keeps just the records delivered: room for 5 with 3 returned leaves 3, and a failure leaves
    // none.
    localContents.resize(result == ec::EC_ERROR_OK && count < localContents.size() ? count
                         : result == ec::EC_ERROR_OK                               ? localContents.size()
                                                                                   : 0);
    localContentsNum = static_cast<u32>(localContents.size());
    return result;
}

std::string Catalog::itemName(s32 index) const
{
    const CatalogItem* it = item(index);
    return it ? it->name : std::string();
}

s32 Catalog::GetOnlineIndexFromContentId(s32 contentId) const
{
    // Only songs with a single content are matched; one of several contents gives -1 even if it
    // belongs to a listed song.
    for (size_t i = 0; i < dlcVector.size(); ++i)
        if (dlcVector[i]->nIndexes == 1 && dlcVector[i]->indexes[0] == contentId)
            return static_cast<s32>(i);
    return -1;
}

CatalogManager::CatalogManager() : g_wiiShopAttributes(const_wiiShopAttributes, const_wiiShopAttributes + SHOP_ATTRIBUTE_COUNT)
{
}

void CatalogManager::setLanguage(u32 languageIndex)
{
    s_descriptionKey = descriptionKey(languageIndex);
    // The key asked of the shop and the key the parser looks for have to change together, or
    // descriptions would read as empty.
    g_wiiShopAttributes[Key_Description] = s_descriptionKey;
}

bool CatalogManager::UpdateReading(Catalog& catalog, const std::vector<ECContentCatalogInfo>& batch)
{
    // Counts the sets received, including those that Add refuses.
    contentSetsNum += static_cast<u32>(batch.size());
    if (batch.empty())
        return true;
    catalog.Add(batch);
    return false;
}

s32 CatalogManager::StartReading(u64 titleId, Catalog& catalog, u32 languageIndex, u32 offset)
{
    // Kept for the UpdateReading call that follows the operation, so the catalogue must still
    // exist then.
    m_catalog = &catalog;
    catalog.m_titleID = titleId;
    if (offset == 0)
    {
        catalog.Clear();
        setLanguage(languageIndex);
        contentSetsNum = 0;
    }
    contentSets.clear();
    static const ec::ECAttributeFilter s_released{"PricingSelection", "RELEASED"};
    const s32 op = ec::EC_ListContentSets(offset, g_wiiShopAttributes, s_released, titleId, SHOP_BATCH_SIZE, &contentSets);
    if (op < 0 && m_error)
        m_error->Set(op);
    return op;
}

bool CatalogManager::UpdateReading()
{
    if (!m_catalog)
        return true;
    const bool done = UpdateReading(*m_catalog, contentSets);
    // A second call then finds an empty batch and reports the end instead of adding the same songs
    // twice.
    contentSets.clear();
    return done;
}

} // namespace QAN
