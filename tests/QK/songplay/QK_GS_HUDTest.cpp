// The HUD screen's layer choice: which common layers each gameplay module
// shows with each display option, and which mode layers it loads.

#include "QK/gameplay/GameModes/GameMode_Base/QK_GS_HUD.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD_Prepare.h"
#include "QK/gameplay/GameModes/GameMode_Base/QK_GSS_HUD_Unprepare.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch_Layers.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SweatManager.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

using namespace QAN;

namespace
{

// The HUD screen with its batches and chains as its init makes them, and its
// three own states on it; no scene is loaded (no configuration gives any).
class HudScreen : public testing::Test
{
protected:
    // The managers are created before the screen builds its batches and chains. The states get
    // their screen pointer by hand because the tests call them directly, not through a chain.
    HudScreen()
    {
        QK_SweatManager::create();
        QK_SongDatabase::create();
        m_screen.createSceneBatches();
        m_screen.setupStateChains();
        m_hud.m_gameScreen = &m_screen;
        m_prepare.m_gameScreen = &m_screen;
        m_unprepare.m_gameScreen = &m_screen;
    }
    // Takes things down in the reverse order of use: the screen first, then the songs while the
    // database still exists, then the two managers. The components are freed after this body, when
    // the members go, so the pointers passed to unregisterSongDesc are still valid.
    ~HudScreen() override
    {
        m_screen.destroy();
        for (auto& desc : m_songs)
            QK_SongDatabase::getptr()->unregisterSongDesc(desc.get());
        QK_SongDatabase::destroy();
        QK_SweatManager::destroy();
    }

    // The result is dereferenced without a check, so the batch has to exist already; the
    // constructor's createSceneBatches sees to that.
    QK_ScenesBatch_Layers& common() { return *m_screen.getSceneBatch<QK_ScenesBatch_Layers>(String8("HUD_Common")); }
    QK_ScenesBatch_Layers& specific()
    {
        return *m_screen.getSceneBatch<QK_ScenesBatch_Layers>(String8("HUD_Specific"));
    }
    // "name=on" for every layer of a batch, in order.
    static std::string shown(const QK_ScenesBatch_Layers& batch)
    {
        std::string out;
        // A space is put before every entry but the first, giving for example "picto=0 lyrics=1".
        // The flag is printed as a number, which is why the tests can search the text for "=0" or
        // "=1".
        for (u32 i = 0; i < batch.getLayerCount(); ++i)
            out += std::string(out.empty() ? "" : " ") + batch.getLayerAt(i).m_name.cStr() + "=" +
                   std::to_string(batch.getLayerAt(i).m_active);
        return out;
    }
    static std::string names(const QK_ScenesBatch_Layers& batch)
    {
        std::string out;
        for (u32 i = 0; i < batch.getLayerCount(); ++i)
            out += std::string(out.empty() ? "" : " ") + batch.getLayerAt(i).m_name.cStr();
        return out;
    }
    // A workout whose playlist holds one song of that mode, current.
    void fitnessSong(SongGameMode mode)
    {
        // Numbered by the templates made so far, so the first call gives "Song0" and the second
        // "Song1", and titles do not repeat within a test.
        const std::string title = "Song" + std::to_string(m_templates.size());
        auto& desc = m_templates.emplace_back(std::make_unique<QK_SongDescTemplate>());
        desc->m_mapName = title.c_str();
        desc->m_title = title.c_str();
        desc->m_QKVersion = 5;
        QK_SongDescTemplate::GameModeDesc modeDesc;
        modeDesc.m_mode = mode;
        desc->m_gameModes.push_back(modeDesc);
        // The template's fields and its game mode are filled in before it is told that it is
        // loaded, and the component gets the template before it is registered.
        desc->onTemplateLoaded(0);
        auto& component = m_songs.emplace_back(std::make_unique<QK_SongDescComponent>());
        component->setTemplate(desc.get());
        ASSERT_TRUE(QK_SongDatabase::getptr()->registerSongDesc(component.get(), 1));
        QK_SweatManager* sweat = QK_SweatManager::getptr();
        sweat->setActive(true);
        // Resetting before adding lets a test call this repeatedly: the song of the former call
        // must not stay current, which the last assertion confirms.
        sweat->playlistReset();
        // The song entry is looked up by title, with SongGameMode_Max and SongVersion_Any; the
        // mode under test goes to addSong as its own argument.
        ASSERT_TRUE(sweat->getPlaylist().addSong(
            QK_SongDatabase::getptr()->getSongEntry(String8(title.c_str()), SongGameMode_Max, SongVersion_Any), mode));
        sweat->playlistBegin();
        // A failed ASSERT returns from this helper and not from the test that called it, so the
        // test goes on with its next line.
        ASSERT_EQ(sweat->getPlaylistCurrentGameMode(), mode);
    }
    // Switches the workout off but leaves the playlist as it is; fitnessSong resets that itself.
    void noWorkout() { QK_SweatManager::getptr()->setActive(false); }

    QK_GameManager m_game;
    // Declared before m_songs, and members are destroyed in reverse, so the components go before
    // the templates they were given.
    std::deque<std::unique_ptr<QK_SongDescTemplate>> m_templates;
    std::deque<std::unique_ptr<QK_SongDescComponent>> m_songs;
    QK_GS_HUD m_screen;
    QK_GSS_HUD m_hud;
    QK_GSS_HUD_Prepare m_prepare;
    QK_GSS_HUD_Unprepare m_unprepare;
};

} // namespace

TEST_F(HudScreen, NineCommonLayersInOrderAndLayeredBatches)
{
    // The table in the next test relies on this order, since it names a layer by its position
    // alone.
    EXPECT_EQ(names(common()), "picto lyrics lyrics_gvx lyrics_osc goldmove players players_battle pause_icon autodance");
    // The two batches differ here: the HUD state sets the common layers one by one, while the
    // specific ones go on and off together.
    EXPECT_EQ(common().m_autoActivate, 0);
    EXPECT_EQ(specific().m_autoActivate, 1);
    EXPECT_EQ(common().m_defaultMaskId, View::MASKID_MAIN);
    // No configuration: every key is missing, so no layer has a scene.
    for (u32 i = 0; i < common().getLayerCount(); ++i)
        EXPECT_EQ(common().getLayerAt(i).m_sceneIndex, -1);
    EXPECT_EQ(common().getSpawnCount(), 0u);
}

// Runs each module through the four combinations of the two options. The states are initialised
// and terminated every time, so no combination inherits layers from the one before.
TEST_F(HudScreen, TheLayerTableOfEveryModuleWithBothOptions)
{
    // Layers in the batch's order: picto lyrics lyrics_gvx lyrics_osc goldmove
    // players players_battle pause_icon autodance. 'L' is on with the
    // feedback option only, 'P' on with the picto option only.
    struct Row
    {
        EGameModule module;
        const char* layers;
    };
    // Read by position. "P00L11011" means that picto follows its option, lyrics and lyrics_gvx are
    // off, lyrics_osc follows the feedback option, goldmove and players are on, players_battle is
    // off, and pause_icon and autodance are on.
    const Row rows[] = {
        {EGameModule_GP_PartyMaster, "P00011010"},
        {EGameModule_GP_OSC, "P00L11011"},
        {EGameModule_GP_Gavelox, "P0L011010"},
        {EGameModule_GP_AttractMode, "PL0011010"},
        {EGameModule_GP_Battle, "P00011110"},
        {EGameModule_GP_Classic, "PL0011011"},
        {EGameModule_GP_NonStopShuffle, "PL0011011"},
        {EGameModule_GP_MashUp, "PL0011011"},
        {EGameModule_GP_Ghost, "PL0011011"},
        {EGameModule_GP_Sweat, "PL0011010"},
    };
    for (const Row& row : rows)
        for (int picto = 0; picto < 2; ++picto)
            for (int feedback = 0; feedback < 2; ++feedback)
            {
                // Module and options are set before init, which chooses the layers from them.
                m_game.setCurrentGameplayModule(row.module);
                m_game.setOptions(picto, feedback, 1, 1);
                ASSERT_EQ(m_hud.init(), EGSState_ReturnSuccess);
                // Running is the normal answer: the HUD state does not finish by itself here, and
                // terminate ends it.
                EXPECT_EQ(m_hud.process(1.0f / 60), EGSState_ReturnRunning);
                std::string wanted;
                // Turns the row into plain digits. With picto 1 and feedback 0, "P00L11011"
                // becomes "100011011".
                for (const char* c = row.layers; *c; ++c)
                    wanted += *c == 'L' ? char('0' + feedback) : *c == 'P' ? char('0' + picto) : *c;
                std::string got;
                // Adding m_active to '0' gives a readable digit as long as the flag is 0 or 1.
                for (u32 i = 0; i < common().getLayerCount(); ++i)
                    got += char('0' + common().getLayerAt(i).m_active);
                EXPECT_EQ(got, wanted) << QK_GameModulesManager::getModuleName(row.module) << " picto " << picto << " feedback "
                                       << feedback;
                // Off: everything off, until the next activation sets it again.
                EXPECT_EQ(m_hud.terminate(), EGSState_ReturnSuccess);
                EXPECT_EQ(shown(common()).find("=1"), std::string::npos);
            }
}

TEST_F(HudScreen, AFitnessOnStageSongShowsTheOnStageLyrics)
{
    m_game.setCurrentGameplayModule(EGameModule_GP_Sweat);
    // Picto off and feedback on, so the expected texts begin with picto=0 and one of the lyrics
    // layers can show.
    m_game.setOptions(0, 1, 1, 1);
    struct Row
    {
        SongGameMode song;
        const char* shown;
    };
    const Row rows[] = {
        {SongGameMode_OnStage, "picto=0 lyrics=0 lyrics_gvx=0 lyrics_osc=1 goldmove=1 players=1 players_battle=0 "
                               "pause_icon=1 autodance=0"},
        {SongGameMode_Sweat, "picto=0 lyrics=1 lyrics_gvx=0 lyrics_osc=0 goldmove=1 players=1 players_battle=0 "
                             "pause_icon=1 autodance=0"},
    };
    for (const Row& row : rows)
    {
        // The song has to be current before init, because the choice between lyrics and lyrics_osc
        // depends on its mode. No process call follows: init alone has set the layers.
        fitnessSong(row.song);
        m_hud.init();
        EXPECT_EQ(shown(common()), row.shown) << row.song;
        m_hud.terminate();
    }
    // Without the feedback option no lyrics show at all.
    m_game.setOptions(1, 0, 1, 1);
    // The same mode that turned lyrics_osc on above, so its 0 below comes from the feedback option
    // and not from the song.
    fitnessSong(SongGameMode_OnStage);
    m_hud.init();
    EXPECT_EQ(shown(common()), "picto=1 lyrics=0 lyrics_gvx=0 lyrics_osc=0 goldmove=1 players=1 players_battle=0 "
                               "pause_icon=1 autodance=0");
    // No batch: nothing to configure.
    m_hud.configureSweat(nullptr);
}

TEST_F(HudScreen, EachPrepareRefillsTheModeLayers)
{
    struct Row
    {
        EGameModule module;
        bool fitness;
        const char* layers;
    };
    // A workout swaps raceline for sweatcounter and leaves partymaster in place. Battle gets no
    // layer even during a workout, and Gavelox none without one.
    const Row rows[] = {
        {EGameModule_GP_PartyMaster, false, "partymaster raceline"},
        {EGameModule_GP_PartyMaster, true, "partymaster sweatcounter"},
        {EGameModule_GP_Classic, false, "raceline"},
        {EGameModule_GP_Classic, true, "sweatcounter"},
        {EGameModule_GP_Battle, true, ""},
        {EGameModule_GP_Gavelox, false, ""},
    };
    for (const Row& row : rows)
    {
        m_game.setCurrentGameplayModule(row.module);
        // The workout is started before prepare, which picks the layers in its init.
        if (row.fitness)
            fitnessSong(SongGameMode_Sweat);
        ASSERT_EQ(m_prepare.init(), EGSState_ReturnSuccess);
        // Nothing to load here: the batch never reads Loading.
        EXPECT_EQ(m_prepare.process(1.0f / 60), EGSState_ReturnSuccess);
        // There is no unprepare between rows, so an exact match also shows that prepare dropped
        // the layers of the row before. After PartyMaster, for instance, Classic must hold
        // raceline and not partymaster as well.
        EXPECT_EQ(names(specific()), row.layers) << QK_GameModulesManager::getModuleName(row.module);
        // Shown and hidden with the HUD, all together.
        m_hud.init();
        // For the rows without layers the text is empty, the search finds nothing and the check
        // holds.
        EXPECT_EQ(shown(specific()).find("=0"), std::string::npos);
        m_hud.terminate();
        EXPECT_EQ(shown(specific()).find("=1"), std::string::npos);
        // The workout would otherwise last into the next row, and Classic without fitness would be
        // prepared as if one were running.
        noWorkout();
    }
    EXPECT_EQ(m_unprepare.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(specific().getLayerCount(), 0u);
    m_game.setCurrentGameplayModule(EGameModule_GP_Classic);
    // Classic without a workout loads raceline, so cancel has a layer to remove before the count
    // is checked.
    m_prepare.init();
    EXPECT_EQ(m_prepare.cancel(), EGSState_ReturnSuccess);
    EXPECT_EQ(specific().getLayerCount(), 0u);
}
