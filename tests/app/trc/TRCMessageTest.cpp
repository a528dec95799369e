/*
 * Runs the message boxes without any real page, checking how they start, pick an answer, close and
 * tell others. The fixture puts a fake adapter in place, pins the frame counter and registers two
 * listeners; a test then sets the adapter's fields and calls update() on a box, which asks the
 * adapter what was pressed. The box callback and the listeners share one recorder and one log, so
 * the log has to be cleared before a second box's notifications are checked. The last test needs
 * none of this and only creates each kind of box through a factory.
 */
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/singleton/Singletons.h"
#include "engine/trc/TRCLocalisation_Detail.h"
#include "engine/trc/TRCMessages.h"
#include "engine/trc/TRCTask.h"
#include "gameplay/Managers/GameManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

// The page side of the boxes: which item is validated or backed out of this
// frame, the item of each button, and what the boxes build.
class FakeTRCAdapter : public TRCManagerAdapter
{
public:
    // The argument is evaluated before this object is built, so it can only be the adapter that
    // was current earlier, or null. The pointer is kept but not owned.
    explicit FakeTRCAdapter(TRCManagerAdapter* previous) : m_previous(previous) {}
    // Gives the singleton role back to the earlier adapter, so code that runs after the test does
    // not reach this fixture member once it is gone. With a null previous adapter nothing is
    // handed back.
    ~FakeTRCAdapter() override
    {
        if (m_previous)
            m_previous->become_singleton();
    }

    // Neither override looks at the box that asks, so a set id reaches whichever box is updated
    // next. Tests therefore reset the field straight after the update it was meant for.
    StringID getValidateItemId(const TRCMessage_Base*) const override { return validated; }
    StringID getBackItemId(const TRCMessage_Base*) const override { return backed; }
    // OneButton and TwoButtons_Left share one id, and a type without a case gets the invalid id.
    // The test tables use these same strings to press a given button, for example "itemMid" for
    // ThreeButtons_Mid.
    StringID getButtonIDFromButtonType(ButtonType type) const override
    {
        switch (type)
        {
        case OneButton:
        case TwoButtons_Left:
            return StringID("itemLeft");
        case TwoButtons_Right:
            return StringID("itemRight");
        case ThreeButtons_Mid:
            return StringID("itemMid");
        default:
            return StringID::Invalid;
        }
    }
    bool isDisplayingMessage(const TRCMessage_Base*) const override { return displaying; }
    u32 getMainIndexPlayerControllerId() const override { return mainController; }
    // Records the type's numeric value and the caption, in call order: type 1 with "Keep 3" is
    // stored as "1:Keep 3". The field id is ignored.
    void buildButtonField(const StringID&, const String8& caption, ButtonType type) override
    {
        built.push_back(std::to_string(type) + ":" + caption.cStr());
    }

    StringID validated;
    StringID backed;
    bool displaying = false;
    u32 mainController = 0;
    std::vector<std::string> built;

private:
    TRCManagerAdapter* m_previous;
};

// What one close notification told.
struct Heard
{
    std::string who;
    u32 item;
    Trc_Answer answer;
};

// The recorder is a plain function with no access to the fixture, so the log lives here. It
// outlasts each test, which is why the fixture's constructor empties it.
std::vector<Heard>& heardLog()
{
    static std::vector<Heard> log;
    return log;
}

// Used both as a box callback and as an adapter listener; the parameter must be a C string, as it
// becomes the recorded name. The answer is read at the moment of the call, so the log shows what
// the box held when it notified.
void trcTestRecord(const StringID& item, TRCMessage_Base* box, void* parameter)
{
    heardLog().push_back({static_cast<const char*>(parameter), item.getId(), box->getAnswer()});
}

class TRCMessageTest : public ::testing::Test
{
protected:
    // Starting at frame 100 lets a stamped start frame be told from the 0 of a box that has not
    // started. The listeners belong to this adapter, so every test begins with exactly these two,
    // in the order expectNotifiedOnce() checks.
    TRCMessageTest() : adapter(TRCManagerAdapter::getptr()), savedFrame(Singletons::get()->m_currentFrame)
    {
        heardLog().clear();
        setFrame(100);
        adapter.addListener(&trcTestRecord, const_cast<char*>("listener 1"));
        adapter.addListener(&trcTestRecord, const_cast<char*>("listener 2"));
    }
    // The frame counter sits in a shared singleton, so the value found at construction is put back
    // for later tests.
    ~TRCMessageTest() override { Singletons::get()->m_currentFrame = savedFrame; }

    static void setFrame(u32 frame) { Singletons::get()->m_currentFrame = frame; }
    static void listen(TRCMessage_Base& box) { box.setOnCloseCallback(&trcTestRecord, const_cast<char*>("box")); }

    // Validates `item` on the frame `offset` frames after the box started.
    void validateAt(TRCMessage_Base& box, u32 offset, const char* item)
    {
        // The frame is counted from the box's own stamp, so start() has to succeed first for the
        // offset to mean anything.
        setFrame(box.m_frameDisplayed + offset);
        adapter.validated = StringID(item);
        box.update(1.0 / 60.0);
        // Without this reset the next update of any box would see the same item validated again.
        adapter.validated = StringID::Invalid;
    }

    FakeTRCAdapter adapter;
    u32 savedFrame;
};

// The box's own callback first, then the listeners in registration order,
// each once, all with the invalid item.
void expectNotifiedOnce(Trc_Answer answer)
{
    // A fatal failure leaves this helper only, not the calling test, but it does keep the indexing
    // below within the log.
    ASSERT_EQ(heardLog().size(), 3u);
    const char* order[] = {"box", "listener 1", "listener 2"};
    for (u32 i = 0; i < 3; ++i)
    {
        EXPECT_EQ(heardLog()[i].who, order[i]);
        EXPECT_EQ(heardLog()[i].item, StringID::InvalidId);
        EXPECT_EQ(heardLog()[i].answer, answer);
    }
}

} // namespace

// Uses an id that belongs to no button, since a one-button box accepts whatever item is validated.
TEST_F(TRCMessageTest, OneButtonIgnoresItsFirstFrame)
{
    TRCMessage_OneButton box(Sav_ErrorDuringSave, 3);
    listen(box);
    ASSERT_TRUE(box.start());
    EXPECT_EQ(box.m_frameDisplayed, 100u);
    EXPECT_FALSE(box.isWaiting());

    // Frame 100 is the frame the box started on: the answer is already stored, but closing and
    // notifying wait for a later frame.
    validateAt(box, 0, "anything");
    EXPECT_EQ(box.getAnswer(), Answer_LeftButton);
    EXPECT_TRUE(box.isAlive());
    EXPECT_TRUE(heardLog().empty());

    // Frame 101 is the first on which the box may close, and the three notifications go out within
    // that same update.
    validateAt(box, 1, "anything");
    EXPECT_FALSE(box.isAlive());
    expectNotifiedOnce(Answer_LeftButton);
    // A closed box is told nothing more and tells nobody again.
    validateAt(box, 2, "anything");
    box.killWithCallback();
    EXPECT_EQ(heardLog().size(), 3u);
}

// Each case starts a new box at frame 500 and validates one item once. Offset 30 leaves the box
// open and offset 31 closes it, provided the item belongs to one of its buttons.
TEST_F(TRCMessageTest, TwoAndThreeButtonsWaitThirtyOneFrames)
{
    struct Case
    {
        bool three;
        u32 offset;
        const char* item;
        bool closes;
        Trc_Answer answer;
    };
    // The answer can be set without the box closing: "itemRight" at offset 30 already gives
    // Answer_RightButton. The middle button differs, as "itemMid" at offset 30 still reads
    // Answer_NoButton. An item that matches no button also gives Answer_NoButton and keeps the box
    // open after the wait, as "itemMid" does on a two-button box.
    const Case cases[] = {
        {false, 30, "itemRight", false, Answer_RightButton}, {false, 31, "itemRight", true, Answer_RightButton},
        {false, 31, "itemLeft", true, Answer_LeftButton},    {false, 31, "elsewhere", false, Answer_NoButton},
        {false, 31, "itemMid", false, Answer_NoButton},      {true, 30, "itemMid", false, Answer_NoButton},
        {true, 31, "itemMid", true, Answer_MidButton},       {true, 40, "itemLeft", true, Answer_LeftButton},
    };
    for (const Case& c : cases)
    {
        heardLog().clear();
        TRCMessage_TwoButton two(Sav_AskForDelete, 0);
        TRCMessage_ThreeButton three(Sav_AskForDelete, 0);
        // A three-button box is also a two-button box, so one pointer type serves both. Only the
        // chosen box is started and listened to.
        TRCMessage_TwoButton* box = c.three ? &three : &two;
        listen(*box);
        setFrame(500);
        ASSERT_TRUE(box->start());
        validateAt(*box, c.offset, c.item);
        const std::string what = std::string(c.three ? "three" : "two") + " at " + std::to_string(c.offset) + " " + c.item;
        EXPECT_EQ(box->isAlive(), !c.closes) << what;
        EXPECT_EQ(box->getAnswer(), c.answer) << what;
        if (c.closes)
            expectNotifiedOnce(c.answer);
        else
            EXPECT_TRUE(heardLog().empty()) << what;
    }
}

// With 2.0 on the timer, four steps of 0.5 bring it to exactly 0.0, and the box is still open; the
// fifth takes it to -0.5 and closes it. Steps of 0.5 are exact in binary, so no rounding blurs the
// limit.
TEST_F(TRCMessageTest, TimerClosesWhenItsTimeIsBelowZero)
{
    TRCMessage_NoButtonTimer box(2.0, Sav_OperationRunning, 0);
    listen(box);
    ASSERT_TRUE(box.start());
    for (int step = 1; step <= 4; ++step)
    {
        box.update(0.5);
        EXPECT_TRUE(box.isAlive()) << step;
    }
    box.update(0.5);
    EXPECT_FALSE(box.isAlive());
    // Nobody pressed anything, so listeners get Answer_InvalidButton instead of a button's answer.
    expectNotifiedOnce(Answer_InvalidButton);
}

// A back press only stores its answer. The box closes when something else ends it, here
// killWithCallback(), and the stored Answer_Back is what the listeners then receive.
TEST_F(TRCMessageTest, BackPressAnswersBackAndStaysOpen)
{
    TRCMessage_OneButton box(Gen_CustomText1Button, 0);
    listen(box);
    ASSERT_TRUE(box.start());
    adapter.backed = StringID("itemBack");
    box.update(0.1);
    adapter.backed = StringID::Invalid;
    EXPECT_EQ(box.getAnswer(), Answer_Back);
    EXPECT_TRUE(box.isAlive());
    box.killWithCallback();
    expectNotifiedOnce(Answer_Back);
}

// Separates two ways for start() to return false: a refusal by the pre-start callback ends the
// box, while a page already on display only postpones it.
TEST_F(TRCMessageTest, StartRefusalsAndDisplayedPages)
{
    TRCMessage_TwoButton refused(Sav_SaveAskForOverwrite, 0);
    listen(refused);
    // Returning 0 refuses the start. The box closes at once and still notifies, with
    // Answer_InvalidButton, and no button field is built.
    refused.setPreStartCallback([](TRCMessage_Base*, void*) -> s32 { return 0; }, nullptr);
    EXPECT_FALSE(refused.start());
    EXPECT_FALSE(refused.isAlive());
    expectNotifiedOnce(Answer_InvalidButton);
    EXPECT_TRUE(adapter.built.empty());

    heardLog().clear();
    TRCMessage_OneButton shown(Sav_ReadFiles, 0);
    listen(shown);
    shown.m_button = String8("OK");
    // While the adapter reports a displayed message, start() has no lasting effect: the box stays
    // alive and waiting, its start frame stays 0 and nobody is notified, so the same box can be
    // started again later.
    adapter.displaying = true;
    EXPECT_FALSE(shown.start());
    EXPECT_TRUE(shown.isWaiting());
    EXPECT_TRUE(shown.isAlive());
    EXPECT_EQ(shown.m_frameDisplayed, 0u);
    EXPECT_TRUE(adapter.built.empty());
    EXPECT_TRUE(heardLog().empty());

    adapter.displaying = false;
    // A non-zero result lets the start go on. The caption is built only now, and the "0" in "0:OK"
    // is the value of OneButton.
    shown.setPreStartCallback([](TRCMessage_Base*, void*) -> s32 { return 1; }, nullptr);
    EXPECT_TRUE(shown.start());
    EXPECT_EQ(adapter.built, (std::vector<std::string>{"0:OK"}));
}

// One insertion has to reach all five texts: title, message and the three captions.
TEST_F(TRCMessageTest, CaptionsAreBuiltAndTextValuesFillEveryText)
{
    TRCMessage_ThreeButton box(Sav_CorruptedFile, 0);
    box.forceTexts(String8("Slot [var:N]"), String8("Delete slot [var:N]?"));
    box.setLeftButton(String8("Keep [var:N]"));
    box.setRightButton(String8("Delete [var:N]"));
    box.m_buttonM = String8("Later [var:N]");
    // The name is given without its brackets. Every "[var:N]" in the texts set above is replaced
    // in the stored string, so "Keep [var:N]" becomes "Keep 3" before the box starts.
    box.insertTextValue(String8("N"), s32(3));
    EXPECT_STREQ(box.getTitle().cStr(), "Slot 3");
    EXPECT_STREQ(box.getMessage().cStr(), "Delete slot 3?");
    EXPECT_STREQ(box.m_buttonL.cStr(), "Keep 3");
    EXPECT_STREQ(box.m_buttonR.cStr(), "Delete 3");
    EXPECT_STREQ(box.m_buttonM.cStr(), "Later 3");
    EXPECT_EQ(box.m_useLocBase, 0);
    ASSERT_TRUE(box.start());
    // Fields are built left, right, then middle, with the types 1, 2 and 3 in front.
    EXPECT_EQ(adapter.built, (std::vector<std::string>{"1:Keep 3", "2:Delete 3", "3:Later 3"}));

    // An empty caption builds no field.
    adapter.built.clear();
    TRCMessage_OneButton blank(Sav_ReadFiles, 0);
    ASSERT_TRUE(blank.start());
    EXPECT_TRUE(adapter.built.empty());
}

// Feeds one entry to boxes with different button counts, each taking the captions it has room for.
TEST_F(TRCMessageTest, LocalisationEntryGivesTextsAndButtons)
{
    TRCLocalisation_Detail entry;
    entry.m_title = SmartLocId(String8("Title"));
    entry.m_message = SmartLocId(String8("Message"));
    entry.m_buttonLeft = SmartLocId(String8("Yes"));
    entry.m_buttonRight = SmartLocId(String8("No"));
    entry.m_defaultButton = TwoButtons_Left;

    TRCMessage_TwoButton two(Sav_AskForDelete, 0);
    two.buildFromLocalisationDetail(&entry, 2);
    EXPECT_STREQ(two.getTitle().cStr(), "Title");
    EXPECT_STREQ(two.getMessage().cStr(), "Message");
    EXPECT_STREQ(two.m_buttonL.cStr(), "Yes");
    EXPECT_STREQ(two.m_buttonR.cStr(), "No");
    EXPECT_EQ(two.m_defaultButton, TwoButtons_Left);
    EXPECT_EQ(two.m_allowedPlayer, 2u);

    TRCMessage_ThreeButton three(Sav_AskForDelete, 0);
    three.buildFromLocalisationDetail(&entry, 0);
    // The entry was given no middle text, so the third caption stays empty.
    EXPECT_TRUE(three.m_buttonM.isEmpty());

    TRCMessage_OneButton one(Sav_ReadFiles, 0);
    one.buildFromLocalisationDetail(&entry, 1);
    // The only button of a one-button box takes its caption from the entry's left button.
    EXPECT_STREQ(one.m_button.cStr(), "Yes");

    TRCMessage_OneButton untouched(Sav_ReadFiles, 0);
    untouched.m_button = String8("Keep");
    // A null entry is accepted: caption, default button and m_useLocBase stay as they were, but
    // the allowed player is still taken from the second argument.
    untouched.buildFromLocalisationDetail(nullptr, 3);
    EXPECT_STREQ(untouched.m_button.cStr(), "Keep");
    EXPECT_EQ(untouched.m_defaultButton, OneButton);
    EXPECT_EQ(untouched.m_useLocBase, 1);
    EXPECT_EQ(untouched.m_allowedPlayer, 3u);
}

// A critical box opens and closes inside start(), which returns true even though the box is no
// longer alive afterwards. Its callback and the listeners are told during that call.
TEST_F(TRCMessageTest, CriticalBoxTellsItsRaiserOnce)
{
    TRCMessage_Critical box(IO_Corrupted, 17);
    listen(box);
    EXPECT_EQ(box.m_systemPriority, HighPriority);
    EXPECT_EQ(box.m_useUIMessageSystem, 1);
    // Keeps the expected log output out of the test run and counts it, so the check below can
    // prove that start() logged something.
    LogSilencer quiet;
    EXPECT_TRUE(box.start());
    EXPECT_FALSE(box.isAlive());
    EXPECT_GT(quiet.count(), 0u);
    expectNotifiedOnce(Answer_InvalidButton);
}

namespace
{

// Reports through pointers to the test's variables because the box destroys the condition; the
// results must still be readable after that.
struct CountingCondition : TRCMessage_Callback_Template
{
    CountingCondition(s32* result, u32* destroyed, TRCMessage_Base** attached)
        : m_result(result), m_destroyed(destroyed), m_attached(attached)
    {
    }
    ~CountingCondition() override { ++*m_destroyed; }
    // Reads the value at each call, so a test can make the condition hold between two updates by
    // changing its own variable.
    s32 check() override { return *m_result; }
    void attach(TRCMessage_Base* box) override { *m_attached = box; }

    s32* m_result;
    u32* m_destroyed;
    TRCMessage_Base** m_attached;
};

} // namespace

// Covers two boxes that own a condition. The first closes by the condition alone, on the first
// update that finds it non-zero; the second is closed by its button while the condition holds too.
TEST_F(TRCMessageTest, ConditionBoxesCloseWhenTheirConditionHolds)
{
    s32 result = 0;
    u32 destroyed = 0;
    TRCMessage_Base* attached = nullptr;
    {
        TRCMessage_NoButtonCallback box(new (MemoryId::mId_System) CountingCondition(&result, &destroyed, &attached),
                                        Net_ConnectionInProgress, 0);
        // This kind attaches itself to the condition while it is being constructed, before
        // start().
        EXPECT_EQ(attached, &box);
        listen(box);
        ASSERT_TRUE(box.start());
        box.update(0.1);
        EXPECT_TRUE(box.isAlive());
        result = 1;
        box.update(0.1);
        EXPECT_FALSE(box.isAlive());
        expectNotifiedOnce(Answer_InvalidButton);
    }
    // Leaving the scope destroyed the box, and the box destroyed its condition exactly once.
    EXPECT_EQ(destroyed, 1u);

    // A validation that closes a one-button box is heard once even though
    // its condition holds in the same update.
    heardLog().clear();
    // The pointer still holds the address of the first box, now gone. Clearing it lets the next
    // check show that this kind does not attach itself during construction.
    attached = nullptr;
    {
        TRCMessage_OneButtonWithCB box(new (MemoryId::mId_System) CountingCondition(&result, &destroyed, &attached),
                                       Pad_LowBattery, 0);
        EXPECT_EQ(attached, nullptr);
        listen(box);
        ASSERT_TRUE(box.start());
        validateAt(box, 1, "itemLeft");
        expectNotifiedOnce(Answer_LeftButton);
    }
    EXPECT_EQ(destroyed, 2u);
}

// Controller 3 is the lost one and controller 1 the main one; what happens on validation depends
// on who owned the pause.
TEST_F(TRCMessageTest, PadDisconnectionHandsThePauseOrDropsThePlayer)
{
    GameManager game;
    game.init();
    // The main controller is set on the adapter and on the game alike, so both sources name the
    // same player.
    adapter.mainController = 1;
    game.m_mainIndexPlayerControllerId = 1;
    struct Case
    {
        u32 pauseOwner;
        u32 expectedOwner;
        u32 expectedPlayer2Controller;
    };
    const Case cases[] = {
        {3, 1, 3},                         // the lost controller owned the pause: the main player takes it
        {0, 0, Player::NoController},      // someone else owns it: the lost controller's player leaves
    };
    for (const Case& c : cases)
    {
        // Done again for every case, because a case may end with the player of controller 3
        // dropped.
        game.changePlayerConnection(1, 2, 3, 0);
        ASSERT_EQ(game.pause(GamePauseLevel_MENU, 0, c.pauseOwner), 1);
        TRCMessage_PadDeconnection box(nullptr, Pad_DisconnectingDuringGameplay);
        EXPECT_EQ(box.m_errorCode, 0);
        box.m_playerControllerId = 3;
        ASSERT_TRUE(box.start());
        validateAt(box, 1, "itemLeft");
        EXPECT_FALSE(box.isAlive());
        EXPECT_EQ(game.getIndexPauseOwner(), c.expectedOwner);
        // A null result means no local player holds controller 3 any more, which the check below
        // treats as NoController.
        const Player* player = game.getLocalPlayerFromControllerId(3);
        EXPECT_EQ(player ? player->m_controllerId : Player::NoController, c.expectedPlayer2Controller);
        // The owner differs from case to case, so AnyOwner is used to lift the pause and let the
        // next case start unpaused.
        EXPECT_EQ(game.resume(GamePauseLevel_MENU, 0, GameManager::AnyOwner), 1);
    }
}

namespace
{

// Begins asleep and disabled, and checks in the callback that both flags are already cleared: the
// task has to be woken before it is told.
struct TaskProbe : TRCTask
{
    explicit TaskProbe(TRCMessage_Base** told) : m_told(told) { _isSleeping = 1; _isDisable = 1; }
    void onMessageClosed(TRCMessage_Base* box) override
    {
        EXPECT_EQ(_isSleeping, 0);
        EXPECT_EQ(_isDisable, 0);
        *m_told = box;
    }
    TRCMessage_Base** m_told;
};

} // namespace

// kill() also works on a box that was never started. It skips the box callback and the listeners,
// but the waiting task is told and the box then lets go of its pointer to it.
TEST_F(TRCMessageTest, KillClosesWithoutNotificationAndWakesTheTask)
{
    TRCMessage_Base* told = nullptr;
    TRCMessage_TwoButton box(Sav_NoEnoughSpace, 0);
    listen(box);
    box.m_pTaskCaller = new (MemoryId::mId_System) TaskProbe(&told);
    box.kill();
    EXPECT_FALSE(box.isAlive());
    EXPECT_EQ(box.getAnswer(), Answer_InvalidButton);
    EXPECT_EQ(told, &box);
    EXPECT_EQ(box.m_pTaskCaller, nullptr);
    EXPECT_TRUE(heardLog().empty());
}

// Creates each class by its CRC and checks what a new box holds before anyone sets it up. A null
// page in the table stands for the invalid base name.
TEST(TRCMessageFactory, EveryKindIsCreatableWithItsDefaults)
{
    ObjectFactory factory("trcMessagesTest");
    registerTRCMessages(factory);
    struct Case
    {
        u32 crc;
        const char* page;
        ButtonType button;
    };
    // A three-button box has the same default button as a two-button one, TwoButtons_Right.
    const Case cases[] = {
        {TRCMessage_Base::GetClassCRCStatic(), nullptr, NoneButton},
        {TRCMessage_Critical::GetClassCRCStatic(), nullptr, NoneButton},
        {TRCMessage_NoButtonTimer::GetClassCRCStatic(), "menuGeneric0Button", NoneButton},
        {TRCMessage_NoButtonCallback::GetClassCRCStatic(), "menuGeneric0Button", NoneButton},
        {TRCMessage_OneButton::GetClassCRCStatic(), "menuGeneric1Buttons", OneButton},
        {TRCMessage_OneButtonWithCB::GetClassCRCStatic(), "menuGeneric1Buttons", OneButton},
        {TRCMessage_PadDeconnection::GetClassCRCStatic(), "menuGeneric1Buttons", OneButton},
        {TRCMessage_TwoButton::GetClassCRCStatic(), "menuGeneric2Buttons", TwoButtons_Right},
        {TRCMessage_ThreeButton::GetClassCRCStatic(), "menuGeneric3Buttons", TwoButtons_Right},
    };
    for (const Case& c : cases)
    {
        TRCMessage_Base* box = factory.CreateObject<TRCMessage_Base>(c.crc);
        ASSERT_TRUE(box) << c.crc;
        EXPECT_TRUE(box->IsClassCRC(TRCMessage_Base::GetClassCRCStatic()));
        EXPECT_EQ(box->GetObjectClassCRC(), c.crc);
        EXPECT_EQ(box->getBaseName(), c.page ? StringID(c.page) : StringID::Invalid) << c.crc;
        EXPECT_EQ(box->m_defaultButton, c.button) << c.crc;
        EXPECT_EQ(box->m_ErrorContext, GenericContexte);
        EXPECT_EQ(box->m_errorCode, 0);
        EXPECT_EQ(box->getAnswer(), Answer_None);
        EXPECT_TRUE(box->isAlive() && box->isWaiting());
        EXPECT_EQ(box->m_needPause, 1);
        EXPECT_EQ(box->m_allowedPlayer, 0xFFFFFFFFu);
        // The cast gives null for every other kind, so only the timer box has its default of 1.0
        // checked.
        if (auto* timer = DynamicCast<TRCMessage_NoButtonTimer>(box))
        {
            EXPECT_DOUBLE_EQ(timer->m_timer, 1.0);
        }
        // The test owns what the factory created and has to free each box itself.
        deleteCategory(box);
    }
    // The check accepts the CRC of a parent class, so these two lines pin down the inheritance
    // between the kinds.
    EXPECT_TRUE(TRCMessage_PadDeconnection::IsClassCRCStatic(TRCMessage_OneButton::GetClassCRCStatic()));
    EXPECT_TRUE(TRCMessage_ThreeButton::IsClassCRCStatic(TRCMessage_TwoButton::GetClassCRCStatic()));
}
