// The floor's dancer cards on bare actors: what the big card and the world
// ranking's score card show for a picto, which buttons and clip the big card
// offers, the score card's count and its hand-over between dancers, and the
// picto layer that opens them.

#include "GvxWidgetActors.h"
#include "app/CookedActorTemplate.h"
#include "app/gamemanager/WidgetLabels.h"

#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_DancerCardScoreComponent.h"
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GVX_PlayerPictoComponent.h"
#include "QK/gameplay/Managers/MenuAssets/QK_MenuAsset.h"
#include "QK/gameplay/Managers/Scoring/QK_Horoscope.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_PlayerPicto.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/resources/TemplateDatabase.h"
#include "online/tracking/QK_TrackingTagsCollection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace GvxDancerCardTestImpl
{

using namespace QAN;
using Card = QK_GVX_DancerCardComponent;
using ScoreCard = QK_GVX_DancerCardScoreComponent;

std::string textOf(const UITextBox* box) { return box ? box->getText().cStr() : "<none>"; }
// Gives 0 both for a missing box and for a box without a valid id, so an expected 0 means "no text
// id shown" and does not prove that the box exists.
u32 locOf(const UITextBox* box) { return box && box->getLoc().isValid() ? box->getLoc().value : 0u; }

// A big card with every element it fills, and two buttons with their text.
class DancerCard : public ::testing::Test
{
protected:
    // The order matters: states first, then the child elements, and onElementsReady() last, so
    // that the card finds its texts and buttons when it is told they are there. "Refresh_btn"
    // serves as the left button and "Join_btn" as the right one in the tests below.
    void SetUp() override
    {
        m_card = m_actors.add<Card>();
        m_card->initializeStates();
        for (const char* flag : {"OnlineLevelLabel", "OnlineLevel", "AccountName", "PlayerName", "Style_Name"})
            m_actors.addText(*m_card, flag);
        m_left = m_actors.addElement<QK_UIWidgetGroupMenu>(*m_card, "Refresh_btn");
        m_right = m_actors.addElement<QK_UIWidgetGroupMenu>(*m_card, "Join_btn");
        for (QK_UIWidgetGroupMenu* button : {m_left, m_right})
        {
            button->initializeStates();
            m_actors.addText(*button, "Basic_text");
        }
        // Set by hand because these bare actors go through no loading that would do it.
        m_card->m_allElementsReady = true;
        m_card->onElementsReady();
        ContentAccessPolicy::setAllowedHosts("clips.test");
    }
    void TearDown() override
    {
        // The host list is static and outlives the fixture, so it is reset here to keep
        // "clips.test" from leaking into other tests.
        ContentAccessPolicy::setAllowedHosts(nullptr);
        m_actors.clear();
    }
    const UITextBox* text(const char* flag) const { return m_card->GetUITextBox(String8(flag)); }
    static const UITextBox* buttonText(const QK_UIWidgetGroupMenu* button)
    {
        return button->GetUITextBox(String8("Basic_text"));
    }
    // The labels the card asked for since the last call.
    std::vector<std::string> labels() { return QANTest::takeLabels(*m_card); }
    // Looks for an exact match anywhere in the list; the order and number of requests play no
    // part.
    static bool has(const std::vector<std::string>& labels, const char* label)
    {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }

    QKGvxTest::WidgetActors m_actors;
    Card* m_card = nullptr;
    QK_UIWidgetGroupMenu* m_left = nullptr;
    QK_UIWidgetGroupMenu* m_right = nullptr;
};

TEST(GvxDancerCardClip, OnlySecureAllowedAndShortAddressesPlay)
{
    ContentAccessPolicy::setAllowedHosts("clips.test");
    const std::string longPath = "https://clips.test/" + std::string(1024 - 19, 'a');
    struct Case
    {
        std::string url;
        bool plays;
    };
    const Case cases[] = {
            {"https://clips.test/dance.mp4", true},
            {"HTTPS://clips.test/dance.mp4", true},
            {"http://clips.test/dance.mp4", false},
            {"https://elsewhere.test/dance.mp4", false},
            {"file:///clips/dance.mp4", false},
            {"", false},
            {longPath, true},
            {longPath + "a", false},
    };
    for (const Case& c : cases)
    {
        const String8 url(c.url.c_str());
        // An accepted address comes back unchanged, upper-case scheme included, and a refused one
        // comes back empty. The message cuts the address to 40 characters and adds its size, which
        // is what tells the two long cases apart.
        EXPECT_EQ(Card::playableClipUrl(url), c.plays ? url : String8()) << c.url.substr(0, 40) << " " << c.url.size();
    }
    ContentAccessPolicy::setAllowedHosts(nullptr);
}

TEST_F(DancerCard, OnlineLevelNamesAndStyle)
{
    struct Case
    {
        QK_GVX_WorldMapType type;
        u32 level;
        const char* shown; // "" with the max text's id
        u32 loc;
    };
    // The big card pads the level to three digits, so 7 reads "007". 999 is the last level shown
    // as a number, and 1000 switches to the text id for the maximum. The recap row comes right
    // after that one, so it also proves that the id is cleared again and not left in the box.
    const Case cases[] = {
            {QK_GVX_WorldMap_Classic, 999, "999", 0},
            {QK_GVX_WorldMap_Friends, 7, "007", 0},
            {QK_GVX_WorldMap_Pause, 1000, "", Card::LOCID_ONLINESCORE_MAX},
            {QK_GVX_WorldMap_RecapSession, 7, "", 0},
    };
    for (const Case& c : cases)
    {
        QK_GVX_PlayerPicto picto;
        picto.m_playerGlobalRank = c.level;
        picto.m_accountName = String8("ann_account");
        picto.m_playerName = String8("Ann");
        picto.m_playerStyleId = 2;
        m_card->displayDancerCard(&picto, c.type);
        // A text id, when set, is what the box reads.
        EXPECT_EQ(locOf(text("OnlineLevel")), c.loc) << c.level;
        // With an id set, the box's raw text is not what the player reads, so it is compared only
        // in the rows without one.
        if (!c.loc)
        {
            EXPECT_EQ(textOf(text("OnlineLevel")), c.shown) << c.level;
        }
        const bool session = c.type == QK_GVX_WorldMap_RecapSession;
        // The session recap shows neither the level nor its label; the other map types in the
        // table keep the label.
        EXPECT_EQ(locOf(text("OnlineLevelLabel")), session ? 0u : Card::LOCID_GVX_ONLINELEVEL_LABEL) << c.type;
        EXPECT_EQ(textOf(text("AccountName")), "ann_account");
        EXPECT_EQ(textOf(text("PlayerName")), "Ann");
        EXPECT_EQ(textOf(text("Style_Name")), "-");
        EXPECT_EQ(text("Style_Name")->getLoc(), QK_Horoscope::getLocalisationId(EHoroscope(2))) << "the style's id is kept";
        // The picto lives only for this pass of the loop and the card keeps a pointer to it, so
        // the card has to let go before the pass ends.
        m_card->hideDancerCard(1);
    }
}

TEST_F(DancerCard, ButtonsByWhoIsShownAndWhere)
{
    struct Case
    {
        const char* who;
        int local, isFriend;
        QK_GVX_PlayerPicto_State state;
        QK_GVX_WorldMapType type;
        // These ids do double duty: a non-zero one is the expected text and also means that the
        // button must appear, play its display label and become enabled.
        u32 left, right; // the button's text id, 0 when it stays off
        const char* count; // "ONE_BTN", "TWO_BTN" or ""
        bool offline;
    };
    const Case cases[] = {
            {"a stranger: add and join", 0, 0, QK_GVX_PlayerPicto_Online, QK_GVX_WorldMap_Classic, Card::LOCID_FRIENDS_ADD,
             Card::LOCID_FRIENDS_JOIN, "TWO_BTN", false},
            {"oneself: create, no add", 1, 0, QK_GVX_PlayerPicto_Online, QK_GVX_WorldMap_Classic, 0,
             Card::LOCID_FRIENDS_CREATE, "ONE_BTN", false},
            {"a friend: join only", 0, 1, QK_GVX_PlayerPicto_FriendOnline, QK_GVX_WorldMap_Friends, 0,
             Card::LOCID_FRIENDS_JOIN, "ONE_BTN", false},
            {"a friend away: the mark, no button", 0, 1, QK_GVX_PlayerPicto_FriendOffline, QK_GVX_WorldMap_Friends, 0,
             0, "", true},
            {"a dancer in the pause: add only", 0, 0, QK_GVX_PlayerPicto_Pause, QK_GVX_WorldMap_Pause,
             Card::LOCID_FRIENDS_ADD, 0, "ONE_BTN", false},
            {"the session recap: none", 0, 0, QK_GVX_PlayerPicto_Recap, QK_GVX_WorldMap_RecapSession, 0, 0, "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.who);
        // Clears the ids left by the previous row. Otherwise the stranger's "add" text could still
        // be in the left box when the next row expects 0 there.
        for (QK_UIWidgetGroupMenu* button : {m_left, m_right})
            button->GetUITextBox(String8("Basic_text"))->setLoc(LocalisationId());
        QK_GVX_PlayerPicto picto;
        picto.m_isLocal = c.local;
        picto.m_isFriend = c.isFriend;
        picto.m_currentState = c.state;
        // Drops the labels asked for so far, so that the list taken after the display holds only
        // what this display asked for.
        labels();
        m_card->displayDancerCard(&picto, c.type);
        const std::vector<std::string> played = labels();
        EXPECT_EQ(locOf(buttonText(m_left)), c.left);
        EXPECT_EQ(locOf(buttonText(m_right)), c.right);
        EXPECT_EQ(has(played, "BTN_LEFT_DISPLAY"), c.left != 0);
        EXPECT_EQ(has(played, "BTN_RIGHT_DISPLAY"), c.right != 0);
        // At most one of the two layout labels is asked for. A row with an empty count, such as
        // the friend who is away, must ask for neither.
        EXPECT_EQ(has(played, "ONE_BTN"), std::string(c.count) == "ONE_BTN");
        EXPECT_EQ(has(played, "TWO_BTN"), std::string(c.count) == "TWO_BTN");
        EXPECT_EQ(m_card->m_offlineFlagDisplayed, c.offline ? 1 : 0);
        EXPECT_FALSE(m_left->isEnabled() || m_right->isEnabled()) << "not before their appearance has played";
        // Displaying the card only starts the buttons' appearance; Update() is what enables them.
        // One update is enough here, since this fixture gives the buttons no tapes to wait for.
        m_card->Update(1.0f / 60);
        EXPECT_EQ(m_left->isEnabled(), c.left != 0);
        EXPECT_EQ(m_right->isEnabled(), c.right != 0);
        m_card->hideDancerCard(0);
        const std::vector<std::string> hidden = labels();
        EXPECT_FALSE(m_left->isEnabled() || m_right->isEnabled());
        // The label that hides the offline mark is asked for only if the mark was up, so it
        // depends on m_offlineFlagDisplayed as it stood before the hide, which then sets it back
        // to 0.
        EXPECT_EQ(has(hidden, "HIDE_OFFLINE"), c.offline);
        EXPECT_EQ(m_card->m_offlineFlagDisplayed, 0);
    }
}

TEST_F(DancerCard, AClipOnlyOnceItsRequestIsSettledAndItsAddressPasses)
{
    // Nothing hands this collection to the card, yet the view counter checked below is read from
    // it, so it has to be alive before the first card is shown.
    QK_TrackingTagsCollection tags;
    struct Case
    {
        DancercardVideo_RequestState request;
        const char* url;
        bool video;
    };
    // Both "done" and "none" count as settled, while "pending" and "init" hold back even a good
    // address. A settled request is not enough either: the empty and the plain http addresses
    // still give a card without video.
    const Case cases[] = {
            {DancercardVideo_RequestState_done, "https://clips.test/a.mp4", true},
            {DancercardVideo_RequestState_none, "https://clips.test/a.mp4", true},
            {DancercardVideo_RequestState_pending, "https://clips.test/a.mp4", false},
            {DancercardVideo_RequestState_init, "https://clips.test/a.mp4", false},
            {DancercardVideo_RequestState_done, "", false},
            {DancercardVideo_RequestState_done, "http://clips.test/a.mp4", false},
    };
    // Runs across all the rows, as the tag does: the first two rows bring it to 1 and then 2, and
    // the four without a clip must leave it at 2.
    s32 views = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.url) + " request " + std::to_string(c.request));
        QK_GVX_PlayerPicto picto;
        picto.m_dancercardVideo_RequestState = c.request;
        picto.m_dancerCardVideoURL = String8(c.url);
        labels();
        m_card->displayDancerCard(&picto, QK_GVX_WorldMap_Classic);
        const std::vector<std::string> played = labels();
        EXPECT_EQ(m_card->m_IsStreamingVideo, c.video ? 1 : 0);
        EXPECT_TRUE(has(played, "FROM_PICTO"));
        EXPECT_EQ(has(played, "WITH_VIDEO"), c.video);
        EXPECT_EQ(has(played, "WITHOUT_VIDEO"), !c.video);
        // The area that reacts to the cursor follows the layout. A clip makes it 150 higher and
        // moves its centre offset from -10 to -40, while the width stays the same.
        EXPECT_FLOAT_EQ(m_card->m_collisionBox.m_height, c.video ? 350.0f : 200.0f);
        EXPECT_FLOAT_EQ(m_card->m_collisionBox.m_width, 400.0f);
        EXPECT_FLOAT_EQ(m_card->m_collisionBox.m_centerOffsetY, c.video ? -40.0f : -10.0f);
        views += c.video ? 1 : 0;
        EXPECT_EQ(tags.tagPlayerRecap.m_NBADVIEW->getValue(), views) << "a view counted per clip shown";
        // The card turns the general "EXIT_FORWARD" into the label that fits its layout. The list
        // was emptied just before, so the first entry is the result of this call.
        m_card->playUITapeLabel(String8("EXIT_FORWARD"), false);
        EXPECT_EQ(labels().front(), c.video ? "EXIT_VIDEO" : "EXIT_NOVIDEO");
        m_card->hideDancerCard(1);
        EXPECT_EQ(m_card->m_IsStreamingVideo, 0);
    }
    // The last hide may have left labels behind; they are dropped so that an empty list can only
    // come from the exit call.
    labels();
    m_card->playUITapeLabel(String8("EXIT_FORWARD"), false);
    EXPECT_TRUE(labels().empty()) << "an empty card leaves without a label";
}

// A flag on its way, as the menu assets hand a request back.
class PendingCardFlag : public QK_MenuAsset
{
public:
    PendingCardFlag() : QK_MenuAsset(MenuAssetType_Flag, nullptr, StringID(), MenuAssetMode_NA) {}
    // Accepts the request without loading anything, so the asset stays pending for as long as the
    // test needs it.
    bool init(const MenuAssetDesc&) override { return true; }
};

// Each card asks for a picto's flag once, holds it while the picto is on
// show, and lets it go with the picto; a notice of another asset is no news.
TEST_F(DancerCard, TheFlagIsHeldWhileItsPictoIsShown)
{
    QK_GVX_PlayerPicto picto;
    m_card->displayDancerCard(&picto, QK_GVX_WorldMap_Classic);
    PendingCardFlag flag, other;
    // The asset is planted straight into the card's handle. If showing the same picto again made a
    // new request, this pointer would be replaced and the next check would fail.
    m_card->m_flag.m_asset = &flag;
    m_card->displayDancerCard(&picto, QK_GVX_WorldMap_Classic);
    EXPECT_EQ(m_card->m_flag.m_asset, &flag) << "the same picto again asks nothing";
    // Neither notice may settle the handle: the first is about an asset the card does not hold,
    // and the second is about its own flag, which is still not ready.
    m_card->assetNotify(&other);
    m_card->assetNotify(&flag);
    EXPECT_TRUE(m_card->m_flag.isPending()) << "not ready yet";
    m_card->hideDancerCard(0);
    EXPECT_EQ(m_card->m_flag.m_asset, nullptr);

    // The score card goes through the same steps with the same flag. These actors are declared
    // last and so are destroyed first, while the picto and the flag they were given still exist.
    QKGvxTest::WidgetActors actors;
    ScoreCard* score = actors.add<ScoreCard>();
    score->displayDancerCard(&picto, nullptr);
    score->m_flag.m_asset = &flag;
    score->displayDancerCard(&picto, nullptr);
    EXPECT_EQ(score->m_flag.m_asset, &flag);
    score->hideDancerCard();
    EXPECT_EQ(score->m_flag.m_asset, nullptr);
}

// Without elements, buttons, avatar anchor, video or picto widget, the card
// shows and hides all the same.
TEST(GvxDancerCardBare, MissingChildrenAreTolerated)
{
    QKGvxTest::WidgetActors actors;
    Card* card = actors.add<Card>();
    ScoreCard* score = actors.add<ScoreCard>();
    // The casts give both cards their common base type, which the braced list needs to deduce a
    // single element type.
    for (QK_UIWidgetGroupMenu* widget : {static_cast<QK_UIWidgetGroupMenu*>(card), static_cast<QK_UIWidgetGroupMenu*>(score)})
    {
        widget->initializeStates();
        widget->onElementsReady();
    }
    QK_GVX_PlayerPicto picto;
    // A settled request with an address takes the card as far as its clip decision, although it
    // has no video child to play one.
    picto.m_dancercardVideo_RequestState = DancercardVideo_RequestState_done;
    picto.m_dancerCardVideoURL = String8("https://clips.test/a.mp4");
    card->displayDancerCard(&picto, QK_GVX_WorldMap_Classic);
    EXPECT_TRUE(card->isDisplayed());
    EXPECT_EQ(card->getLeftButton(), nullptr);
    EXPECT_FALSE(card->hasCursorOver(0));
    card->Update(1.0f / 60);
    card->hideDancerCard(1);
    EXPECT_FALSE(card->isDisplayed());
    score->autoDisplayDancerCard(&picto, nullptr);
    // With no tapes to wait for, the automatic card has to get through all its stages, from
    // appearing to letting the picto go, within these ten updates.
    for (int i = 0; i < 10; ++i)
        score->Update(1.0f / 60);
    EXPECT_EQ(score->getCurrentPlayerPicto(), nullptr) << "the automatic card has come and gone";
}

// The score card with its texts and its tapes: a label plays until the
// test ends it.
class DancerCardScore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card = m_actors.add<ScoreCard>();
        m_card->initializeStates();
        for (const char* flag : {"QKName", "ScoreNumber", "LevelNumber", "Level", "Score"})
            m_actors.addText(*m_card, flag);
        m_actors.addTapes(*m_card, {"Init", "Appear", "Stand", "Disappear"});
        m_card->m_allElementsReady = true;
        m_card->onElementsReady();
        // A card whose "Disappear" is still playing puts off the next dancer. Ending both labels
        // here lets the first displayDancerCard() of each test take effect at once.
        for (const char* label : {"Init", "Disappear"})
            QKGvxTest::WidgetActors::endLabel(*m_card, label);
    }
    void TearDown() override { m_actors.clear(); }
    std::string text(const char* flag) const { return textOf(m_card->GetUITextBox(String8(flag))); }
    u32 loc(const char* flag) const { return locOf(m_card->GetUITextBox(String8(flag))); }
    bool playing(const char* label) const { return m_card->isPlayingUITapeLabel(String8(label)); }
    // The level is what the dancer has now, and previousLevel is what the automatic card shows
    // until its count is over. It can stay 0 for cards shown by hand, which go straight to the
    // current level.
    static QK_GVX_PlayerPicto dancer(const char* name, u32 score, u32 level, u32 previousLevel = 0)
    {
        QK_GVX_PlayerPicto picto;
        picto.m_playerName = String8(name);
        picto.m_playerScore = score;
        picto.m_playerGlobalRank = level;
        picto.m_playerGlobalRankDisplayed = previousLevel;
        return picto;
    }

    QKGvxTest::WidgetActors m_actors;
    ScoreCard* m_card = nullptr;
};

TEST_F(DancerCardScore, NameScoreAndLevel)
{
    // The two captions are already in place before any dancer is shown, so they come from the
    // setup and not from displayDancerCard().
    EXPECT_EQ(loc("Level"), ScoreCard::LOCID_GVX_ONLINELEVEL_LABEL);
    EXPECT_EQ(loc("Score"), ScoreCard::LOCID_SCORE_LABEL);
    struct Case
    {
        u32 level;
        const char* shown;
        u32 loc;
    };
    // Unlike the big card, the score card does not pad: 7 reads "7". The limit is the same, with
    // 999 as the last number and the text id from 1000 on.
    const Case cases[] = {{999, "999", 0}, {7, "7", 0}, {1000, "", ScoreCard::LOCID_ONLINESCORE_MAX}};
    for (const Case& c : cases)
    {
        QK_GVX_PlayerPicto picto = dancer("Ann", 6000, c.level);
        m_card->displayDancerCard(&picto, nullptr);
        // Stops the test here if the card has put the dancer off, since the checks below would
        // then read the previous dancer's texts.
        ASSERT_EQ(m_card->getCurrentPlayerPicto(), &picto) << c.level;
        EXPECT_EQ(text("QKName"), "Ann");
        EXPECT_EQ(text("ScoreNumber"), "6000");
        EXPECT_EQ(loc("LevelNumber"), c.loc) << c.level;
        if (!c.loc)
        {
            EXPECT_EQ(text("LevelNumber"), c.shown) << c.level;
        }
        EXPECT_EQ(m_card->getAnimationStatus(), QK_GVX_DancerCardScore_Anim_None) << "shown by hand, it stays";
        m_card->hideDancerCard();
        // Without this the leaving tape would still play and the next row's dancer would have to
        // wait for an update.
        QKGvxTest::WidgetActors::endLabel(*m_card, "Disappear");
    }
}

TEST_F(DancerCardScore, TheAutomaticCardCountsThenLeavesAndFreesTheSelection)
{
    // The count alone: from 0 to 10000 at 60 updates a second.
    QK_GVX_PlayerPicto big = dancer("Big", 10000, 12);
    m_card->displayDancerCard(&big, nullptr);
    // A card shown by hand starts with the full score, so the displayed value is put back to 0 to
    // give increaseScore() something to count.
    m_card->m_playerScoreDisplayed = 0.0f;
    // Starts at 1 because the call that returns true ends the loop without being counted in its
    // body. The limit of 100 ends the loop if the count never arrives.
    int updates = 1;
    while (!m_card->increaseScore(1.0f / 60) && updates < 100)
        ++updates;
    // Each update adds a fifth of the displayed score and a steady part of a little over 41,
    // giving roughly 41, 91 and 151 at first. After 21 updates it is still short of 10000, and the
    // 22nd passes it.
    EXPECT_EQ(updates, 22) << "a fifth more each update soon outruns the steady part";
    m_card->hideDancerCard();
    QKGvxTest::WidgetActors::endLabel(*m_card, "Disappear");

    // The whole show, on the selection of a picto layer.
    QK_GVX_PlayerPictoComponent pictos;
    // The picto belongs to the layer, and the next line overwrites its whole content with the
    // dancer's. The layer goes to the card as well, so that the card can clear the selection when
    // it leaves.
    QK_GVX_PlayerPicto* mine = pictos.addPlayerPicto();
    *mine = dancer("Me", 3000, 506, 500);
    pictos.setCurrentPlayerPicto(mine);
    m_card->autoDisplayDancerCard(mine, &pictos);
    EXPECT_EQ(text("ScoreNumber"), "0");
    EXPECT_EQ(text("LevelNumber"), "500") << "the level before the song";
    EXPECT_EQ(m_card->getAnimationStatus(), QK_GVX_DancerCardScore_Anim_Appear);
    // The stage is held by the tape and not by time: updates change nothing until "Appear" has
    // ended.
    m_card->Update(1.0f / 60);
    EXPECT_EQ(m_card->getAnimationStatus(), QK_GVX_DancerCardScore_Anim_Appear) << "while it appears";
    QKGvxTest::WidgetActors::endLabel(*m_card, "Appear");
    // This update only changes the stage and starts "Stand"; counting begins with the next one,
    // which is why the score then reads 41, a single step from 0.
    m_card->Update(1.0f / 60);
    EXPECT_TRUE(playing("Stand"));
    EXPECT_EQ(m_card->getAnimationStatus(), QK_GVX_DancerCardScore_Anim_Score);
    m_card->Update(1.0f / 60);
    EXPECT_EQ(text("ScoreNumber"), "41");
    // Ends as soon as the stage changes, with 40 updates as the limit. The final text is exactly
    // 3000, so the last step is cut at the target and does not overshoot.
    for (int i = 0; i < 40 && m_card->getAnimationStatus() == QK_GVX_DancerCardScore_Anim_Score; ++i)
        m_card->Update(1.0f / 60);
    EXPECT_EQ(text("ScoreNumber"), "3000");
    // The new level replaces the old one only in the update after the count has finished, and the
    // same update moves the card on to its leaving stage.
    m_card->Update(1.0f / 60);
    EXPECT_EQ(text("LevelNumber"), "506");
    EXPECT_EQ(m_card->getAnimationStatus(), QK_GVX_DancerCardScore_Anim_Disappear);
    m_card->Update(1.0f / 60);
    EXPECT_EQ(m_card->getCurrentPlayerPicto(), mine) << "it stands while \"Stand\" plays";
    QKGvxTest::WidgetActors::endLabel(*m_card, "Stand");
    m_card->Update(1.0f / 60);
    EXPECT_EQ(m_card->getCurrentPlayerPicto(), nullptr);
    EXPECT_TRUE(playing("Disappear"));
    EXPECT_EQ(pictos.getCurrentPlayerPicto(), nullptr) << "the layer's selection goes with the card";
}

TEST_F(DancerCardScore, ANewDancerWaitsForTheLeavingCard)
{
    QK_GVX_PlayerPicto ann = dancer("Ann", 6000, 506), bob = dancer("Bob", 4000, 12);
    m_card->displayDancerCard(&ann, nullptr);
    // Asking for Bob while Ann is shown starts her "Disappear" and only remembers him. Her texts
    // stay until the tape has ended and an update has run, so the names never change on a visible
    // card.
    m_card->displayDancerCard(&bob, nullptr);
    EXPECT_EQ(m_card->getAnimationStatus(), QK_GVX_DancerCardScore_Anim_Switch);
    EXPECT_TRUE(playing("Disappear"));
    m_card->Update(1.0f / 60);
    EXPECT_EQ(text("QKName"), "Ann") << "not while the old card leaves";
    QKGvxTest::WidgetActors::endLabel(*m_card, "Disappear");
    m_card->Update(1.0f / 60);
    EXPECT_EQ(m_card->getCurrentPlayerPicto(), &bob);
    EXPECT_EQ(text("QKName"), "Bob");
    EXPECT_EQ(text("ScoreNumber"), "4000");

    // Asked while the card is gone but its "Disappear" still plays.
    m_card->hideDancerCard();
    // No card is current any more, but the tape still plays, so this request is also put off and
    // needs both the end of the label and an update.
    m_card->displayDancerCard(&ann, nullptr);
    EXPECT_EQ(m_card->getCurrentPlayerPicto(), nullptr);
    QKGvxTest::WidgetActors::endLabel(*m_card, "Disappear");
    m_card->Update(1.0f / 60);
    EXPECT_EQ(m_card->getCurrentPlayerPicto(), &ann);
}

// The layer opens the score card for the selection on the world ranking
// only, automatically for the local dancer once the first picto stands.
TEST_F(DancerCardScore, ThePictoLayerDrivesTheScoreCard)
{
    Card big;
    QK_GVX_PlayerPictoComponent pictos;
    // The layer reaches both cards through these pointers, and the test sets them itself. The big
    // card has no actor or children here, which is enough to see whether it is displayed and for
    // whom.
    pictos.m_dancerCardScoreComponent = m_card;
    pictos.m_dancerCardComponent = &big;
    QK_GVX_PlayerPicto* a = pictos.addPlayerPicto();
    *a = dancer("Ann", 6000, 506);
    QK_GVX_PlayerPicto* free = pictos.addPlayerPicto();
    free->m_currentState = QK_GVX_PlayerPicto_FreeSlot;

    pictos.setWorldMapType(QK_GVX_WorldMap_Classic);
    // This only names the next selection; Update() makes it current and then opens or closes the
    // score card.
    pictos.setNextCurrentPlayerPicto(a);
    pictos.Update(1.0f / 60);
    EXPECT_EQ(m_card->getCurrentPlayerPicto(), nullptr) << "no score card on the club's map";

    pictos.setWorldMapType(QK_GVX_WorldMap_RecapWorld);
    pictos.displayDancerCard(1, 1);
    EXPECT_FALSE(pictos.isDancerCardDisplayed()) << "no big card on the world ranking";
    // The same picto is already selected from the previous map. Going through null first makes
    // choosing it again a real change of selection.
    pictos.setNextCurrentPlayerPicto(nullptr);
    pictos.Update(1.0f / 60);
    pictos.setNextCurrentPlayerPicto(a);
    pictos.Update(1.0f / 60);
    EXPECT_EQ(m_card->getCurrentPlayerPicto(), a);
    EXPECT_EQ(text("QKName"), "Ann");
    pictos.setNextCurrentPlayerPicto(free);
    pictos.Update(1.0f / 60);
    EXPECT_EQ(m_card->getCurrentPlayerPicto(), nullptr) << "a free slot has no card";

    pictos.setWorldMapType(QK_GVX_WorldMap_Friends);
    // Sets the selection directly, without waiting for an update, so the big card can be opened
    // for it in the next call.
    pictos.setCurrentPlayerPicto(a);
    pictos.displayDancerCard(1, 0);
    EXPECT_TRUE(pictos.isDancerCardDisplayed());
    EXPECT_EQ(big.getCurrentPlayerPicto(), a);
    pictos.HidePlayerPictos();
    EXPECT_FALSE(big.isDisplayed()) << "the cards let go before the pictos do";
}

// The cooker's text and the game's reader agree on the score card's offset.
TEST(GvxDancerCardCook, TheScoreCardsOffsetReadsBack)
{
    ObjectFactory factory("CardTemplates");
    factory.RegisterObject<QK_GVX_DancerCardComponent_Template>();
    factory.RegisterObject<QK_GVX_DancerCardScoreComponent_Template>();
    std::string error;
    // The text is cooked to the binary form and read back in one go, so a disagreement between
    // writer and reader over a field's order or size would show in the values below.
    Actor_Template* actor = QANTest::cookAndReadActor("class Actor_Template\n"
                                                      "component QK_GVX_DancerCardScoreComponent_Template offset=30,-120\n"
                                                      "component QK_GVX_DancerCardComponent_Template mode=5\n",
                                                      QANTools::TemplateForm::Binary, factory, error);
    // These two checks must stop the test, because the lines after them dereference the actor and
    // index its components, which keep the order of the text.
    ASSERT_NE(actor, nullptr) << error;
    ASSERT_EQ(actor->m_components.size(), 2u);
    const auto* score = DynamicCast<QK_GVX_DancerCardScoreComponent_Template>(actor->m_components[0]);
    ASSERT_NE(score, nullptr);
    EXPECT_FLOAT_EQ(score->m_offset.m_x, 30.0f);
    EXPECT_FLOAT_EQ(score->m_offset.m_y, -120.0f);
    const auto* card = DynamicCast<QK_GVX_DancerCardComponent_Template>(actor->m_components[1]);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->m_modeType, UIWIDGETGROUP_TYPE_GVX);
    // The actor read back belongs to the test, which has to destroy it once the last component has
    // been looked at.
    TemplateDatabase::destroyTemplate(actor);
    std::vector<u8> bytes;
    // An offset needs both numbers. With only "30" the cooker reports failure and does not fill in
    // the missing half.
    EXPECT_FALSE(QANTools::cookTemplate("class Actor_Template\ncomponent QK_GVX_DancerCardScoreComponent_Template "
                                        "offset=30\n",
                                        QANTools::TemplateForm::Binary, bytes, error));
}

} // namespace GvxDancerCardTestImpl
