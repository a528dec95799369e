/*
 * Collects the playable and purchasable versions of the current song and lays them out on up to
 * six covers. On entering, initWidgets registers the covers found among the page's children,
 * getAllSongVersions gathers, sorts and assigns the versions, and selectEnterAnim and
 * initWidgetFlow then use the resulting count, so this order matters. m_covers and m_songsSorted
 * are the shared state: a registered slot is free until setWidget fills it. Update hides the empty
 * covers again and keeps the help lines current, and a shop notice can rebuild the covers through
 * refreshPrelobbyCovers.
 */
#include "QK/gameplay/components/UI/QK_UIPage_PreLobby.h"

#include "QK/gameplay/Events/QK_ShopManagerNotificationEvent.h"
#include "QK/gameplay/Events/QK_TriggerVortaReward.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Managers/QK_ContentAdvisor.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UIInputManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "QK/gameplay/components/UI/QK_VortaPopup.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/actors/Actor.h"
#include "gameplay/Components/UI/UITextBox.h"

namespace QAN
{

QAN_IMPLEMENT_SERIALIZE(QK_UIPage_PreLobby)
QAN_IMPLEMENT_SERIALIZE(QK_UIPage_PreLobby_Template)
QAN_IMPLEMENT_CREATION(QK_UIPage_PreLobby, mId_Serialization)
QAN_IMPLEMENT_CREATION(QK_UIPage_PreLobby_Template, mId_Serialization)

ActorComponent* QK_UIPage_PreLobby_Template::createComponent() const
{
    return new (MemoryId::mId_GameplayTemplate) QK_UIPage_PreLobby();
}

namespace QK_UIPage_PreLobbyImpl
{

// Help lines of the pre-lobby.
constexpr u32 s_helpValidate = 9717;
constexpr u32 s_helpNavigate = 9718;
constexpr u32 s_helpRemote = 9720;

// Visits the page's direct children only; a null page visits nothing, and references that do not
// lead to an Actor are skipped. The loop cannot be stopped early, so a visitor that wants the
// first match must keep its own flag, as setTitle does.
template <class Visit>
void forEachChild(const Actor* page, Visit visit)
{
    if (page)
        for (const ObjectRef& ref : page->getChildrenBindHandler().getChildren())
            if (Actor* child = DynamicCast<Actor>(ref.getObject()))
                visit(child);
}

} // namespace QK_UIPage_PreLobbyImpl

using namespace QK_UIPage_PreLobbyImpl;

QK_UIPage_PreLobby::~QK_UIPage_PreLobby() = default;

void QK_UIPage_PreLobby::SerializeImpl(CSerializerObject* serializer, u32 flags)
{
    QAN_SERIALIZE_PARENT(QK_UIPage);
}

bool QK_UIPage_PreLobby::fitnessActive()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    return sweat && sweat->isActive();
}

// Products are held back only while fitness is active outside free mode: no manager, an inactive
// one, or an active one in free mode all give true. The locked covers and the mojo display share
// this test, so they go together.
bool QK_UIPage_PreLobby::fitnessAllowsProducts()
{
    const QK_SweatManager* sweat = QK_SweatManager::getptr();
    return !sweat || !sweat->isActive() || sweat->isFreeMode();
}

// ---------------------------------------------------------------- entering

void QK_UIPage_PreLobby::onEnterBegin()
{
    m_waitBackButton = true;
    // The page's enter transition is the animation of its version count
    // (selectEnterAnim), not the plain forward one.
    onEnterBeginCommon();
    m_mojoDisplayed = 0;
    QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDescTemplate* desc = game ? game->getCurrentSongDescTemplate() : nullptr;
    if (desc && !desc->m_relatedAlbums.empty())
    {
        // A song of albums is played through one of them: the one the
        // pre-lobby remembered, or the first.
        const String8 remembered = game->getRelatedAlbumPrelobby();
        const vector<String8>& albums = desc->m_relatedAlbums;
        String8 chosen = albums[0];
        // With albums A and B, a remembered A gives A, a remembered B gives B and an empty name
        // gives A. The remembered name is written by setWidget, from the map name of the current
        // song.
        if (albums.size() > 1 && !remembered.isEmpty())
            chosen = remembered == albums[0] ? albums[0] : albums[1];
        const QK_SongDatabase* database = QK_SongDatabase::getptr();
        QK_SongDatabaseEntry* entry = database ? database->getSongEntry(chosen, SongGameMode_Max, SongVersion_Any) : nullptr;
        // The current entry has to be set before getAllSongVersions runs, since that starts from
        // game->getCurrentSongEntry(). Without a database the entry passed here is null.
        game->setCurrentSongEntry(entry, 0);
        if (QK_UIMenuMusicManager* music = QK_UIMenuMusicManager::getptr())
            music->enterPreLobby(entry);
    }
    initWidgets();
    getAllSongVersions();
    selectEnterAnim();
    initWidgetFlow();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    // m_lockedContent was filled by getAllSongVersions above. m_mojoDisplayed records that the
    // display was asked for here, so that onExitBegin takes it down again.
    if (!m_lockedContent.empty() && fitnessAllowsProducts())
    {
        m_mojoDisplayed = 1;
        if (modules)
            modules->showMojoWidget(1, 0);
    }
    if (modules)
        modules->setCurrentMojoAmount();
}

// Only empty slots are filled, so calling this twice does not add a cover again or free a slot
// already in use; resetParameters has to drop the pointers first when the covers are to be handed
// out anew.
void QK_UIPage_PreLobby::initWidgets()
{
    forEachChild(GetActor(), [this](Actor* child) {
        auto* cover = child->GetComponent<QK_UIWidgetGroupMenu_CoverPrelobby>();
        if (cover && cover->getCoverType() == CVF_COVERTYPE_PRELOBBY)
        {
            // The cover's own id is its slot index. The unsigned cast turns a negative id into a
            // huge one, -1 into 4294967295, so the single test slot < COVERS rejects both ends.
            const u32 slot = u32(cover->m_prelobbyId);
            bool known = false;
            for (const coverStruct& c : m_covers)
                known = known || c.m_widgetCover == cover;
            if (!known && slot < COVERS && !m_covers[slot].m_widgetCover)
            {
                m_covers[slot].m_widgetCover = cover;
                m_covers[slot].m_isFree = 1;
                cover->updateLabel(String8("TXT_MAP_MODE"), String8("LOADING"));
            }
        }
        if (child->getUserFriendly() == String8("ui_menu_wdg_prelobby_button_gvx"))
            if (QK_UIWidgetGroupMenu* button = child->GetComponent<QK_UIWidgetGroupMenu>())
            {
                button->setEnable(true);
                button->setEnable(false);
            }
    });
}

// ---------------------------------------------------------------- versions

void QK_UIPage_PreLobby::getAllSongVersions()
{
    m_songs.clear();
    m_songsSorted.clear();
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabaseEntry* current = game ? game->getCurrentSongEntry() : nullptr;
    const QK_SongDescTemplate* desc = current ? current->getDescriptor() : nullptr;
    if (!desc)
    {
        showAssignedCovers();
        return;
    }
    for (u32 i = 0; i < current->m_childs.size(); ++i)
        m_songs.push_back(current->m_childs[i]);
    // The song itself follows its children, and as the sort keeps ties in order, a child's version
    // comes before the song's own of equal priority.
    m_songs.push_back(current);
    m_lockedContent.clear();
    if (QK_ShopManager* shop = QK_ShopManager::get())
        shop->getProductListRelatedToSong(desc->m_title, m_lockedContent);
    for (const QK_SongDatabaseEntry* entry : m_songs)
        if (entry && entry->getDescriptor())
            createSongVersions(entry);
    if (fitnessAllowsProducts())
        for (const QK_ShopProduct* product : m_lockedContent)
            createSongVersions(product);
    sortByPriority();
    const bool fitness = fitnessActive();
    for (const QK_PrelobbyVersion& version : m_songsSorted)
    {
        // Both createSongVersions already keep the same modes out. The filters must stay alike,
        // because the animation and the cursor flow count every element of m_songsSorted,
        // including one skipped here.
        if (version.m_gameMode == SongGameMode_PartyMaster || (version.m_gameMode == SongGameMode_Battle && fitness))
            continue;
        assignWidget(version);
    }
    showAssignedCovers();
    setTitle(desc->m_title, desc->m_artist);
}

void QK_UIPage_PreLobby::showAssignedCovers()
{
    // A cover left without a version shows nothing and takes no input.
    for (const coverStruct& slot : m_covers)
        if (QK_UIWidgetGroupMenu_CoverPrelobby* cover = slot.m_widgetCover)
        {
            // An empty cover is hidden again each time; a filled one only
            // when it changes, since enabling again resets its state.
            if (slot.m_isFree)
            {
                cover->setEnable(false);
                cover->showWidget(View::MASKID_NONE);
            }
            else if (!cover->isEnabled())
            {
                cover->setEnable(true);
                cover->showWidget(View::MASKID_ALL);
            }
        }
}

void QK_UIPage_PreLobby::createSongVersions(const QK_SongDatabaseEntry* entry)
{
    const QK_SongDescTemplate* desc = entry->getDescriptor();
    const bool fitness = fitnessActive();
    // One entry can give several versions, one per available mode. The loop includes both ends, so
    // it relies on the modes to show lying between Classic and OnStage in the enum.
    for (u32 m = SongGameMode_Classic; m <= SongGameMode_OnStage; ++m)
    {
        const SongGameMode mode = SongGameMode(m);
        if (mode == SongGameMode_PartyMaster || (mode == SongGameMode_Battle && fitness))
            continue;
        const QK_SongDescTemplate::GameModeDesc* modeDesc = desc->getGameModeDesc(mode);
        if (!modeDesc || entry->getGameModeStatus(mode) != SGM_Status_Available)
            continue;
        m_songsSorted.push_back({entry, mode, modeDesc->m_subFlags, desc->m_difficulty});
    }
}

void QK_UIPage_PreLobby::createSongVersions(const QK_ShopProduct* product)
{
    if (!product)
        return;
    const SongGameMode mode = SongGameMode(product->m_songGameMode);
    if (mode == SongGameMode_PartyMaster || (mode == SongGameMode_Battle && fitnessActive()))
        return;
    // The null entry marks the version as a product. The product pointer is not stored, so
    // assignWidget looks it up again from the mode, flags and difficulty.
    m_songsSorted.push_back({nullptr, mode, product->m_songGameModeSubFlags, product->m_difficulty});
}

// Lower values come first. A Classic version without bit 0 of the flags gives -1 and leads; with
// that bit it gives 1 at difficulty 4 and 6 otherwise, so it falls either just after OnStage (0)
// or behind Mashup (4).
int QK_UIPage_PreLobby::getGameModePriority(const QK_PrelobbyVersion& version)
{
    const bool alternate = (version.m_gameModeSubFlags & 1u) != 0;
    switch (version.m_gameMode)
    {
    case SongGameMode_Classic:
        if (!alternate)
            return -1;
        return version.m_difficulty == 4 ? 1 : 6;
    case SongGameMode_OnStage: return 0;
    case SongGameMode_Sweat: return 2;
    case SongGameMode_Battle: return 3;
    case SongGameMode_Mashup: return 4;
    case SongGameMode_PartyMaster: return 5;
    default: return 7;
    }
}

void QK_UIPage_PreLobby::sortByPriority()
{
    // A bubble sort: equal priorities keep the order they were collected in.
    bool swapped = m_songsSorted.size() > 1;
    // Priorities 4, -1, 3 become -1, 3, 4 in the first pass; a second pass swaps nothing and ends
    // the loop. Only a strictly greater left neighbour may be swapped: with equal ones swapped
    // too, the loop would never end.
    while (swapped)
    {
        swapped = false;
        for (u32 i = 0; i + 1 < m_songsSorted.size(); ++i)
            if (getGameModePriority(m_songsSorted[i]) > getGameModePriority(m_songsSorted[i + 1]))
            {
                std::swap(m_songsSorted[i], m_songsSorted[i + 1]);
                swapped = true;
            }
    }
}

// Sweat has no case of its own: it maps to EGameModule_GP_Classic, like the Classic versions.
EGameModule QK_UIPage_PreLobby::songGameModeToGameModule(SongGameMode mode)
{
    switch (mode)
    {
    case SongGameMode_Battle: return EGameModule_GP_Battle;
    case SongGameMode_OnStage: return EGameModule_GP_OSC;
    case SongGameMode_PartyMaster: return EGameModule_GP_PartyMaster;
    case SongGameMode_Mashup: return EGameModule_GP_MashUp;
    default: return EGameModule_GP_Classic;
    }
}

// ---------------------------------------------------------------- covers

int QK_UIPage_PreLobby::getFirstFreeWidget() const
{
    // Slots are taken from the lowest index up, so with all covers registered the first sorted
    // version lands in slot 0, the next in slot 1. An unregistered slot is passed over, and -1
    // means that no cover is left.
    for (u32 i = 0; i < COVERS; ++i)
        if (m_covers[i].m_widgetCover && m_covers[i].m_isFree)
            return int(i);
    return -1;
}

// A difficulty of 0 matches a product of any difficulty; another value must be equal. The first
// match in the list is returned.
QK_ShopProduct* QK_UIPage_PreLobby::getLockedVersion(SongGameMode mode, u32 subFlags, int difficulty) const
{
    for (QK_ShopProduct* product : m_lockedContent)
        if (product && product->m_songGameMode == s32(mode) && product->m_songGameModeSubFlags == subFlags &&
            (difficulty == 0 || product->m_difficulty == difficulty))
            return product;
    return nullptr;
}

void QK_UIPage_PreLobby::assignWidget(const QK_PrelobbyVersion& version)
{
    const EGameModule module = songGameModeToGameModule(version.m_gameMode);
    const u32 modeLabel = getSongGameModeLocale(version.m_gameMode, version.m_gameModeSubFlags, version.m_difficulty).value;
    const int slot = getFirstFreeWidget();
    if (version.m_songEntry)
    {
        // Versions beyond the last free cover are dropped silently: with six covers, a seventh
        // version is not shown.
        if (slot >= 0)
            setWidget(slot, module, modeLabel, getDifficultyLocale(version.m_difficulty).value,
                      version.m_songEntry->getDescriptor()->getMapName(), version, version.m_songEntry, nullptr);
        return;
    }
    QK_ShopProduct* product = getLockedVersion(version.m_gameMode, version.m_gameModeSubFlags, version.m_difficulty);
    if (!product || slot < 0)
        return;
    // The module is the shop's, not that of the product's mode, so setWidget has to test the
    // product itself to recognise a mashup.
    setWidget(slot, EGameModule_Shop, modeLabel, getDifficultyLocale(product->m_difficulty).value, product->m_mapName,
              version, nullptr, product);
}

// The slot must come from getFirstFreeWidget: the index and the cover pointer are used unchecked.
// Callers set one of entry and product and leave the other null; entry decides the destination,
// the associated cover and whether a bonus is possible.
void QK_UIPage_PreLobby::setWidget(int slot, EGameModule module, u32 modeLabel, u32 difficultyLabel,
                                   const String8& songName, const QK_PrelobbyVersion& version,
                                   const QK_SongDatabaseEntry* entry, QK_ShopProduct* product)
{
    QK_UIWidgetGroupMenu_CoverPrelobby* cover = m_covers[slot].m_widgetCover;
    QK_GameManager* game = QK_GameManager::getptr();
    if (game)
        if (const QK_SongDescTemplate* current = game->getCurrentSongDescTemplate())
            game->setRelatedAlbumPrelobby(current->getMapName());
    cover->setDestination(String8(entry ? "next" : "shopcut"));
    cover->setProduct(product);
    cover->m_specifyGameMode = 1;
    cover->setGameMode(module);
    cover->setSongNameSpecified(1);
    cover->setSongName(songName);
    cover->updateLocalisedLabel(String8("TXT_MAP_MODE"), LocalisationId(modeLabel));
    const bool mashup =
            module == EGameModule_GP_MashUp || (product && product->m_songGameMode == s32(SongGameMode_Mashup));
    if (UITextBox* difficulty = cover->GetUITextBox(String8("TXT_MAP_DIFFICULTY")))
    {
        // A mashup shows no difficulty: its localisation is set to Invalid and the text emptied as
        // well, so no earlier label is left in the box.
        difficulty->setLoc(mashup ? LocalisationId::Invalid : LocalisationId(difficultyLabel));
        if (mashup)
            difficulty->setText(String8(""), 0);
    }
    if (entry)
        cover->setAssociatedCover(entry, version.m_gameMode);
    else
        cover->setAssociatedCover(product);
    int bonus = 0;
    if (QK_ContentAdvisor* advisor = QK_ContentAdvisor::get(); advisor && entry)
    {
        auto* pushedEntry = const_cast<QK_SongDatabaseEntry*>(entry);
        if (advisor->isSongEntryPushed(pushedEntry, 0, SongGameMode_Max))
        {
            const SongGameMode pushed = advisor->getGameModePushed(pushedEntry);
            // The bonus goes to the version whose mode is pushed; when the mode given is
            // SongGameMode_Max, it goes to Classic versions. For a pushed Battle, a Classic cover
            // gets 0 and the Battle cover 1.
            bonus = pushed == version.m_gameMode ||
                    (pushed == SongGameMode_Max && version.m_gameMode == SongGameMode_Classic);
        }
    }
    cover->m_isBonusMojo = bonus;
    cover->updateTapes(version);
    m_covers[slot].m_isFree = 0;
}

void QK_UIPage_PreLobby::setTitle(const String8& title, const String8& artist)
{
    bool done = false;
    forEachChild(GetActor(), [&](Actor* child) {
        QK_UIWidgetGroupMenu* widget = done ? nullptr : child->GetComponent<QK_UIWidgetGroupMenu>();
        UITextBox* titleBox = widget ? widget->GetUITextBox(String8("titlename")) : nullptr;
        UITextBox* artistBox = widget ? widget->GetUITextBox(String8("artistname")) : nullptr;
        if (!titleBox || !artistBox)
            return;
        titleBox->setText(title, 1);
        artistBox->setText(artist, 1);
        done = true;
    });
}

void QK_UIPage_PreLobby::refreshPrelobbyCovers()
{
    // Dropping the pointers first is needed: initWidgets sets m_isFree only when it registers a
    // cover, so otherwise the filled slots would stay taken and the new versions could not use
    // them.
    resetParameters();
    initWidgets();
    getAllSongVersions();
}

const char* QK_UIPage_PreLobby::enterAnimFor(u32 versions)
{
    static const char* const s_anims[COVERS] = {"ENTER_X1", "ENTER_X2", "ENTER_X3", "ENTER_X4", "ENTER_X5", "ENTER_X6"};
    // The count is one-based and the table zero-based: 3 versions use s_anims[2], ENTER_X3. Zero
    // or more than six versions use ENTER_X1.
    return versions >= 1 && versions <= COVERS ? s_anims[versions - 1] : s_anims[0];
}

void QK_UIPage_PreLobby::selectEnterAnim()
{
    playPageAnim(String8(enterAnimFor(m_songsSorted.size())), Transition_Enter, false);
}

// ---------------------------------------------------------------- navigation

void QK_UIPage_PreLobby::initWidgetFlow()
{
    forEachChild(GetActor(), [](Actor* child) {
        if (child->getUserFriendly() == String8(s_videoChannelButton))
            if (QK_UIWidgetGroupMenu* widget = child->GetComponent<QK_UIWidgetGroupMenu>())
                widget->setAutoAddNavigationGrid(1);
    });
    // One slot per collected version, at most the six registered covers.
    const u32 n = m_songsSorted.size();
    // The links are cleared first, since the flows below set only some sides and the rest would
    // keep the names of an earlier layout.
    for (u32 i = 0; i < n && i < COVERS; ++i)
        if (QK_UIWidgetGroupMenu_CoverPrelobby* cover = m_covers[i].m_widgetCover)
        {
            cover->m_cursorFlowLeft = cover->m_cursorFlowRight = String8("");
            cover->m_cursorFlowUp = cover->m_cursorFlowDown = String8("");
        }
    auto name = [this](u32 slot) {
        QK_UIWidgetGroupMenu_CoverPrelobby* cover = m_covers[slot].m_widgetCover;
        return cover && cover->GetActor() ? cover->GetActor()->getUserFriendly() : String8("");
    };
    auto flow = [this](u32 slot, const String8* left, const String8* right) {
        QK_UIWidgetGroupMenu_CoverPrelobby* cover = m_covers[slot].m_widgetCover;
        if (!cover)
            return;
        if (left)
            cover->m_cursorFlowLeft = *left;
        if (right)
            cover->m_cursorFlowRight = *right;
    };
    const String8 qktv(s_videoChannelButton);
    const String8 highScore(s_highScoreButton);
    // With 5 versions, for example, the right of cover 2 leads to cover 4 and the right of cover 4
    // to the video channel button. Counts without a branch here get no named link.
    if (n == 3)
        flow(2, nullptr, &qktv);
    else if (n == 4)
    {
        const String8 left = name(0), right = name(3);
        flow(2, &left, &right);
    }
    else if (n == 5)
    {
        const String8 right = name(4);
        flow(2, nullptr, &right);
        flow(4, nullptr, &qktv);
    }
    else if (n == 6)
    {
        const String8 right = name(5);
        flow(2, &highScore, &right);
        flow(4, nullptr, &qktv);
    }
}

void QK_UIPage_PreLobby::initNavigationGrid()
{
    if (!m_DPadNavigationAllow)
        return;
    QK_UIPage::initNavigationGrid();
    QK_UIWidgetGroupMenu* highScore = getWidgetInNavigationGridFromName(String8(s_highScoreButton));
    if (highScore && m_navigationGrid.size() > 1)
    {
        // The high score button is taken out of the row it was found in and placed at the front of
        // row 1, which exists because the size was tested above. The break follows the removal,
        // since the indices after it have shifted.
        for (vector<QK_UIWidgetGroupMenu*>& row : m_navigationGrid)
            for (u32 i = 0; i < row.size(); ++i)
                if (row[i] == highScore)
                {
                    row.removeAt(i);
                    break;
                }
        m_navigationGrid[1].insertAt(0, highScore);
    }
    // With three or five versions the main cover stands between two rows:
    // it is reached from both.
    const u32 n = m_songsSorted.size();
    QK_UIWidgetGroupMenu* main = m_covers[QK_UIWidgetGroupMenu_CoverPrelobby::COVER_MAIN].m_widgetCover;
    if ((n == 3 || n == 5) && main && m_navigationGrid.size() > 2 && !m_navigationGrid[2].empty())
    {
        vector<QK_UIWidgetGroupMenu*>& row = m_navigationGrid[2];
        // Here row.size() stands for not found. The main cover goes right before the first cover
        // of the row: [button, cover, cover] gives index 1 and becomes [button, main, cover,
        // cover]. A row without covers takes it at the front.
        u32 at = row.size();
        for (u32 i = 0; i < row.size() && at == row.size(); ++i)
            if (DynamicCast<QK_UIWidgetGroupMenu_CoverPrelobby>(row[i]))
                at = i;
        if (at == row.size())
            at = 0;
        row.insertAt(at, main);
    }
}

// A cell without a widget changes nothing, neither the focus nor the stored position. Otherwise
// the old widget loses the focus before the new one gains it.
void QK_UIPage_PreLobby::changeCurrentFocusedWidget(u32 row, u32 column)
{
    QK_UIWidgetGroupMenu* target = getWidgetInNavigationGrid(row, column);
    if (!target)
        return;
    QK_UIWidgetGroupMenu* focused = getCurrentFocusedWidget();
    QK_UIWidgetGroupMenu* main = m_covers[QK_UIWidgetGroupMenu_CoverPrelobby::COVER_MAIN].m_widgetCover;
    // The main cover can stand in the grid twice, see initNavigationGrid. When the focus arrives
    // on it from another widget, the position is replaced by the one the lookup finds, so it does
    // not depend on which copy was reached.
    if (target == main && target != focused)
        getWidgetCoordInNavigationGrid(main, row, column);
    if (focused && focused != target)
        focused->loseFocus(0);
    if (!target->hasFocus(0))
        target->gainFocus(0);
    m_currentFocusedLayout = row;
    m_currentFocusedIndex = column;
}

void QK_UIPage_PreLobby::initCurrentFocusedWidget()
{
    QK_UIWidgetGroupMenu* main = m_covers[QK_UIWidgetGroupMenu_CoverPrelobby::COVER_MAIN].m_widgetCover;
    if (!main)
    {
        QK_UIPage::initCurrentFocusedWidget();
        return;
    }
    main->gainFocus(0);
    u32 row = 0, column = 0;
    if (getWidgetCoordInNavigationGrid(main, row, column))
    {
        m_currentFocusedLayout = row;
        m_currentFocusedIndex = column;
    }
}

// ---------------------------------------------------------------- help, events, exit

void QK_UIPage_PreLobby::enterHelpWidget()
{
    // Makes updateHelpWidget below get past its check for an unchanged input priority.
    m_delayPrior = 1;
    m_helpWidgetDisplay = 0;
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (modules && !modules->isDisplayingPopup())
    {
        m_helpWidgetDisplay = 1;
        modules->showHelpWidget(HELP_WIDGET_REMOTE);
        modules->showHelpWidget(HELP_WIDGET_MAIN);
    }
    updateHelpWidget();
}

void QK_UIPage_PreLobby::updateHelpWidget()
{
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    if (!modules)
        return;
    const bool popup = modules->isDisplayingPopup();
    // Show and hide are called on a change only: m_helpWidgetDisplay holds the last state,
    // although this runs on every update.
    if (!m_helpWidgetDisplay && !popup)
    {
        modules->showHelpWidget(HELP_WIDGET_REMOTE);
        modules->showHelpWidget(HELP_WIDGET_MAIN);
        m_helpWidgetDisplay = 1;
    }
    else if (m_helpWidgetDisplay && popup)
    {
        modules->hideHelpWidget(HELP_WIDGET_REMOTE);
        modules->hideHelpWidget(HELP_WIDGET_MAIN);
        m_helpWidgetDisplay = 0;
    }
    const QK_UIInputManager* input = QK_UIInputManager::getptr();
    const u32 priority = input ? u32(input->getInputPriority()) : 0u;
    if (priority == m_currentInputPrior && m_delayPrior != 1)
        return;
    m_currentInputPrior = priority;
    if (priority == u32(EInputPriority_DPad))
    {
        // Leaves the lines alone and the request pending: as long as the D-pad has priority each
        // call returns here, and the first call with another priority writes the lines.
        m_delayPrior = 1;
        return;
    }
    m_delayPrior = 0;
    modules->switchAlternateHelp(HELP_WIDGET_MAIN, 0);
    modules->updateLines(HELP_WIDGET_MAIN, LocalisationId(s_helpValidate), LocalisationId(s_helpNavigate),
                         LocalisationId::Invalid, LocalisationId::Invalid);
    modules->switchAlternateHelp(HELP_WIDGET_REMOTE, 1);
    modules->updateAlternateLine(HELP_WIDGET_REMOTE, LocalisationId(s_helpRemote));
}

void QK_UIPage_PreLobby::Update(f32 dt)
{
    QK_UIPage::Update(dt);
    updateHelpWidget();
    // The page's scenes show every actor as they activate, after the
    // covers were filled: the empty ones are hidden again.
    showAssignedCovers();
}

bool QK_UIPage_PreLobby::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    return QK_UIPage::dispatchInput(player, action, padType) ? 1 : 0;
}

void QK_UIPage_PreLobby::onEvent(Event* event)
{
    QK_UIPage::onEvent(event);
    // The base gets the event first. A shop notice ends here whatever its type, but only
    // Notif_UlcReady rebuilds the covers.
    if (const auto* notice = DynamicCast<QK_ShopManagerNotificationEvent>(event))
    {
        if (notice->m_notifType == Notif_UlcReady)
            refreshPrelobbyCovers();
        return;
    }
    if (DynamicCast<QK_TriggerVortaReward>(event))
        forEachChild(GetActor(), [event](Actor* child) {
            if (QK_VortaPopup* popup = child->GetComponent<QK_VortaPopup>())
                popup->onEvent(event);
        });
}

void QK_UIPage_PreLobby::OnButtonClick(const Actor* button, u32 /*player*/)
{
    if (!button || button->getUserFriendly() != String8(s_videoChannelButton))
        return;
    QK_UIEventBase event(QK_UIEventBase::s_ShowPopup, String8("onlineupsell"), ObjectRef());
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->broadcastEvent(&event);
}

void QK_UIPage_PreLobby::resetParameters()
{
    // Clears the covers while the pointers are still held, then forgets them. m_isFree is left
    // alone, since initWidgets sets it when it registers a cover again.
    for (coverStruct& slot : m_covers)
    {
        if (QK_UIWidgetGroupMenu_CoverPrelobby* cover = slot.m_widgetCover)
        {
            cover->m_specifyGameMode = 0;
            cover->m_specifySong = 0;
            cover->setSongName(String8(""));
        }
        slot.m_widgetCover = nullptr;
    }
    setTitle(String8(""), String8(""));
}

void QK_UIPage_PreLobby::onExitBegin()
{
    QK_UIPage::onExitBegin();
    resetParameters();
    if (m_mojoDisplayed && fitnessAllowsProducts())
    {
        m_mojoDisplayed = 0;
        if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
            modules->showMojoWidget(0, 0);
    }
}

void QK_UIPage_PreLobby::onStartDestroy()
{
    if (isRegistered())
        QK_UIPage::onStartDestroy();
    // Unlike resetParameters, this only drops the pointers and calls nothing on the covers.
    for (coverStruct& slot : m_covers)
        slot.m_widgetCover = nullptr;
}

} // namespace QAN
