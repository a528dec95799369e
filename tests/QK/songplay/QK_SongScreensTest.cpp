/*
 * Tests the transition screen and two editor states by setting their fields directly and stepping
 * them by hand. A transition is requested with a token. The screen enters on an update, waits
 * until the transition is reported over, lets any delay run out and then leaves. The editor tests
 * attach a state to a screen and the screen to a module, since the state finds the module's scene
 * configuration along that path.
 */
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_Default.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GSS_Editor_Start.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GS_Editor_Default.h"
#include "QK/gameplay/GameModes/GameMode_Editor/QK_GameModule_Editor.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_TransitionToken.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/SceneConfigs/QK_MapSceneConfig.h"
#include "core/memory/Memory.h"
#include "gameplay/Managers/GameManager.h"
#include "QK/gameplay/Managers/QK_GameManager.h"

#include "../flow/CursorTestSupport.h"

#include <memory>

using namespace QAN;

TEST(TransitionScreen, RequestsTokensAndTheDelay)
{
    QK_GS_TransitionScreen screen;
    screen.m_status = EGSStatus_Specific;
    // A request without a token is ignored, so no transition is wanted afterwards.
    screen.startTransition(nullptr, 1);
    EXPECT_EQ(screen.m_transitionWanted, 0);
    screen.transitionOver(); // no transition running: nothing
    EXPECT_EQ(screen.m_transitionWanted, 0);

    QK_TransitionToken token;
    screen.startTransition(&token, 1);
    EXPECT_EQ(screen.m_transitionWanted, 1);
    EXPECT_FLOAT_EQ(screen.m_delay, 0.9f);
    // The request only records what is wanted, and the status changes at the next update.
    screen.update(1.0f / 60);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Enter);
    screen.m_status = EGSStatus_Active; // the page shows
    EXPECT_FALSE(token.isOver());
    screen.update(0.5f); // the requester has not reported: the delay waits
    EXPECT_EQ(screen.getStatus(), EGSStatus_Active);
    screen.transitionOver();
    EXPECT_TRUE(token.isOver());
    EXPECT_EQ(screen.m_transitionOver, nullptr);
    screen.update(0.5f);
    screen.update(0.3f);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Active); // 0.8 s of 0.9
    // The delay counts from the report and not from the request, so the earlier half second is not
    // included. With this step the sum is 0.5 + 0.3 + 0.15 = 0.95, which passes 0.9.
    screen.update(0.15f);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Leave);
    EXPECT_EQ(screen.m_transitionWanted, 0);

    // Not delayed: it leaves at the next update.
    screen.m_status = EGSStatus_Active;
    // The same token is used again, after its first transition has ended.
    screen.startTransition(&token, 0);
    screen.transitionOver();
    screen.update(1.0f / 60);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Leave);
}

TEST(TransitionScreen, NeitherSideWritesIntoTheOtherOnceItIsGone)
{
    // A requester destroyed mid-transition is never written to.
    QK_GS_TransitionScreen screen;
    screen.m_status = EGSStatus_Active;
    auto token = std::make_unique<QK_TransitionToken>();
    screen.startTransition(token.get(), 0);
    // Destroying the token clears the screen's pointer to it. The transition itself stays open and
    // can still be ended without a token.
    token.reset();
    EXPECT_EQ(screen.m_transitionOver, nullptr);
    screen.transitionOver(); // reported by whoever ends the transition
    screen.update(1.0f / 60);
    EXPECT_EQ(screen.getStatus(), EGSStatus_Leave);

    // A screen destroyed first lets its token go.
    QK_TransitionToken kept;
    {
        // The inner scope destroys the screen while the token lives on. The token does not read as
        // over, because losing the screen is not the same as finishing the transition.
        QK_GS_TransitionScreen gone;
        gone.startTransition(&kept, 1);
    }
    EXPECT_FALSE(kept.isOver());
}

namespace
{

// An editor module's default screen and state, attached as the flow would.
class EditorDefault : public testing::Test
{
protected:
    // The manager has to exist before a state is initialised, because the cursors are switched and
    // queried through it.
    EditorDefault()
    {
        QK_GameModulesManager::create();
        m_screen.m_currentGMAttach.m_gameModule = &m_module;
        m_state.m_gameScreen = &m_screen;
    }
    ~EditorDefault() override { QK_GameModulesManager::destroy(); }

    QK_GameModule_Editor m_module;
    QK_GS_Editor_Default m_screen;
    QK_GSS_Editor_Default m_state;
};

} // namespace

TEST_F(EditorDefault, TheMapsConfigurationChoosesScoreHudAndCursors)
{
    // The first player's cursor can show: his remote is connected and a
    // cursor handler is registered.
    CursorTestSupport::Pointers pads;
    QK_GameManager game;
    game.connectPlayer(QK_Player(PLAYER_0, COACH_0, 0, false));
    CursorTestSupport::CursorActor cursors = CursorTestSupport::makeCursorActor(false);
    cursors.m_handler->Update(0.0f);
    ASSERT_TRUE(cursors.m_handler->areCursorsReady());
    // No configuration: no score, no cursor, and the main loop never ends.
    ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(m_state.m_sceneBatch, m_module.m_sceneBatch);
    EXPECT_EQ(m_state.m_musicScore, MusicScoreType_Count);
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(m_state.process(1.0f / 60), EGSState_ReturnRunning);
    EXPECT_FALSE(QK_GameModulesManager::getptr()->isCursorEnabled(PLAYER_0));
    // Each init is paired with a terminate, so that the next case starts with no score chosen and
    // no cursor shown.
    m_state.terminate();

    struct Case
    {
        SceneConfigType type;
        MusicScoreType configScore;
        int configCursors;
        MusicScoreType score;
        bool cursor;
    };
    // Each row asks for something that the type may overrule. A song takes the gameplay score and
    // no cursor although it asks for the menu score and cursors. A UI scene takes no score and
    // shows the cursor although it asks for the opposite. With no type, the configuration's own
    // choices are used.
    const Case cases[] = {
        {SceneConfigType_Song, MusicScoreType_Menu, 1, MusicScoreType_Gameplay, false},
        {SceneConfigType_UI, MusicScoreType_Gameplay, 0, MusicScoreType_Count, true},
        {SceneConfigType_None, MusicScoreType_Menu, 1, MusicScoreType_Menu, true},
    };
    for (const Case& c : cases)
    {
        QK_MapSceneConfig config;
        config.m_type = c.type;
        config.m_musicScore = c.configScore;
        config.m_needCursors = c.configCursors;
        m_module.m_sceneConfig = &config;
        ASSERT_EQ(m_state.init(), EGSState_ReturnSuccess);
        EXPECT_EQ(m_state.m_musicScore, c.score) << c.type;
        EXPECT_EQ(QK_GameModulesManager::getptr()->isCursorEnabled(PLAYER_0), c.cursor) << c.type;
        m_state.terminate();
        EXPECT_FALSE(QK_GameModulesManager::getptr()->isCursorEnabled(PLAYER_0));
        EXPECT_EQ(m_state.m_musicScore, MusicScoreType_Count);
        // The configuration lives only for this pass of the loop, so the module must let go of it
        // here.
        m_module.m_sceneConfig = nullptr;
    }
    CursorTestSupport::destroyCursorActor(cursors);
}

TEST_F(EditorDefault, TheStartStateTakesTheMapRequestOnce)
{
    GameManager game;
    QK_GSS_Editor_Start start;
    start.m_gameScreen = &m_screen;
    ASSERT_EQ(start.init(), EGSState_ReturnSuccess);
    EXPECT_EQ(start.process(1.0f / 60), EGSState_ReturnRunning); // nothing asked yet
    // The request comes after the state has started, which shows that the state looks for it on
    // each process call and not just in init.
    game.loadMap(Path("world/demo/editor/editor.isc"));
    EXPECT_EQ(start.process(1.0f / 60), EGSState_ReturnSuccess);
    // Taking the request also clears it, so the same map is not asked for twice.
    EXPECT_EQ(game.getLoadMapRequested(), 0);
}
