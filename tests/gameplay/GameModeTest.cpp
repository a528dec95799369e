// Game-mode controllers and their parameters, the game configuration as the
// cooker writes it, and the game screen's defaults.

#include "DataCook.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "engine/resources/TemplateDatabase.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"
#include "gameplay/Managers/GameModeController.h"
#include "gameplay/Managers/GameModeParameters.h"
#include "gameplay/Managers/GameScreens/GameScreen.h"
#include "gameplay/PlayerIDInfo.h"
#include "gameplay/SceneConfigs/SceneConfigs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Stands in for a game's own parameters and counts its default constructions in s_made. A clone
// made through CreateNewObject shows up as one more construction, and m_level tells whose values
// the clone carries.
class CountedParameters : public GameModeParameters
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(CountedParameters, GameModeParameters)

public:
    CountedParameters() { ++s_made; }
    IRTTIObject* CreateNewObject() const override { return new (MemoryId::mId_Gameplay) CountedParameters(); }
    // The level goes after the base fields and has no name (nullptr), so the order of these two
    // steps is the layout. Anything read back through here has to meet the fields in the same
    // order.
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override
    {
        GameModeParameters::SerializeImpl(serializer, flags);
        serializer->Serialize(nullptr, m_level);
    }
    u32 m_level = 0;
    static int s_made;
};
int CountedParameters::s_made = 0;

// Lets a test choose the answer of initParameters and count the calls to onParametersDestroyed. An
// accept value of 0 makes the controller refuse whatever is registered.
class RecordingController : public GameModeController
{
public:
    explicit RecordingController(u32 mode, int accept = 1) : GameModeController(mode), m_accept(accept) {}
    int initParameters() override { return m_accept; }
    void onParametersDestroyed() override { ++m_destroyed; }
    int m_accept;
    int m_destroyed = 0;
};

TEST(GameModeController, FirstRegistrationForAScreenWins)
{
    RecordingController controller(1);
    CountedParameters a;
    a.m_level = 5;
    CountedParameters b;
    b.m_level = 6;
    // Taken after a and b are constructed, so their own two constructions stay out of the
    // difference below.
    const int before = CountedParameters::s_made;
    controller.registerGameModeParameters(&a, StringID("screenA"));
    controller.registerGameModeParameters(&b, StringID("screenA"));
    EXPECT_EQ(CountedParameters::s_made - before, 1); // cloned once
    ASSERT_NE(controller.getParameters(), nullptr);
    // The controller keeps its own copy, so a and b stay the test's objects. A new
    // CountedParameters starts at level 0, so the 5 checked next must have been copied over after
    // construction.
    EXPECT_NE(controller.getParameters(), &a);
    EXPECT_EQ(static_cast<const CountedParameters*>(controller.getParameters())->m_level, 5u);

    // Another screen replaces the parameters instead of being ignored: the copy of a is given up,
    // which is the one counted destruction, and the level goes from 5 to 6.
    controller.registerGameModeParameters(&b, StringID("screenB"));
    EXPECT_EQ(controller.m_destroyed, 1);
    EXPECT_EQ(static_cast<const CountedParameters*>(controller.getParameters())->m_level, 6u);

    // Null parameters and a default-constructed screen id are both ignored. Neither clears what is
    // held, so the level is still the 6 from screenB.
    controller.registerGameModeParameters(nullptr, StringID("screenC"));
    controller.registerGameModeParameters(&a, StringID());
    EXPECT_EQ(static_cast<const CountedParameters*>(controller.getParameters())->m_level, 6u);

    // When initParameters answers 0 the controller ends up with no parameters, yet the destroyed
    // callback still runs once. An override of that callback must therefore cope with parameters
    // that were never accepted.
    RecordingController refusing(2, 0);
    refusing.registerGameModeParameters(&a, StringID("screenA"));
    EXPECT_EQ(refusing.getParameters(), nullptr);
    EXPECT_EQ(refusing.m_destroyed, 1);
}

TEST(GameModeController, ManagerIgnoresModesWithoutController)
{
    GameManager game;
    game.init();
    auto* controller = new (MemoryId::mId_Gameplay) RecordingController(1);
    game.setGameModeController(1, controller);
    CountedParameters known;
    known.m_gameMode = 1;
    CountedParameters unknown;
    unknown.m_gameMode = 7; // no controller: a cooked mode number the game does not have
    CountedParameters none; // -1
    // The unknown mode comes first on purpose: the manager has to step over it and still reach the
    // known one behind it.
    vector<GameModeParameters*> list;
    list.push_back(&unknown);
    list.push_back(&known);
    list.push_back(&none);
    game.registerAllGameModeParameters(list, StringID("screen"));
    EXPECT_NE(controller->getParameters(), nullptr);
    EXPECT_EQ(game.getGameModeController(7), nullptr);
    // This is -1 seen as a u32, the mode that none carries by default. It has to be answered with
    // null like any other number without a controller.
    EXPECT_EQ(game.getGameModeController(0xFFFFFFFFu), nullptr);

    // A player with no actor for the mode waits once in its requests, and a
    // change to it is refused.
    Player* player = game.getPlayer(0);
    game.changePlayerGameMode(player, 1, 1);
    // The same request a second time. The list size of 1 below shows that a waiting player is not
    // queued twice.
    game.changePlayerGameMode(player, 1, 1);
    EXPECT_EQ(player->m_currentMode, Player::NoMode);
    EXPECT_EQ(controller->getPlayerModeChangeRequests().size(), 1u);
    // Leaving for mode -1 is always allowed and drops the request.
    player->m_currentMode = 4;
    // The mode was set to 4 by hand because it was already NoMode. Without that, the next check
    // would pass even if this call changed nothing.
    game.changePlayerGameMode(player, Player::NoMode, 1);
    EXPECT_EQ(player->m_currentMode, Player::NoMode);
    EXPECT_EQ(controller->getPlayerModeChangeRequests().size(), 0u);
    game.destroyInternal();
}

TEST(GameManagerConfig, CookedIdentitiesAndCountsReachThePlayers)
{
    // An actor line belongs to the player above it. Before a screen line it goes to that player's
    // default screen info, after one to the named screen. Alice so gets one actor in each, while
    // bob and carol have none.
    const std::string source = "class GameManagerConfig_Template\n"
                               "menu world/menu/main.isc\n"
                               "maxLocalPlayers 2\n"
                               "maxOnlinePlayers 3\n"
                               "player alice\n"
                               "actor actors/alice.tpl playable=1 modes=0,2 mainMode=2\n"
                               "screen dance\n"
                               "actor actors/alice_dance.tpl alwaysActive=1 dynamic=1\n"
                               "player bob\n"
                               "player carol\n";
    // Both cooked forms have to give the same values, so the whole set of checks runs once for
    // each form.
    for (auto form : {QANTools::TemplateForm::Binary, QANTools::TemplateForm::LoadInPlace})
    {
        std::vector<u8> bytes;
        std::string error;
        ASSERT_TRUE(QANTools::cookTemplate(source, form, bytes, error)) << error;
        const auto& info = TemplateDatabase::classInfoOf<GameManagerConfig_Template>();
        // The reader must match the form the bytes were cooked in; both take the class info that
        // says which template to build.
        TemplateObj* t = form == QANTools::TemplateForm::Binary
                             ? TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info)
                             : TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info);
        ASSERT_NE(t, nullptr);
        const auto* config = static_cast<const GameManagerConfig_Template*>(t);
        ASSERT_EQ(config->m_playersIDInfo.size(), 3u);
        const PlayerIDInfo* alice = config->m_playersIDInfo[0];
        EXPECT_STREQ(alice->m_id.cStr(), "alice");
        const PlayerIDInfo::GameScreenInfo* dance = alice->getGameScreenInfo(StringID("dance"));
        ASSERT_EQ(dance->m_actors.size(), 1u);
        EXPECT_TRUE(dance->m_actors[0].m_isAlwaysActive && dance->m_actors[0].m_isDynamicallyLoaded);
        // Alice has no screen called menu, so the lookup falls back to her default info instead of
        // giving null. The address check proves it is that very object and not a copy.
        const PlayerIDInfo::GameScreenInfo* other = alice->getGameScreenInfo(StringID("menu"));
        EXPECT_EQ(other, &alice->m_defaultGameScreenInfo);
        ASSERT_EQ(other->m_actors.size(), 1u);
        // The argument is a position in the list, not a mode: modes=0,2 has 2 at position 1.
        EXPECT_EQ(other->getActorInfo(0).getGameMode(1), 2u);
        EXPECT_EQ(other->getActorInfo(0).m_mainGameMode, 2u);

        GameManager game;
        game.m_configTemplate = config;
        game.init();
        // The online limit of 3 already includes the local players; the two limits are not added
        // up to 5.
        EXPECT_EQ(game.getMaxPlayers(), 3u);
        EXPECT_EQ(game.getMaxLocalPlayers(), 2u);
        // Identities go to local slots only.
        EXPECT_EQ(game.getPlayerIDInfoFromPlayerIndex(0), alice);
        EXPECT_EQ(game.getPlayerIDInfoFromPlayerIndex(1), config->m_playersIDInfo[1]);
        // Carol is the third identity, at index 2. Player 2 exists, but only slots 0 and 1 are
        // local, so she is not handed out.
        EXPECT_EQ(game.getPlayerIDInfoFromPlayerIndex(2), nullptr);
        // With three players the last index is 2, so this is the first one out of range and gives
        // null.
        EXPECT_EQ(game.getPlayer(3), nullptr);
        game.destroyInternal();
        // The game object lives until the end of the loop body, longer than the template destroyed
        // next, so its pointer is cleared first.
        game.m_configTemplate = nullptr;
        TemplateDatabase::destroyTemplate(t);
    }
    std::vector<u8> bytes;
    std::string error;
    // Fails because no player line comes before the actor.
    EXPECT_FALSE(QANTools::cookTemplate("class GameManagerConfig_Template\nactor a.tpl\n",
                                        QANTools::TemplateForm::Binary, bytes, error));
    // Fails because of the empty entry between the two commas of the mode list.
    EXPECT_FALSE(QANTools::cookTemplate("class GameManagerConfig_Template\nplayer p\nactor a.tpl modes=1,,2\n",
                                        QANTools::TemplateForm::Binary, bytes, error));
}

TEST(GameScreen, BaseAnswersNoAndTheManagerForwards)
{
    // Only one method is overridden, so the checks on the others show the base answers. The 9
    // differs from the 0 that the manager gives without a screen, which makes forwarding visible.
    struct Screen : GameScreen
    {
        int userSignedInOut(u32, int, int) override { return 9; }
    } screen;
    EXPECT_EQ(screen.canPause(), 0);
    EXPECT_EQ(screen.canDisplayTRCMessages(), 0);
    EXPECT_EQ(screen.isActive(), 0);
    EXPECT_EQ(screen.getWorld(), nullptr);
    EXPECT_EQ(screen.CreateNewObject(), nullptr);
    GameManager game;
    game.init();
    EXPECT_EQ(game.canPause(), 0);
    EXPECT_EQ(game.userSignedInOut(0, 1, 1), 0);
    game.setGameScreen(&screen);
    EXPECT_EQ(game.userSignedInOut(0, 1, 1), 9);
    // The screen is a local object of the test, so it is detached before the manager is torn down.
    game.setGameScreen(nullptr);
    game.destroyInternal();

    // A screen owns what it was given.
    auto* owned = new (MemoryId::mId_Gameplay) Screen();
    // Has to come from the heap, because the screen deletes it along with itself. The test
    // therefore frees only the screen.
    owned->m_sceneConfig = new (MemoryId::mId_Scene) SceneConfig();
    deleteCategory(owned);
}

} // namespace
