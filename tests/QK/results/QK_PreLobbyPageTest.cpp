// The pre-lobby page and its covers on a bare page actor with six covers:
// the versions of the current song in display order on the covers, the
// locked versions the shop sells for it, the enter animation by version
// count, the covers' state tapes and lock texts, and what validating a
// cover sends.

#include "QK/gameplay/Events/QK_UIEventShopProductSelected.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_PreLobby.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_MojoManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIPage_PreLobby.h"
#include "RecapTestSupport.h"
#include "engine/events/Event.h"
#include "../widgets/SongCatalogueSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// The classes of the events the module manager carried, in order.
class HeardEvents : public IEventListener
{
public:
    // Each event adds one entry by its class, and a widget validation also records the connection
    // it activates. Since the entries keep their order of arrival, a test can check that a cover
    // names itself before its connection is followed.
    void onEvent(Event* event) override
    {
        if (DynamicCast<QK_UIEventCoverSelected>(event))
            m_heard.push_back("cover");
        else if (DynamicCast<QK_UIEventShopProductSelected>(event))
            m_heard.push_back("product");
        else if (const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event))
            m_heard.push_back(std::string("connection ") + validated->m_connectionToActivate.cStr());
    }
    String8 getListenerName() const override { return String8("HeardEvents"); }
    std::vector<std::string> m_heard;
};

// A page with six covers, fed from a song catalogue and a shop that each test fills. enter() makes
// a song current and has the page gather its versions, and shown() then reads back what the covers
// were given. Songs and products have to be added before enter(), which is when they are
// collected.
class PreLobbyPageTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        QK_SongDatabase::create();
        QK_ShopManager::create();
        QK_MojoManager::create();
        QK_GameModulesManager::create();
        // Listening is by event class, so the listener is registered once for each of the three it
        // tells apart.
        for (u32 c : {QK_UIEventCoverSelected::GetClassCRCStatic(), QK_UIEventShopProductSelected::GetClassCRCStatic(),
                      QK_UIEventWidgetValidated::GetClassCRCStatic()})
            QK_GameModulesManager::getptr()->registerEvent(c, &m_heard);
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_PreLobby();
        Actor& page = addActor("UI_PagePreLobby", m_page);
        for (s32 slot = 0; slot < s32(QK_UIPage_PreLobby::COVERS); ++slot)
        {
            auto* cover = addGroup<QK_UIWidgetGroupMenu_CoverPrelobby>("cover", &page);
            cover->m_coverType = CVF_COVERTYPE_PRELOBBY;
            // The slot number tells a cover which place on the page it takes, from 0 to 5.
            cover->m_prelobbyId = slot;
            for (const char* flag : {"TXT_MAP_MODE", "TXT_MAP_DIFFICULTY", "UI_TXT_LOCK_INFO"})
                addTextElement(*cover, flag);
            m_covers.push_back(cover);
        }
    }
    void TearDown() override
    {
        RecapWidgetFixture::TearDown();
        // The catalogue is emptied while the song database still exists, and the listener is
        // removed while the module manager still does. Both steps have to stay above the destroy
        // calls.
        m_songs.clear();
        QK_GameModulesManager::getptr()->unregisterListener(&m_heard);
        QK_GameModulesManager::destroy();
        QK_MojoManager::destroy();
        QK_ShopManager::destroy();
        QK_SongDatabase::destroy();
    }
    QK_ShopProduct* product(SongGameMode mode, u32 subFlags, int difficulty)
    {
        QK_ShopProduct p;
        // All the names are the one the tests give their catalogue song, which makes the product a
        // version of that song.
        p.m_title = "Song";
        p.m_songName = "Song";
        p.m_mapName = "Song";
        p.m_songGameMode = s32(mode);
        p.m_songGameModeSubFlags = subFlags;
        p.m_difficulty = difficulty;
        // The local product ends with this call. Tests change and compare the one returned by the
        // shop manager.
        return QK_ShopManager::get()->addProduct(p);
    }
    void enter(QK_SongDatabaseEntry* song)
    {
        // The current song has to be set first, since the versions are gathered from it. It may be
        // null.
        m_game.setCurrentSongEntry(song, 0);
        m_page->initWidgets();
        m_page->getAllSongVersions();
    }
    // Each assigned cover as "module:mode label" (products "shop:...").
    std::vector<std::string> shown() const
    {
        std::vector<std::string> out;
        // Slots left free are skipped, so the length of the list is the number of covers in use.
        for (const auto& slot : m_page->m_covers)
            if (!slot.m_isFree)
            {
                // The first number is the cover's own m_gameMode, which is not the SongGameMode of
                // the version: a classic is 0 there and 8 here. The second is the id of the mode
                // text, so no texts need loading.
                const QK_UIWidgetGroupMenu_CoverPrelobby* c = slot.m_widgetCover;
                out.push_back(std::to_string(int(c->m_gameMode)) + ":" +
                              std::to_string(c->GetUITextBox(String8("TXT_MAP_MODE"))->getLoc().value));
            }
        return out;
    }

    QK_GameManager m_game;
    QKTest::SongCatalogue m_songs;
    HeardEvents m_heard;
    QK_UIPage_PreLobby* m_page = nullptr;
    std::vector<QK_UIWidgetGroupMenu_CoverPrelobby*> m_covers;
};

// Classic first, the alternate classic of difficulty 4 next, mash-up after
// (with no difficulty text); party-master never shows.
TEST_F(PreLobbyPageTest, VersionsTakeTheCoversInPriorityOrder)
{
    // The modes are listed out of display order, with the classic last, so the expected order can
    // only come from the sort.
    QK_SongDatabaseEntry* song = m_songs.add(
            "Song", {{SongGameMode_Mashup, SGM_Status_Available}, {SongGameMode_PartyMaster, SGM_Status_Available},
                     {SongGameMode_Classic, SGM_Status_Available}},
            4);
    // At difficulty 4 an alternate classic has priority 1 and goes before the mash-up's 4. At
    // difficulty 3 it would have priority 6 and come after it.
    QK_SongDatabaseEntry* alternate = m_songs.add("SongAlt", {{SongGameMode_Classic, SGM_Status_Available}}, 4, 1);
    ASSERT_TRUE(song && alternate && song->addChild(alternate));
    enter(song);
    // The priorities are -1, 1 and 4. Party-master has one too, 5, but gets no cover.
    EXPECT_EQ(shown(), (std::vector<std::string>{"8:8606", "8:8612", "13:8605"}));
    EXPECT_EQ(std::string(QK_UIPage_PreLobby::enterAnimFor(m_page->m_songsSorted.size())), "ENTER_X3");
    EXPECT_EQ(std::string(m_covers[0]->m_songName.cStr()), "Song");
    // A version taken from a child song carries the child's name, not that of the current song.
    EXPECT_EQ(std::string(m_covers[1]->m_songName.cStr()), "SongAlt");
    EXPECT_EQ(m_covers[0]->GetUITextBox(String8("TXT_MAP_DIFFICULTY"))->getLoc().value, 8665u);
    EXPECT_FALSE(m_covers[2]->GetUITextBox(String8("TXT_MAP_DIFFICULTY"))->getLoc().isValid());
    EXPECT_EQ(m_covers[0]->m_connectionID, String8("next"));
}

// The priorities, and a sort that keeps equal ones in collection order.
TEST_F(PreLobbyPageTest, PrioritiesAndAStableSort)
{
    struct Case
    {
        SongGameMode mode;
        u32 flags;
        int difficulty;
        int priority;
    };
    // The classic mode alone gives three results: -1 without flags, 1 with the flag at difficulty
    // 4, and 6 with it at difficulty 3. SongGameMode_Max stands for a mode with no rank of its own
    // and sorts last with 7.
    for (const Case& c : {Case{SongGameMode_Classic, 0, 4, -1}, Case{SongGameMode_OnStage, 0, 2, 0},
                          Case{SongGameMode_Classic, 1, 4, 1}, Case{SongGameMode_Sweat, 0, 2, 2},
                          Case{SongGameMode_Battle, 0, 2, 3}, Case{SongGameMode_Mashup, 1, 2, 4},
                          Case{SongGameMode_PartyMaster, 0, 2, 5}, Case{SongGameMode_Classic, 1, 3, 6},
                          Case{SongGameMode_Max, 0, 2, 7}})
        EXPECT_EQ(QK_UIPage_PreLobby::getGameModePriority({nullptr, c.mode, c.flags, c.difficulty}), c.priority)
                << int(c.mode) << "/" << c.flags << "/" << c.difficulty;
    // The list is filled by hand to test the sort alone. The difficulties of the three battles
    // only serve to tell them apart.
    m_page->m_songsSorted.clear();
    for (const QK_PrelobbyVersion& v : {QK_PrelobbyVersion{nullptr, SongGameMode_Battle, 0, 1},
                                        QK_PrelobbyVersion{nullptr, SongGameMode_Classic, 1, 2},
                                        QK_PrelobbyVersion{nullptr, SongGameMode_Battle, 0, 2},
                                        QK_PrelobbyVersion{nullptr, SongGameMode_Classic, 0, 3},
                                        QK_PrelobbyVersion{nullptr, SongGameMode_Battle, 0, 3}})
        m_page->m_songsSorted.push_back(v);
    m_page->sortByPriority();
    std::vector<std::pair<int, int>> order;
    for (const QK_PrelobbyVersion& v : m_page->m_songsSorted)
        order.emplace_back(int(v.m_gameMode), v.m_difficulty);
    // The plain classic, priority -1, moves to the front and the flagged one of difficulty 2,
    // priority 6, to the end. The battles, all 3, stay in the order 1, 2, 3 in which they were
    // added.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 3}, {4, 1}, {4, 2}, {4, 3}, {0, 2}}));
}

// Products of the song come after its own versions by priority; two of one
// mode and flags but different difficulties take a cover each; seven
// versions fill the six covers (nothing written past them) and play the
// first enter animation.
TEST_F(PreLobbyPageTest, ProductsAndSevenVersions)
{
    // The song's own versions have priorities -1, 0, 2 and 3, so they fill the first four covers
    // ahead of the products.
    QK_SongDatabaseEntry* song = m_songs.add(
            "Song", {{SongGameMode_Classic, SGM_Status_Available}, {SongGameMode_OnStage, SGM_Status_Available},
                     {SongGameMode_Sweat, SGM_Status_Available}, {SongGameMode_Battle, SGM_Status_Available}});
    ASSERT_TRUE(song);
    QK_ShopProduct* easy = product(SongGameMode_Mashup, 0, 1);
    QK_ShopProduct* hard = product(SongGameMode_Mashup, 0, 3);
    // This product is left out, like a party-master version of the song itself. The next one, a
    // flagged classic below difficulty 4, sorts last and becomes the seventh version.
    product(SongGameMode_PartyMaster, 0, 1);
    product(SongGameMode_Classic, 1, 2);
    enter(song);
    // Four versions of the song, two mash-ups and the flagged classic make seven. The list keeps
    // them all, although there are only six covers.
    EXPECT_EQ(m_page->m_songsSorted.size(), 7u);
    EXPECT_EQ(shown(), (std::vector<std::string>{"8:8606", "15:8607", "8:8609", "10:8611", "3:8605", "3:8605"}));
    // The two mash-ups share priority 4, so the stable sort leaves them in the order in which they
    // were added to the shop.
    EXPECT_EQ(m_covers[4]->m_shopProduct, easy);
    EXPECT_EQ(m_covers[5]->m_shopProduct, hard);
    EXPECT_EQ(m_covers[4]->m_connectionID, String8("shopcut"));
    // Seven versions and none at all both give the first animation, so the function returns a
    // usable name for counts that have no animation of their own.
    EXPECT_EQ(std::string(QK_UIPage_PreLobby::enterAnimFor(7)), "ENTER_X1");
    EXPECT_EQ(std::string(QK_UIPage_PreLobby::enterAnimFor(0)), "ENTER_X1");
    // Nothing is checked after this call; it only has to get through with more versions than
    // covers.
    m_page->initWidgetFlow();
}

// A product's cover: the lock text of its release month or its price, its
// state tapes, and what the wallet can pay.
TEST_F(PreLobbyPageTest, ProductCoverStateAndLockText)
{
    QK_UIWidgetGroupMenu_CoverPrelobby& cover = *m_covers[0];
    QK_ShopProduct* p = product(SongGameMode_Mashup, 0, 2);
    p->m_price = 100;
    p->m_priceStr = "100 mojo";
    p->m_productState = 4;
    // The product is given to the cover directly, without enter(), so this test depends on no song
    // and no sorting.
    cover.setProduct(p);
    QK_MojoManager* mojo = QK_MojoManager::getptr();
    // With 99 mojo against a price of 100 the cover reports NOTOK. One more point makes the
    // amounts equal, and that is already enough for IS_ULC_OK.
    mojo->addMojo(99, eMojoGainType_NonSpecified, PLAYER_0);
    // The history is cleared so that the list below holds only what updateTapes() plays.
    cover.clearLabelHistory();
    cover.updateTapes({nullptr, SongGameMode_Mashup, 0, 2});
    // The OFF labels of the states come first and the ON labels of those that apply follow, so
    // IS_FREE and IS_NEW appear twice and end up on.
    EXPECT_EQ(labels(cover), (std::vector<std::string>{"IS_ULC_NOTOK", "IS_NEW_OFF", "IS_FREE_OFF", "IS_SALE_OFF",
                                                       "IS_FREE_ON", "IS_NEW_ON", "MOJO_BONUS_OFF"}));
    EXPECT_EQ(textOf(cover, "UI_TXT_LOCK_INFO"), "100 mojo");
    mojo->addMojo(1, eMojoGainType_NonSpecified, PLAYER_0);
    cover.updateTapes({nullptr, SongGameMode_Mashup, 0, 2});
    EXPECT_EQ(labels(cover).front(), "IS_ULC_OK");

    struct Month
    {
        const char* date;
        u32 loc;
    };
    // The month is read from the fifth and sixth digits. The text ids do not follow the months by
    // simple addition: January is 9559 and December 9570, but April is 9564. A month of 13, a date
    // too short to hold a month and an empty date give the invalid id.
    for (const Month& m : {Month{"20140415", 9564}, Month{"20141201", 9570}, Month{"20140101", 9559},
                           Month{"201413", LocalisationId::InvalidValue}, Month{"2014", LocalisationId::InvalidValue},
                           Month{"", LocalisationId::InvalidValue}})
    {
        p->m_releaseDate = m.date;
        cover.updateTapes({nullptr, SongGameMode_Mashup, 0, 2});
        // The text on the cover is compared only when the product counts as a free mash-up. The
        // two lookups by month below are checked for each date.
        if (p->isFreeMashup())
        {
            EXPECT_EQ(cover.GetUITextBox(String8("UI_TXT_LOCK_INFO"))->getLoc().value, m.loc) << m.date;
        }
        EXPECT_EQ(QK_UIWidgetGroupMenu_CoverPrelobby::releaseMonthLocId(p->getReleaseMonth()), m.loc) << m.date;
        const u32 message = QK_GSS_PreLobby::notReleasedContext(p->getReleaseMonth());
        // The message context is 0 exactly when the month has no text, so the two lookups have to
        // accept the same months.
        EXPECT_EQ(message != 0, m.loc != LocalisationId::InvalidValue) << m.date;
    }
}

// A version of the song names itself and then follows "next"; a product
// bought with mojo only names its product (the screen answers); a
// downloadable one also follows "shopcut".
TEST_F(PreLobbyPageTest, ValidatingACover)
{
    QK_SongDatabaseEntry* song = m_songs.add("Song", {{SongGameMode_Classic, SGM_Status_Available}});
    ASSERT_TRUE(song);
    QK_ShopProduct* mojoProduct = product(SongGameMode_Mashup, 0, 2);
    QK_ShopProduct* dlc = product(SongGameMode_Battle, 0, 2);
    // The flag is set on the shop's own product, before enter() hands it to a cover.
    dlc->m_isDlc = 1;
    enter(song);
    // One version and two products make three. The assertion also protects the direct use of
    // covers 1 and 2 below.
    ASSERT_EQ(shown().size(), 3u);
    m_covers[0]->triggerValidate(0);
    EXPECT_EQ(m_heard.m_heard, (std::vector<std::string>{"cover", "connection next"}));
    m_heard.m_heard.clear();
    // Which of the two covers holds which product depends on the priorities, so they are told
    // apart by their product.
    QK_UIWidgetGroupMenu_CoverPrelobby* mojoCover = m_covers[1]->m_shopProduct == mojoProduct ? m_covers[1] : m_covers[2];
    QK_UIWidgetGroupMenu_CoverPrelobby* dlcCover = mojoCover == m_covers[1] ? m_covers[2] : m_covers[1];
    mojoCover->triggerValidate(0);
    // No connection is followed, even though covers of mash-up products also carry "shopcut" as
    // their connection. The selected product is what remains for the screen to act on.
    EXPECT_EQ(m_heard.m_heard, (std::vector<std::string>{"product"}));
    EXPECT_EQ(QK_ShopManager::get()->m_currentSelectedProduct, mojoProduct);
    m_heard.m_heard.clear();
    dlcCover->triggerValidate(0);
    EXPECT_EQ(m_heard.m_heard, (std::vector<std::string>{"product", "connection shopcut"}));
}

// Without a current song no cover shows or takes input.
TEST_F(PreLobbyPageTest, NoCurrentSongShowsNothing)
{
    // Both page calls in enter() still run, so they have to cope with a null song.
    enter(nullptr);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(m_page->m_songsSorted.empty());
    // All six covers are checked, because an unassigned one left enabled could still take input.
    for (const QK_UIWidgetGroupMenu_CoverPrelobby* cover : m_covers)
        EXPECT_FALSE(cover->isEnabled());
}

} // namespace
