/*
 * Writes the shop archives page: the song buttons of one list page, the details of one song, the
 * two storage tabs, and the page counter with its arrows. The page keeps no copy of the song list;
 * setData is given the whole list with a page number and passes each button the list index it
 * stands for. Every button is rewritten each time, with empty texts past the end of the list, so
 * nothing of the previous page remains. Widgets are looked up by name at each call, and a missing
 * one is skipped.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Archives.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CVFArrow.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "engine/display/View.h"
#include "engine/localisation/LocalisationManager.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "online/shop/QK_CachedCatalog.h"
#include "online/shop/QK_SDManager.h"

#include <cstring>

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Archives)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Shop_Archives_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Archives, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Shop_Archives_Template, mId_Serialization)

const char* const QK_UIPage_Shop_Archives::s_songButtonNames[ITEMS_PER_PAGE] = {
        "ui_menu_wdg_archivesongbutton", "ui_menu_wdg_archivesongbutton@1", "ui_menu_wdg_archivesongbutton@2",
        "ui_menu_wdg_archivesongbutton@3", "ui_menu_wdg_archivesongbutton@4"};
const char* const QK_UIPage_Shop_Archives::s_tabNAND = "ui_menu_wdg_tab_button_left";
const char* const QK_UIPage_Shop_Archives::s_tabSD = "ui_menu_wdg_tab_button_right";

namespace QK_UIPage_Shop_ArchivesImpl
{

// The texts of the page's own ids.
constexpr u32 s_freeBlocksText = 9536;
constexpr u32 s_pageCounterText = 9538;
constexpr u32 s_corruptedSongText = 10117;

String8 archivesText(u32 id) { return QK_UIPage_Shop_Archives::localisedText(id); }

} // namespace QK_UIPage_Shop_ArchivesImpl

// Without a localisation manager the text is empty, so the labels go blank.
String8 QK_UIPage_Shop_Archives::localisedText(u32 id)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(LocalisationId(id), nullptr) : String8();
}

ActorComponent* QK_UIPage_Shop_Archives_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Shop_Archives();
}

QK_UIPage_Shop_Archives::~QK_UIPage_Shop_Archives() = default;

void QK_UIPage_Shop_Archives::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

// Only raises a flag; the next Update hides the arrows and lowers it. Songs are to be set after
// that Update, because it hides the arrows whatever setPages did before.
void QK_UIPage_Shop_Archives::onEnterBegin()
{
    QK_UIPage::onEnterBegin();
    m_afterEnter = 1;
}

void QK_UIPage_Shop_Archives::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    // The arrows stay hidden until the first page of songs is shown.
    if (m_afterEnter)
    {
        showArrows(0);
        m_afterEnter = 0;
    }
}

// Returns the first direct child whose whole name matches, case included. The "@1" endings are
// part of the name, so the first button's name does not also match the second button.
Actor* QK_UIPage_Shop_Archives::childNamed(const Actor* page, const char* name)
{
    if (!page || !name)
        return nullptr;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        if (child && std::strcmp(child->getUserFriendly().cStr(), name) == 0)
            return child;
    }
    return nullptr;
}

// Null means either no such child or a child without a widget group, so callers need only one
// test.
QK_UIWidgetGroup* QK_UIPage_Shop_Archives::childGroup(const Actor* page, const char* name)
{
    Actor* child = childNamed(page, name);
    return child ? child->GetComponent<QK_UIWidgetGroup>() : nullptr;
}

namespace QK_UIPage_Shop_ArchivesImpl
{

// A child's own text box, or the first text box of the widget group on it.
void setChildText(const Actor* page, const char* name, const String8& text)
{
    Actor* child = QK_UIPage_Shop_Archives::childNamed(page, name);
    if (!child)
        return;
    // The text box on the child itself comes first; the group's label is used only when there is
    // none, and a child with neither is left alone.
    if (UITextBox* box = child->GetComponent<UITextBox>())
        box->setText(text, 1);
    else if (QK_UIWidgetGroup* group = child->GetComponent<QK_UIWidgetGroup>())
        group->updateLabel(String8("UI_TXT_Label"), text);
}

} // namespace QK_UIPage_Shop_ArchivesImpl

// A null entry blanks the fields. The corrupted flag replaces the title only: the artist and map
// type still come from the entry, and the message appears even when the entry is null.
void QK_UIPage_Shop_Archives::setSongInfo(const Actor* page, const QK_CachedCatalogEntry* entry, int corrupted)
{
    using namespace QK_UIPage_Shop_ArchivesImpl;
    // Copies end the texts within their buffers, whatever the entry holds.
    QK_CachedCatalogEntry shown;
    if (entry)
        shown = *entry;
    setChildText(page, "ui_title_maptype", entry ? QK_GSS_Shop_Archives::GetSongGameMode(shown) : String8());
    setChildText(page, "ui_title_song",
                 corrupted ? archivesText(s_corruptedSongText) : entry ? String8(shown.m_title) : String8());
    setChildText(page, "ui_title_artist", entry ? String8(shown.m_artist) : String8());
}

// Both tabs are played on every call, so the one chosen before is unchecked without the page
// having to remember it.
void QK_UIPage_Shop_Archives::setLocation(eArchivePageLocation location)
{
    if (QK_UIWidgetGroup* tab = getChildGroup(s_tabNAND))
        tab->playUITapeLabel(String8(location == eNAND ? "CHECKED" : "UNCHECKED"), false);
    if (QK_UIWidgetGroup* tab = getChildGroup(s_tabSD))
        tab->playUITapeLabel(String8(location == eSD ? "CHECKED" : "UNCHECKED"), false);
}

void QK_UIPage_Shop_Archives::setLocationInfo(int nandFreeBlocks, int sdFreeBlocks, u32 sdMessageId)
{
    // The first tab has no message of its own: with id 0, a negative count leaves its text empty.
    setFreeBlocks(s_tabNAND, nandFreeBlocks, 0);
    setFreeBlocks(s_tabSD, sdFreeBlocks, sdMessageId);
}

// A negative count means there is no number to show, while 0 is a real count and is printed. A
// count wins over the message: 120 with a message id shows 120 blocks, -1 with an id shows the
// message, and -1 with id 0 shows nothing.
void QK_UIPage_Shop_Archives::setFreeBlocks(const char* childName, int freeBlocks, u32 messageId)
{
    using namespace QK_UIPage_Shop_ArchivesImpl;
    QK_UIWidgetGroup* tab = getChildGroup(childName);
    if (!tab)
        return;
    String8 text;
    if (freeBlocks >= 0)
    {
        text = archivesText(s_freeBlocksText);
        LocalisationManager::insertTextValue(text, String8("ARC_FREE_BLOCKS"), s32(freeBlocks));
    }
    else if (messageId != 0)
        text = archivesText(messageId);
    // Both labels must carry the same text, so change them together.
    tab->updateLabel(String8("ui_sub"), text);
    tab->updateLabel(String8("ui_sub_light"), text);
}

int QK_UIPage_Shop_Archives::getPagesNum(int count)
{
    // Rounds up, so a last page that is only partly filled still counts. With five items to a
    // page, 11 songs give (11 + 4) / 5 = 3 pages, 10 give 2 and 0 give 0. A negative count gives
    // 0.
    return count < 0 ? 0 : (count + ITEMS_PER_PAGE - 1) / ITEMS_PER_PAGE;
}

// Maps a button's tag to its place on the page, not in the whole list. An unknown tag gives -1,
// which must be tested before it is used as an index.
int QK_UIPage_Shop_Archives::getItemIndex(const StringID& tag)
{
    static const StringID s_itemTags[ITEMS_PER_PAGE] = {StringID("item_0"), StringID("item_1"), StringID("item_2"),
                                                        StringID("item_3"), StringID("item_4")};
    for (int j = 0; j < ITEMS_PER_PAGE; ++j)
        if (tag == s_itemTags[j])
            return j;
    return -1;
}

// The page number counts from 0. With five items to a page, button 3 of page 2 shows entry 2 * 5 +
// 3 = 13. The number of pages comes from the full list, not from the buttons filled.
void QK_UIPage_Shop_Archives::setData(const std::vector<QK_CachedCatalogEntry>& entries, int page,
                                      eArchivePageLocation location)
{
    for (int j = 0; j < ITEMS_PER_PAGE; ++j)
        if (Actor* button = getChildNamed(s_songButtonNames[j]))
            setDataForItem(button, entries, page * ITEMS_PER_PAGE + j, location);
    setPages(page, getPagesNum(int(entries.size())));
}

void QK_UIPage_Shop_Archives::setDataForItem(Actor* button, const std::vector<QK_CachedCatalogEntry>& entries,
                                             int index, eArchivePageLocation location)
{
    // Past the end of the list the button is blanked. With 11 songs, page 2 fills the first button
    // with entry 10 and clears the other four.
    if (index < 0 || size_t(index) >= entries.size())
    {
        setDataForItem(button, String8(), String8(), String8(), String8());
        return;
    }
    const QK_CachedCatalogEntry& entry = entries[size_t(index)];
    const QK_SDManager* sd = QK_SDManager::getptr();
    // Corruption is asked about only for songs on the SD side, and without a manager the entry is
    // shown as usual. The message takes the artist line here and the title stays empty, unlike in
    // setSongInfo.
    if (location == eSD && sd && sd->IsDLCCorrupted(s32(entry.m_pid)))
    {
        setDataForItem(button, String8(),
                       QK_UIPage_Shop_ArchivesImpl::archivesText(QK_UIPage_Shop_ArchivesImpl::s_corruptedSongText),
                       String8(), String8());
        return;
    }
    // Copies end the texts within their buffers, whatever the entry holds.
    const QK_CachedCatalogEntry shown(entry);
    setDataForItem(button, String8(shown.m_title), String8(shown.m_artist),
                   QK_GSS_Shop_Archives::GetSongGameMode(shown), String8());
}

// All labels are written even when a text is empty, which is how the callers clear a button. The
// last argument is ignored.
void QK_UIPage_Shop_Archives::setDataForItem(Actor* button, const String8& title, const String8& artist,
                                             const String8& mapType, const String8& /*blocks*/)
{
    QK_UIWidgetGroup* group = button ? button->GetComponent<QK_UIWidgetGroup>() : nullptr;
    if (!group)
        return;
    group->updateLabel(String8("ui_songtitle"), title);
    group->updateLabel(String8("ui_artistname"), artist);
    group->updateLabel(String8("ui_maptype"), mapType);
    // The list shows no size.
    group->updateLabel(String8("ui_blocks"), String8());
}

void QK_UIPage_Shop_Archives::clearData()
{
    for (const char* name : s_songButtonNames)
        if (Actor* button = getChildNamed(name))
            setDataForItem(button, String8(), String8(), String8(), String8());
    // Zero pages also empties the counter and hides the arrows.
    setPages(0, 0);
}

// Takes a page number from 0 and shows it from 1: page 1 of 3 is written as 2 and 3. With one page
// or none the counter stays empty, and it is still written so that an older one disappears.
void QK_UIPage_Shop_Archives::setPages(int page, int total)
{
    String8 counter;
    if (total > 1)
    {
        counter = QK_UIPage_Shop_ArchivesImpl::archivesText(QK_UIPage_Shop_ArchivesImpl::s_pageCounterText);
        LocalisationManager::insertTextValue(counter, String8("ARC_CURRENT_PAGE"), s32(page + 1));
        LocalisationManager::insertTextValue(counter, String8("ARC_TOTAL_PAGES"), s32(total));
    }
    showArrows(total > 1);
    if (Actor* pagination = getChildNamed("ui_pagination"))
        if (UITextBox* box = pagination->GetComponent<UITextBox>())
            box->setText(counter, 1);
}

void QK_UIPage_Shop_Archives::showArrows(int show)
{
    for (const char* name : {"ui_wdg_arrowright", "ui_wdg_arrowleft"})
    {
        Actor* child = getChildNamed(name);
        auto* arrow = child ? child->GetComponent<QK_UIWidgetGroupMenu_CVFArrow>() : nullptr;
        if (!arrow)
            continue;
        // Enabling and visibility are changed together, so that a hidden arrow does not stay
        // enabled.
        arrow->setEnable(show != 0);
        arrow->showWidget(show ? View::MASKID_MAIN : View::MASKID_NONE);
    }
}

} // namespace QAN
