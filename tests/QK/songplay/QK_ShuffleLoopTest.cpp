// The non-stop shuffle run through its module on the module manager: a
// catalogue of songs whose descriptions and scenes the data cooker wrote, the
// scenes loaded by a real world manager and loader thread, and a conductor
// whose gameplay score the test plays and ends as each song's music would.
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GS_Gameplay_Shuffle.h"
#include "QK/gameplay/GameModes/GameMode_Shuffle/QK_GameModule_Gameplay_Shuffle.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Generic.h"
#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GSStates/QK_GSStateChain.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"
#include "QK/gameplay/SceneConfigs/QK_SongDatabaseSceneConfig.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDatabaseComponent.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorComponent.h"
#include "engine/actors/Actor_Template.h"
#include "engine/file/FileTestSupport.h"
#include "engine/musicband/MusicbandTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/scene/LoadingWorldTestSupport.h"
#include "engine/scene/SubSceneActor.h"

#include "DataCook.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

using QANTest::LoadingWorld;

// Cooks template text to its binary form. A source the cooker refuses fails the running test with
// the cooker's own message, but the function still returns whatever bytes it has.
std::vector<u8> cookedTemplate(const std::string& source)
{
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(QANTools::cookTemplate(source, QANTools::TemplateForm::Binary, bytes, error)) << error;
    return bytes;
}

// Two classic songs and one of the fitness mode only, each a cooked
// description and a cooked scene holding one prop; every layer of a song
// names that scene.
class ShuffleData
{
public:
    // Cooked on first use and then shared by the tests of this program run. The temporary
    // directory belongs to the static object, so the files stay until the program ends.
    static const ShuffleData& get()
    {
        static ShuffleData s_data;
        return s_data;
    }
    std::string root() const { return m_data.path() + "/"; }
    // A name other than the two classic songs falls through to the workout's description; there is
    // no failure for a misspelt one.
    const std::vector<u8>& description(const std::string& name) const
    {
        return name == "StepA" ? m_stepA : name == "StepB" ? m_stepB : m_workout;
    }

private:
    ShuffleData()
    {
        std::vector<u8> bytes;
        std::string error;
        // The files are named in lower case although the descriptions say "StepA" and "StepB"; the
        // first test below expects the loaded scene path in lower case too.
        for (const char* song : {"stepa", "stepb", "workout"})
        {
            EXPECT_TRUE(QANTools::cookScene("actor prop world/prop.tpl\n", bytes, error)) << error;
            m_data.write(LoadingWorld::cookedName(std::string("songs/") + song + "/" + song + ".isc"), bytes);
        }
        // The template of the one actor in each song's scene; without it the prop named by the
        // scene would have no file to come from.
        m_data.write(LoadingWorld::cookedName("world/prop.tpl"), cookedTemplate("class Actor_Template\n"));
        m_data.write(LoadingWorld::cookedName("world/holder.tpl"), cookedTemplate("class Actor_Template\n"));
        // Gives the alias "subsceneactor" a template, and the table is written under the alias
        // manager's default name. The holder it points to is written just above.
        EXPECT_TRUE(QANTools::cookAliasTable("subsceneactor world/holder.tpl\n", bytes, error)) << error;
        m_data.write(AliasManager::DEFAULT_TABLE, bytes);
        const char* const head = "class Actor_Template\ncomponent QK_SongDescTemplate map=";
        m_stepA = cookedTemplate(std::string(head) + "StepA version=5 coaches=1\nsongMode Classic\n");
        m_stepB = cookedTemplate(std::string(head) + "StepB version=5 coaches=1\nsongMode Classic\n");
        // The same description as the other two except for its mode. Having no Classic mode is
        // what must keep this song out of the shuffle's draw.
        m_workout = cookedTemplate(std::string(head) + "Workout version=5 coaches=1\nsongMode Sweat\n");
    }
    QANTest::TempDirectory m_data;
    std::vector<u8> m_stepA, m_stepB, m_workout;
};

// Ties the pieces together. SetUp builds the loading world, the database, the managers and the two
// modules; a test then calls catalogue(), startTheModule() and steps the game with frame(). The
// music is under the test's control: frame() starts a score when the song's screen begins to
// prepare, and endSong() stops it.
class ShuffleLoop : public QANTest::ConductorFixture
{
protected:
    void SetUp() override
    {
        m_loading.start(ShuffleData::get().root());
        // The template factory is global state. It is remembered here so that catalogue() can put
        // it back after reading its descriptions.
        m_previousTemplates = ActorComponent_Template::getTemplatesFactory();
        m_componentTemplates.RegisterObject<QK_SongDescTemplate>();

        QK_SongDatabase::create();
        // The five layers share one pattern, so for StepA each of them leads to
        // songs/stepa/stepa.isc. The first test counts a single sub-scene actor in the batch for
        // them.
        for (const char* layer : {"audio", "video", "timeline", "cine", "graph"})
            m_patterns.m_pathCreationFormats.insert(StringID(layer),
                                                    String8("<root_dir>songs/<song_name>/<song_name>.isc"));
        // The configuration points to the component and the component to the patterns. The
        // database sees none of it until catalogue() hands it the configuration.
        m_holder.setTemplate(&m_patterns);
        m_config.m_songDatabaseComp = &m_holder;

        QK_GameModulesManager::create();
        m_game = std::make_unique<QK_GameManager>();
        auto* pause = new (MemoryId::mId_GameplayMisc) QK_GS_Generic();
        // The pause screen is shared by the modules through the manager's common slot. It is made
        // persistent, initialised and put in place before the shuffle module's own init.
        pause->m_persistent = 1;
        pause->init();
        modules().m_commonGameScreens[QK_GameModulesManager::ECommonGameScreen_Pause] = pause;
        m_mainMenu = new (MemoryId::mId_GameplayMisc) QK_GameModule();
        m_mainMenu->getStartupConfig(3);
        // A plain module stands in the main menu's place. Its status is set by hand, so that
        // quitting the shuffle finds a module that is ready to be entered.
        m_mainMenu->m_status = EGMStatus_InitReady;
        modules().setGameModule(EGameModule_MainMenu, m_mainMenu);
        m_module = new (MemoryId::mId_GameplayMisc) QK_GameModule_Gameplay_Shuffle();
        modules().setGameModule(EGameModule_GP_NonStopShuffle, m_module);
        m_module->init();
    }
    void TearDown() override
    {
        // Taken down from the users to what they use: the game and the modules first, then the
        // database, then the templates and components registered with it, and the loading world
        // last, because it was started first.
        m_game.reset();
        QK_GameModulesManager::destroy();
        QK_SongDatabase::destroy();
        for (TemplateObj* read : m_read)
            TemplateDatabase::destroyTemplate(read);
        m_descriptions.clear();
        m_loading.stop();
    }
    static QK_GameModulesManager& modules() { return *QK_GameModulesManager::getptr(); }
    static QK_SongDatabase& db() { return *QK_SongDatabase::getptr(); }

    // The songs of the catalogue, their descriptions read back from the
    // cooker's bytes through the game's template reader.
    void catalogue(const std::vector<const char*>& songs)
    {
        // The reader needs a factory that knows the song description component. It is installed
        // only for the reading and replaced by the previous one after the loop.
        ActorComponent_Template::setTemplatesFactory(&m_componentTemplates);
        for (const char* song : songs)
        {
            const std::vector<u8>& bytes = ShuffleData::get().description(song);
            TemplateObj* read = TemplateDatabase::readTemplateBinary(
                    bytes.data(), u32(bytes.size()), TemplateDatabase::classInfoOf<Actor_Template>());
            ASSERT_NE(read, nullptr);
            // Stored before the checks that follow, so that TearDown destroys the template even
            // when one of them ends this helper early.
            m_read.push_back(read);
            auto* desc = DynamicCast<QK_SongDescTemplate>(static_cast<Actor_Template*>(read)->m_components[0]);
            ASSERT_NE(desc, nullptr);
            // Called by hand because the template is read directly here. It comes before the
            // component is given the template and registered, so the database gets a finished
            // description.
            desc->onTemplateLoaded(0);
            // The database is handed the component's address. Each component is allocated on its
            // own, so that address holds when the vector grows with the next song.
            auto& component = *m_descriptions.emplace_back(std::make_unique<QK_SongDescComponent>());
            component.setTemplate(desc);
            ASSERT_TRUE(db().registerSongDesc(&component, 1));
        }
        ActorComponent_Template::setTemplatesFactory(m_previousTemplates);
        // The songs are registered first and the configuration follows. As none of them names an
        // album, one update of no length is enough to make the database ready.
        db().setSceneConfig(&m_config);
        db().update(0.f);
        ASSERT_TRUE(db().isReady());
    }

    QK_GM_FlowNode* node(u32 slot) const { return m_module->getFlowNode(slot); }
    // The cast is unchecked, so this may be asked only for slots whose node is a screen node, as
    // the gameplay and transition slots are.
    QK_GameScreen* screen(u32 slot) const { return static_cast<QK_GM_FlowNodeScreen*>(node(slot))->m_screen; }
    QK_GameScreen* gameplay() const { return screen(QK_GameModule_Gameplay_Shuffle::ENode_Gameplay); }
    QK_GameScreen* transition() const { return screen(QK_GameModule_Gameplay_Shuffle::ENode_Transition); }

    // One frame of the game: the catalogue, the conductor, the modules, then
    // the world's loads. While the song's screen prepares, its score is made
    // ready as the song's own would be.
    void frame()
    {
        // The status is read before the modules run and compared with that of the frame before, so
        // the clock is added once on entering Prepare and not again in each frame spent there. A
        // change made by this frame's module update is seen in the next frame.
        const EGSStatus status = gameplay()->getStatus();
        if (status == EGSStatus_Prepare && m_lastStatus != EGSStatus_Prepare)
        {
            addClock(MusicScoreType_Gameplay, 0, 0);
            // The track is marked as playing, but the conductor is not resumed here. The test
            // waits until the conductor reports the score as playing.
            m_tracks->m_playing[MusicScoreType_Gameplay] = true;
        }
        m_lastStatus = status;
        db().update(1.0f / 60);
        m_conductor.update();
        modules().update(1.0f / 60);
        m_loading.step(1.0f / 60);
    }
    // Frames until `done` answers true, at most `limit`; false when it never did.
    template <typename Done>
    bool framesUntil(Done done, int limit = 120)
    {
        // The condition is tested before each frame and once more after the last. If it already
        // holds, no frame runs; with a limit of 120 the state after the 120th frame still counts.
        for (int i = 0; i < limit; ++i)
        {
            if (done())
                return true;
            frame();
        }
        return done();
    }
    // The song on screen plays out: its music stops.
    void endSong()
    {
        // Both are needed to end the music: the conductor is paused and the track no longer
        // reports that it plays.
        m_conductor.pause(MusicScoreType_Gameplay);
        m_tracks->m_playing[MusicScoreType_Gameplay] = false;
    }
    std::string currentSong() const
    {
        // Empty when no song is current or its entry has lost its descriptor, so a comparison with
        // a song's name fails instead of reading through null.
        const QK_SongDatabaseEntry* entry = m_game->getCurrentSongEntry();
        return entry && entry->getDescriptor() ? entry->getDescriptor()->getMapName().cStr() : "";
    }
    void startTheModule()
    {
        // The module has to finish its initialisation, which takes frames, before the manager may
        // be told to enter it.
        ASSERT_TRUE(framesUntil([&] { return m_module->getStatus() == EGMStatus_InitReady; }));
        modules().gotoGameModule(EGameModule_GP_NonStopShuffle, 0);
    }

    QANTest::LoadingWorld m_loading;
    ObjectFactory m_componentTemplates{"ShuffleComponentTemplates"};
    ObjectFactory* m_previousTemplates = nullptr;
    std::vector<TemplateObj*> m_read;
    std::vector<std::unique_ptr<QK_SongDescComponent>> m_descriptions;
    QK_SongDatabaseTemplate m_patterns;
    QK_SongDatabaseComponent m_holder;
    QK_SongDatabaseSceneConfig m_config;
    std::unique_ptr<QK_GameManager> m_game;
    QK_GameModule* m_mainMenu = nullptr;
    QK_GameModule_Gameplay_Shuffle* m_module = nullptr;
    EGSStatus m_lastStatus = EGSStatus_None;
};

TEST_F(ShuffleLoop, TwoSongsAlternateThroughTheTransitionUntilThePauseMenuQuits)
{
    // The fitness song is placed between the two classic ones, so a draw that ignored the mode
    // would be likely to come across it.
    catalogue({"StepA", "Workout", "StepB"});
    startTheModule();
    std::vector<std::string> played;
    for (int song = 0; song < 8; ++song)
    {
        SCOPED_TRACE(testing::Message() << "song " << song);
        ASSERT_TRUE(framesUntil([&] { return gameplay()->getStatus() == EGSStatus_Active; }, 240));
        played.push_back(currentSong());
        // The drawn song's scene is what the screen's batch loaded.
        const QK_ScenesBatch* batch = gameplay()->getSceneBatchAt(0);
        ASSERT_NE(batch, nullptr);
        // Asserted, not just expected, because the path of actor 0 is read further down.
        ASSERT_EQ(batch->getSubSceneActorCount(), 1u);
        EXPECT_EQ(batch->getStatus(), EGSLoadingStatus_Activated);
        std::string lower = played.back();
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char may hold.
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(std::string(batch->getSubSceneActorAt(0)->getScenePath().toString8().cStr()),
                  "songs/" + lower + "/" + lower + ".isc");
        EXPECT_NE(transition()->getStatus(), EGSStatus_Active) << "the transition handed over";
        // The score has to be playing before endSong() is called, otherwise there would be no
        // running music whose stop the screen could notice.
        ASSERT_TRUE(framesUntil([&] { return m_conductor.isPlaying(MusicScoreType_Gameplay); }));
        for (int i = 0; i < 5; ++i)
            frame();
        EXPECT_EQ(gameplay()->getStatus(), EGSStatus_Active) << "the song plays on until its music stops";
        // The eighth song is left playing, since the pause menu's quit below is to be tried with a
        // song on screen. Eight songs are therefore played but only seven are ended.
        if (song == 7)
            break;
        endSong();
        // The end goes back through the transition, which prepares the next.
        ASSERT_TRUE(framesUntil([&] { return transition()->getStatus() == EGSStatus_Active; }));
    }
    ASSERT_EQ(played.size(), 8u);
    for (size_t i = 0; i < played.size(); ++i)
    {
        EXPECT_TRUE(played[i] == "StepA" || played[i] == "StepB") << i << ": " << played[i];
        if (i > 0)
        {
            // With two classic songs to draw from, never repeating the last one means that they
            // strictly alternate.
            EXPECT_NE(played[i], played[i - 1]) << "draw " << i;
        }
    }

    // The pause menu's quit: the song's screen only unprepares, the
    // transition stays down, and the flow is in the main menu.
    QK_GM_FlowNode* pause = node(QK_GameModule_Gameplay_Shuffle::ENode_Pause);
    ASSERT_NE(pause, nullptr);
    // Follows the pause node's "next" connection, with the node itself as the sender. The current
    // module is the main menu straight after the call, before any frame has run; the song's screen
    // needs frames to wind down.
    ASSERT_TRUE(pause->activateConnection(StringID("next"), 1, pause));
    EXPECT_EQ(modules().getCurrentGameModule(), EGameModule_MainMenu);
    EXPECT_TRUE(framesUntil([&] { return gameplay()->getStatus() == EGSStatus_InitReady; }));
    int backInTheLoop = 0;
    for (int i = 0; i < 30; ++i)
    {
        // Runs on after the screen is down, because a wrong restart could come some frames later.
        // A frame counts when the transition is active or the gameplay screen prepares again.
        frame();
        if (transition()->getStatus() == EGSStatus_Active || gameplay()->getStatus() == EGSStatus_Prepare)
            ++backInTheLoop;
    }
    EXPECT_EQ(backInTheLoop, 0) << "frames where the transition or a new song came back";
}

TEST_F(ShuffleLoop, WithoutAClassicSongThePreparationStopsAtTheDraw)
{
    // The catalogue is not empty, but its one song is for the fitness mode, so the draw finds no
    // candidate.
    catalogue({"Workout"});
    startTheModule();
    ASSERT_TRUE(framesUntil([&] { return gameplay()->getStatus() == EGSStatus_Prepare; }));
    // Sixty more frames give the chain ample time to move on; staying in Prepare is the expected
    // result, not a step that has yet to finish.
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_EQ(gameplay()->getStatus(), EGSStatus_Prepare);
    const QK_GSStateChain* prepare = gameplay()->getStatesChain(String8("Prepare"));
    ASSERT_NE(prepare, nullptr);
    const QK_GSState* stuck = prepare->getCurrentState();
    ASSERT_NE(stuck, nullptr);
    EXPECT_EQ(stuck->getName(), String8("QK_GSS_LoadMapSongList"));
    // Standing at the first state means that no later step ran, which the missing song entry and
    // the empty batch confirm.
    EXPECT_EQ(stuck, (*prepare)[0]) << "the chain's first state";
    EXPECT_EQ(m_game->getCurrentSongEntry(), nullptr);
    EXPECT_EQ(gameplay()->getSceneBatchAt(0)->getSubSceneActorCount(), 0u);
    EXPECT_EQ(transition()->getStatus(), EGSStatus_Active) << "the transition keeps waiting";
}

} // namespace
