/*
 * Shows the player's dancer cards as a carousel in groups of three, built from the game manager's
 * card list. A rebuild turns the non-default cards into descriptors, adds the new-card descriptor
 * and pads the last group; setCoverSpecificData then turns one descriptor into the texts, flag and
 * songs of one cover. The list and the search for the player's card count positions over the same
 * walk, defaults skipped, so the two must change together. Two static flags ask for a rebuild and
 * for centring on the last card, and are cleared once used.
 */
#include "QK/gameplay/components/UI/QK_UIPage_Dancercard.h"

#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/GameModes/GameMode_Dancercard/QK_GameModule_Dancercard.h"
#include "QK/gameplay/Managers/QK_Dancercard.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/components/UI/QK_UIPage_Country_Choice.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover_Dancercard.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_CREATION(QK_UIPage_Dancercard, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Dancercard_Template, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Dancercard_Options, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_Dancercard_Options_Template, mId_Serialization)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Dancercard)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Dancercard_Template)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Dancercard_Options)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_Dancercard_Options_Template)

ActorComponent* QK_UIPage_Dancercard_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Dancercard();
}

ActorComponent* QK_UIPage_Dancercard_Options_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_Dancercard_Options();
}

// Static, so it can be raised with no page at hand; it stays set until refreshCoverGroups has
// rebuilt the list.
int QK_UIPage_Dancercard::s_needRefresh = 0;
int QK_UIPage_Dancercard::s_selectLastOne = 0;
// Indexed by favourite slot in setFavoriteMapDancercard, so FAVORITE_MAP_COUNT must not exceed
// these three names.
const char* const QK_UIPage_Dancercard::s_favoriteMapFlags[3] = {"UI_FAVMAP_1", "UI_FAVMAP_2", "UI_FAVMAP_3"};

namespace
{
// Null when there is no dancer card module or when it has no country page, so callers test the
// result.
QK_UIPage_Country_Choice* countryPage()
{
    const QK_GameModule_Dancercard* module = QK_GameModule_Dancercard::get();
    return module ? module->getCountryPage() : nullptr;
}
} // namespace

QK_UIPage_Dancercard::~QK_UIPage_Dancercard() = default;

// Null both for a null actor and for an actor without the component, which leaves callers a single
// test.
QK_UIWidgetGroupMenu_Cover_Dancercard* QK_UIPage_Dancercard::cardCover(Actor* actor)
{
    return actor ? actor->GetComponent<QK_UIWidgetGroupMenu_Cover_Dancercard>() : nullptr;
}

// ---------------------------------------------------------------- life

void QK_UIPage_Dancercard::onBecomeActive()
{
    // -1 stands for no card chosen, so a choice from an earlier visit does not carry over.
    QK_GameModule_Dancercard::s_dancercardSelected = -1;
    QK_GameManager* game = QK_GameManager::getptr();
    QK_UIPage_Country_Choice* country = countryPage();
    if (!country)
        return;
    // Default cards get no cover in this list, so their flags are not preloaded.
    if (game && game->getUserDancerCardsNumbers() > 0)
        for (auto it = game->beginDancercard(); it != game->endDancercard(); ++it)
            if (!game->isDancercardDefault(it->m_uniqueID))
                country->preloadPageWithFlag(it->m_countryId);
    country->preloadPageWithFlagIndex(0);
}

void QK_UIPage_Dancercard::onEnterBegin()
{
    // The new list and its entering cover are in place before the base class begins the entry.
    if (s_needRefresh)
        refreshCoverGroups();
    QK_UIPage_CVF_Base::onEnterBegin();
    if (QK_UIPage_Country_Choice* country = countryPage())
        country->createFlagDesc();
}

void QK_UIPage_Dancercard::refreshCoverGroups()
{
    // The list comes first because the entering cover is a position in it. The -1 is ignored by
    // this class's buildCoverList.
    buildCoverList(-1);
    initEnteringCover();
    s_needRefresh = 0;
}

void QK_UIPage_Dancercard::onEvent(Event* event)
{
    QK_UIPage_CVF_Base::onEvent(event);
    const auto* ui = DynamicCast<QK_UIEventBase>(event);
    // The cast gives null for an event of another kind; that and other tags stop here, after the
    // base class has handled them.
    if (!ui || ui->m_Tag != QK_UIEventBase::s_NextPageID)
        return;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        QK_UIEventWidgetValidated validated;
        // The same connection name that a card's cover takes as its destination in
        // setCoverSpecificData.
        validated.m_connectionToActivate = String8("next");
        modules->broadcastEvent(&validated);
    }
}

void QK_UIPage_Dancercard::Update(f32 dt)
{
    QK_UIPage_CVF_Base::Update(dt);
    updateHelpWidget();
}

// ---------------------------------------------------------------- ring

void QK_UIPage_Dancercard::buildCoverList(int /*param*/)
{
    m_coverList.clear();
    QK_GameManager* game = QK_GameManager::getptr();
    if (game)
        for (auto it = game->beginDancercard(); it != game->endDancercard(); ++it)
            if (!game->isDancercardDefault(it->m_uniqueID))
                addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_DANCERCARD, it->m_uniqueID});
    // Added even with no cards or no manager, so the list is never empty.
    addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_DANCERCARD_NEW, -1});
    // Blank descriptors complete the last group: three cards and the new-card cover make 4, padded
    // to 6, while five cards make 6 and need none.
    while (m_coverList.size() % 3 != 0)
        addCoverDesc(QK_CoverDescriptor());
}

void QK_UIPage_Dancercard::buildPool()
{
    fillPool(CVF_COVERTYPE_DANCERCARD, CARD_COVER_POOL);
    fillPool(CVF_COVERTYPE_DANCERCARD_NEW, NEW_COVER_POOL);
}

void QK_UIPage_Dancercard::initEnteringCover()
{
    s32 n = -1;
    // A one-shot request, cleared as it is read. The last card's index is the count less one, held
    // at 0 when the count is 0.
    if (s_selectLastOne)
    {
        s_selectLastOne = 0;
        const QK_GameManager* game = QK_GameManager::getptr();
        const s32 users = game ? s32(game->getDancercardCreatedNumbers()) : 0;
        n = users - 1 < 0 ? 0 : users - 1;
    }
    else
        n = findCurrentSelectedDancercardIndex();
    if (n > -1)
    {
        // Centres on the middle of the group that holds the card, then keeps the card's place in
        // that group. Index 5 gives cover 4, the middle of 3 to 5, and place 2.
        setEnteringCover((n / 3) * 3 + 1);
        m_lastCoverHighlighted = n % 3;
    }
    else
        setEnteringCover(1);
}

s32 QK_UIPage_Dancercard::findCurrentSelectedDancercardIndex()
{
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Player* player = game ? game->getPlayerById(PLAYER_0) : nullptr;
    const QK_Dancercard* card = player ? game->getDancercard(player->m_dancercardID) : nullptr;
    // The link must hold from both sides: the player names the card and the card names the player.
    // A non-null card implies a non-null player, so the second test may read it.
    if (!card || card->getLinkedPlayerId() != player->m_playerId)
        return -1;
    s32 index = 0;
    for (auto it = game->beginDancercard(); it != game->endDancercard(); ++it)
    {
        // Defaults are passed over without counting, which keeps the index equal to the card's
        // position in m_coverList.
        if (game->isDancercardDefault(it->m_uniqueID))
            continue;
        if (it->m_uniqueID == card->m_uniqueID)
            return index;
        ++index;
    }
    // Reached when the linked card is a default one, or is not met in the walk.
    return -1;
}

// ---------------------------------------------------------------- covers

void QK_UIPage_Dancercard::setCoverSpecificData(const QK_CoverDescriptor& desc, Actor* actor)
{
    QK_UIWidgetGroupMenu_Cover_Dancercard* cover = cardCover(actor);
    if (!cover)
        return;
    if (desc.m_coverType == CVF_COVERTYPE_DANCERCARD_NEW)
    {
        cover->setDestination(String8("createDancercard"));
        setDancercardCount(actor);
        // No card stands behind this cover, so it carries -1 instead of a card id.
        cover->setDancercardID(-1);
        return;
    }
    // The blank descriptors used as padding end here with nothing set on the cover.
    if (desc.m_coverType != CVF_COVERTYPE_DANCERCARD)
        return;
    // Asked for before getCountryCode reads the country table further down.
    if (QK_UIPage_Country_Choice* country = countryPage())
        country->createFlagDesc();
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_Dancercard* card = game ? game->getDancercard(desc.m_coverId) : nullptr;
    if (!card)
        return;
    // A name is what the player typed (or the save holds): never markup.
    if (UITextBox* name = cover->GetUITextBox(String8("PLAYERNAME")))
        name->setPlainText(card->m_name);
    cover->setDestination(String8("next"));
    cover->setDancercardID(card->m_uniqueID);
    // The picture is named by the table's code for the card's country, never by
    // the code the save holds.
    cover->setupFlag(QK_UIPage_Country_Choice::getCountryCode(card->m_countryId));
    cover->setOnlineRank(s32(card->m_OnlineScore));
    cover->setCalorieBurned(card->m_calorieBurned);
    cover->setDancercardStyle(card->getHoroscope());
    cover->setStarPercent(card->m_songScoreAverage);
    setFavoriteMapDancercard(actor, *card);
    cover->setAvatar(card->getAvatarUniqueID());
}

void QK_UIPage_Dancercard::setDancercardCount(Actor* actor)
{
    QK_UIWidgetGroupMenu_Cover_Dancercard* cover = cardCover(actor);
    if (!cover)
        return;
    cover->setDancercardCount();
    const QK_GameManager* game = QK_GameManager::getptr();
    // Without a manager the cover counts as available.
    const bool full = game && game->getUserDancerCardsNumbers() == QK_GameManager::USER_DANCERCARD_COUNT;
    cover->m_isAvailable = full ? 0 : 1;
    if (full)
        cover->setEnable(false);
}

// Equal counts do not come out in song order: songs 1, 2 and 3 with 5 plays apiece give 1, 3, 2,
// because the last entry takes the root after a pop. Replacing the heap with a plain sort would
// change which favourites show.
vector<u64> QK_UIPage_Dancercard::favoriteSongOrder(const map<u64, u32>& plays, u32 count)
{
    struct Entry
    {
        u64 song;
        u32 plays;
    };
    vector<Entry> heap;
    for (auto it = plays.begin(); it != plays.end(); ++it)
    {
        heap.push_back(Entry{it->first, it->second});
        // Sift up. The strict comparison leaves a tie where it is, so a later song does not pass
        // an earlier one with the same count here.
        for (u32 i = heap.size() - 1; i > 0;)
        {
            const u32 parent = (i - 1) / 2;
            if (!(heap[parent].plays < heap[i].plays))
                break;
            std::swap(heap[parent], heap[i]);
            i = parent;
        }
    }
    vector<u64> order;
    // Fewer songs than asked for give a shorter result, which the caller must allow for.
    while (order.size() < count && !heap.empty())
    {
        order.push_back(heap[0].song);
        // The last entry moves to the root and its old place is dropped. With one entry left this
        // empties the heap, and the size test below ends the loop before anything is read.
        heap[0] = heap[heap.size() - 1];
        heap.pop_back();
        // Sift down. With plays 9, 4, 4, 1 for songs 1 to 4, song 4 takes the root after the first
        // pop, then song 3 rises over it ahead of song 2.
        for (u32 i = 0;;)
        {
            const u32 left = 2 * i + 1;
            const u32 right = left + 1;
            if (left >= heap.size())
                break;
            // Equal children: the right one rises.
            const u32 child = right < heap.size() && !(heap[right].plays < heap[left].plays) ? right : left;
            if (!(heap[i].plays < heap[child].plays))
                break;
            std::swap(heap[i], heap[child]);
            i = child;
        }
    }
    return order;
}

void QK_UIPage_Dancercard::setFavoriteMapDancercard(Actor* actor, const QK_Dancercard& card)
{
    QK_UIWidgetGroupMenu_Cover_Dancercard* cover = cardCover(actor);
    if (!cover)
        return;
    const vector<u64> songs = favoriteSongOrder(card.m_songNbplayed, QK_UIWidgetGroupMenu_Cover_Dancercard::FAVORITE_MAP_COUNT);
    for (u32 slot = 0; slot < QK_UIWidgetGroupMenu_Cover_Dancercard::FAVORITE_MAP_COUNT; ++slot)
    {
        const String8 flag(s_favoriteMapFlags[slot]);
        // Slots beyond the songs found are reset, so a card with one played song fills slot 0 and
        // resets the others.
        if (slot < songs.size())
            cover->setupFavoriteMap(slot, flag, songs[slot]);
        else
            cover->resetDefaultFavoriteMap(slot, flag);
    }
}

void QK_UIPage_Dancercard::cleanCoverSpecificData(u32 slot)
{
    // The slot counts places in m_actorsCarousel, not positions in the cover list.
    if (slot >= m_actorsCarousel.size())
        return;
    if (QK_UIWidgetGroupMenu_Cover_Dancercard* cover = cardCover(m_actorsCarousel[slot].m_widgetActor))
    {
        cover->releaseFlag();
        cover->releaseFavoriteMap();
    }
}

void QK_UIPage_Dancercard::releaseAllNow()
{
    // Goes through the carousel's actors, so descriptors without an actor have nothing to give
    // back here.
    for (u32 slot = 0; slot < m_actorsCarousel.size(); ++slot)
        cleanCoverSpecificData(slot);
}

// ---------------------------------------------------------------- help

void QK_UIPage_Dancercard::enterHelpWidget()
{
    // Set before the first updateHelpWidget, which passes it on; Update then repeats that call as
    // long as it runs.
    m_delayPrior = 1;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
    {
        modules->showHelpWidget(HELP_WIDGET_REMOTE);
        modules->showHelpWidget(HELP_WIDGET_MAIN);
    }
    updateHelpWidget();
}

void QK_UIPage_Dancercard::updateHelpWidget()
{
    updateCarouselHelp(m_currentInputPrior, m_delayPrior, LOCID_HELP_DANCERCARD_VALIDATE, LOCID_HELP_DANCERCARD_NAVIGATE,
                       LOCID_HELP_DANCERCARD_REMOTE);
}

} // namespace QAN
