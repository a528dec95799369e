// The workout's pages on bare actors (no tape case: a label played as a
// transition is over at once): the "next" buttons that follow the module,
// the results page's panels, texts, buttons and its going on by itself, the
// playlist's covers, labels and previews, and the main menu's button.

#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Events/QK_UIMenuChoiceEvents.h"
#include "QK/gameplay/GameModes/GameMode_Sweat/QK_GameModuleEvent_Sweat.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/Managers/QK_UIMenuMusicManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "QK/gameplay/components/UI/QK_PlayerRecapComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Sweat.h"
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Playlist.h"
#include "QK/gameplay/components/UI/QK_UIPage_Sweat_Recap.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "RecapTestSupport.h"
#include "core/archive/ArchiveMemory.h"
#include "engine/events/Event.h"
#include "engine/localisation/LocalisationManager.h"
#include "engine/localisation/LocalisationTemplate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

// What the module manager broadcasts: validated connections and chosen covers.
class SweatPagesHeard : public IEventListener
{
public:
    // Turns each event into one line of text, in order of arrival, so that a test can compare the
    // whole log at once. Events of other types leave no trace. The module is written as its
    // number, as in "cover Song4 module 8".
    void onEvent(Event* event) override
    {
        if (const auto* validated = DynamicCast<QK_UIEventWidgetValidated>(event))
            m_log.push_back("validated " + std::string(validated->m_connectionToActivate.cStr()));
        else if (const auto* cover = DynamicCast<QK_UIEventCoverSelected>(event))
            m_log.push_back("cover " + std::string(cover->m_songName.cStr()) + " module " +
                            std::to_string(int(cover->m_gameModule)));
    }
    String8 getListenerName() const override { return String8("SweatPagesHeard"); }
    std::vector<std::string> m_log;
};

// Holds the managers the pages work with, and the song templates and components that the database
// refers to. Pages are added by each test, as no two of them need the same children.
class SweatPagesTest : public QKTest::RecapWidgetFixture
{
protected:
    void SetUp() override
    {
        RecapWidgetFixture::SetUp();
        Localisation_Template texts;
        auto& en = texts.m_mapDataTextByLanguages[QAN_LANGUAGE_ENGLISH];
        // The results page builds its next line from these: "Next" becomes "Next: Song4", while
        // "Last song" stands alone.
        en[LocalisationId{7036}].m_text = "Next";
        en[LocalisationId{10013}].m_text = "Last song";
        ArchiveMemory out;
        texts.serialize(out);
        ASSERT_TRUE(m_localisation.loadFromMemory(out.getData(), out.getSize(), QAN_LANGUAGE_ENGLISH,
                                                  QAN_LANGUAGE_ENGLISH, 0));
        QK_GameModulesManager::create();
        QK_SweatManager::create();
        QK_SongDatabase::create();
        m_game = std::make_unique<QK_GameManager>();
        m_sweat = QK_SweatManager::getptr();
        // The listener is registered for these two event types only. It is a member of the
        // fixture, so the teardown has to unregister it before it goes.
        for (u32 crc : {QK_UIEventWidgetValidated::GetClassCRCStatic(), QK_UIEventCoverSelected::GetClassCRCStatic()})
            QK_GameModulesManager::getptr()->registerEvent(crc, &m_heard);
    }
    void TearDown() override
    {
        // The order matters: the listener leaves while the modules manager still exists, the
        // actors go while the managers they use still stand, and the songs are unregistered before
        // the database is destroyed.
        QK_GameModulesManager::getptr()->unregisterListener(&m_heard);
        m_actors.clear();
        for (auto& c : m_components)
            QK_SongDatabase::getptr()->unregisterSongDesc(c.get());
        m_game.reset();
        QK_SongDatabase::destroy();
        QK_SweatManager::destroy();
        QK_GameModulesManager::destroy();
        RecapWidgetFixture::TearDown();
    }
    // A classic song of the catalogue whose map name is its title.
    QK_SongDatabaseEntry* song(const char* title, const char* artist = "Artist")
    {
        // The programmes of several cases use the same titles, so a song already registered is
        // returned and not registered twice.
        if (QK_SongDatabaseEntry* known =
                    QK_SongDatabase::getptr()->getSongEntry(String8(title), SongGameMode_Max, SongVersion_Any))
            return known;
        // The templates are held by pointer, so their addresses stay the same when the vector
        // grows; the component below keeps using this one.
        auto& t = m_templates.emplace_back(std::make_unique<QK_SongDescTemplate>());
        t->m_mapName = title;
        t->m_title = title;
        t->m_artist = artist;
        t->m_QKVersion = 5;
        QK_SongDescTemplate::GameModeDesc d;
        d.m_mode = SongGameMode_Classic;
        t->m_gameModes.push_back(d);
        // Called once all the fields are filled, and before a component is given the template.
        t->onTemplateLoaded(0);
        auto& c = m_components.emplace_back(std::make_unique<QK_SongDescComponent>());
        c->setTemplate(t.get());
        EXPECT_TRUE(QK_SongDatabase::getptr()->registerSongDesc(c.get(), 1)) << title;
        return QK_SongDatabase::getptr()->getSongEntry(String8(title), SongGameMode_Max, SongVersion_Any);
    }
    // A programme of `count` songs "Song1".."SongN", at entry `index`.
    void programme(u32 count, u32 index)
    {
        m_sweat->playlistReset();
        for (u32 i = 1; i <= count; ++i)
            m_sweat->getPlaylist().addSong(song(("Song" + std::to_string(i)).c_str()), SongGameMode_Classic);
        m_sweat->selectPlaylistSongCount(count);
        m_sweat->playlistBegin();
        for (u32 i = 0; i < index; ++i)
            m_sweat->playlistNext();
        // Free mode is switched off here, so a test that wants it has to switch it on after this
        // call.
        m_sweat->setFreeMode(false);
        m_sweat->setActive(true);
    }
    // Replaces the list of players. Those in `ids` are in the game; `standing` is connected but
    // not dancing, and so must not get a panel on the results page.
    void dancers(const std::vector<QK_PlayerId>& ids, QK_PlayerId standing = PLAYER_NONE)
    {
        m_game->getPlayerVector().clear();
        for (QK_PlayerId id : ids)
        {
            QK_Player p(id, COACH_NONE, u64(id), false);
            p.m_state = QK_Player::PLAYER_INGAME;
            m_game->connectPlayer(p);
        }
        if (standing != PLAYER_NONE)
            m_game->connectPlayer(QK_Player(standing, COACH_NONE, u64(standing), false));
    }
    std::string text(const char* name)
    {
        for (auto& a : m_actors)
            if (a->getUserFriendly() == String8(name))
                if (const UITextBox* box = a->GetComponent<UITextBox>())
                    return box->getText().cStr();
        return "<none>";
    }
    // The results page with its four texts, four panels and its button.
    QK_UIPage_Sweat_Recap* recapPage()
    {
        auto* page = new (MemoryId::mId_Gameplay) QK_UIPage_Sweat_Recap();
        Actor& actor = addActor("UI_Sweat_Recap", page);
        for (const char* name : {"displayEnergy", "displayProg", "displayNext", "displayTime"})
            addActor(name, new (MemoryId::mId_Serialization) UITextBox(), &actor);
        for (const char* name : QK_UIPage_Sweat_Recap::s_panelNames)
            addGroup<QK_PlayerRecapComponent>(name, &actor);
        m_button = addGroup<QK_UIWidgetGroupMenu_ChangePage>("next", &actor);
        m_button->setTag(StringID("next"));
        m_button->onActorLoaded(HotReloadType(0));
        return page;
    }

    LocalisationManager m_localisation;
    std::unique_ptr<QK_GameManager> m_game;
    QK_SweatManager* m_sweat = nullptr;
    SweatPagesHeard m_heard;
    // Set by recapPage() and null in the tests that do not call it.
    QK_UIWidgetGroupMenu_ChangePage* m_button = nullptr;
    // Declared before the components so that the templates are destroyed after the components that
    // use them.
    std::vector<std::unique_ptr<QK_SongDescTemplate>> m_templates;
    std::vector<std::unique_ptr<QK_SongDescComponent>> m_components;
};

TEST_F(SweatPagesTest, NextButtonsFollowTheModuleAndStartOverFromEnabled)
{
    auto* page = new (MemoryId::mId_Gameplay) QK_UIPage_Sweat_Base();
    Actor& actor = addActor("UI_Sweat_Program", page);
    auto* next = addGroup<QK_UIWidgetGroupMenu_ChangePage>("start", &actor);
    auto* other = addGroup<QK_UIWidgetGroupMenu_ChangePage>("back", &actor);
    // The page knows its next button by this tag and not by the actor's name, which is "start"
    // here. The other button has no such tag and must stay enabled throughout.
    next->setTag(StringID("next"));
    next->onActorLoaded(HotReloadType(0));
    other->onActorLoaded(HotReloadType(0));
    next->changeState(ST_Highlighted);
    // Enabled, disabled and enabled again, so that the button is also seen coming back from
    // Disabled and not only from its first look.
    for (s32 ready : {1, 0, 1})
    {
        SCOPED_TRACE(ready);
        QK_GameModuleEvent_Sweat_NextIsReady event(ready);
        page->onEvent(&event);
        EXPECT_EQ(page->m_nextButtonEnable, ready);
        EXPECT_EQ(next->isEnabled(), ready != 0);
        // Its look starts over (first from Highlighted): enabled, it rests on Enabled.
        EXPECT_EQ(next->getCurrentState()->m_ID, ready ? ST_Enabled : ST_Disabled);
        EXPECT_TRUE(other->isEnabled());
    }
}

TEST_F(SweatPagesTest, RecapPagePanelsTextsAndButtonsByProgramme)
{
    const struct
    {
        const char* what;
        std::vector<QK_PlayerId> dancers;
        bool freeMode;
        u32 size, index;
        const char* enter;
        // The players expected in the panels, in order from the first one; panels beyond the end
        // of this list must be empty.
        std::vector<QK_PlayerId> panels;
        const char* prog;
        const char* next;
        bool goesOn;
        const char* exit;
        u32 music;
    } cases[] = {
            {"players 0 and 2 in a programme of 5 after its third song", {PLAYER_0, PLAYER_2}, false, 5, 2,
             "ENTER_FORWARD_2P", {PLAYER_0, PLAYER_2}, "3 / 5", "Next: Song4", true, "EXIT_FORWARD",
             QK_UIMenuMusicManager::RecapMode_SweatShort},
            {"nobody dancing, the programme's last song", {}, false, 5, 4, "ENTER_FORWARD_1P", {}, "5 / 5",
             "Last song", false, "EXIT_FORWARD", QK_UIMenuMusicManager::RecapMode_SweatShort},
            {"free mode: the count of free songs, no next line", {PLAYER_1}, true, 0, 0, "ENTER_FORWARD_1P",
             {PLAYER_1}, "1", "", false, "EXIT_BACKWARD", QK_UIMenuMusicManager::RecapMode_SweatLong},
    };
    QK_UIPage_Sweat_Recap* page = recapPage();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The count of free songs lives in the sweat manager and would carry over from case to
        // case. With 0 played, the page shows "1" in free mode.
        m_sweat->setFreeSongPlayed(0);
        programme(c.size, c.index);
        // This has to come after programme(), which switches free mode off.
        m_sweat->setFreeMode(c.freeMode);
        // PLAYER_3 is connected in every case without dancing, and is in none of the expected
        // panels.
        dancers(c.dancers, PLAYER_3);
        page->onEnterBegin();
        EXPECT_EQ(page->m_enterAnim, String8(c.enter));
        for (u32 i = 0; i < QK_UIPage_Sweat_Recap::s_maxPanels; ++i)
        {
            const QK_PlayerRecapComponent* panel = page->m_recapPlayer[i];
            // -2 stands for an empty panel, so one comparison covers both the player and the
            // absence of one. Players 0 and 2 take panels 0 and 1: the panels fill up without
            // gaps.
            const QK_PlayerId shown = panel ? panel->m_playerId : QK_PlayerId(-2);
            EXPECT_EQ(shown, i < c.panels.size() ? c.panels[i] : QK_PlayerId(-2)) << i;
        }
        EXPECT_EQ(text("displayProg"), c.prog);
        EXPECT_EQ(text("displayNext"), c.next);
        EXPECT_EQ(text("displayTime"), "0 : 00 : 00");
        // These three go together: while the page will go on by itself, the input is blocked and
        // the button disabled. After the last song and in free mode the player has to press it, so
        // it is enabled at once.
        EXPECT_EQ(page->m_autoContinue, c.goesOn ? 1 : 0);
        EXPECT_EQ(page->m_blockInputs, c.goesOn ? 1 : 0);
        EXPECT_EQ(m_button->getCurrentState()->m_ID, c.goesOn ? ST_Disabled : ST_Enabled);
        EXPECT_STREQ(QK_UIPage_Sweat_Recap::exitAnimFor(m_sweat), c.exit);
        EXPECT_EQ(QK_UIPage_Sweat_Recap::musicModeFor(m_sweat), c.music);
        // The same page is entered again for the next case, so leaving it must drop the panels and
        // the current song; all bits set means no song.
        page->onExitBegin();
        EXPECT_EQ(page->m_recapPlayer[0], nullptr);
        EXPECT_EQ(page->m_curSongID, ~u64(0));
    }
}

TEST_F(SweatPagesTest, RecapPageGoesOnByItselfOnceTheNextSongIsReady)
{
    QK_UIPage_Sweat_Recap* page = recapPage();
    for (bool lastSong : {false, true})
    {
        SCOPED_TRACE(lastSong);
        // Of three songs, index 2 is the last and index 0 has two more to come.
        programme(3, lastSong ? 2 : 0);
        dancers({PLAYER_0});
        page->onEnterBegin();
        page->Update(0.1f);
        EXPECT_TRUE(m_heard.m_log.empty()) << "before the next song is ready";
        QK_GameModuleEvent_Sweat_NextIsReady ready(1);
        page->onEvent(&ready);
        page->Update(0.1f);
        // A second update after the event, so that a page announcing itself on every frame would
        // leave two lines in the log.
        page->Update(0.1f);
        // Once, and only while the programme goes on; the last song waits for the player.
        EXPECT_EQ(m_heard.m_log, lastSong ? std::vector<std::string>{} : std::vector<std::string>{"validated next"});
        // The event enables the button in both cases, including the one where it was disabled on
        // entry.
        EXPECT_EQ(m_button->isEnabled(), true);
        m_heard.m_log.clear();
        page->onExitBegin();
    }
}

TEST_F(SweatPagesTest, PlaylistLabelsAndCoverSlots)
{
    const struct
    {
        u32 wanted;
        const char* enter;
        const char* refresh;
    } labels[] = {{0, "ENTER_X3", "REFRESH_X3"}, {3, "ENTER_X3", "REFRESH_X3"}, {5, "ENTER_X5", "REFRESH"},
                  {6, "ENTER_X6", "REFRESH_X6"}, {8, "ENTER_X8", "REFRESH"}};
    for (const auto& l : labels)
    {
        EXPECT_EQ(QK_UIPage_Sweat_Playlist::enterLabel(l.wanted), String8(l.enter)) << l.wanted;
        EXPECT_EQ(QK_UIPage_Sweat_Playlist::refreshLabel(l.wanted), String8(l.refresh)) << l.wanted;
    }
    const struct
    {
        const char* userData;
        // A slot is a number from 0 to 9; "10" and "-1" fall outside and give ~0u, meaning no
        // slot. Text that is not a number counts as 0, and so does an empty string.
        u32 index;
    } slots[] = {{"3", 3}, {"9", 9}, {"10", ~0u}, {"12", ~0u}, {"-1", ~0u}, {"abc", 0}, {"", 0}};
    for (const auto& s : slots)
        EXPECT_EQ(QK_UIPage_Sweat_Playlist::coverIndex(String8(s.userData)), s.index) << s.userData;
    const struct
    {
        SongGameMode mode;
        // Battle has no module of its own here and goes to the classic one.
        EGameModule module;
    } modules[] = {{SongGameMode_Battle, EGameModule_GP_Classic},
                   {SongGameMode_Classic, EGameModule_GP_Classic},
                   {SongGameMode_Sweat, EGameModule_GP_Sweat},
                   {SongGameMode_Mashup, EGameModule_GP_MashUp},
                   {SongGameMode_OnStage, EGameModule_GP_OSC}};
    for (const auto& m : modules)
        EXPECT_EQ(QK_UIWidgetGroupMenu_CoverSweat::moduleForMode(m.mode), m.module) << int(m.mode);
}

TEST_F(SweatPagesTest, PlaylistShowsItsSongsHoversOncePerMapAndAnnouncesTheChosenSlot)
{
    auto* page = new (MemoryId::mId_Gameplay) QK_UIPage_Sweat_Playlist();
    Actor& actor = addActor("UI_Sweat_Playlist", page);
    for (const char* name : {"UI_TXT_Artist", "ui_txt_songtitle"})
        addActor(name, new (MemoryId::mId_Serialization) UITextBox(), &actor);
    std::vector<QK_UIWidgetGroupMenu_CoverSweat*> covers;
    // The covers share one actor name and are told apart by this data alone. The sixth, "12", lies
    // outside the page's slots and must be left out.
    for (const char* data : {"0", "1", "2", "3", "4", "12"})
    {
        auto* cover = addGroup<QK_UIWidgetGroupMenu_CoverSweat>("cover", &actor);
        cover->setTag(StringID("sweat"));
        cover->m_userData = String8(data);
        covers.push_back(cover);
    }
    programme(5, 0);
    // Set before the page is entered, because entering is what uses up the chosen slot: index 4
    // previews the fifth song and then goes back to ~0u.
    m_sweat->setSwapIndex(4);
    page->onEnterBegin();
    // The chosen slot is shown once more, its song previewed; then no slot is chosen.
    EXPECT_EQ(text("UI_TXT_Artist"), "");
    EXPECT_EQ(page->m_currentEntryPreview, m_sweat->getPlaylistEntry(4));
    EXPECT_EQ(m_sweat->getSwapIndex(), ~0u);
    for (u32 i = 0; i < 5; ++i)
    {
        EXPECT_EQ(page->m_widgetCover[i], covers[i]) << i;
        EXPECT_EQ(covers[i]->m_songName, String8(("Song" + std::to_string(i + 1)).c_str())) << i;
        EXPECT_EQ(covers[i]->m_index, i);
    }
    EXPECT_EQ(covers[5]->m_index, ~0u) << "a slot of 10 or more is not the page's";

    // Slots count from 0, so covers[2] shows "Song3".
    page->onButtonCursorIn(covers[2]->GetActor(), 0);
    EXPECT_EQ(text("ui_txt_songtitle"), "Song3");
    EXPECT_EQ(text("UI_TXT_Artist"), "Artist");
    QK_SongDatabaseEntry* previewed = page->m_currentEntryPreview;
    EXPECT_EQ(previewed, m_sweat->getPlaylistEntry(2));
    // The same map through another entry does not start its preview again.
    m_sweat->getPlaylist().replaceSong(1, m_sweat->getPlaylistEntry(2), SongGameMode_Classic);
    page->onButtonCursorIn(covers[1]->GetActor(), 0);
    EXPECT_EQ(page->m_currentEntryPreview, previewed);
    page->onButtonCursorIn(covers[5]->GetActor(), 0);
    EXPECT_EQ(text("ui_txt_songtitle"), "Song3") << "slot 12 is ignored";
    page->onButtonCursorOut(covers[2]->GetActor(), 0);
    EXPECT_EQ(text("ui_txt_songtitle"), "");

    // A shuffle blocks the input until its tape stops; a second one meanwhile is ignored.
    QK_GameModuleEvent_Sweat_RefreshPlaylist refresh;
    // The running shuffle is set by hand, with the input left open: a second refresh that was not
    // ignored would block it again.
    page->m_shuffleAnimPlaying = 1;
    page->m_blockInputs = 0;
    page->onEvent(&refresh);
    EXPECT_EQ(page->m_blockInputs, 0);
    page->onStop(nullptr);
    EXPECT_EQ(page->m_shuffleAnimPlaying, 0);

    covers[3]->triggerValidate(0);
    // Validating a cover stores its slot for the swap and broadcasts its song. The whole log is
    // compared, so nothing that came earlier in the test may have sent either kind of event.
    EXPECT_EQ(m_sweat->getSwapIndex(), 3u);
    EXPECT_EQ(m_heard.m_log, std::vector<std::string>{"cover Song4 module 8"});
}

TEST_F(SweatPagesTest, ButtonShowsTheFreeWorkoutsHoursAndMinutes)
{
    const struct
    {
        f32 seconds;
        const char* text;
    } cases[] = {{3725.0f, "01 : 02"}, {59.0f, "00 : 00"}, {0.0f, "00 : 00"}, {36000.5f, "10 : 00"}};
    for (const auto& c : cases)
        EXPECT_EQ(QK_UIWidgetGroupMenu_Button_Sweat::durationText(c.seconds), String8(c.text)) << c.seconds;
}

TEST_F(SweatPagesTest, CarouselDefaultHighlightFromTheLastCoverOrTheFirstEnabledOfTheCentre)
{
    auto* page = new (MemoryId::mId_Gameplay) QK_UIPage_CVF_Sweat();
    addActor("UI_Sweat_CVF", page);
    // The carousel's slots are made by hand, each with a button of its own, so that the result can
    // be traced back to a slot by its actor.
    page->m_actorsCarousel.resize(QK_UIPage_CVF_Base::s_slotCount);
    std::vector<QK_UIWidgetGroupMenu_ChangePage*> slots;
    for (u32 s = 0; s < QK_UIPage_CVF_Base::s_slotCount; ++s)
    {
        slots.push_back(addGroup<QK_UIWidgetGroupMenu_ChangePage>("slot"));
        page->m_actorsCarousel[s].m_widgetActor = slots.back()->GetActor();
    }
    // The last cover highlighted is counted within the centre and not over the whole carousel: 2
    // leads to slot 8.
    page->m_lastCoverHighlighted = 2;
    EXPECT_EQ(page->getDefaultHighlighted(), slots[8]->GetActor());
    // With no last cover the search takes the first enabled slot of the centre: 7 is disabled, so
    // 8 is chosen.
    page->m_lastCoverHighlighted = -1;
    slots[7]->setEnable(false);
    EXPECT_EQ(page->getDefaultHighlighted(), slots[8]->GetActor());
    for (u32 s : {8u, 9u})
        slots[s]->setEnable(false);
    // With 7, 8 and 9 disabled the result is null, although slots before them are still enabled:
    // the search does not leave the centre.
    EXPECT_EQ(page->getDefaultHighlighted(), nullptr);
}

} // namespace
