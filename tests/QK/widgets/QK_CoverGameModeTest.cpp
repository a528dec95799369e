// The carousel's game-mode cover: the song it draws for its mode from the
// shared seeder, the mode's name, and what validating it sets before its
// connection; in the fitness free mode battle asks first, on-stage never.
#include "QK/gameplay/Events/QK_UIEventWidgetValidated.h"
#include "QK/gameplay/Managers/GameplayErrorContext.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_GameStatsManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverGameMode.h"
#include "core/math/Seeder.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTestSupport.h"
#include "engine/scene/Scene.h"
#include "engine/trc/TRCMessages.h"
#include "GameplayMessagesSupport.h"
#include "SongCatalogueSupport.h"
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace QK_CoverGameModeTestImpl
{
using namespace QAN;

using Messages = QKTest::GameplayMessages;
using Heard = QKTest::HeardConnections;

// Runs game-mode covers against real managers and a handful of registered songs, so that a test
// sees what binding and validating a cover change. cover() builds one on an actor in m_scene and
// binds its mode, which draws the song; triggerValidate() then acts on the game manager, and
// m_heard collects the connections followed. The shared seeder, the current module and the heard
// connections outlive a single cover, so tests reset the module and the connections before each
// check that depends on them.
class CoverGameMode : public QANTest::ActorFixture
{
protected:
    void SetUp() override
    {
        ActorFixture::SetUp();
        QK_SongDatabase::create();
        QK_GameStatsManager::create();
        QK_SweatManager::create();
        QK_GameModulesManager::create();
        // Registered by address: m_heard has to stay alive until TearDown unregisters it, which
        // happens while the modules manager still exists.
        QK_GameModulesManager::getptr()->registerEvent(QK_UIEventWidgetValidated::GetClassCRCStatic(), &m_heard);
        m_game = std::make_unique<QK_GameManager>();
        // A fixed seed makes the draws repeatable. The draw test predicts its first song with its
        // own Seeder(77u), so both seeds must match and nothing may draw from the shared seeder
        // between here and that test's first cover().
        Seeder::getSharedSeeder() = Seeder(77u);
        add("Stage0", SongGameMode_OnStage);
        add("Stage1", SongGameMode_OnStage);
        add("Stage2", SongGameMode_OnStage);
        add("Mash", SongGameMode_Mashup);
        add("Duel", SongGameMode_Battle);
        // Same mode as Duel but locked, so a battle draw that ignored the status could return it.
        add("LockedDuel", SongGameMode_Battle, SGM_Status_Locked);
    }
    void TearDown() override
    {
        // The scene's list holds raw pointers to the actors, so it is emptied before m_actors lets
        // them go. The covers go before the game manager and the song database, whose entries they
        // point to.
        m_scene.m_ActorsList.clear();
        m_actors.clear();
        m_game.reset();
        QK_GameModulesManager::getptr()->unregisterListener(&m_heard);
        QK_GameModulesManager::destroy();
        QK_SweatManager::destroy();
        QK_GameStatsManager::destroy();
        // The songs were registered with the database, so they are cleared while it still exists.
        m_songs.clear();
        QK_SongDatabase::destroy();
        Seeder::getSharedSeeder() = m_sharedSeeder;
        ActorFixture::TearDown();
    }
    // Gives the song an available classic mode besides the mode under test; status applies to the
    // second mode only. A failed ASSERT leaves this helper but not its caller, so SetUp would
    // carry on with the failure recorded.
    void add(const char* name, SongGameMode mode, SongGameModeStatus status = SGM_Status_Available)
    {
        ASSERT_NE(m_songs.add(name, {{SongGameMode_Classic, SGM_Status_Available}, {mode, status}}), nullptr) << name;
    }
    // Each call makes a new actor and cover, kept in m_actors until TearDown, so earlier covers
    // stay usable. The component is attached and its loading steps run before the mode is bound.
    // Binding comes last and draws the song, which moves the shared seeder on when the mode has
    // songs.
    QK_UIWidgetGroupMenu_CoverGameMode* cover(SongGameMode mode)
    {
        auto* w = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupMenu_CoverGameMode();
        m_actors.push_back(QANTest::newActor("mode"));
        Actor* a = m_actors.back().get();
        a->setScene(&m_scene);
        m_scene.m_ActorsList.push_back(a);
        a->AddComponent(w, 0);
        w->onActorLoaded(HotReloadType_None);
        w->onElementsReady();
        w->setDestination(String8("lobby"));
        w->setAssociatedData(mode);
        return w;
    }
    // A null entry or one without a descriptor gives "-", which matches no registered song, so a
    // missing song shows up as a plain mismatch instead of a crash.
    static std::string mapOf(const QK_SongDatabaseEntry* entry)
    {
        return entry && entry->getDescriptor() ? entry->getDescriptor()->getMapName().cStr() : "-";
    }
    std::string currentSong() const { return mapOf(m_game->getCurrentSongEntry()); }

    Heard m_heard;
    Scene m_scene;
    std::vector<QANTest::ActorPtr> m_actors;
    std::unique_ptr<QK_GameManager> m_game;
    QKTest::SongCatalogue m_songs;
    // Copied when the fixture is constructed, before SetUp reseeds the shared seeder, so TearDown
    // can hand later tests the state it had.
    Seeder m_sharedSeeder = Seeder::getSharedSeeder();
};

TEST_F(CoverGameMode, TablesOfModeFlagsModulesAndNames)
{
    struct Case
    {
        SongGameMode mode;
        u32 flags;
        EGameModule module;
        u32 name;
    };
    // The last two modes are ones no cover offers: they give no flags and EGameModule_Max, yet
    // still have a name.
    for (const Case& c : {Case{SongGameMode_OnStage, 0x20, EGameModule_GP_OSC, 8607},
                          Case{SongGameMode_Battle, 0x10, EGameModule_GP_Battle, 8611},
                          Case{SongGameMode_Mashup, 0x02, EGameModule_GP_MashUp, 8605},
                          Case{SongGameMode_PartyMaster, 0x04, EGameModule_GP_PartyMaster, 8608},
                          Case{SongGameMode_Classic, 0, EGameModule_Max, 8606},
                          Case{SongGameMode_Sweat, 0, EGameModule_Max, 8609}})
    {
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(QK_UIWidgetGroupMenu_CoverGameMode::modeFlags(c.mode), c.flags);
        EXPECT_EQ(QK_UIWidgetGroupMenu_CoverGameMode::moduleFor(c.mode), c.module);
        EXPECT_EQ(getSongGameModeLocale(c.mode, 0, 0).value, c.name);
    }
}

// The names of a mode with its variants (the last variant flag set wins)
// and of a difficulty, as the covers and the leaderboard show them.
TEST_F(CoverGameMode, ModeVariantAndDifficultyNames)
{
    struct Mode
    {
        SongGameMode mode;
        u32 flags;
        int difficulty;
        u32 name;
    };
    // Flags 1 | 2 | 4 give 10016, the name of 4 alone, and 15 gives 10015, the name of 8 alone.
    // Difficulty matters for flag 1 of the classic mode, 8610 becoming 8612 at 4, but no longer
    // once a later flag wins. Mashup has its own name for flag 1 and falls back to 8605 for flag
    // 2.
    for (const Mode& c : {Mode{SongGameMode_Classic, 0, 2, 8606}, Mode{SongGameMode_Classic, 1, 2, 8610},
                          Mode{SongGameMode_Classic, 1, 4, 8612}, Mode{SongGameMode_Classic, 2, 2, 10014},
                          Mode{SongGameMode_Classic, 4, 2, 10016}, Mode{SongGameMode_Classic, 8, 2, 10015},
                          Mode{SongGameMode_Classic, 1 | 2 | 4, 4, 10016}, Mode{SongGameMode_Classic, 15, 2, 10015},
                          Mode{SongGameMode_Mashup, 1, 2, 9994}, Mode{SongGameMode_Mashup, 2, 2, 8605},
                          Mode{SongGameMode_Max, 0, 2, LocalisationId::InvalidValue}})
    {
        SCOPED_TRACE(std::to_string(int(c.mode)) + " flags " + std::to_string(c.flags));
        EXPECT_EQ(getSongGameModeLocale(c.mode, c.flags, c.difficulty).value, c.name);
    }
    const u32 invalid = LocalisationId::InvalidValue;
    // Only 1 to 4 have names; 0, 5 and -1 check both sides of that range.
    const std::vector<std::pair<int, u32>> difficulties = {{0, invalid}, {1, 8662}, {2, 8663}, {3, 8664},
                                                           {4, 8665}, {5, invalid}, {-1, invalid}};
    for (const auto& [difficulty, name] : difficulties)
        EXPECT_EQ(getDifficultyLocale(difficulty).value, name) << difficulty;
}

// Each binding draws from the shared seeder among the mode's available songs
// only; the same seed draws the same song.
TEST_F(CoverGameMode, DrawsAnAvailableSongOfItsModeFromTheSharedSeeder)
{
    QK_SongDatabaseEntryRefPtrList stage;
    // 0x20 is the flag modeFlags() gives for on-stage, so this should be the list the cover draws
    // from, in the same order.
    QK_SongDatabase::getptr()->fillSongEntryList(stage, 0x20, 0, 0, SongVersion_Any, SGM_Status_Available, 0, 0);
    ASSERT_EQ(stage.size(), 3u);
    Seeder same(77u);
    // Repeats the cover's draw: one index from 0 to 2 for three songs, taken from a fresh seeder
    // in the state SetUp left the shared one.
    const QK_SongDatabaseEntry* expected = stage[same.GetU32(0, 2)];
    QK_UIWidgetGroupMenu_CoverGameMode* onStage = cover(SongGameMode_OnStage);
    EXPECT_EQ(onStage->m_songEntry, expected);
    std::set<std::string> drawn;
    // Binding the same mode again draws again. With even odds, 24 draws would miss one of three
    // songs about twice in ten thousand runs, and the fixed seed keeps the outcome the same from
    // run to run.
    for (int i = 0; i < 24; ++i)
    {
        onStage->setAssociatedData(SongGameMode_OnStage);
        drawn.insert(mapOf(onStage->m_songEntry));
    }
    EXPECT_EQ(drawn, (std::set<std::string>{"Stage0", "Stage1", "Stage2"}));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(mapOf(cover(SongGameMode_Battle)->m_songEntry), "Duel") << "a locked song is never drawn";
    }
    // Releasing resets the mode to SongGameMode_Max but leaves the entry pointer alone, so a set
    // m_songEntry does not prove that a cover is bound.
    onStage->releaseAssociatedData();
    EXPECT_EQ(onStage->m_gameMode, SongGameMode_Max);
    EXPECT_NE(onStage->m_songEntry, nullptr) << "the drawn song stays";
}

TEST_F(CoverGameMode, ValidationSetsTheModuleAndTheSongThenFollowsTheConnection)
{
    struct Case
    {
        SongGameMode mode;
        EGameModule module;
        const char* song;
    };
    // On-stage has three songs, so its case names none and the current song is compared with the
    // one its cover drew.
    for (const Case& c : {Case{SongGameMode_Mashup, EGameModule_GP_MashUp, "Mash"},
                          Case{SongGameMode_OnStage, EGameModule_GP_OSC, nullptr},
                          Case{SongGameMode_Battle, EGameModule_GP_Battle, "Duel"}})
    {
        SCOPED_TRACE(int(c.mode));
        m_heard.m_connections.clear();
        // Starts from a module none of the cases expects, so the match below can only come from
        // the validation.
        m_game->setCurrentGameplayModule(EGameModule_GP_Classic);
        QK_UIWidgetGroupMenu_CoverGameMode* w = cover(c.mode);
        w->triggerValidate(0);
        EXPECT_EQ(m_game->getCurrentGameplayModule(), c.module);
        EXPECT_EQ(currentSong(), c.song ? std::string(c.song) : mapOf(w->m_songEntry));
        EXPECT_EQ(m_heard.m_connections, (std::vector<std::string>{"lobby"}));
    }

    // A mode without songs only follows its connection; a mode no cover
    // offers does nothing at all.
    m_heard.m_connections.clear();
    m_game->setCurrentGameplayModule(EGameModule_GP_Classic);
    // No song offers this mode yet, so the draw leaves a null entry; validating must then keep the
    // classic module while still following "lobby".
    QK_UIWidgetGroupMenu_CoverGameMode* party = cover(SongGameMode_PartyMaster);
    EXPECT_EQ(party->m_songEntry, nullptr);
    party->triggerValidate(0);
    EXPECT_EQ(m_game->getCurrentGameplayModule(), EGameModule_GP_Classic);
    EXPECT_EQ(m_heard.m_connections, (std::vector<std::string>{"lobby"}));
    m_heard.m_connections.clear();
    // Every song here has an available classic mode, so the silence comes from the mode itself and
    // not from a lack of songs.
    cover(SongGameMode_Classic)->triggerValidate(0);
    EXPECT_TRUE(m_heard.m_connections.empty());

    // Once a song offers the party master its cover draws it and starts
    // the mode's module with it.
    add("Party", SongGameMode_PartyMaster);
    // The song is drawn on binding, so a new cover is made; the earlier one was bound before
    // "Party" existed.
    party = cover(SongGameMode_PartyMaster);
    EXPECT_EQ(mapOf(party->m_songEntry), "Party");
    party->triggerValidate(0);
    EXPECT_EQ(m_game->getCurrentGameplayModule(), EGameModule_GP_PartyMaster);
    EXPECT_EQ(currentSong(), "Party");
    EXPECT_EQ(m_heard.m_connections, (std::vector<std::string>{"lobby"}));
}

// In the fitness free mode the battle cover asks first: the right button
// starts the battle with fitness off, any other answer changes nothing;
// on-stage starts at once.
TEST_F(CoverGameMode, FitnessFreeModeAsksBeforeABattleOnly)
{
    Messages messages;
    QK_SweatManager* sweat = QK_SweatManager::getptr();
    // Called again before each answer because accepting the battle turns off both the free mode
    // and the active state.
    auto freeMode = [sweat]() {
        sweat->setActive(true);
        sweat->setFreeMode(true);
        sweat->setTimerActive(true);
    };
    for (Trc_Answer answer : {Answer_LeftButton, Answer_None, Answer_Back, Answer_RightButton})
    {
        SCOPED_TRACE(int(answer));
        freeMode();
        m_heard.m_connections.clear();
        m_game->setCurrentGameplayModule(EGameModule_GP_Classic);
        QK_UIWidgetGroupMenu_CoverGameMode* battle = cover(SongGameMode_Battle);
        // Player 2 instead of 0, so the check on m_playerTrigger shows that the validating player
        // is remembered while the question is open.
        battle->triggerValidate(2);
        TRCMessage_Base* question = messages.getCurrentMessage();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->m_ErrorContext, ErrorContext(Gam_Sweat_TerminateFreeMode));
        EXPECT_TRUE(m_heard.m_connections.empty()) << "nothing before the answer";
        EXPECT_EQ(battle->m_playerTrigger, 2u);
        // The answer is written into the message and the callback called directly, with the battle
        // cover as its context, so no input has to be simulated.
        question->m_answer = answer;
        QK_UIWidgetGroupMenu_CoverGameMode::onClosePopUpCoverGameMode(StringID::Invalid, question, battle);
        // Only the right button accepts; no answer and back count as a refusal, like the left
        // button.
        const bool yes = answer == Answer_RightButton;
        EXPECT_EQ(sweat->isFreeMode(), !yes);
        EXPECT_EQ(sweat->isActive(), !yes);
        EXPECT_EQ(m_game->getCurrentGameplayModule(), yes ? EGameModule_GP_Battle : EGameModule_GP_Classic);
        EXPECT_EQ(m_heard.m_connections, yes ? std::vector<std::string>{"lobby"} : std::vector<std::string>{});
        // Comes after the last use of question, which points at the message queue's current
        // message; the next pass expects to find its own question there.
        messages.update(0.0f);
    }

    // The answer to another question is not this one's.
    freeMode();
    m_heard.m_connections.clear();
    // Carries the accepting answer under a different error context, so a callback that looked at
    // the answer alone would end the free mode and start the battle.
    TRCMessage_OneButton other(ErrorContext(Gam_Sweat_BeginFreeMode), 0);
    other.m_answer = Answer_RightButton;
    QK_UIWidgetGroupMenu_CoverGameMode::onClosePopUpCoverGameMode(StringID::Invalid, &other, cover(SongGameMode_Battle));
    EXPECT_TRUE(sweat->isFreeMode());
    EXPECT_TRUE(m_heard.m_connections.empty());

    // The free mode is still on from the check above and no connection has been heard since, so
    // the single "lobby" belongs to this validation, made without any answer being given.
    QK_UIWidgetGroupMenu_CoverGameMode* onStage = cover(SongGameMode_OnStage);
    onStage->triggerValidate(0);
    EXPECT_EQ(m_game->getCurrentGameplayModule(), EGameModule_GP_OSC);
    EXPECT_EQ(m_heard.m_connections, (std::vector<std::string>{"lobby"}));
    EXPECT_TRUE(sweat->isFreeMode()) << "on-stage keeps the free mode";
}

} // namespace QK_CoverGameModeTestImpl
