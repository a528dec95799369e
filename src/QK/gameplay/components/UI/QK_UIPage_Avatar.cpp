/*
 * Shows a paged grid of avatars, lets the player pick or buy one, and explains how locked ones are
 * earned. On entry a filtered, sorted list is built and each slot gets a container; later frames
 * bind slot widgets as they become ready and spawn their avatars. List index, page and slot are
 * tied by index = page * SLOT_COUNT + slot, which filling, clicking and checking all share. Page
 * turns raise m_blockInputs, a tape event swaps the avatars, and the tape's end lowers it again.
 * Popups report back through static callbacks that receive the page pointer.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Avatar.h"

#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_AvatarDatabase.h"
#include "QK/gameplay/Managers/QK_AvatarDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Network/Unlockables/QK_UnlockablesManager.h"
#include "QK/gameplay/components/Avatar/QK_AvatarAnchor.h"
#include "QK/gameplay/components/Avatar/QK_AvatarContainer.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIProfilePage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/tapes/Tape.h"
#include "engine/tapes/clips/GameplayEventClip.h"
#include "engine/tapes/components/TapeCase_Component.h"
#include "engine/trc/TRCMessage_Base.h"
#include "gameplay/Components/UI/UITextBox.h"

#include <algorithm>
#include <cstdlib>

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Avatar, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Avatar_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Avatar)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Avatar_Template)

const char* const QK_UIPage_Avatar::AVATAR_TAG = "AVATAR";
// The position in this table is the slot number. registerAvatarAnchor matches child actors against
// these names, while OnButtonClick reads the slot from the widget's user data, so both numberings
// must agree. A missing entry would leave a null name for that slot.
const char* const QK_UIPage_Avatar::avatarsFriendly[SLOT_COUNT] = {
    "ui_wdg_Avatar",   "ui_wdg_Avatar@1", "ui_wdg_Avatar@2", "ui_wdg_Avatar@3", "ui_wdg_Avatar@4",
    "ui_wdg_Avatar@5", "ui_wdg_Avatar@6", "ui_wdg_Avatar@7", "ui_wdg_Avatar@8", "ui_wdg_Avatar@9",
};

ActorComponent* QK_UIPage_Avatar_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Avatar();
}

namespace QK_UIPage_AvatarImpl
{

// Gives an empty string when the localisation manager does not exist, so callers can format the
// result without a check.
String8 localisedText(u32 id)
{
    const LocalisationManager* texts = LocalisationManager::getptr();
    return texts ? texts->getText(LocalisationId(id), nullptr) : String8();
}

// Null covers both a missing actor and an actor without the menu component.
QK_UIWidgetGroupMenu* widgetNamed(const QK_UIPage& page, const char* name)
{
    Actor* actor = page.getActorFromFriendly(String8(name));
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
}

} // namespace QK_UIPage_AvatarImpl

using namespace QK_UIPage_AvatarImpl;

// ---------------------------------------------------------------- one slot

QK_UIPage_Avatar::avatarStruct::avatarStruct() = default;
// Defined here, where QK_AvatarContainer is a complete type, because destroying the slot's
// unique_ptr needs its destructor.
QK_UIPage_Avatar::avatarStruct::~avatarStruct() = default;

// Does nothing while the slot has no widget. Such a label is not remembered, which is why
// setupSlot runs again once registerAvatarAnchor has bound the widget.
void QK_UIPage_Avatar::avatarStruct::playLabel(const char* label) const
{
    if (m_widgetAvatar)
        m_widgetAvatar->playUITapeLabel(String8(label), false);
}

// A valid id wins and the text argument is then ignored; an invalid id clears the localised
// binding first and shows the raw text instead. Passing an empty text with an invalid id therefore
// blanks the box.
void QK_UIPage_Avatar::avatarStruct::setLockText(const String8& text, LocalisationId id) const
{
    Actor* element = m_widgetAvatar ? m_widgetAvatar->getElementByFlag(String8("lock")) : nullptr;
    UITextBox* box = element ? element->GetComponent<UITextBox>() : nullptr;
    if (!box)
        return;
    box->setLoc(id);
    if (!id.isValid())
        box->setText(text, 0);
}

// Picks the tape label that matches the avatar's status and, for locked ones, its way of
// unlocking. A status other than locked or unlocked leaves the widget as it was.
void QK_UIPage_Avatar::avatarStruct::setup(const QK_AvatarDescTemplate* desc, const QK_AvatarDatabaseEntry* entry,
                                           bool isChosen)
{
    if (!desc || !entry)
        return;
    if (entry->m_avatarStatus == StatusLocked)
    {
        // Slots are reused from page to page, so a price or month left by the previous avatar has
        // to go before the new one is described.
        setLockText(String8(), LocalisationId::Invalid);
        if (desc->m_unlockType == AvatarUnlockType_Mojo)
        {
            playLabel("IS_ULC_OK");
            // NO_PRICE marks an avatar without a price, and the box then stays blank. A price of
            // 150 is shown as "x150".
            if (desc->m_mojoPrice != NO_PRICE)
            {
                String8 price;
                price.setTextFormat("x%d", s32(desc->m_mojoPrice));
                setLockText(price, LocalisationId::Invalid);
            }
        }
        else if (desc->m_unlockType == AvatarUnlockType_Date)
            setCalendarIco(desc);
        else
            playLabel("IS_TARGET");
    }
    else if (entry->m_avatarStatus == StatusUnlocked)
        playLabel(isChosen ? "CHECKED" : "AVAILABLE");
}

// Works from avatar to song to date: finds the song whose mapped avatar is this one, shows the
// month of that song's date, then checks whether the song is among the unlocked free mashups. The
// song, month and open flag stay in the slot for avatarUnlockDateSelected, which runs on a later
// click.
void QK_UIPage_Avatar::avatarStruct::setCalendarIco(const QK_AvatarDescTemplate* desc)
{
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_GameManagerConfig_Template* config = game ? game->getConfigTemplate() : nullptr;
    bool found = false;
    // The map is keyed by song, so looking up an avatar means walking the values; the first match
    // is taken.
    if (config && desc)
        for (const auto& [song, avatar] : config->m_monthlyMashUpAvatars)
            if (s32(avatar) == desc->m_avatarID)
            {
                m_dateSongId = song;
                found = true;
                break;
            }
    if (found)
    {
        const auto date = config->m_monthlyMashUpDates.find(m_dateSongId);
        if (date != config->m_monthlyMashUpDates.end() && date->second != NO_PRICE)
        {
            m_dateUnlockMonth = monthOfDate(date->second);
            // An id of 0 means the month is outside 1 to 12, and the lock text is then left blank.
            if (const u32 id = monthLocalisationId(m_dateUnlockMonth))
                setLockText(String8(), LocalisationId(id));
        }
    }
    // Stays closed unless every step succeeds: a mapped song, a ready unlockables manager, a song
    // entry with a descriptor, and a matching map name. Until the manager is ready the slot
    // therefore shows as closed.
    bool open = false;
    const QK_UnlockablesManager* unlockables = QK_UnlockablesManager::getptr();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    if (found && unlockables && unlockables->isReady() && m_dateSongId.isValid() && songs)
        if (const QK_SongDatabaseEntry* entry =
                songs->getCurrentQKSongEntry(m_dateSongId.getId(), SongGameMode_Max, SongVersion_Any))
            if (const QK_SongDescTemplate* song = entry->getDescriptor())
                for (const QK_UnlockableContent& free : unlockables->getUnlockedFreeMashups())
                    open = open || free.getName().equals(song->getMapName(), true);
    m_dateMatchesCalendar = open ? 1 : 0;
    playLabel(open ? "IS_CALENDAR_OPEN" : "IS_CALENDAR_CLOSED");
}

// ---------------------------------------------------------------- list

QK_UIPage_Avatar::QK_UIPage_Avatar() = default;

// The tape case holds a pointer to m_cueRelay, a member of this page. Leaving the page does not
// unregister it, so it has to be removed here before the member is destroyed.
QK_UIPage_Avatar::~QK_UIPage_Avatar()
{
    if (m_tapeCase && m_observingCues)
        m_tapeCase->unregisterObserver(&m_cueRelay);
}

// Dropping the last two digits leaves year and month; since 100 is a multiple of 20, the remainder
// then removes the year and keeps a month below 20. For 20240517, 202405 % 20 gives 5. NO_PRICE
// stands for "no date" and gives 0.
u32 QK_UIPage_Avatar::monthOfDate(u32 date) { return date == NO_PRICE ? 0 : (date / 100) % 20; }

u32 QK_UIPage_Avatar::monthLocalisationId(u32 month)
{
    // The ids do not follow calendar order throughout, so they are looked up, not computed from a
    // base. Month 3 reads index 2 and gives 9563; a month outside 1 to 12 gives 0.
    static const u32 s_months[12] = {9559, 9560, 9563, 9564, 9561, 9562, 9565, 9566, 9567, 9568, 9569, 9570};
    return month >= 1 && month <= 12 ? s_months[month - 1] : 0;
}

// Orders the list by owned first, then by unlock type, then by id. It must remain a strict
// ordering, with equal entries comparing false both ways, because std::sort relies on that.
bool QK_UIPage_Avatar::sortByUnlock(const QK_AvatarDatabaseEntry* a, const QK_AvatarDatabaseEntry* b)
{
    const QK_AvatarDescTemplate* da = a ? a->getDescriptor() : nullptr;
    const QK_AvatarDescTemplate* db = b ? b->getDescriptor() : nullptr;
    // Entries without a descriptor go to the end. Two of them compare false in both directions and
    // so count as equal.
    if (!da || !db)
        return da && !db;
    const bool ua = a->m_avatarStatus == StatusUnlocked;
    const bool ub = b->m_avatarStatus == StatusUnlocked;
    if (ua != ub)
        return ua;
    // The first type in this sequence that only one of the two has decides. A mission avatar thus
    // precedes a date avatar, and types not named here come after all four, ordered among
    // themselves by id alone.
    for (AvatarUnlockType type : {AvatarUnlockType_Mojo, AvatarUnlockType_Mission, AvatarUnlockType_GVX,
                                  AvatarUnlockType_Date})
    {
        const bool ta = da->m_unlockType == type;
        const bool tb = db->m_unlockType == type;
        if (ta != tb)
            return ta;
    }
    // Compared as unsigned, so a negative id becomes a very large number: -1 sorts after every
    // other id in its group.
    return u32(da->m_avatarID) < u32(db->m_avatarID);
}

// Rebuilds the list from the database. Indices into the previous list lose their meaning here, and
// the order then stays fixed while the page is open, so buying an avatar does not move it to
// another slot.
void QK_UIPage_Avatar::createAvatarList()
{
    m_avatarList.clear();
    if (const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance)
        database->fillAvatarEntryList(m_avatarList, AvatarVersion_Any, 0, 0, StatusNone);
    // Locked journey avatars are never offered; every entry is tested, the
    // one moved into a freed place too.
    m_avatarList.erase(std::remove_if(m_avatarList.begin(), m_avatarList.end(),
                                      [](const QK_AvatarDatabaseEntry* entry) {
                                          const QK_AvatarDescTemplate* desc = entry ? entry->getDescriptor() : nullptr;
                                          return desc && desc->m_unlockType == AvatarUnlockType_PlayerJourney &&
                                                 entry->m_avatarStatus == StatusLocked;
                                      }),
                       m_avatarList.end());
    // Rounds up so that a partly filled last page counts. With ten slots, 21 avatars give (21 + 9)
    // / 10 = 3 pages, and an empty list gives 0. It must follow the erase, which shortens the
    // list.
    m_maxPage = s32((m_avatarList.size() + SLOT_COUNT - 1) / SLOT_COUNT);
    std::sort(m_avatarList.begin(), m_avatarList.end(), &QK_UIPage_Avatar::sortByUnlock);
}

// Accepts any index, including the -1 used for "nothing chosen" and those past the end of a partly
// filled last page, and answers null for them. The sign is tested before the cast, since -1 would
// turn into a huge unsigned value.
const QK_AvatarDescTemplate* QK_UIPage_Avatar::descriptorAt(s32 index) const
{
    if (index < 0 || u32(index) >= m_avatarList.size() || !m_avatarList[u32(index)])
        return nullptr;
    return m_avatarList[u32(index)]->getDescriptor();
}

s32 QK_UIPage_Avatar::findAvatar(u64 avatarId) const
{
    for (u32 i = 0; i < m_avatarList.size(); ++i)
        if (const QK_AvatarDescTemplate* desc = descriptorAt(s32(i)); desc && desc->getAvatarUniqueID() == avatarId)
            return s32(i);
    return -1;
}

// An avatar missing from the list leaves both the choice and the page untouched. Index 23 with ten
// slots opens page 2, counted from 0.
void QK_UIPage_Avatar::gotoAvatar(u64 avatarId)
{
    const s32 index = findAvatar(avatarId);
    if (index == -1)
        return;
    m_currentAvatar = index;
    m_currentPage = index / s32(SLOT_COUNT);
}

// The widget is cleared along with the container on purpose: registerAvatarAnchor skips slots that
// already have a widget, so a kept one would leave the new container without an anchor.
void QK_UIPage_Avatar::initAvatarsStruct()
{
    for (avatarStruct& slot : m_avatarStruct)
    {
        slot.m_avatarContainer = std::make_unique<QK_AvatarContainer>();
        slot.m_widgetAvatar = nullptr;
    }
}

// Forgets the choice, so that the next onEnterBegin starts from the edited card's avatar or from
// nothing. The list and the slots are not touched; entry rebuilds those itself.
void QK_UIPage_Avatar::resetData()
{
    m_currentPage = 0;
    m_currentAvatar = -1;
    m_anchorsInitialised = 0;
    m_currentAvatarID = INVALID_AVATAR_ID;
    m_checkIndex = -1;
}

void QK_UIPage_Avatar::unsetShopCut()
{
    m_shopCutSongId = StringID::Invalid;
    m_haveToOpenShopCut = 0;
}

// ---------------------------------------------------------------- life

void QK_UIPage_Avatar::onEnterBegin()
{
    // Steps depend on each other: the list must exist before descriptorAt or gotoAvatar can
    // answer, and the containers before setupAvatars can fill them.
    m_anchorsInitialised = 0;
    createAvatarList();
    initAvatarsStruct();
    if (isEditingDancercard())
    {
        if (m_currentAvatar == -1)
        {
            // No choice has been made yet, so the edited card's present avatar is looked up and
            // its page opened.
            if (const QK_Dancercard* card = editedDancercard())
                gotoAvatar(card->getAvatarUniqueID());
        }
        else if (const QK_AvatarDescTemplate* chosen = descriptorAt(m_currentAvatar))
            gotoAvatar(chosen->getAvatarUniqueID());
        if (const QK_AvatarDescTemplate* chosen = descriptorAt(m_currentAvatar))
            m_currentAvatarID = chosen->getAvatarUniqueID();
        // Someone editing a card may continue without picking again, whereas a fresh card needs a
        // choice first.
        enableContinue(true);
    }
    else if (const QK_AvatarDescTemplate* chosen = descriptorAt(m_currentAvatar))
    {
        // Back from a later page: the choice stands.
        gotoAvatar(chosen->getAvatarUniqueID());
        m_currentAvatarID = chosen->getAvatarUniqueID();
        enableContinue(true);
    }
    else
    {
        // Nothing is chosen, so continue stays off until OnButtonClick selects an avatar.
        m_currentAvatar = -1;
        m_currentPage = 0;
        enableContinue(false);
    }
    // The widgets are not bound yet, so this pass only initialises the containers. Spawning and
    // labels follow from registerAvatarAnchor, slot by slot.
    setupAvatars(1);
    displayAvatarsAmount();
    hideBackButton(QK_GameModule_Dancercard::s_hideAvatarBack);
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        modules->showMojoWidget(1, 0);
        modules->setCurrentMojoAmount();
    }
    QK_UIPage::onEnterBegin();
    // The flag survives onExitBegin, so entering the page a second time does not register the
    // relay twice.
    if (m_tapeCase && !m_observingCues)
    {
        m_tapeCase->registerObserver(&m_cueRelay);
        m_observingCues = true;
    }
}

// Releases the avatars and slots but keeps m_currentAvatar, m_currentAvatarID and m_currentPage,
// from which onEnterBegin starts again. The avatar is unspawned while its container still exists.
void QK_UIPage_Avatar::onExitBegin()
{
    m_anchorsInitialised = 0;
    m_avatarList.clear();
    for (avatarStruct& slot : m_avatarStruct)
    {
        if (slot.m_avatarContainer)
            slot.m_avatarContainer->unspawnAvatar();
        slot.m_avatarContainer.reset();
        slot.m_widgetAvatar = nullptr;
    }
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->showMojoWidget(0, 0);
    QK_UIPage::onExitBegin();
}

void QK_UIPage_Avatar::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    // Binding is retried each frame until every slot has its widget, after which the search
    // through the children stops.
    if (!m_anchorsInitialised && registerAvatarAnchor())
        m_anchorsInitialised = 1;
    for (avatarStruct& slot : m_avatarStruct)
        if (slot.m_avatarContainer)
            slot.m_avatarContainer->Update(dt);
}

// Returns true once all slots are bound. A slot is bound when a child with its name has its
// elements ready and holds an anchor; bound slots are skipped on later calls.
bool QK_UIPage_Avatar::registerAvatarAnchor()
{
    const Actor* page = GetActor();
    if (!page)
        return false;
    // Slots whose widget is not ready yet are tried again next frame, so
    // that every slot gets its avatar, whatever frame it becomes ready in.
    bool all = true;
    for (u32 s = 0; s < SLOT_COUNT; ++s)
    {
        avatarStruct& slot = m_avatarStruct[s];
        if (slot.m_widgetAvatar)
            continue;
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
        {
            Actor* child = DynamicCast<Actor>(ref.getObject());
            QK_UIWidgetGroupMenu* widget = child ? child->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
            if (!widget || child->getUserFriendly() != String8(avatarsFriendly[s]) || !widget->areElementsReady())
                continue;
            Actor* element = widget->getElementByFlag(String8("Avatar"));
            const QK_AvatarAnchor* anchor = element ? element->GetComponent<QK_AvatarAnchor>() : nullptr;
            if (!anchor)
                continue;
            // The anchor is registered and the widget stored before setupSlot, which spawns the
            // avatar and then plays labels and sets text through that widget.
            if (slot.m_avatarContainer)
                slot.m_avatarContainer->registerAnchor(anchor);
            slot.m_widgetAvatar = widget;
            setupSlot(s, 0);
            break;
        }
        all = all && slot.m_widgetAvatar;
    }
    return all;
}

// ---------------------------------------------------------------- filling a page

void QK_UIPage_Avatar::switchSlot(u32 slot, bool on) const
{
    QK_UIWidgetGroupMenu* widget = m_avatarStruct[slot].m_widgetAvatar;
    if (!widget)
        return;
    WorldUpdateElement* view = widget->GetActor() ? widget->GetActor()->getWorldUpdateElement() : nullptr;
    if (on)
    {
        widget->setEnable(true);
        if (view)
            view->setViewMask(u32(View::MASKID_ALL));
        return;
    }
    // The state is set back before the widget is disabled, so that an emptied slot is not left in
    // a highlighted state. The zero view mask then hides it.
    widget->changeState(ST_Enabled);
    widget->setEnable(false);
    if (view)
        view->setViewMask(0);
}

// Fills one slot from the current page: page 1, slot 3 with ten slots shows index 13. With
// initOnly set it stops after initialising the container; otherwise it spawns the avatar and
// updates the widget. An empty list has no pages, so the call returns before touching the slot.
void QK_UIPage_Avatar::setupSlot(u32 slot, int initOnly)
{
    if (m_currentPage < 0 || m_currentPage >= m_maxPage || slot >= SLOT_COUNT)
        return;
    avatarStruct& s = m_avatarStruct[slot];
    if (!s.m_avatarContainer)
        return;
    const s32 index = m_currentPage * s32(SLOT_COUNT) + s32(slot);
    const QK_AvatarDescTemplate* desc = descriptorAt(index);
    // Past the end of the list on the last page: the previous page's avatar is removed and the
    // slot switched off.
    if (!desc)
    {
        s.m_avatarContainer->unspawnAvatar();
        switchSlot(slot, false);
        return;
    }
    switchSlot(slot, true);
    const ObjectRef scene = GetActor() && GetActor()->getScene() ? GetActor()->getScene()->getRef() : ObjectRef();
    const u64 id = desc->getAvatarUniqueID();
    if (initOnly)
    {
        s.m_avatarContainer->init(id, scene, PLAYER_NONE);
        return;
    }
    s.m_avatarContainer->spawnAvatar(id, scene, 1);
    const QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    const bool chosen = id == m_currentAvatarID;
    // The list's own entry serves when there is no database instance.
    s.setup(desc, database ? database->getAvatarDbEntry(id) : m_avatarList[u32(index)], chosen);
    // Forced, because the index usually equals m_currentAvatar already and an unforced call would
    // return without refreshing the check mark.
    if (chosen)
        selectAvatar(slot, 1);
}

void QK_UIPage_Avatar::setupAvatars(int initOnly)
{
    for (u32 slot = 0; slot < SLOT_COUNT; ++slot)
        setupSlot(slot, initOnly);
}

// Moves the check mark to a slot of the current page and records the choice as both index and
// unique id. Without force, selecting the current avatar again does nothing.
void QK_UIPage_Avatar::selectAvatar(u32 slot, int force)
{
    const s32 index = m_currentPage * s32(SLOT_COUNT) + s32(slot);
    if (index == m_currentAvatar && !force)
        return;
    if (force || (m_currentAvatar != -1 && m_checkIndex != index))
        if (m_checkIndex / s32(SLOT_COUNT) == m_currentPage && m_checkIndex >= 0)
            m_avatarStruct[u32(m_checkIndex) % SLOT_COUNT].playLabel("UNCHECKED");
    const QK_AvatarDescTemplate* desc = descriptorAt(index);
    if (!desc)
        return;
    m_currentAvatar = index;
    m_currentAvatarID = desc->getAvatarUniqueID();
    m_checkIndex = index;
    m_avatarStruct[slot].playLabel("CHECKED");
}

// Plays the unlock label for an avatar that is not the current one. OnButtonClick calls it before
// selectAvatar, while m_currentAvatar still holds the earlier choice.
void QK_UIPage_Avatar::unlockAvatar(u32 slot)
{
    if (m_currentPage * s32(SLOT_COUNT) + s32(slot) != m_currentAvatar)
        m_avatarStruct[slot].playLabel("UNLOCKED");
}

// ---------------------------------------------------------------- choosing

void QK_UIPage_Avatar::OnButtonClick(const Actor* button, u32 /*player*/)
{
    if (m_blockInputs)
        return;
    const QK_UIWidgetGroupMenu* widget = button ? button->GetComponent<QK_UIWidgetGroupMenu>() : nullptr;
    if (!widget || widget->m_tag != StringID(AVATAR_TAG))
        return;
    // Text that is not a number parses as 0 and so means the first slot. A slot number that is too
    // large gives a null descriptor below, hence no entry and no selection.
    const u32 slot = u32(std::strtoul(widget->m_userData.cStr(), nullptr, 10));
    const s32 index = m_currentPage * s32(SLOT_COUNT) + s32(slot);
    const QK_AvatarDescTemplate* desc = slot < SLOT_COUNT ? descriptorAt(index) : nullptr;
    QK_AvatarDatabase* database = QK_AvatarDatabase::s_instance;
    QK_AvatarDatabaseEntry* entry = desc && database ? database->getAvatarDbEntry(desc->getAvatarUniqueID()) : nullptr;
    bool select = false;
    if (entry && entry->m_avatarStatus == StatusLocked)
    {
        QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
        switch (desc->m_unlockType)
        {
        case AvatarUnlockType_Mojo:
        {
            QK_MojoManager* mojo = QK_MojoManager::getptr();
            // An avatar with no price cannot be bought and gets the same "not enough" animation as
            // one the player cannot afford.
            if (desc->m_mojoPrice != NO_PRICE && mojo && mojo->isThereEnoughMojoToPay(desc->m_mojoPrice))
            {
                // Payment and the status change belong together: the mojo is taken, the avatar is
                // marked unlocked in the database, and the dancercard module, if present, is told
                // that a save is needed.
                mojo->removeMojo(desc->m_mojoPrice);
                database->setAvatarStatus(desc->getAvatarUniqueID(), StatusUnlocked);
                if (modules)
                    modules->decreaseMojoValue();
                unlockAvatar(slot);
                select = true;
                if (QK_GameModule_Dancercard* module = QK_GameModule_Dancercard::get())
                    module->notifyHaveToSave();
                QAN_LOG_INFO("avatar page: avatar %d bought for %u mojo, %u left", desc->m_avatarID, desc->m_mojoPrice,
                             mojo->getCurrentMojoAmount());
            }
            else if (modules)
                modules->playMojoAnim(QK_UIWidgetGroupMenu_Mojo::MojoAnim_NotEnough);
            break;
        }
        case AvatarUnlockType_GVX:
        case AvatarUnlockType_Vorta:
        case AvatarUnlockType_Mission:
            popInfo(desc->m_unlockType, desc);
            break;
        case AvatarUnlockType_Date:
            avatarUnlockDateSelected(slot);
            break;
        default:
            break;
        }
    }
    else if (entry && entry->m_avatarStatus == StatusUnlocked)
        select = true;
    // Comes after the switch because a purchase there may have changed the owned count.
    displayAvatarsAmount();
    if (select)
    {
        selectAvatar(slot, 0);
        enableContinue(true);
    }
}

// Explains how a locked avatar is earned, with a text chosen by unlock type. A mission avatar
// names its related song; if that song is not found the text stays empty.
void QK_UIPage_Avatar::popInfo(AvatarUnlockType type, const QK_AvatarDescTemplate* desc)
{
    TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
    TRCMessage_Base* popup =
        messages ? messages->addGameplayMessage(ErrorContext(Gam_Dancercard_Info_Avatar), 1) : nullptr;
    if (!popup || !desc)
        return;
    // Set only once a popup exists, because its close callback is what clears the flag again.
    m_blockInputs = 1;
    popup->setOnCloseCallback(&QK_UIPage_Avatar::onClosePopup, this);
    String8 text;
    if (type == AvatarUnlockType_GVX)
    {
        text = localisedText(8780);
        LocalisationManager::insertTextValue(text, String8("AVATARONLINELEVEL"), s32(desc->m_gvxLevel));
    }
    else if (type == AvatarUnlockType_Vorta)
        text = localisedText(10017);
    else if (type == AvatarUnlockType_Mission)
    {
        const QK_SongDatabase* songs = QK_SongDatabase::getptr();
        const QK_SongDatabaseEntry* entry =
            songs ? songs->getSongEntry(desc->m_relativeSongName, SongGameMode_Max, SongVersion_Any) : nullptr;
        const QK_SongDescTemplate* song = entry ? entry->getDescriptor() : nullptr;
        if (song)
            text.setTextFormat("%s [C:Ffffe400]%s[C:]", localisedText(9691).cStr(), song->m_title.cStr());
    }
    popup->forceTexts(String8(), text);
}

// Static, as the callback gets the page back through a plain pointer. That pointer is the one
// given to setOnCloseCallback, so the page has to outlive the popup.
void QK_UIPage_Avatar::onClosePopup(const StringID& /*id*/, TRCMessage_Base* message, void* page)
{
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(message, 1);
    if (page)
        static_cast<QK_UIPage_Avatar*>(page)->m_blockInputs = 0;
}

// Uses what setCalendarIco stored in the slot to choose between the "released" and "not released"
// message for that month.
void QK_UIPage_Avatar::avatarUnlockDateSelected(u32 slot)
{
    if (slot >= SLOT_COUNT)
        return;
    const avatarStruct& s = m_avatarStruct[slot];
    // Offset from the January context: month 3 gives 2, and an unknown month, 0, falls back to the
    // first. The contexts of each set must therefore stay consecutive and in calendar order.
    const u32 k = s.m_dateUnlockMonth ? s.m_dateUnlockMonth - 1 : 0;
    TRCManagerAdapter* messages = TRCManagerAdapter::getptr();
    if (!messages)
        return;
    if (s.m_dateMatchesCalendar)
    {
        TRCMessage_Base* popup = messages->addGameplayMessage(ErrorContext(Gam_Shop_MashUpReleased01 + k), 1);
        if (popup)
        {
            // Kept on the page because the answer arrives later, when the popup closes.
            m_shopCutSongId = s.m_dateSongId;
            popup->setOnCloseCallback(&QK_UIPage_Avatar::onCloseDateUnlockPopUp, this);
        }
    }
    else
        messages->addGameplayMessage(ErrorContext(Gam_Shop_MashUpNotReleased01 + k), 0);
}

void QK_UIPage_Avatar::onCloseDateUnlockPopUp(const StringID& /*id*/, TRCMessage_Base* message, void* page)
{
    // The answer is read before the message is removed, so nothing depends on the message
    // afterwards.
    const Trc_Answer answer = message ? message->getAnswer() : Answer_None;
    if (TRCManagerAdapter* messages = TRCManagerAdapter::getptr())
        messages->removeGameplayMessage(message, 1);
    auto* self = static_cast<QK_UIPage_Avatar*>(page);
    if (!self)
        return;
    if (answer == Answer_RightButton)
        self->setUseSavedShopCut();
    self->m_blockInputs = 0;
}

// Writes the owned and total counts. Both come from m_avatarList, so locked journey avatars,
// filtered out on entry, are not part of the total.
void QK_UIPage_Avatar::displayAvatarsAmount()
{
    const Actor* page = GetActor();
    if (!page)
        return;
    s32 owned = 0;
    for (const QK_AvatarDatabaseEntry* entry : m_avatarList)
        owned += entry && entry->m_avatarStatus == StatusUnlocked ? 1 : 0;
    for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
    {
        Actor* child = DynamicCast<Actor>(ref.getObject());
        UITextBox* box = child && child->getUserFriendly() == String8("textbox_generic@1")
                             ? child->GetComponent<UITextBox>()
                             : nullptr;
        if (!box)
            continue;
        // Fetched anew for each matching box, since inserting the values replaces the placeholders
        // in the string.
        String8 text = localisedText(8532);
        LocalisationManager::insertTextValue(text, String8("AVATAROWNED"), owned);
        LocalisationManager::insertTextValue(text, String8("AVATARTOTAL"), s32(m_avatarList.size()));
        box->setLoc(LocalisationId::Invalid);
        box->setText(text, 0);
    }
}

void QK_UIPage_Avatar::enableContinue(bool enable) { enableProfileContinue(*this, enable); }

void QK_UIPage_Avatar::hideBackButton(int hide)
{
    QK_UIWidgetGroupMenu* back = widgetNamed(*this, "ui_wdg_topleft");
    if (!back)
        return;
    back->setEnable(!hide);
}

// ---------------------------------------------------------------- paging

void QK_UIPage_Avatar::turnPage(bool right)
{
    m_blockInputs = 1;
    // At least one page is assumed, so with an empty list both directions stay on page 0 instead
    // of reaching -1.
    const s32 pages = std::max(m_maxPage, 1);
    if (right)
        m_currentPage = m_currentPage + 1 >= pages ? 0 : m_currentPage + 1;
    else
        m_currentPage = m_currentPage == 0 ? pages - 1 : m_currentPage - 1;
    if (QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget())
    {
        focused->changeState(ST_Highlighted);
        focused->changeState(ST_Enabled);
    }
    QAN_LOG_INFO("avatar page: page %d of %d", m_currentPage + 1, pages);
    // A page without its paging tape changes its avatars at once.
    if (!playPageAnim(String8(right ? "NEXT" : "PREVIOUS"), Transition_Max, false))
    {
        setupAvatars(0);
        m_blockInputs = 0;
    }
}

void QK_UIPage_Avatar::goToLeftPage() { turnPage(false); }

void QK_UIPage_Avatar::goToRightPage() { turnPage(true); }

// The paging tape decides when the avatars change: m_currentPage has already moved, and the slots
// are refilled when this event arrives.
void QK_UIPage_Avatar::onGameplayEventStart(const TapePlayer*, const GameplayEventClip* clip, Actor*)
{
    if (clip && clip->m_eventType == GameplayEventType::ChangeTextureNow)
        setupAvatars(0);
}

// Ends a page turn. The pointer must refer to a TapePlayer, as it is cast without a check.
void QK_UIPage_Avatar::onStop(const void* player)
{
    QK_UIPage::onStop(player);
    const Tape* tape = player ? static_cast<const TapePlayer*>(player)->getTape() : nullptr;
    if (!tape)
        return;
    // Upper case makes the match independent of how the tape name is written.
    String8 name = tape->getName();
    name.toUpper();
    const bool previous = name.find("PREVIOUS") >= 0;
    const bool next = name.find("NEXT") >= 0;
    if (previous || next)
        m_blockInputs = 0;
    // Focus continues in the direction of travel: after going left it lands on the last enabled
    // cell of the row, after going right on the first.
    if (m_DPadNavigationAllow && (previous || next))
        focusRowEnd(previous);
}

void QK_UIPage_Avatar::focusRowEnd(bool last)
{
    const QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget();
    u32 row = 0;
    u32 column = 0;
    if (!focused || !getWidgetCoordInNavigationGrid(focused, row, column) || row >= m_navigationGrid.size())
    {
        initCurrentFocusedWidget();
        return;
    }
    const vector<QK_UIWidgetGroupMenu*>& cells = m_navigationGrid[row];
    // Walks inwards from the chosen end and skips empty or disabled cells. In a row of 5 with last
    // set, i = 0 tests cell 4, then 3. If none is enabled, the default focus is used.
    for (u32 i = 0; i < cells.size(); ++i)
    {
        const u32 at = last ? u32(cells.size() - 1 - i) : i;
        if (cells[at] && cells[at]->isEnabled())
        {
            changeCurrentFocusedWidget(row, at);
            return;
        }
    }
    initCurrentFocusedWidget();
}

void QK_UIPage_Avatar::initCurrentFocusedWidget() { changeCurrentFocusedWidget(1, 0); }

bool QK_UIPage_Avatar::isSlotWidget(const QK_UIWidgetGroupMenu* widget) const
{
    for (const avatarStruct& slot : m_avatarStruct)
        if (widget && slot.m_widgetAvatar == widget)
            return true;
    return false;
}

// Tells whether the focused widget's row still has an enabled cell on that side, at any distance.
// An unknown position counts as none, which lets the D-pad handlers consider a page turn.
bool QK_UIPage_Avatar::enabledWidgetBeside(bool right) const
{
    const QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget();
    u32 row = 0;
    u32 column = 0;
    if (!focused || !getWidgetCoordInNavigationGrid(focused, row, column) || row >= m_navigationGrid.size())
        return false;
    const vector<QK_UIWidgetGroupMenu*>& cells = m_navigationGrid[row];
    if (right)
    {
        for (u32 i = column + 1; i < cells.size(); ++i)
            if (cells[i] && cells[i]->isEnabled())
                return true;
        return false;
    }
    for (u32 i = 0; i < column && i < cells.size(); ++i)
        if (cells[i] && cells[i]->isEnabled())
            return true;
    return false;
}

// Moves the focus while there is somewhere to go in the row, and turns the page only from an
// avatar slot. Slots switched off on a partly filled page do not count as neighbours.
void QK_UIPage_Avatar::DPadGoLeft()
{
    if (!m_DPadNavigationAllow)
        return;
    if (enabledWidgetBeside(false))
        QK_UIPage::DPadGoLeft();
    else if (isSlotWidget(getCurrentFocusedWidget()))
        goToLeftPage();
}

void QK_UIPage_Avatar::DPadGoRight()
{
    if (!m_DPadNavigationAllow)
        return;
    if (enabledWidgetBeside(true))
        QK_UIPage::DPadGoRight();
    else if (isSlotWidget(getCurrentFocusedWidget()))
        goToRightPage();
}

bool QK_UIPage_Avatar::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    // Shoulder buttons are ignored while a page turn or an information popup is in progress. The
    // base page receives the action in either case.
    const int turn = m_blockInputs ? 0 : shoulderPageTurn(player, action);
    if (turn)
        turn < 0 ? goToLeftPage() : goToRightPage();
    return QK_UIPage::dispatchInput(player, action, padType);
}

void QK_UIPage_Avatar::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    // With a single page the arrows are not evaluated, as there is nothing to turn to. A negative
    // result means left, as in dispatchInput.
    const int turn = m_maxPage > 1 ? arrowPageTurn(event) : 0;
    if (turn)
        turn < 0 ? goToLeftPage() : goToRightPage();
}

} // namespace QAN
