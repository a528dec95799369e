// The shop's purchase road on bare page actors: the confirmation's figures
// and their colour, the checks the confirmation screen makes with the same
// figures, the parental code, the download's progress, end, cancel and
// error, and the details page's texts.

#include "QK/gameplay/GameModes/GameMode_Shop/QK_GameModule_Shop.h"
#include "QK/gameplay/GameModes/GameMode_Shop/QK_ShopPurchaseScreens.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Events/QK_UIEventBase.h"
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopManager.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_BuyConfirmation.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Details.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_Downloading.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "RecapTestSupport.h"
#include "core/Color.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/actors/components/VexoComponent.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"
#include "engine/trc/TRCMessage_Base.h"
#include "online/shop/Wii/QK_ConnectionManager_Wii.h"
#include "online/shop/Wii/WiiShopInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace QAN;
using Connection = QK_ConnectionManager_Wii;

// A page of the purchase road with its texts, the shop manager holding one
// selected downloadable song and the connection manager idle.
class ShopPurchase : public QKTest::RecapWidgetFixture
{
protected:
    // The base fixture is set up first, then the texts, the two managers and the song. The song
    // needs the shop manager to exist, since addProduct gives back the pointer that the tests work
    // with.
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        // Each text puts its own word before its variable, so a single comparison shows both which
        // id was picked and which figure went in. With a balance of 1000, id 8700 reads "have
        // 1000" and could not be mistaken for the cost or the remainder.
        Localisation_Template texts;
        auto& en = texts.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH];
        en[LocalisationId{8700}].m_text = "have [var:PLAYER_WIIPOINTS]";
        en[LocalisationId{8702}].m_text = "cost [var:PURCHASECOST_WIIPOINTS]";
        en[LocalisationId{8703}].m_text = "left [var:WIIPOINTSAFTERDOWNLOAD]";
        en[LocalisationId{9493}].m_text = "free [var:WII_OPEN_BLOCKS]";
        en[LocalisationId{9494}].m_text = "song [var:DLC_BLOCKS]";
        en[LocalisationId{9495}].m_text = "after [var:BLOCKS_AFTER_DOWNLOAD]";
        en[LocalisationId{7291}].m_text = "Downloading";
        en[LocalisationId{9496}].m_text = "Done";
        en[LocalisationId{6972}].m_text = "100%";
        en[LocalisationId{7318}].m_text = "Download again";
        en[LocalisationId{8858}].m_text = "Buy";
        en[LocalisationId{8797}].m_text = "Avatars";
        en[LocalisationId{8798}].m_text = "[var:NUMBERAVATARINPACK] avatars";
        // The table is written to a memory archive and read back from its bytes, because the
        // localisation manager is filled from a serialized buffer. A failed load ends the setup
        // here, before the managers and the song are made.
        ArchiveMemory out;
        texts.serialize(out);
        ASSERT_TRUE(m_localisation.loadFromMemory(out.getData(), out.getSize(), QAN_LANGUAGE_ENGLISH,
                                                  QAN_LANGUAGE_ENGLISH, 0));
        QK_ShopManager::create();
        Connection::create();
        // This local is gone when the setup ends. Tests that change the price, the flags or the
        // clip do it through m_song, the pointer addProduct returns.
        QK_ShopProduct song;
        song.m_isDlc = 1;
        song.m_index = 0;
        song.m_songName = String8("Night Lights");
        song.m_artist = String8("The Lamps");
        song.m_price = 500;
        m_song = QK_ShopManager::get()->addProduct(song);
        QK_ShopManager::get()->m_currentSelectedProduct = m_song;
    }
    // The managers go in the reverse order of their creation and before the base fixture. m_song
    // came from the shop manager and must not be used after this.
    void TearDown() override
    {
        Connection::destroy();
        QK_ShopManager::destroy();
        RecapWidgetFixture::TearDown();
    }
    // Puts a text box on an actor of its own under the page. The name given here is the actor's
    // user-friendly name, by which Shown::box finds the box again; the test itself never deletes
    // the box.
    UITextBox& addBox(const char* name, Actor& page)
    {
        auto* box = new (MemoryId::mId_Serialization) UITextBox();
        addActor(name, box, &page);
        return *box;
    }

    LocalisationManager m_localisation;
    QK_ShopProduct* m_song = nullptr;
};

// One of the shop's screens on its node, each connection it declares
// leading to a node of its own.
template <class Screen>
struct ScreenRig
{
    // Node 0 is the screen's own, and the connections take slots 1 and up: one connection makes
    // two nodes, three make four. Each name serves both as the target node's name and as the
    // connection's, so what taken() returns can be compared with the list passed in.
    explicit ScreenRig(std::initializer_list<const char*> connections)
    {
        m_screen.m_persistent = 1;
        m_module.initFlowNodes(u32(connections.size()) + 1);
        m_node = new (MemoryId::mId_GameplayMisc) QK_GM_FlowNodeScreen("Shop_Screen", &m_module, &m_screen);
        m_module.setFlowNode(0, m_node);
        u32 slot = 1;
        for (const char* name : connections)
        {
            // The target node has to sit in its slot before the two slots are connected, as the
            // connection is made by slot number.
            m_module.setFlowNode(slot, new (MemoryId::mId_GameplayMisc) QK_GM_FlowNode(name, &m_module));
            m_module.connectFlowNodes(0, slot, QK_GameModule::EGMFlowConnection_OneWay, name, "previous");
            ++slot;
        }
        m_screen.createSceneBatches();
        m_screen.setupStateChains();
        // No module runs its flow here, so the attachment and the active status are written by
        // hand. The states under test reach the connections through this screen.
        m_screen.m_currentGMAttach.m_gameModule = &m_module;
        m_screen.m_currentGMAttach.m_flowNode = m_node;
        m_screen.m_status = EGSStatus_Active;
    }
    // The screen is destroyed before the nodes are cleared: until then it is still attached to
    // m_node, and that node was built with the screen's address.
    ~ScreenRig()
    {
        m_screen.destroy();
        m_module.clearFlowNodes();
    }
    // The connection the screen has been asked to follow, or an empty string as long as none was.
    // The tests compare with "" to show that an action led nowhere.
    std::string taken() const { return m_screen.getConnectionToProcess().cStr(); }

    // Declared before the screen so that it is destroyed after it, members being destroyed in
    // reverse order; the screen's attachment points at this module.
    QK_GameModule m_module;
    Screen m_screen;
    QK_GM_FlowNodeScreen* m_node = nullptr;
};

// Returned by value: callers keep the result in a local, because processEvent takes the event's
// address.
QK_UIEventBase tagged(const char* tag)
{
    QK_UIEventBase event;
    event.m_Tag = StringID(tag);
    return event;
}

// ---------------------------------------------------------------- confirmation

class ShopConfirmation : public ShopPurchase
{
protected:
    // A fresh page each time: a box once red keeps its colour.
    struct Shown
    {
        QK_UIPage_Shop_BuyConfirmation* page = nullptr;
        std::vector<UITextBox*> boxes;
        // A wrong name is reported as a failure and the first box is returned in its place, so the
        // remaining checks can still run. That needs at least one box, which makePage provides.
        const UITextBox& box(const char* name) const
        {
            for (const UITextBox* b : boxes)
                if (b->GetActor()->getUserFriendly() == String8(name))
                    return *b;
            ADD_FAILURE() << name;
            return *boxes.front();
        }
        std::string text(const char* name) const { return box(name).getText().cStr(); }
    };
    // Pages of earlier cases stay on the fixture with boxes of the same names, so each Shown keeps
    // pointers to its own eight boxes and looks only among them.
    Shown makePage()
    {
        Shown shown;
        shown.page = new (MemoryId::mId_Gameplay) QK_UIPage_Shop_BuyConfirmation();
        Actor& page = addActor("UI_Shop_BuyConfirmation", shown.page);
        for (const char* name : {"title", "artist", "points_before", "points_cost", "points_after", "blocks_before",
                                 "blocks_cost", "blocks_after"})
            shown.boxes.push_back(&addBox(name, page));
        return shown;
    }
};

// Every remainder is a signed 64-bit subtraction of the two figures shown
// beside it, red below zero; blocks are the whole free blocks and the
// blocks the song starts to fill.
TEST_F(ShopConfirmation, FiguresAreBeforeMinusCostAndRedBelowZero)
{
    struct Case
    {
        const char* what;
        // Eight units make a block. Free space is rounded down and the song's size up: 200 free
        // units give 25 blocks, 17 units need 3, so 22 remain. With 10 free units only 1 whole
        // block counts, and 1 - 3 gives -2.
        s64 balance, price, freeUnits, sizeUnits;
        const char* points[3];
        const char* blocks[3];
        // Points and blocks turn red independently of each other, so a case may expect one without
        // the other. A remainder of exactly 0 stays in the normal colour.
        bool pointsRed, blocksRed;
    };
    const Case cases[] = {
        {"short of points", 1000, 1200, 200, 17, {"have 1000", "cost 1200", "left -200"},
         {"free 25", "song 3", "after 22"}, true, false},
        {"one free block for three", 1000, 500, 10, 17, {"have 1000", "cost 500", "left 500"},
         {"free 1", "song 3", "after -2"}, false, true},
        {"exactly enough", 500, 500, 24, 24, {"have 500", "cost 500", "left 0"}, {"free 3", "song 3", "after 0"},
         false, false},
        // The shop's sizes are unsigned 32-bit: no wrap to a negative figure.
        {"a huge free space", 0, 0, 4294967295, 1, {"have 0", "cost 0", "left 0"},
         {"free 536870911", "song 1", "after 536870910"}, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Shown shown = makePage();
        // Read before any figure is set, while the box still has its first colour. It is the
        // reference for "not red" further down.
        const Color normal = shown.box("points_after").getColor();
        shown.page->setDetails(m_song);
        // The arithmetic is a static function and the page only receives its result, so the same
        // figures can be handed to the screen's checks without a page.
        shown.page->setFigures(
                QK_UIPage_Shop_BuyConfirmation::computeFigures(c.balance, c.price, c.freeUnits, c.sizeUnits));
        EXPECT_EQ(shown.text("title"), "Night Lights");
        EXPECT_EQ(shown.text("artist"), "The Lamps");
        const char* pointNames[] = {"points_before", "points_cost", "points_after"};
        const char* blockNames[] = {"blocks_before", "blocks_cost", "blocks_after"};
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(shown.text(pointNames[i]), c.points[i]);
            EXPECT_EQ(shown.text(blockNames[i]), c.blocks[i]);
        }
        // Compared as booleans, so this fails both when a shortage is not red and when a
        // sufficient balance is.
        EXPECT_EQ(shown.box("points_after").getColor() == Color::red(), c.pointsRed);
        EXPECT_EQ(shown.box("blocks_after").getColor() == Color::red(), c.blocksRed);
        EXPECT_TRUE(shown.box("points_before").getColor() == normal) << "only the remainders ever turn red";
        // Not being red is not enough: with enough points the remainder must have kept the very
        // colour the box began with.
        if (!c.pointsRed)
        {
            EXPECT_TRUE(shown.box("points_after").getColor() == normal);
        }
    }
}

// The screen refuses with the first shortage of the same figures the page
// shows: points before blocks before storage entries.
TEST(ShopConfirmationScreen, TheFirstShortageIsTheOnlyMessage)
{
    using Page = QK_UIPage_Shop_BuyConfirmation;
    // GenericContexte as the expected message means that no check failed and the purchase may go
    // on.
    struct Case
    {
        const char* what;
        s64 balance, price, freeUnits, sizeUnits, freeInodes, neededInodes;
        ErrorContext message;
    };
    // The third case falls short everywhere: 1000 - 1200 is -200 points, 1 - 3 is -2 blocks, and 0
    // entries are free where 2 are needed. Only the message for points is expected. For entries, 1
    // free of 2 needed fails, while 2 of 2 is enough.
    const Case cases[] = {
        {"enough of everything", 1000, 500, 200, 17, 10, 2, GenericContexte},
        {"short of points only", 1000, 1200, 200, 17, 10, 2, ErrorContext(SHO_RVLEC_MESSAGE_0004)},
        {"short of points and blocks", 1000, 1200, 10, 17, 0, 2, ErrorContext(SHO_RVLEC_MESSAGE_0004)},
        {"one free block for three", 1000, 500, 10, 17, 10, 2, ErrorContext(SHO_RVLEC_MESSAGE_0005)},
        {"blocks and entries short", 1000, 500, 10, 17, 0, 2, ErrorContext(SHO_RVLEC_MESSAGE_0005)},
        {"entries short", 1000, 500, 200, 17, 1, 2, ErrorContext(SHO_RVLEC_MESSAGE_0006)},
        {"entries exactly enough", 1000, 500, 200, 17, 2, 2, GenericContexte},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QK_GSS_Shop_BuyConfirmation::firstFailingCheck(
                          Page::computeFigures(c.balance, c.price, c.freeUnits, c.sizeUnits), c.freeInodes,
                          c.neededInodes),
                  c.message)
                << c.what;
}

// "yes" goes on to the download for a song bought already (or a shop the
// console's parental control lets through), else to the parental code on
// the shared keyboard; after a shortage, or without a product, it goes
// nowhere. The left button of a shortage message leads back to the
// carousel.
TEST_F(ShopPurchase, ConfirmingAsksTheParentalCodeUnlessTheSongIsBought)
{
    // The modules manager holds the destination of the parental code. The fixture does not make
    // it, so this test creates it and destroys it at the end.
    QK_GameModulesManager::create();
    struct Case
    {
        const char* what;
        int purchased;
        bool shortage;
        bool product;
        const char* taken;
    };
    // The last two cases use a song already bought, which would otherwise go straight to
    // "confirmation_yes". Only the shortage or the missing product can therefore be what stops
    // them.
    const Case cases[] = {
        {"bought already", 1, false, true, "confirmation_yes"},
        {"not bought, shop under parental control", 0, false, true, "parentalControl"},
        {"after a shortage", 1, true, true, ""},
        {"no product", 1, false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new rig for each case, so that a connection taken in one is not read back in the next.
        // The state is declared after it and so is destroyed first, while the screen it points to
        // still exists.
        ScreenRig<QK_GS_Shop_BuyConfirmation> rig({"confirmation_yes", "confirmation_no", "parentalControl"});
        QK_GSS_Shop_BuyConfirmation state;
        state.m_gameScreen = &rig.m_screen;
        ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
        state.m_bPopupOnScreen = true;
        // The outcome of the checks is set by hand, so the shortage case needs no balance or free
        // space that really falls short.
        state.m_checkFailed = c.shortage;
        // The song and the selection outlive a case, so both are written anew each time; the last
        // case leaves no product selected.
        m_song->m_isPurchased = c.purchased;
        QK_ShopManager::get()->m_currentSelectedProduct = c.product ? m_song : nullptr;
        // Cleared before each case: the second one sets the shop as destination, which would
        // otherwise still be there for the two after it.
        QK_GameModulesManager::getptr()->setCurrParentalCtrlDest(ParentalCtrlDest_None);
        QK_UIEventBase yes = tagged("yes");
        state.processEvent(&yes);
        // The event is followed by one frame of processing before the connection is read, as in
        // the game loop where both take part.
        state.process(1.0f / 60);
        EXPECT_EQ(rig.taken(), c.taken);
        // The destination must be the shop exactly when the road goes by the parental code, and
        // must stay empty on the direct road and on the refused ones.
        EXPECT_EQ(QK_GameModulesManager::getptr()->getCurrParentalCtrlDest(),
                  rig.taken() == "parentalControl" ? ParentalCtrlDest_Shop : ParentalCtrlDest_None);
    }
    {
        SCOPED_TRACE("left button of the shortage message");
        ScreenRig<QK_GS_Shop_BuyConfirmation> rig({"confirmation_yes", "confirmation_no", "parentalControl"});
        QK_GSS_Shop_BuyConfirmation state;
        state.m_gameScreen = &rig.m_screen;
        ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
        state.m_bPopupOnScreen = true;
        // The other answer is tried first. Once the left button had taken "confirmation_no", the
        // rig could no longer show that the right button takes nothing.
        TRCMessage_Base other;
        other.m_answer = Answer_RightButton;
        // The callback is static and receives the state as its last argument, so it can be called
        // without a message ever being shown.
        QK_GSS_Shop_BuyConfirmation::onCheckClosed(StringID(), &other, &state);
        state.process(1.0f / 60);
        EXPECT_EQ(rig.taken(), "") << "another answer stays on the page";
        TRCMessage_Base left;
        left.m_answer = Answer_LeftButton;
        QK_GSS_Shop_BuyConfirmation::onCheckClosed(StringID(), &left, &state);
        state.process(1.0f / 60);
        EXPECT_EQ(rig.taken(), "confirmation_no");
    }
    QK_GameModulesManager::destroy();
}

// ---------------------------------------------------------------- download

class ShopDownload : public ShopPurchase
{
protected:
    using State = QK_GSS_Shop_Downloading;

    // Builds the page with the children the tests read: the title and artist directly under it,
    // the bar with its status and percentage, and the top left group whose enabled state tells
    // whether the way back is open.
    void SetUp() override
    {
        ShopPurchase::SetUp();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_Shop_Downloading();
        Actor& page = addActor("UI_Shop_Downloading", m_page);
        addBox("title", page);
        addBox("artist", page);
        m_bar = addGroup<QK_UIWidgetGroupMenu>("ui_wdg_progressbar", &page);
        addTextElement(*m_bar, "ui_text");
        addTextElement(*m_bar, "ui_pct");
        m_back = addGroup<QK_UIWidgetGroupMenu>("ui_wdg_topleft", &page);
    }
    // Readings of a busy connection as plain values, so that step() can be driven through a
    // download frame by frame without a shop behind it. Task 12 is the one whose bytes count as
    // progress; the readiness and outcome fields keep their defaults.
    static State::Readings working(s32 task, u32 total, u32 downloaded)
    {
        State::Readings readings;
        readings.connectionState = Connection::SHOP_CONNECTION_STATE_WORKING;
        readings.taskState = task;
        readings.totalSize = total;
        readings.downloadedSize = downloaded;
        return readings;
    }
    // Readings of an idle, connected shop. The same values mean "send the purchase" on the first
    // step of a visit and "the work is over" later on; the state's own flags tell the two apart.
    static State::Readings ready()
    {
        State::Readings readings;
        readings.connectionState = Connection::SHOP_CONNECTION_STATE_CONNECTED;
        readings.ready = true;
        return readings;
    }
    std::string percent() const { return textOf(*m_bar, "ui_pct"); }
    std::string status() const { return textOf(*m_bar, "ui_text"); }

    QK_UIPage_Shop_Downloading* m_page = nullptr;
    QK_UIWidgetGroupMenu* m_bar = nullptr;
    QK_UIWidgetGroupMenu* m_back = nullptr;
};

// Only content counts as downloaded: while the title comes the page shows
// 0 %; a whole percentage, truncated.
TEST(ShopDownloadScreen, ProgressCountsOnlyTheContent)
{
    struct Case
    {
        s32 task;
        u32 total, downloaded;
        int percent;
    };
    // Rounding goes down: 421 of 1000 is 42.1 and gives 42, and 999 of 1000 gives 99, so 100 is
    // kept for a complete download. A total of 0 gives 0 instead of a division by zero. In the
    // last case, 4294967295 times 100 does not fit in 32 bits, so the calculation needs a wider
    // type.
    const Case cases[] = {
        {12, 1000, 0, 0}, {12, 1000, 421, 42}, {12, 1000, 999, 99}, {12, 1000, 1000, 100},
        {11, 1000, 500, 0}, {10, 1000, 500, 0}, {12, 0, 0, 0}, {12, 4294967295u, 4294967295u, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QK_GSS_Shop_Downloading::progressOf(c.task, c.total, c.downloaded), c.percent)
                << c.task << " " << c.downloaded << "/" << c.total;
}

// A whole download: bought once when the connection is ready, the cancel
// path opened once the shop downloads, 0 % first with the grid's 1 s delay,
// the percentage as it grows, validate ignored until the end, then the
// done texts and validate leaves by "download_done".
TEST_F(ShopDownload, BoughtOnceFollowedToTheEndAndLeftByValidate)
{
    ScreenRig<QK_GS_Shop_Downloading> rig({"download_done"});
    State state;
    state.m_gameScreen = &rig.m_screen;
    ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
    // The page is started by hand after the state; the waiting text and 0% must be there before
    // any reading has arrived.
    m_page->init();
    EXPECT_EQ(status(), "Downloading");
    EXPECT_EQ(percent(), "0%");
    EXPECT_FALSE(m_back->isEnabled()) << "no way back before the shop downloads";
    const f32 dt = 1.0f / 60;
    // The menus' validate action, as the input layer names it.
    const StringID validate(0x0B12DD20u);
    Connection* connection = Connection::getptr();
    // The connection is put in its ready state first, so that sending the purchase shows as a move
    // to the entry of the content download.
    connection->ChangeState(Connection::State_Ready_Do);

    state.step(ready(), *m_page, dt);
    EXPECT_EQ(state.m_isStarted, 1);
    EXPECT_EQ(connection->getState(), Connection::State_DownloadContent_Entry) << "the purchase was sent";
    // Put back by hand, so that a second purchase would move it again. The unchanged state after
    // the next step proves that m_isStarted holds the purchase back.
    connection->ChangeState(Connection::State_Ready_Do);
    state.step(ready(), *m_page, dt);
    EXPECT_EQ(connection->getState(), Connection::State_Ready_Do) << "and only once a visit";

    state.step(working(10, 0, 0), *m_page, dt);
    EXPECT_EQ(state.m_isDownloadStarted, 0) << "buying the title is not downloading yet";
    state.step(working(11, 1000, 0), *m_page, dt);
    EXPECT_EQ(state.m_isDownloadStarted, 1);
    EXPECT_TRUE(m_back->isEnabled());

    // 600 of 1000 bytes would be 60%, but task 11 does not count. The cancel delay is full after
    // this step and lower after the next, although the percentage goes from 0 to 42 in between: a
    // later change does not refill it.
    state.step(working(11, 1000, 600), *m_page, dt);
    EXPECT_EQ(percent(), "0%") << "the title's bytes are not the song's";
    EXPECT_FLOAT_EQ(state.m_fTimerCancelBtn, QK_GSS_Shop_Downloading::CANCEL_BUTTON_DELAY);
    state.step(working(12, 1000, 421), *m_page, dt);
    EXPECT_EQ(percent(), "42%");
    EXPECT_LT(state.m_fTimerCancelBtn, QK_GSS_Shop_Downloading::CANCEL_BUTTON_DELAY) << "set by the first change only";

    // The same input that leaves the page at the end is sent here in mid-download, so the only
    // difference between the two calls is m_isFinished.
    state.receiveInput(PLAYER_0, PadType(0), 1.0f, validate);
    EXPECT_EQ(rig.taken(), "") << "validate before the end does nothing";

    // The full content marks the download as finished within this very step; the "Done" text is
    // expected after the next one, when the connection is ready again.
    state.step(working(12, 1000, 1000), *m_page, dt);
    EXPECT_EQ(percent(), "100%");
    EXPECT_EQ(state.m_isFinished, 1);
    state.step(ready(), *m_page, dt);
    EXPECT_EQ(status(), "Done");
    EXPECT_EQ(percent(), "100%");

    // oldProgress is static, so it outlives the state and would carry 100 into the next visit.
    // Leaving puts it back to -1, which no real percentage from 0 to 100 can equal.
    const s32 before = QK_GSS_Shop_Downloading::oldProgress;
    EXPECT_EQ(before, 100);
    state.receiveInput(PLAYER_0, PadType(0), 1.0f, validate);
    EXPECT_EQ(rig.taken(), "download_done");
    EXPECT_EQ(QK_GSS_Shop_Downloading::oldProgress, -1) << "the shared progress starts afresh";
}

// A purchase that ends between two frames, before any frame saw 100 %,
// is done when the connection is ready again with the song bought.
TEST_F(ShopDownload, APurchaseBoughtBetweenTwoFramesEndsAsDone)
{
    ScreenRig<QK_GS_Shop_Downloading> rig({"download_done"});
    State state;
    state.m_gameScreen = &rig.m_screen;
    ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
    // Both flags are set by hand, as if the purchase had been sent earlier; otherwise a ready
    // connection would be the signal to send it.
    state.m_isStarted = 1;
    state.m_isDownloadStarted = 1;
    // The last progress seen is 30%, so the end cannot be derived from the byte count.
    state.step(working(12, 1000, 300), *m_page, 0.1f);
    State::Readings bought = ready();
    // The outcome is what marks this ready reading as a completed purchase, since the sizes say
    // nothing here.
    bought.outcome = Connection::Download_Bought;
    state.step(bought, *m_page, 0.1f);
    EXPECT_EQ(state.m_isFinished, 1);
    EXPECT_EQ(status(), "Done");
}

// Cancelling a running download cancels the shop's purchase once and
// leaves by "download_done"; a shop error leads there too, at once when
// its message cannot show.
TEST_F(ShopDownload, CancelAndErrorsLeaveByDownloadDone)
{
    {
        SCOPED_TRACE("cancel");
        ScreenRig<QK_GS_Shop_Downloading> rig({"download_done"});
        State state;
        state.m_gameScreen = &rig.m_screen;
        ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
        state.m_isStarted = 1;
        // The shop's error code serves as a witness: a cancel that is really sent clears it. The
        // value 5 matters only in that HasError() is true afterwards.
        WiiShopInterface* shop = WiiShopInterface::GetInstance();
        shop->SetCustomerErrorCode(5);
        ASSERT_TRUE(shop->HasError());
        QK_UIEventBase cancel = tagged("cancel");
        state.processEvent(&cancel);
        EXPECT_FALSE(shop->HasError()) << "the cancel cleared the shop's last error";
        EXPECT_EQ(rig.taken(), "download_done");
        // The error is set again before the same event is repeated, so that a second cancel would
        // be seen to clear it.
        shop->SetCustomerErrorCode(5);
        state.processEvent(&cancel);
        EXPECT_TRUE(shop->HasError()) << "a second cancel is not sent";
        // The shop interface is a shared instance, so the error left standing on purpose is
        // removed before the next block.
        shop->ClearErrorCode();
    }
    {
        SCOPED_TRACE("a shop error");
        ScreenRig<QK_GS_Shop_Downloading> rig({"download_done"});
        State state;
        state.m_gameScreen = &rig.m_screen;
        ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
        State::Readings failed;
        failed.connectionState = Connection::SHOP_CONNECTION_STATE_ERROR_UNKNOWN;
        // The first failing step only starts the message, and the second, finding that none can
        // show, takes the connection. Both steps get the same readings, so the change comes from
        // the state alone.
        state.step(failed, *m_page, 0.1f);
        EXPECT_EQ(state.m_popupStarted, 1);
        EXPECT_EQ(rig.taken(), "") << "the message comes first";
        state.step(failed, *m_page, 0.1f);
        EXPECT_EQ(rig.taken(), "download_done");
    }
}

// ---------------------------------------------------------------- details

// The details show the product's texts, the avatars lines only for a pack
// with avatars, no description while not connected, and the purchase
// label by price.
TEST_F(ShopPurchase, DetailsShowTheProductAndItsPurchaseLabel)
{
    struct Case
    {
        const char* what;
        s32 price;
        s32 avatars;
        const char* label;
        const char* avatarsTitle;
        const char* avatarsText;
    };
    // A price of 0 gives the label for downloading again, any price in these cases above it the
    // one for buying. Without avatars both lines of that group are empty, not "0 avatars".
    const Case cases[] = {
        {"a song to buy with avatars", 500, 3, "Buy", "Avatars", "3 avatars"},
        {"a song to download again, no avatars", 0, 0, "Download again", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case has a page and groups of its own, and the texts are read through these local
        // pointers, so widgets of the same names from the earlier case cannot be picked up.
        auto* details = new (MemoryId::mId_Gameplay) QK_UIPage_Shop_Details();
        Actor& page = addActor("UI_Shop_Details", details);
        auto* description = addGroup<QK_UIWidgetGroupMenu>("ui_menu_wdg_shop_dlc_description", &page);
        for (const char* flag : {"ui_menu_shop_dlc_description_artistname", "ui_menu_shop_dlc_description_description",
                                 "ui_menu_shop_dlc_description_passwarning", "ui_menu_shop_dlc_description_songtitle"})
            addTextElement(*description, flag);
        auto* avatars = addGroup<QK_UIWidgetGroupMenu>("UI_Menu_Wdg_Shop_DLC_Avatars", &page);
        addTextElement(*avatars, "ui_menu_shop_dlc_avatars_description");
        addTextElement(*avatars, "ui_menu_shop_dlc_avatars_title");
        auto* purchase = addGroup<QK_UIWidgetGroupMenu>("ui_menu_wdg_shop_dlc_purchase", &page);
        addTextElement(*purchase, "UI_TXT_BOTTOM_RIGHT_BIG_LABEL");
        // The product has to be changed before setDetails, which is the call that fills the texts.
        m_song->m_price = c.price;
        m_song->m_avatarsNumber = c.avatars;
        details->setDetails(m_song);
        EXPECT_EQ(textOf(*description, "ui_menu_shop_dlc_description_songtitle"), "Night Lights");
        EXPECT_EQ(textOf(*description, "ui_menu_shop_dlc_description_artistname"), "The Lamps");
        EXPECT_EQ(textOf(*description, "ui_menu_shop_dlc_description_description"), "") << "not connected";
        EXPECT_EQ(textOf(*avatars, "ui_menu_shop_dlc_avatars_title"), c.avatarsTitle);
        EXPECT_EQ(textOf(*avatars, "ui_menu_shop_dlc_avatars_description"), c.avatarsText);
        EXPECT_EQ(details->m_menuAssetAvatars, nullptr) << "no picture asked without an address";
        EXPECT_EQ(textOf(*purchase, "UI_TXT_BOTTOM_RIGHT_BIG_LABEL"), c.label);
        // The page keeps the product's address and not a copy, so the product has to live as long
        // as the page uses it.
        EXPECT_EQ(details->m_product, m_song);
    }
}

// The preview clip is asked for once a visit: a clip that fails (here an
// address the content policy refuses, as a broken stream would) is not
// asked again while the page stays, and is asked anew on the next visit;
// a product without a clip asks for nothing.
TEST_F(ShopPurchase, ThePreviewIsAskedOnceAVisit)
{
    // One host is allowed and neither of the addresses below is on it: the first names another
    // host, the second is not a web address at all. The setting is global, hence the reset at the
    // end of the test.
    ContentAccessPolicy::setAllowedHosts("videos.example");
    VexoComponent_Template tpl;
    // With automatic play off, a request to play can come only from the page.
    tpl.m_autoPlay = 0;
    struct Case
    {
        const char* url;
        // How often the page asks in one visit. A refused address still counts as asked once,
        // while an empty one is not asked for at all.
        int asks;
    };
    for (const Case& c : {Case{"https://elsewhere.example/clip.webm", 1}, Case{"file:///etc/passwd", 1},
                          Case{"", 0}})
    {
        SCOPED_TRACE(c.url);
        QANTest::ActorPtr actor = QANTest::newActor("preview_video");
        VexoComponent video;
        video.setActor(actor.get());
        video.setTemplate(&tpl);
        video.onFinalizeLoad();
        // Declared after the clip component it points to, so the page is destroyed first.
        QK_UIPage_Shop_Details page;
        page.m_vexoComponent = &video;
        m_song->m_videoURL = String8(c.url);
        for (int visit = 0; visit < 2; ++visit)
        {
            page.setDetails(m_song);
            int asks = 0;
            // Thirty frames are half a second, long enough for the refusal to come back and for a
            // page that forgot its first request to ask again.
            for (int frame = 0; frame < 30; ++frame)
            {
                const int before = page.m_playedVideo;
                page.processVideoStreaming();
                // Counts each change of m_playedVideo from 0 to set. If the flag were dropped
                // after the failure and raised again, the count would reach 2.
                asks += !before && page.m_playedVideo ? 1 : 0;
                video.Update(1.0f / 60.0f);
            }
            EXPECT_EQ(asks, c.asks) << "visit " << visit;
            EXPECT_EQ(page.m_streamingVideo, 0);
            EXPECT_EQ(page.m_displayingVideo, 0) << "a clip that never played is never shown";
            EXPECT_EQ(video.isPlayRequested(), 0);
            // Leaving the page forgets the clip; the next visit sets it again.
            page.clearVideo();
        }
        // The component is a local and not owned by its actor, so its shutdown is called by hand
        // before it goes out of scope.
        video.onStartDestroy();
    }
    ContentAccessPolicy::setAllowedHosts(nullptr);
}

// "BuyProduct" on a downloadable song leads to the confirmation; on a mojo
// product it does nothing.
TEST_F(ShopPurchase, BuyProductLeadsToTheConfirmationForADownloadableSong)
{
    for (const int dlc : {1, 0})
    {
        SCOPED_TRACE(dlc);
        // All three connections are declared although one is expected, so that a wrong turn would
        // show up by its name and not as an empty string.
        ScreenRig<QK_GS_Shop_Details> rig({"mainmodule", "loading", "buyconfirmation"});
        QK_GSS_Shop_Details state;
        state.m_gameScreen = &rig.m_screen;
        ASSERT_EQ(state.init(), EGSState_ReturnSuccess);
        // Changes the product selected in the fixture's setup; the state finds it through the shop
        // manager, as the event carries only a tag.
        m_song->m_isDlc = dlc;
        QK_UIEventBase buy = tagged("BuyProduct");
        state.processEvent(&buy);
        state.process(1.0f / 60);
        EXPECT_EQ(rig.taken(), dlc ? "buyconfirmation" : "");
    }
}

} // namespace
