// The configured game services: named pad rumbles, the faction table and
// game materials, read from templates found through the alias table; and
// the cheat controls.

#include "engine/templates/TemplateTestSupport.h"

#include "DataCook.h"

#include "core/archive/ArchiveMemory.h"
#include "core/common/CommandArgs.h"
#include "core/container/vector.h"
#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/InputAdapter.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/AliasManager.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/zinput/ZInputManager.h"
#include "engine/zinput/ZInputManager_Template.h"
#include "gameplay/Managers/CheatManager.h"
#include "gameplay/Managers/FactionManager.h"
#include "gameplay/Managers/GameManager.h"
#include "gameplay/Managers/GameManagerConfig_Template.h"
#include "gameplay/Managers/GameMaterialManager.h"
#include "gameplay/Managers/PadRumbleManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Records the rumbles it is asked for; four pads.
class RumbleRecorder : public InputAdapter
{
public:
    struct Call
    {
        u32 pad;
        f64 duration;
        f32 low;
        f32 high;
    };
    // Valid pad numbers are 0 to 3, so pad 4 is the first that must be turned down.
    u32 getMaxPadCount() override { return 4; }
    void startRumble(u32 pad, f64 duration, f32 low, f32 high) override { m_calls.push_back({pad, duration, low, high}); }
    std::vector<Call> m_calls;
};

// Loose data with an alias table and configuration templates written by the
// engine's own writers, read through the template database.
class ConfiguredServicesTest : public QANTest::LooseDataFixture
{
protected:
    // Runs before each test body, so the database is already in binary mode when a test loads its
    // first template.
    void SetUp() override { m_templates.enableModeBinary(); }

    // Builds a table, writes it where the default table is looked up and loads it from there, so
    // the real loading path is used. A second call replaces the earlier aliases, which the faction
    // test needs. A failed ASSERT in here leaves only this helper, not the test that called it.
    void writeAliases(const std::vector<std::pair<const char*, const char*>>& aliases)
    {
        aliasContainer table;
        for (const auto& alias : aliases)
            table.addAlias(String8(alias.first), Path(alias.second));
        ArchiveMemory archive;
        ASSERT_TRUE(table.serialize(archive));
        writeData(AliasManager::DEFAULT_TABLE, std::vector<u8>(archive.getData(), archive.getData() + archive.getSize()));
        ASSERT_TRUE(m_aliases.loadDefault());
    }
    // Writes a template built in the test to the given path, so that a manager later loads it from
    // data like any other. The path has to be the one an alias points to, or the manager will not
    // find it.
    void writeTemplate(const char* path, TemplateObj& t)
    {
        // The engine's writer fills the engine's own vector, while the fixture's file helper takes
        // a std::vector, hence the copy below.
        vector<u8> bytes;
        ASSERT_TRUE(TemplateDatabase::writeTemplate(t, false, bytes));
        writeCooked(path, std::vector<u8>(bytes.begin(), bytes.end()));
    }
    static PadRumble rumble(const char* name, f32 intensity, f32 duration)
    {
        PadRumble r;
        r.m_name = StringID(name);
        r.m_intensity = intensity;
        r.m_duration = duration;
        return r;
    }

    // The managers get neither of these passed to init, so both must exist for as long as a
    // manager is in use. googletest builds a new fixture for each test, so every test starts with
    // a new pair.
    AliasManager m_aliases;
    TemplateDatabase m_templates;
};

// Takes a rumble from the written template through the alias and init to the call that reaches the
// adapter. The reference count is checked while the manager runs and again after it is destroyed.
TEST_F(ConfiguredServicesTest, RumblesAreFoundByNameAndStartedOnPadsTheAdapterHas)
{
    PadRumbleManager_Template config;
    config.m_rumbles.push_back(rumble("MediumMedium", 0.5f, 0.25f));
    config.m_rumbles.push_back(rumble("MediumMedium", 0.9f, 3.0f)); // shadowed by the first
    // Only the name is set, so this entry keeps the defaults of PadRumble. The last case below
    // expects them as intensity 1 and duration 0.
    config.m_rumbles.push_back(PadRumble());
    config.m_rumbles.back().m_name = StringID("Bare");
    writeTemplate("config/padrumble.tpl", config);
    writeAliases({{"padrumbleconfig", "config/padrumble.tpl"}});

    // Being constructed is enough for the recorder to become the current adapter; nothing hands it
    // to the manager.
    RumbleRecorder pads;
    PadRumbleManager::create();
    PadRumbleManager& manager = *PadRumbleManager::s_instance;
    manager.init();
    // The duplicate name is kept in the list, so there are three entries. It loses only at lookup,
    // where the first match wins.
    ASSERT_EQ(manager.getRumbles().size(), 3u);
    // The manager holds one reference from init until destroy. Looking the template up here adds
    // none, or the count would be 2.
    EXPECT_EQ(m_templates.findTemplate(Path("config/padrumble.tpl"))->getRefCount(), 1u);

    // The duration and intensity columns are read only when starts is true, so the zeros in the
    // refused cases mean nothing.
    struct Case
    {
        const char* name;
        u32 pad;
        bool starts;
        f64 duration;
        f32 intensity;
    };
    const Case cases[] = {
        {"MediumMedium", 1, true, 0.25, 0.5f},
        {"mediummedium", 3, true, 0.25, 0.5f}, // ids ignore letter case
        {"MediumMedium", 4, false, 0, 0},      // beyond the adapter's pads
        {"Unknown", 0, false, 0, 0},
        {"Bare", 0, true, 0.0, 1.0f}, // configured without values
    };
    for (const Case& c : cases)
    {
        // Drops the calls of the case before, so the size check counts this case alone.
        pads.m_calls.clear();
        manager.startRumble(StringID(c.name), c.pad);
        ASSERT_EQ(pads.m_calls.size(), c.starts ? 1u : 0u) << c.name << " pad " << c.pad;
        if (!c.starts)
            continue;
        EXPECT_EQ(pads.m_calls[0].pad, c.pad);
        EXPECT_EQ(pads.m_calls[0].duration, c.duration);
        // A rumble has a single intensity, and both motors get it unchanged.
        EXPECT_EQ(pads.m_calls[0].low, c.intensity);
        EXPECT_EQ(pads.m_calls[0].high, c.intensity);
    }
    PadRumbleManager::destroy();
    EXPECT_EQ(PadRumbleManager::s_instance, nullptr);
    // Destroying the manager gives its reference back but does not remove the template: it is
    // still found, now with a count of 0.
    EXPECT_EQ(m_templates.findTemplate(Path("config/padrumble.tpl"))->getRefCount(), 0u);
}

TEST_F(ConfiguredServicesTest, WithoutConfigurationOrAdapterRumblesDoNothing)
{
    PadRumbleManager::create();
    PadRumbleManager::s_instance->init(); // no alias table at all
    EXPECT_TRUE(PadRumbleManager::s_instance->getRumbles().empty());
    PadRumbleManager::destroy();

    // This half has a valid template and alias, so the missing adapter is the only thing left that
    // can stop the rumble.
    PadRumbleManager_Template config;
    config.m_rumbles.push_back(rumble("MediumMedium", 1.0f, 1.0f));
    writeTemplate("config/padrumble.tpl", config);
    writeAliases({{"padrumbleconfig", "config/padrumble.tpl"}});
    PadRumbleManager::create();
    PadRumbleManager::s_instance->init();
    // Guards the point of the next line: if some adapter were still present, the call would no
    // longer exercise the null case.
    ASSERT_EQ(InputAdapter::getptr(), nullptr);
    PadRumbleManager::s_instance->startRumble(StringID("MediumMedium"), 0); // no adapter: nothing to crash on
    PadRumbleManager::destroy();
}

TEST_F(ConfiguredServicesTest, TheFactionTableIsCountedHeldAndReleasedOnce)
{
    FactionManager_Template table;
    // Each faction gets one relation to the next one round: 0 has 1, 1 has 2, and 2 wraps to (2 +
    // 1) % 3 = 0. That last value is the one checked after loading.
    for (u32 i = 0; i < 3; ++i)
    {
        FactionRelationContainer relations;
        relations.m_factions.push_back((i + 1) % 3);
        table.m_factions.push_back(relations);
    }
    writeTemplate("config/factions.tpl", table);
    writeAliases({{"factionconfig", "config/factions.tpl"}});

    FactionManager::create();
    FactionManager::s_instance->init();
    ASSERT_NE(FactionManager::s_template, nullptr);
    // The test never sets the count, so the 3 comes from the number of relation lists pushed
    // above.
    EXPECT_EQ(FactionManager::s_template->m_factionCount, 3u);
    EXPECT_EQ(FactionManager::s_template->m_factions[2].m_factions[0], 0u);
    EXPECT_EQ(FactionManager::s_instance->getListenerName(), String8("FactionManager"));
    FactionManager::destroy();
    EXPECT_EQ(FactionManager::s_instance, nullptr);
    EXPECT_EQ(FactionManager::s_template, nullptr);
    // The table is still in the database, but nobody refers to it any more.
    EXPECT_EQ(m_templates.findTemplate(Path("config/factions.tpl"))->getRefCount(), 0u);
    FactionManager::destroy(); // a second destroy does nothing

    // No alias: no table, nothing else changes.
    writeAliases({{"other", "config/factions.tpl"}});
    FactionManager::create();
    FactionManager::s_instance->init();
    // The template itself is still there and reachable by its path. The name factionconfig is what
    // is missing, so init leaves the table null.
    EXPECT_EQ(FactionManager::s_template, nullptr);
    FactionManager::destroy();
}

TEST_F(ConfiguredServicesTest, GameMaterialsRegisterByPathInOrderAndLeaveWhenDeleted)
{
    // Pins the values that a material gets for fields its source leaves out: solid, friction and
    // speed multiplier are 1, the others checked here are 0.
    const GameMaterial_Template defaults;
    EXPECT_EQ(defaults.m_solid, 1);
    EXPECT_EQ(defaults.m_friction, 1.0f);
    EXPECT_EQ(defaults.m_speedMultiplier, 1.0f);
    for (int flag : {defaults.m_nostim, defaults.m_noStick, defaults.m_noWalkOnWall, defaults.m_noShadow})
        EXPECT_EQ(flag, 0);
    for (f32 value : {defaults.m_moveSpeed, defaults.m_moveForce, defaults.m_regionFriction, defaults.m_regionFrictionAir,
                      defaults.m_waterResistance})
        EXPECT_EQ(value, 0.0f);
    // Adds the two fields so that one check covers both.
    EXPECT_EQ(defaults.m_amount + defaults.m_collisionGroup, 0u);

    const char* const paths[] = {"materials/ice.gmt", "materials/mud.gmt", "materials/rock.gmt"};
    // Doubles for each path, so ice gets 0.25, mud 0.5 and rock 1. All three are exact in binary
    // floating point, which lets the test compare with plain equality.
    f32 friction = 0.25f;
    for (const char* path : paths)
    {
        GameMaterial_Template material;
        material.m_friction = friction;
        material.m_nostim = 1;
        material.m_collisionGroup = 7;
        friction *= 2.0f;
        writeTemplate(path, material);
    }

    GameMaterialManager::create();
    GameMaterialManager& manager = *GameMaterialManager::s_instance;
    // Keeps the returned pointers in path order. They are needed later to give the references back
    // and to check which object a lookup returns.
    std::vector<const GameMaterial_Template*> loaded;
    for (const char* path : paths)
        loaded.push_back(manager.loadGameMaterialTemplate(Path(path)));
    ASSERT_EQ(manager.getMaterialCount(), 3u);
    // Materials are looked up by the string id of their path; the template sets no name of its
    // own.
    const GameMaterial_Template* mud = manager.getGameMaterial(Path(paths[1]).getStringID());
    ASSERT_NE(mud, nullptr);
    EXPECT_EQ(mud->m_friction, 0.5f);
    EXPECT_EQ(mud->m_nostim, 1);
    EXPECT_EQ(mud->m_collisionGroup, 7u);
    EXPECT_EQ(manager.getGameMaterial(StringID("materials/none.gmt")), nullptr);

    // The second leaves when the database deletes it; the others keep their
    // order.
    manager.releaseGameMaterial(loaded[1]);
    // The release only gave the reference back; this is the step that deletes the template. After
    // it loaded[1] no longer points to a live object and must not be used.
    m_templates.cleanUnusedTemplates(1);
    ASSERT_EQ(manager.getMaterialCount(), 2u);
    EXPECT_EQ(manager.getGameMaterial(Path(paths[1]).getStringID()), nullptr);
    // Compares addresses, so a lookup that lands on the wrong neighbour once the middle entry is
    // gone would be noticed.
    EXPECT_EQ(manager.getGameMaterial(Path(paths[0]).getStringID()), loaded[0]);
    EXPECT_EQ(manager.getGameMaterial(Path(paths[2]).getStringID()), loaded[2]);

    // A material in a load block is never registered.
    GameMaterial_Template inPlace;
    // The object gets a proper path, so the in-place flag is the only reason left for it not to be
    // registered. The two callbacks are called by hand because the database did not load this
    // object.
    inPlace.setFile(Path("materials/block.gmt"));
    inPlace.setLoadedInPlace();
    inPlace.onTemplateLoaded(1);
    EXPECT_EQ(manager.getGameMaterial(Path("materials/block.gmt").getStringID()), nullptr);
    // Deleting a material that was never registered must not take another one out, so the count
    // stays at 2.
    inPlace.onTemplateDelete(1);
    EXPECT_EQ(manager.getMaterialCount(), 2u);

    manager.releaseGameMaterial(loaded[0]);
    manager.releaseGameMaterial(loaded[2]);
    // The last two are deleted while the manager still exists, so that its count can be seen to
    // drop to 0.
    m_templates.cleanUnusedTemplates(1);
    EXPECT_EQ(manager.getMaterialCount(), 0u);
    GameMaterialManager::destroy();
}

// A game manager whose checkpoint requests are recorded.
class TeleportRecorder : public GameManager
{
public:
    // Neither override calls the base, so a request is only noted down and no game operation is
    // queued. The checkpoint test relies on this.
    void requestTeleportToNextCheckpoint(int forward) override { m_calls.push_back(forward ? "next" : "previous"); }
    void requestTeleportToCurWorldFirstCheckpoint(int save) override
    {
        // The flag is made part of the text, so a plain "first" also proves that no save was asked
        // for.
        m_calls.push_back(save ? "first+save" : "first");
    }
    std::vector<std::string> m_calls;
};

// Sets the held state of a key straight in the table of the base class, so no real device is
// needed.
class KeyTable : public InputAdapter
{
public:
    void press(u32 key, bool down) { m_keys[key] = down ? 1 : 0; }
};

TEST(CheatManager, StatesPerLocalPlayerAndTheCheatCategoryOnFirstUpdate)
{
    XMLConfig config;
    // Has to be set before init, after which the cheats are expected to be active.
    config.m_startWithCheatsOn = 1;
    ZInputManager input;
    // Listener changes apply at an update that has a map to deliver.
    ZInputManager_Template menu;
    // A menu map, not a cheat one: it is here just to give the update something to deliver.
    menu.m_category = ZInputManager::Cat_Menu;
    menu.m_name = StringID("menu");
    input.addActionMap(menu);
    // The current pointers are kept so that they can be put back at the end, because config and
    // input are locals of this test.
    XMLConfig* previousConfig = Singletons::get()->m_Config;
    ZInputManager* previousInput = Singletons::get()->m_ZInputManager;
    Singletons::get()->m_Config = &config;
    Singletons::get()->m_ZInputManager = &input;
    {
        // The inner scope ends the cheat manager before the game manager, and both while input is
        // still alive, so its removal from the listeners can be checked afterwards.
        TeleportRecorder game;
        CheatManager cheats;
        EXPECT_EQ(cheats.m_musicReaderRealMode, 1);
        EXPECT_EQ(cheats.getTimeStepMult(), 1.0f);
        // Leaves one entry that is marked active. Init must both grow the list and clear this old
        // state, or the loop below finds a 1.
        cheats.m_canListenActions.resize(1);
        cheats.m_canListenActions[0].m_actif = 1;
        cheats.init(CommandArgs(String8("map"), String8("")));
        EXPECT_EQ(cheats.m_isActive, 1);
        // Without a configuration the game manager counts five local players.
        ASSERT_EQ(cheats.m_canListenActions.size(), GameManagerConfig_Template::DefaultMaxLocalPlayers);
        for (const CheatManager::ActionListener& state : cheats.m_canListenActions)
            EXPECT_EQ(state.m_actif + state.m_frameCounter, 0u);

        // Two updates in a row: the first registers the listener, and the second must not register
        // it again. The single entry in the list below confirms it.
        cheats.update(0.1f);
        cheats.update(0.1f);
        // The registration only waits until here; before this update the cheat category would not
        // yet show it.
        input.update(1);
        EXPECT_EQ(cheats.m_listenerRegistered, 1);
        const vector<IInputListener*>& listeners = input.getListeners(ZInputManager::Cat_Cheat);
        ASSERT_EQ(listeners.size(), 1u);
        EXPECT_EQ(listeners[0], static_cast<IInputListener*>(&cheats));
    }
    // Gone with the manager.
    input.update(2);
    // Removals also wait for an update, which is why the list is read only after another one.
    EXPECT_TRUE(input.getListeners(ZInputManager::Cat_Cheat).empty());
    // Without this the singletons would keep pointing at locals that end with the test.
    Singletons::get()->m_Config = previousConfig;
    Singletons::get()->m_ZInputManager = previousInput;
}

TEST(CheatManager, KeyCombinationAndCheckpointTargets)
{
    KeyTable keys;
    TeleportRecorder game;
    CheatManager cheats;
    // The first and second columns say whether each of the two held keys is down. The reset column
    // is the value expected in m_resetCharacterDebugTrajectories afterwards.
    struct KeyCase
    {
        s32 key;
        PressStatus status;
        bool first;
        bool second;
        u32 reset;
    };
    // Each of the first three rows breaks one condition: the second key is up, the status is
    // JustPressed instead of Pressed, or another key arrives. Only the last row meets them all and
    // sets the value to 2.
    const KeyCase keyCases[] = {
        {CheatManager::KeyResetTrajectories, Pressed, true, false, 0},
        {CheatManager::KeyResetTrajectories, JustPressed, true, true, 0},
        {CheatManager::KeyResetTrajectories + 1, Pressed, true, true, 0},
        {CheatManager::KeyResetTrajectories, Pressed, true, true, 2},
    };
    for (const KeyCase& c : keyCases)
    {
        // Cleared for every row, so a value set by an earlier row cannot be taken for this one's
        // result.
        cheats.m_resetCharacterDebugTrajectories = 0;
        keys.press(CheatManager::KeyHeldFirst, c.first);
        keys.press(CheatManager::KeyHeldSecond, c.second);
        EXPECT_TRUE(cheats.onKey(c.key, c.status)); // always passed on
        EXPECT_EQ(cheats.m_resetCharacterDebugTrajectories, c.reset) << c.key << " " << c.status;
    }

    // Targets 0 and 5 lie outside the known ones and do nothing. Then 1, 2 and 3 ask for the next,
    // the previous and the first checkpoint, which explains three recorded calls for five targets.
    for (u32 target : {0u, 5u, 1u, 2u, 3u})
        cheats.teleportToCheckpoint(target);
    EXPECT_EQ(game.m_calls, (std::vector<std::string>{"next", "previous", "first"}));
    EXPECT_EQ(game.getNextOperation(), GAMEOPERATION_NONE);
    // Target 4 takes another way: it sets the game's next operation and does not go through the
    // recorded requests. The check just before makes sure the operation was still unset.
    cheats.teleportToCheckpoint(4);
    EXPECT_EQ(game.getNextOperation(), GAMEOPERATION_LOADCHECKPOINT);
}

} // namespace

namespace
{

// The cooking tool's sources of the three templates, read back in both
// cooked forms.
TEST(GameServiceTemplates, CookedByTheToolAndReadInBothForms)
{
    // The second rumble gives no values, so it must read back with intensity 1 and duration 0.
    const std::string rumbles = "class PadRumbleManager_Template\n"
                                "rumble MediumMedium intensity=0.5 duration=0.25\n"
                                "rumble Bare\n";
    // The middle line names no factions. It still has to produce an entry, because a faction's
    // number is its place in the list.
    const std::string factions = "class FactionManager_Template\nfaction 1,2\nfaction\nfaction 0\n";
    const std::string material = "class GameMaterial_Template\nfriction 0.5\nnostim 1\ncollisionGroup 3\n"
                                 "feedback ice\nfeedback step\n";
    for (bool inPlace : {false, true})
    {
        SCOPED_TRACE(inPlace ? "load in place" : "binary");
        // Cooks the source and picks the reader for the same form, so the checks below are written
        // once for both. The caller gets the template and has to destroy it.
        const auto read = [&](const std::string& source, const TemplateDatabase::ClassInfo& info) {
            const std::vector<u8> bytes = QANTest::cookedTemplate(source, inPlace);
            return inPlace ? TemplateDatabase::readTemplateLoadInPlace(bytes.data(), u32(bytes.size()), info)
                           : TemplateDatabase::readTemplateBinary(bytes.data(), u32(bytes.size()), info);
        };
        TemplateObj* r = read(rumbles, TemplateDatabase::classInfoOf<PadRumbleManager_Template>());
        ASSERT_NE(r, nullptr);
        const auto& list = static_cast<PadRumbleManager_Template*>(r)->m_rumbles;
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].m_name, StringID("MediumMedium"));
        EXPECT_EQ(list[0].m_intensity, 0.5f);
        EXPECT_EQ(list[0].m_duration, 0.25f);
        EXPECT_EQ(list[1].m_intensity, 1.0f);
        EXPECT_EQ(list[1].m_duration, 0.0f);
        TemplateDatabase::destroyTemplate(r);

        TemplateObj* f = read(factions, TemplateDatabase::classInfoOf<FactionManager_Template>());
        ASSERT_NE(f, nullptr);
        const auto& table = static_cast<FactionManager_Template*>(f)->m_factions;
        ASSERT_EQ(table.size(), 3u);
        EXPECT_EQ(std::vector<u32>(table[0].m_factions.begin(), table[0].m_factions.end()), (std::vector<u32>{1, 2}));
        EXPECT_TRUE(table[1].m_factions.empty());
        TemplateDatabase::destroyTemplate(f);

        TemplateObj* m = read(material, TemplateDatabase::classInfoOf<GameMaterial_Template>());
        ASSERT_NE(m, nullptr);
        const auto* mat = static_cast<GameMaterial_Template*>(m);
        EXPECT_EQ(mat->m_friction, 0.5f);
        EXPECT_EQ(mat->m_nostim, 1);
        // Solid is not in the source, so it shows that a material with some fields given keeps the
        // defaults of the rest.
        EXPECT_EQ(mat->m_solid, 1);
        EXPECT_EQ(mat->m_speedMultiplier, 1.0f);
        EXPECT_EQ(mat->m_collisionGroup, 3u);
        ASSERT_EQ(mat->m_feedbackTags.size(), 2u);
        // Repeated feedback lines add up in the order written, so step is at index 1.
        EXPECT_EQ(mat->m_feedbackTags[1], StringID("step"));
        TemplateDatabase::destroyTemplate(m);
    }
    std::vector<u8> out;
    std::string error;
    // The four sources fail for an attribute that rumbles do not have, a faction that is not a
    // number, the value 2 for nostim, and a field that materials do not have.
    for (const char* bad : {"class PadRumbleManager_Template\nrumble X loud=1\n", "class FactionManager_Template\nfaction a\n",
                            "class GameMaterial_Template\nnostim 2\n", "class GameMaterial_Template\nshiny 1\n"})
        EXPECT_FALSE(QANTools::cookTemplate(bad, QANTools::TemplateForm::Binary, out, error)) << bad;
}

} // namespace
