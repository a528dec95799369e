// The game's system-message adapter: the messages it builds for its
// contexts, how a message reaches the popups and is answered there, the
// online-error precedence and the press-A boxes.

#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_TRCManagerAdapter.h"
#include "QK/gameplay/Managers/QK_TRCMessages.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/trc/TRCMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// The game's adapter with a scripted pending online error; engine boxes are
// made plainly and their contexts and one-shot numbers written down.
class GameTRC : public QK_TRCManagerAdapter
{
public:
    GameTRC() : m_previous(TRCManagerAdapter::getptr())
    {
        become_singleton();
        init();
    }
    ~GameTRC() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    OnlineMessage checkForOnlineTrcMessagesToDisplay() override { return m_pending; }
    TRCMessage_Base* internal_buildAndAddMessage(ErrorContext context) override
    {
        m_engine.push_back({s32(context), m_u32_customParam});
        return new (MemoryId::mId_TRC) TRCMessage_OneButton(context, 0);
    }

    OnlineMessage m_pending;
    std::vector<std::pair<s32, u32>> m_engine;

private:
    TRCManagerAdapter* m_previous;
};

// Boxes come from the engine's allocator and go back to it.
struct BoxDeleter
{
    void operator()(TRCMessage_Base* box) const { deleteCategory(box); }
};
using Box = std::unique_ptr<TRCMessage_Base, BoxDeleter>;

Box build(GameTRC& trc, s32 context)
{
    return Box(trc.buildGameplayMessage(ErrorContext(context)));
}

TEST(QK_TRCManagerAdapter, EachGroupOfContextsBuildsItsBoxTextsAndPictures)
{
    QK_GameManager game;
    QK_GameManagerConfig_Template config;
    for (const char* name : {"hold", "onstage_1", "onstage_2", "onstage_3"})
        config.m_howtoAssets.insert(StringID(name), Path((std::string("howto/") + name + ".png").c_str()));
    game.setConfigTemplate(&config);
    GameTRC trc;
    trc.m_string_customParam = String8("%n%x Ann");

    struct Row
    {
        s32 context;
        u32 classCRC;
        const char* baseName;
        const char* title;
        const char* message;
        const char* left;  // the only button for one-button boxes
        const char* right;
        std::vector<std::string> pictures;
    };
    const Row rows[] = {
        {Gam_NoConnectedForDailyChallenge, TRCMessage_OneButton::GetClassCRCStatic(), "menuGeneric1Buttons",
         "You are not connected.", "You must connected you before play the Challenge of the day.", "OK", "", {}},
        {Gam_AddFriendConfirm, TRCMessage_TwoButton::GetClassCRCStatic(), "menuGeneric2Buttons", "Confirm.",
         "Add %n%x Ann as friend ?", "No", "Yes", {}},
        {Gam_TestTimeout, TRCMessage_NoButtonTimer::GetClassCRCStatic(), "menuGeneric0Button", "Test Timeout",
         "Testing a waiting Popup. Timeout set to 5 sec.", "", "", {}},
        {Gam_TestJourney2Buttons, QK_TRCMessageTwoButtons::GetClassCRCStatic(), "journey2Buttons",
         "Test Journey 2 Buttons", "Testing a 2 Buttons Journey Popup.\nPress OK or CANCEL to proceed.", "OK",
         "CANCEL", {}},
        {Gam_TestHowtoTriptic, QK_TRCMessageHowtoTriptic::GetClassCRCStatic(), "howtoTriptic", "Test Howto Triptic",
         "Testing a Triptic Howto Popup Message1.|Testing a Triptic Howto Popup Message2.|"
         "Testing a Triptic Howto Popup Message3.",
         "", "", {}},
        {Gam_Howto_Hold, QK_TRCMessageHowto::GetClassCRCStatic(), "howto", "", "", "", "", {"howto/hold.png"}},
        {Gam_Howto_Onstage, QK_TRCMessageHowtoTriptic::GetClassCRCStatic(), "howtoTriptic", "", "", "", "",
         {"howto/onstage_1.png", "howto/onstage_2.png", "howto/onstage_3.png"}},
        {Gam_Shop_MashUpReleased05, QK_TRCMessageEvent::GetClassCRCStatic(), "journey2ButtonsEvent", "", "", "", "",
         {}},
        {Gam_FTUE_CreateDancerCardDialog, QK_TRCMessageTwoButtonsWithHighlightedOne::GetClassCRCStatic(),
         "journey2ButtonsWithHighlightedOne", "", "", "", "", {}},
        {Gam_UnlockedContent, QK_TRCMessageCongrats::GetClassCRCStatic(), "journeyPressACongrats", "", "", "", "", {}},
        {Gam_FTUE_HappyToSeeYouAgainMojoReward, QK_TRCMessageGift::GetClassCRCStatic(), "journeyPressAGift", "", "",
         "", "", {}},
        {Gam_Dancercard_Info_Avatar, QK_TRCMessagePressA::GetClassCRCStatic(), "journeyPressA", "", "", "", "", {}},
        {Gam_Online_Connecting, TRCMessage_NoButtonCallback::GetClassCRCStatic(), "menuGeneric0Button", "", "", "", "",
         {}},
        {Gam_GVX_SessionNotFound, QK_TRCMessageOneButton::GetClassCRCStatic(), "journey1Button", "", "", "", "", {}},
        {GVX_RVLDWC_MESSAGE_0003, TRCMessage_OneButton::GetClassCRCStatic(), "menuGeneric1Buttons", "", "", "", "", {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.context);
        Box box = build(trc, row.context);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetObjectClassCRC(), row.classCRC);
        EXPECT_EQ(box->getBaseName(), StringID(row.baseName));
        EXPECT_STREQ(box->getTitle().cStr(), row.title);
        EXPECT_STREQ(box->getMessage().cStr(), row.message);
        if (const TRCMessage_TwoButton* two = DynamicCast<TRCMessage_TwoButton>(box.get()))
        {
            EXPECT_STREQ(two->m_buttonL.cStr(), row.left);
            EXPECT_STREQ(two->m_buttonR.cStr(), row.right);
        }
        else if (const TRCMessage_OneButton* one = DynamicCast<TRCMessage_OneButton>(box.get()))
        {
            EXPECT_STREQ(one->m_button.cStr(), row.left);
        }
        std::vector<std::string> pictures;
        if (const QK_TRCMessageParams* params = getQKMessageParams(box.get()))
        {
            for (const Path& path : params->m_assetPathes)
                pictures.push_back(path.toString8().cStr());
        }
        EXPECT_EQ(pictures, row.pictures);
    }
    // The friend's name is used once, then forgotten.
    EXPECT_STREQ(trc.m_string_customParam.cStr(), "");
    // Timings: the test timer's 5 s, the press-A boxes' 1.5 s.
    Box timer = build(trc, Gam_TestTimeout);
    EXPECT_DOUBLE_EQ(static_cast<TRCMessage_NoButtonTimer*>(timer.get())->m_timer, 5.0);
    Box pressA = build(trc, Gam_FTUE_WelcomeNewKorvelr);
    EXPECT_FLOAT_EQ(static_cast<QK_TRCMessagePressA*>(pressA.get())->m_minDuration, 1.5f);
    // These contexts build nothing.
    for (s32 none : {s32(GameplayErrorContext_enum), s32(Gam_Shop_MashUpNotReleased), s32(Gam_Howto_Start),
                     s32(Gam_Howto_End), s32(Gam_Autodance_SaveVideo), s32(Sav_AskToAllowTracking), 1999})
        EXPECT_EQ(build(trc, none), nullptr) << none;
    game.setConfigTemplate(nullptr);
}

TEST(QK_TRCManagerAdapter, FieldsFillTheLayoutsTemplateAndOnlyKnownButtons)
{
    GameTRC trc;
    const StringID two("journey2Buttons");
    trc.buildTitleField(two, String8("Title"), 0);
    trc.buildMessageField(two, String8("Body"), 0);
    trc.buildButtonField(two, String8("Left"), TwoButtons_Left);
    trc.buildButtonField(two, String8("Right"), TwoButtons_Right);
    trc.buildButtonField(two, String8("Middle"), ThreeButtons_Mid); // no such button: unchanged
    const QK_PopupParams* layout = trc.getPopupTemplate(two);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->m_type, Popup_Journey_TwoButtons);
    EXPECT_EQ(layout->m_title, String8("Title"));
    EXPECT_EQ(layout->m_message, String8("Body"));
    EXPECT_EQ(layout->m_buttons[0], String8("Left"));
    EXPECT_EQ(layout->m_buttons[1], String8("Right"));
    trc.buildButtonField(two, String8("Only"), OneButton);
    EXPECT_EQ(layout->m_buttons[0], String8("Only"));

    // Twelve layouts, each its kind; an unknown base name has none.
    const std::pair<const char*, PopupType> layouts[] = {
        {"menuGeneric0Button", Popup_NoButton}, {"howto", Popup_Howto_Simple},
        {"howtoTriptic", Popup_Howto_Triptic},  {"journey2ButtonsEvent", Popup_Journey_Event},
        {"journeyPressAGift", Popup_Journey_PressA_Gift}};
    for (const auto& [name, type] : layouts)
    {
        ASSERT_NE(trc.getPopupTemplate(StringID(name)), nullptr) << name;
        EXPECT_EQ(trc.getPopupTemplate(StringID(name))->m_type, type) << name;
    }
    EXPECT_EQ(trc.m_popupsParams.size(), 12u);
    EXPECT_EQ(trc.getPopupTemplate(StringID("menuGeneric3Buttons")), nullptr);
    trc.buildTitleField(StringID("menuGeneric3Buttons"), String8("x"), 0); // no template: nothing
    EXPECT_EQ(trc.m_popupsParams.size(), 12u);

    // The button ids the popups answer with.
    EXPECT_EQ(trc.getButtonIDFromButtonType(OneButton), StringID(QK_GS_Popups::s_button1Id));
    EXPECT_EQ(trc.getButtonIDFromButtonType(TwoButtons_Right), StringID(QK_GS_Popups::s_button2Id));
    EXPECT_EQ(trc.getButtonIDFromButtonType(ThreeButtons_Mid), StringID(0xDDF0FE18u));
    EXPECT_EQ(trc.getButtonIDFromButtonType(NoneButton), StringID::Invalid);
}

TEST(QK_TRCManagerAdapter, AMessageShowsAsAPopupIsAnsweredThereAndNeverReadsAnotherPopupsAnswer)
{
    QK_GameModulesManager::create();
    QK_GameModulesManager* modules = QK_GameModulesManager::getptr();
    auto* screen = new (MemoryId::mId_GameplayMisc) QK_GS_Popups();
    modules->m_permanentGameScreens[QK_GameModulesManager::EPermanentGameScreen_Popups] = screen;
    screen->m_status = EGSStatus_Specific;
    GameTRC trc;

    // A layout without template is not shown through the popups (nor, with
    // no engine menus here, at all).
    TRCMessage_ThreeButton three(GenericContexte, 0);
    EXPECT_EQ(trc.internal_openUIManagerMessage(&three), 0);
    EXPECT_EQ(trc.getCurrentMessagePopupId(), -1);
    // Neither is a known layout whose page has not registered yet.
    Box first = build(trc, Gam_Test1Button);
    EXPECT_EQ(modules->m_isInputsBlock, 0);
    EXPECT_EQ(trc.internal_openUIManagerMessage(first.get()), 0);
    EXPECT_EQ(screen->getQueuedCount(), 0u);

    Actor page;
    screen->m_relatedPages.insert(StringID("UI_PAG_Popups"), &page);
    first = build(trc, Gam_Test1Button);
    EXPECT_EQ(modules->m_isInputsBlock, 1); // until the popup's page has entered
    ASSERT_TRUE(first->start());
    ASSERT_EQ(trc.internal_openUIManagerMessage(first.get()), 1);
    const s64 id = trc.getCurrentMessagePopupId();
    EXPECT_NE(id, -1);
    ASSERT_EQ(screen->getQueuedCount(), 1u);
    const QK_PopupParams& queued = screen->getQueuedEntry(0)->m_params;
    EXPECT_EQ(queued.m_type, Popup_OneButton);
    EXPECT_EQ(queued.m_title, String8("Test 1 Button"));
    EXPECT_EQ(queued.m_buttons[0], String8("OK"));

    EXPECT_FALSE(trc.isDisplayingMessage(first.get())); // queued, not yet entered
    screen->update(1.0f / 60);
    EXPECT_TRUE(trc.isDisplayingMessage(first.get()));
    screen->m_status = EGSStatus_Active;
    first->update(1.0 / 60);
    EXPECT_TRUE(first->isAlive()); // no answer yet
    screen->setLastButtonClicked(String8("ui_menu_popup_button_1"));
    screen->update(1.0f / 60);
    EXPECT_EQ(trc.getValidateItemId(first.get()), StringID(QK_TRCManagerAdapter::s_buttonLeftId));
    EXPECT_EQ(trc.getBackItemId(first.get()), StringID::Invalid);
    EXPECT_EQ(first->getAnswer(), Answer_None);
    first->m_frameDisplayed += 1; // a later frame than the one it appeared on
    first->update(1.0 / 60);
    EXPECT_FALSE(first->isAlive());
    EXPECT_EQ(first->getAnswer(), Answer_LeftButton);
    trc.internal_hideCurrentMessage(0.0f);
    EXPECT_EQ(trc.getCurrentMessagePopupId(), -1);

    // The next message's popup is queued behind nothing but not entered: the
    // answer kept for the first popup is not its answer.
    screen->m_status = EGSStatus_Specific;
    Box second = build(trc, Gam_Test2Buttons);
    ASSERT_EQ(trc.internal_openUIManagerMessage(second.get()), 1);
    EXPECT_EQ(screen->getLastButtonClicked(), StringID(QK_GS_Popups::s_button1Id));
    EXPECT_EQ(trc.getValidateItemId(second.get()), StringID::Invalid);
    second->update(1.0 / 60);
    EXPECT_TRUE(second->isAlive());
    // Hidden before it entered: its popup is dropped from the queue.
    trc.internal_hideCurrentMessage(0.0f);
    EXPECT_EQ(screen->getQueuedCount(), 0u);

    // The page block is lifted once no message is left to lift it.
    modules->setInputsBlocked(1);
    trc.update(1.0f / 60);
    EXPECT_EQ(modules->m_isInputsBlock, 0);
    QK_GameModulesManager::destroy();
}

TEST(QK_TRCManagerAdapter, TheMainPlayersLostRemoteWaitsForHisAAndPagelessJourneysTakeTheGenericMenu)
{
    QK_GameManager game;
    game.connectPlayer(QK_Player(PLAYER_0, COACH_NONE, 0, false));
    game.connectPlayer(QK_Player(PLAYER_1, COACH_NONE, 1, false));
    GameTRC trc;
    // The main player's box no longer closes by itself when his remote is
    // back: his A answers it. Another player's keeps closing on its own.
    struct Lost
    {
        u32 controller;
        bool waitsForA;
    };
    for (const Lost& row : {Lost{0, true}, Lost{1, false}})
    {
        trc.m_u32_customParam = row.controller;
        Box box(trc.QK_TRCManagerAdapter::internal_buildAndAddMessage(ErrorContext(Pad_DisconnectingDuringGameplay)));
        const auto* lost = DynamicCast<TRCMessage_PadDeconnection>(box.get());
        ASSERT_NE(lost, nullptr) << row.controller;
        EXPECT_EQ(lost->m_pCallback == nullptr, row.waitsForA) << row.controller;
        EXPECT_EQ(lost->m_playerControllerId, row.controller);
        if (row.waitsForA)
        {
            EXPECT_EQ(lost->m_allowedPlayer, row.controller);
        }
    }

    // With no popup page to show them, journey and how-to messages (which
    // have no engine menu of their own) take the generic menu of their
    // button count instead of going unseen; generic ones keep theirs.
    struct Pageless
    {
        s32 context;
        const char* menu;
    };
    const Pageless rows[] = {
        {Gam_TestJourneyPressA, "menuGeneric0Button"},  {Gam_TestJourneyCongrats, "menuGeneric0Button"},
        {Gam_TestJourney1Button, "menuGeneric1Buttons"}, {Gam_TestJourney2Buttons, "menuGeneric2Buttons"},
        {Gam_FreeMashup, "menuGeneric2Buttons"},         {Gam_TestHowtoSimple, "menuGeneric0Button"},
        {Gam_TestHowtoTriptic, "menuGeneric0Button"},    {Gam_Test1Button, "menuGeneric1Buttons"},
    };
    for (const Pageless& row : rows)
    {
        Box box = build(trc, row.context);
        ASSERT_TRUE(box) << row.context;
        trc.internal_openUIManagerMessage(box.get());
        EXPECT_EQ(box->m_baseName, StringID(row.menu)) << row.context;
        EXPECT_EQ(trc.getCurrentMessagePopupId(), -1) << row.context;
    }
}

TEST(QK_TRCManagerAdapter, APendingOnlineErrorWinsAndAConnectionOnlyWhenAllowed)
{
    struct Row
    {
        const char* what;
        ErrorContext pending;
        u32 code;
        s32 context;
        int allowConnecting;
        s32 shown;       // the context of the queued box, 0 for none
        bool engineBox;  // raised as an engine box (with its one-shot number)
        u32 number;
    };
    const Row rows[] = {
        {"no error: the game's box", Net_NoErrorFound, 0, Gam_Test1Button, 0, Gam_Test1Button, false, 0},
        {"no error, engine context", Net_NoErrorFound, 0, Sav_AskToAllowTracking, 0, Sav_AskToAllowTracking, true, 42},
        {"no error, no context", Net_NoErrorFound, 0, GenericContexte, 0, 0, false, 0},
        {"connecting, not allowed", Net_ConnectionInProgress, 9, Gam_Test1Button, 0, Net_ConnectionInProgress, true,
         9},
        {"connecting, allowed", Net_ConnectionInProgress, 9, Gam_Test1Button, 1, Gam_Test1Button, false, 0},
        {"an online error", Net_SystemError, 77, Gam_Test2Buttons, 1, Net_SystemError, true, 77},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        GameTRC trc;
        trc.m_pending.m_err = row.pending;
        trc.m_pending.m_code = row.code;
        TRCMessage_Base* box =
                trc.buildGameplayMessageIfNoOnlineErrorFound(ErrorContext(row.context), 0, 42, row.allowConnecting);
        if (!row.shown)
        {
            EXPECT_EQ(box, nullptr);
            continue;
        }
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(s32(box->m_ErrorContext), row.shown);
        if (row.engineBox)
        {
            ASSERT_EQ(trc.m_engine.size(), 1u);
            EXPECT_EQ(trc.m_engine[0].second, row.number);
        }
        else
            EXPECT_TRUE(trc.m_engine.empty());
        // A pending online error shown instead is kept until its raiser removes it.
        const bool errorWon = row.pending != Net_NoErrorFound && row.shown == s32(row.pending);
        EXPECT_EQ(box->m_isListen, errorWon ? 1 : 0);
    }
}

// One remote, held sideways, whose A is scripted.
class RemoteInput : public InputAdapter
{
public:
    RemoteInput() : m_previous(InputAdapter::getptr())
    {
        become_singleton();
        initialize();
        setPadConnected(0, true);
        setPadType(0, Pad_WiiSideWay);
    }
    ~RemoteInput() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }
    u32 getMaxPadCount() override { return 1; }
    void getGamePadButtons(u32, u32, PressStatus* out, u32 count) override
    {
        for (u32 i = 0; i < count; ++i)
            out[i] = (i == m_joyButton_A && m_pressA) ? JustPressed : Released;
    }
    bool m_pressA = false;

private:
    InputAdapter* m_previous;
};

TEST(QK_TRCManagerAdapter, APressAMessageIgnoresAForItsFirstSecondAndAHalf)
{
    GameTRC trc;
    RemoteInput remote;
    remote.m_pressA = true;
    QK_TRCMessageHowto howto(ErrorContext(Gam_Howto_Hold), 0);
    howto.update(1.0);
    howto.update(0.49);
    EXPECT_TRUE(howto.isAlive()); // A held down through 1.49 s
    remote.m_pressA = false;
    howto.update(0.02);
    howto.update(1.0 / 60);
    EXPECT_TRUE(howto.isAlive()); // past 1.5 s, but nothing pressed
    remote.m_pressA = true;
    howto.update(1.0 / 60);
    EXPECT_FALSE(howto.isAlive());

    // A remote of another kind is not listened to.
    remote.setPadType(0, Pad_Other);
    QK_TRCMessagePressA other(ErrorContext(Gam_TestJourneyPressA), 0, 0.0f);
    other.update(0.1);
    other.update(0.1);
    EXPECT_TRUE(other.isAlive());
}

} // namespace
