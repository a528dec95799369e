#pragma once

#include "QK/gameplay/GameModes/GameMode_Main/QK_ArchivesLocation.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"

#include <vector>

namespace QAN
{

struct QK_CachedCatalogEntry;
class QK_UIWidgetGroup;

// The downloaded songs of one storage, five song buttons a page, with a tab
// per storage (internal memory, SD card) showing its free blocks or what
// keeps the card from being used, a page counter and page arrows. The page
// only shows; the archives screen chooses the storage, the page and the
// song.
class QK_UIPage_Shop_Archives : public QK_UIPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Archives, QK_UIPage)
    QAN_DECLARE_CREATION()

public:
    static constexpr int ITEMS_PER_PAGE = 5;
    static const char* const s_songButtonNames[ITEMS_PER_PAGE];
    static const char* const s_tabNAND;
    static const char* const s_tabSD;

    ~QK_UIPage_Shop_Archives() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    void Update(f32 dt) override;
    void onEnterBegin() override;
    // The storage tabs and the arrows take rows of their own.
    u32 getNavigationGridRowCount() const override { return 8; }

    void setLocation(eArchivePageLocation location);
    void setLocationInfo(int nandFreeBlocks, int sdFreeBlocks, u32 sdMessageId);
    void setData(const std::vector<QK_CachedCatalogEntry>& entries, int page, eArchivePageLocation location);
    void clearData();
    // Pages of five for `count` songs: none for none.
    static int getPagesNum(int count);
    // The page position 0 to 4 of a song button's tag; -1 for any other tag.
    static int getItemIndex(const StringID& tag);

    void setFreeBlocks(const char* childName, int freeBlocks, u32 messageId);
    void setPages(int page, int total);
    void showArrows(int show);
    void setDataForItem(Actor* button, const std::vector<QK_CachedCatalogEntry>& entries, int index,
                        eArchivePageLocation location);
    void setDataForItem(Actor* button, const String8& title, const String8& artist, const String8& mapType,
                        const String8& blocks);

    // The text of a localisation id; empty without texts.
    static String8 localisedText(u32 id);
    // The child of a page actor of that name, and the widget group on it;
    // null when missing.
    static Actor* childNamed(const Actor* page, const char* name);
    static QK_UIWidgetGroup* childGroup(const Actor* page, const char* name);
    Actor* getChildNamed(const char* name) const { return childNamed(GetActor(), name); }
    QK_UIWidgetGroup* getChildGroup(const char* name) const { return childGroup(GetActor(), name); }
    // The chosen song's game mode, title and artist onto the children
    // "ui_title_maptype", "ui_title_song" and "ui_title_artist" of a page:
    // empty without an entry; a corrupted song shows 10117 as its title.
    static void setSongInfo(const Actor* page, const QK_CachedCatalogEntry* entry, int corrupted);

    int m_afterEnter = 0;
};

class QK_UIPage_Shop_Archives_Template : public QK_UIPage_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Shop_Archives_Template, QK_UIPage_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage_Shop_Archives::GetClassCRCStatic(); }
};

} // namespace QAN
