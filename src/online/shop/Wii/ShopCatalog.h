#pragma once

// The songs the shop sells for the game's data title: content sets of the
// shop library, each with named attributes, parsed into catalogue items and
// read in batches of 100 until an empty batch.

#include "core/Types.h"
#include "online/shop/Wii/SHO_Errors.h"
#include "platform/ec/ec.h"

#include <memory>
#include <string>
#include <vector>

namespace QAN
{

// The shop library's records.
using ec::ECContentCatalogInfo;
using ec::ECContentInfo;
using ec::ECLicensePricing;
using ec::ECMoney;
using ec::ECNameValuePair;
using ec::ECResourceRequirement;

inline constexpr u32 SHOP_ATTRIBUTE_COUNT = 34;
inline constexpr u32 SHOP_BATCH_SIZE = 100;
inline constexpr u32 SHOP_MAX_CONTENT_INDEXES = 3;
extern const char* const const_wiiShopAttributes[SHOP_ATTRIBUTE_COUNT];

class CatalogItem
{
public:
    // Parses the set's attributes; a key the set does not carry reads as an
    // empty text or 0. Preview addresses are kept only when they are https
    // addresses of an allowed host.
    explicit CatalogItem(const ECContentCatalogInfo& set);
    void ClearRequirement() { requirement = ECResourceRequirement(); }
    // Sets naming more content indexes than an item holds are not items.
    static bool isAcceptable(const ECContentCatalogInfo& set);

    std::string name, artist, desc, mapName;
    u16 duration = 0;
    u8 soloduo = 0;
    std::string thumbnail, videopreview, avatarpreview;
    u8 avatarCount = 0;
    std::string newsince;
    u8 difficulty = 0, sweat = 0, featured = 0, popular = 0, publishnew = 0;
    bool onDVD = false;
    u64 titleId = 0;
    s32 itemId = 0;
    s32 price = 0;
    u16 indexes[SHOP_MAX_CONTENT_INDEXES] = {};
    u32 nIndexes = 0;
    bool outdated = false;
    u32 version = 0;
    ECResourceRequirement requirement;
    u32 priority = 0;
    u8 type = 0;
    u32 flags = 0;
    u32 highlight = 0;
    u8 badge = 0;
};

class Catalog : public ErrorCatalogue
{
public:
    // Appends an item per acceptable set, in order; a refused set is logged.
    void Add(const std::vector<ECContentCatalogInfo>& sets);
    void Clear() { dlcVector.clear(); }
    void RemoveDVDMaps();
    u32 Count() const { return static_cast<u32>(dlcVector.size()); }
    const CatalogItem* item(s32 index) const;
    // Position of the first device record holding one of the item's
    // contents, in the item's order; -1 when none.
    s32 GetContentId(s32 index) const;
    bool OnDevice(s32 position) const;
    // The title's contents as the shop sells them, asked of the library;
    // the operation id, or the library's refusal (recorded).
    s32 GetServerContentInfosAsync();
    // The number of content records on the console (localContentsNum), then
    // the records themselves; the library's result.
    s32 GetLocalContentInfosNum();
    s32 GetLocalContentInfos();
    void SetErrorManager(ErrorManager* error) { m_error = error; }
    void SetProcessingDLC(s32 index) { m_processingIndex = index; }
    s32 GetProcessingIndex() const { return m_processingIndex; }

    s32 itemCount() const override { return static_cast<s32>(Count()); }
    std::string itemName(s32 index) const override;
    s32 GetOnlineIndexFromContentId(s32 contentId) const override;
    s32 processingIndex() const override { return m_processingIndex; }

    static constexpr u32 MAX_CONTENT_RECORDS = 510;

    u64 m_titleID = 0;
    std::vector<ECContentInfo> serverContents;
    std::vector<ECContentInfo> localContents;
    u32 localContentsNum = 0;

private:
    s32 m_processingIndex = -1;
    ErrorManager* m_error = nullptr;
    std::vector<std::unique_ptr<CatalogItem>> dlcVector;
};

// The keys asked of the shop, with the description key of the language.
class CatalogManager
{
public:
    CatalogManager();
    // The message row's description key (SHO rows: 1 English ... 6 Dutch).
    void setLanguage(u32 languageIndex);
    const std::vector<std::string>& attributes() const { return g_wiiShopAttributes; }
    // A finished batch: appended when it holds sets (false: more may
    // follow); an empty batch ends the reading (true).
    bool UpdateReading(Catalog& catalog, const std::vector<ECContentCatalogInfo>& batch);
    // Asks the library for the batch of sets from `offset` (offset 0 starts
    // a new reading: the catalogue is emptied and the language's
    // description key chosen); the operation id, or the library's refusal
    // (recorded).
    s32 StartReading(u64 titleId, Catalog& catalog, u32 languageIndex, u32 offset);
    // The batch the last reading's operation delivered, added to its catalogue.
    bool UpdateReading();
    void SetErrorManager(ErrorManager* error) { m_error = error; }
    u32 contentSetsNum = 0;

private:
    std::vector<ECContentCatalogInfo> contentSets;
    Catalog* m_catalog = nullptr;
    ErrorManager* m_error = nullptr;
    std::vector<std::string> g_wiiShopAttributes;
};

} // namespace QAN
