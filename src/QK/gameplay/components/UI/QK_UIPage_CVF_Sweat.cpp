/*
 * Fills a carousel with the song database's classic mode albums and opens it on the album whose
 * title matches the sweat manager's custom playlist entry. buildCoverList stores the albums in
 * m_contentList and gives each cover descriptor its index in that list, which
 * setCoverAlbumSpecificData later turns back into an album for the cover's actor. The group
 * methods then refresh, expand or release the covers three slots at a time. The button at the end
 * shows the free mode's time on its label and starts the sweat music when highlighted.
 */
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Sweat.h"

#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Sweat, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_CVF_Sweat_Template, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_Sweat, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIWidgetGroupMenu_Button_Sweat_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Sweat)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_CVF_Sweat_Template)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Button_Sweat)
QAN_IMPLEMENT_SERIALIZE(QK_UIWidgetGroupMenu_Button_Sweat_Template)

namespace
{

// The album cover of a carousel slot's actor, or null.
QK_UIWidgetGroupMenu_CoverAlbum* sweatSlotAlbum(const vector<QK_WidgetCover>& slots, u32 slot)
{
    // A slot past the end and a slot without an actor both give null, so the loops over a group of
    // three need no bounds check of their own.
    Actor* actor = slot < slots.size() ? slots[slot].m_widgetActor : nullptr;
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>() : nullptr;
}

} // namespace

QK_UIPage_CVF_Sweat::~QK_UIPage_CVF_Sweat()
{
    m_contentList.clear();
}

void QK_UIPage_CVF_Sweat::onEnterBegin()
{
    // The entering cover is chosen before the base page begins to enter. The search reads
    // m_contentList and the cover list, so it can match only once buildCoverList has filled them.
    initEnteringCover();
    QK_UIPage_CVF_Base::onEnterBegin();
}

void QK_UIPage_CVF_Sweat::buildCoverList(int /*param*/)
{
    m_contentList.clear();
    if (const QK_SongDatabase* songs = QK_SongDatabase::getptr())
        songs->getCoverflowAlbumsAvailableIn(m_contentList, SongGameMode_Classic);
    // A cover's id is its index in m_contentList, so the two lists have to be rebuilt together.
    // Refilling one alone would make the ids point at other albums.
    m_coverList.clear();
    for (u32 i = 0; i < m_contentList.size(); ++i)
        addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_ALBUM, s32(i)});
}

void QK_UIPage_CVF_Sweat::buildPool()
{
    fillPool(CVF_COVERTYPE_ALBUM, 15);
    fillPool(CVF_COVERTYPE_HOME_RIGHT, 1);
    fillPool(CVF_COVERTYPE_HOME_LEFT, 1);
}

void QK_UIPage_CVF_Sweat::initEnteringCover()
{
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    const QK_SongDatabaseEntry* custom = sweat ? sweat->getPlaylistCustomEntry() : nullptr;
    const QK_SongDescTemplate* wanted = custom ? custom->getDescriptor() : nullptr;
    s32 entry = -1;
    for (u32 i = 0; wanted && entry < 0 && i < m_contentList.size(); ++i)
    {
        const QK_SongDescTemplate* album = m_contentList[i] ? m_contentList[i]->getDescriptor() : nullptr;
        // Albums are matched by title, not by entry pointer, and the first match ends the loop.
        // Without a custom entry wanted is null and the loop does not run at all.
        if (album && album->m_title.equals(wanted->m_title, true))
            entry = s32(i);
    }
    // The lookup takes -1 for any album: no match leaves the entering cover.
    const s32 cover = entry >= 0 ? findCoverDesc(CVF_COVERTYPE_ALBUM, entry) : -1;
    if (cover >= 0)
        setEnteringCover(cover);
}

void QK_UIPage_CVF_Sweat::setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor)
{
    if (actor && desc.m_coverType == CVF_COVERTYPE_ALBUM)
        setCoverAlbumSpecificData(desc, actor);
}

void QK_UIPage_CVF_Sweat::setCoverAlbumSpecificData(const QK_CoverDescriptor& desc, Actor* actor)
{
    QK_UIWidgetGroupMenu_CoverAlbum* cover = actor->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>();
    s32 id = desc.m_coverId;
    s32 random = 0;
    // An id of -1 asks for a random album, and random then becomes the cover's recommended flag.
    // The empty list has to be ruled out first, because size() - 1 would wrap to 4294967295. With
    // 20 albums the bounds passed are 0 and 19.
    if (id == -1)
    {
        // Nothing to draw from an empty list.
        if (m_contentList.empty())
            return;
        id = s32(Seeder::getSharedSeeder().GetU32(0, u32(m_contentList.size()) - 1));
        random = 1;
    }
    // This also stops negative ids other than -1, and ids beyond the present list.
    if (id < 0 || u32(id) >= m_contentList.size())
        return;
    QK_SongDatabaseEntry* entry = m_contentList[u32(id)];
    if (!entry || !entry->getDescriptor())
        return;
    QK_ContentAdvisor* advisor = QK_ContentAdvisor::get();
    const s32 pushed = advisor ? advisor->isSongEntryPushed(entry, 1, SongGameMode_Max) : 0;
    if (cover)
    {
        cover->setAssociatedAlbum(entry, 1);
        // Both flags are written on each fill, zeros included, so an actor that showed another
        // album before does not keep its marks.
        cover->m_isRecommended = random;
        cover->m_isBonusMojo = pushed;
    }
}

void QK_UIPage_CVF_Sweat::cleanCoverSpecificData(u32 slot)
{
    if (QK_UIWidgetGroupMenu_CoverAlbum* cover = sweatSlotAlbum(m_actorsCarousel, slot))
        cover->setAssociatedAlbum(nullptr, 1);
}

void QK_UIPage_CVF_Sweat::prepareGroup(ECarouselPos group)
{
    // The group's value is the number of its first slot, and the group takes that slot and the two
    // after it.
    for (u32 s = u32(group); s < u32(group) + 3 && s < m_actorsCarousel.size(); ++s)
    {
        Actor* actor = m_actorsCarousel[s].m_widgetActor;
        if (!actor)
            continue;
        if (QK_UIWidgetGroupMenu_CoverAlbum* album = actor->GetComponent<QK_UIWidgetGroupMenu_CoverAlbum>())
            album->updateStarState();
        if (QK_UIWidgetGroupMenu* widget = actor->GetComponent<QK_UIWidgetGroupMenu>())
            widget->updateBonusMojoState();
    }
}

void QK_UIPage_CVF_Sweat::prepareExpand(ECarouselPos group)
{
    // Expand data is requested here and released by unprepareExpand over the same three slots, so
    // the two calls belong in pairs for a group.
    for (u32 s = u32(group); s < u32(group) + 3; ++s)
        if (QK_UIWidgetGroupMenu_CoverAlbum* album = sweatSlotAlbum(m_actorsCarousel, s))
            album->requestExpandData();
}

void QK_UIPage_CVF_Sweat::unprepareExpand(ECarouselPos group)
{
    for (u32 s = u32(group); s < u32(group) + 3; ++s)
        if (QK_UIWidgetGroupMenu_CoverAlbum* album = sweatSlotAlbum(m_actorsCarousel, s))
            album->releaseExpandData();
}

Actor* QK_UIPage_CVF_Sweat::getDefaultHighlighted()
{
    // A remembered highlight is an offset from slot 6, so 2 gives slot 8, and -1 means there is
    // none. Only in that case is the first enabled widget of slots 7 to 9 taken.
    if (m_lastCoverHighlighted != -1)
    {
        const u32 slot = u32(m_lastCoverHighlighted + 6);
        return slot < m_actorsCarousel.size() ? m_actorsCarousel[slot].m_widgetActor : nullptr;
    }
    for (u32 s = 7; s <= 9 && s < m_actorsCarousel.size(); ++s)
        if (Actor* actor = m_actorsCarousel[s].m_widgetActor)
            if (const QK_UIWidgetGroupMenu* widget = actor->GetComponent<QK_UIWidgetGroupMenu>(); widget && widget->isEnabled())
                return actor;
    return nullptr;
}

ActorComponent* QK_UIPage_CVF_Sweat_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_CVF_Sweat();
}

// ---------------------------------------------------------------- button

String8 QK_UIWidgetGroupMenu_Button_Sweat::durationText(f32 seconds)
{
    // NaN, infinite, zero and negative times count as 0, since converting such a float to unsigned
    // is not defined in general. For example 5430.7 becomes 5430, which is 1 hour and 90 % 60 = 30
    // minutes, giving "01 : 30". The width is a minimum, so 100 hours print as "100 : 00".
    const u32 t = std::isfinite(seconds) && seconds > 0.0f ? u32(std::floor(f64(seconds))) : 0u;
    char text[32];
    std::snprintf(text, sizeof(text), "%02u : %02u", t / 3600u, (t / 60u) % 60u);
    return String8(text);
}

void QK_UIWidgetGroupMenu_Button_Sweat::onElementsReady()
{
    QK_UIWidgetGroupMenu_Button_Home::onElementsReady();
    // The state is applied after the base call because it plays a tape and writes a label, which
    // belong to the elements that have just become ready.
    updateState();
}

void QK_UIWidgetGroupMenu_Button_Sweat::updateState()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    if (sweat && sweat->isActive() && sweat->isFreeMode())
    {
        playUITapeLabel(String8("ACTIVATE"), false);
        // The time is read once per call, so the label moves on only when updateState runs again.
        updateLabel(String8("UI_TXT_TIMECOUNTER"), durationText(sweat->getSweatTime()));
    }
    else
        playUITapeLabel(String8("DEACTIVATE"), false);
}

void QK_UIWidgetGroupMenu_Button_Sweat::triggerTransition(EWidgetStateID source, EWidgetStateID target)
{
    QK_UIWidgetGroupMenu_Button_Home::triggerTransition(source, target);
    // Reaching the highlight from any other state leaves the music as it is.
    if ((source == ST_Enabled || source == ST_Focused) && target == ST_Highlighted)
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->enterSweat();
}

ActorComponent* QK_UIWidgetGroupMenu_Button_Sweat_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIWidgetGroupMenu_Button_Sweat();
}

} // namespace QAN
