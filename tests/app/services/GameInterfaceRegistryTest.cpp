// The game interface's factories against the class lists, named in the test
// and hashed by the test's own lookup2: every listed class that exists sits at
// its place, every one that does not is on the ledger, and nothing else is
// registered but the noted additions.

#include "GameInterfaceLists.h"

#include "QK/gameplay/Managers/Timeline/QK_Timeline_Component.h"
#include "QK/gameplay/Managers/Timeline/QK_Timeline_Template.h"
#include "QK/gameplay/Misc/QK_GameInterface.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "engine/actors/ActorComponent.h"
#include "gameplay/Components/Tweening/TweenInstructionSet_Template.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

// Bob Jenkins' lookup2 over the bytes, a to z upper-cased, initial value 0:
// written here apart from the engine's so that a fault in either shows.
u32 lookup2(const char* text)
{
    // Each of the nine steps subtracts the other two words from one and XORs in a shifted copy.
    // The arithmetic is on u32, so it wraps modulo 2^32 by definition. The shift amounts and their
    // order are part of the hash: changing one changes every key.
    auto mix = [](u32& a, u32& b, u32& c) {
        a -= b; a -= c; a ^= (c >> 13);
        b -= c; b -= a; b ^= (a << 8);
        c -= a; c -= b; c ^= (b >> 13);
        a -= b; a -= c; a ^= (c >> 12);
        b -= c; b -= a; b ^= (a << 16);
        c -= a; c -= b; c ^= (b >> 5);
        a -= b; a -= c; a ^= (c >> 3);
        b -= c; b -= a; b ^= (a << 10);
        c -= a; c -= b; c ^= (b >> 15);
    };
    // Held as u32 rather than as bytes, so that the shift by 24 below stays in unsigned arithmetic
    // even for characters of 0x80 and above.
    std::vector<u32> k;
    for (const char* p = text; *p; ++p)
    {
        const unsigned char ch = static_cast<unsigned char>(*p);
        // Only a to z are folded, without regard to locale: 'b' is 98, and 98 - 97 + 65 gives 66,
        // 'B'. Names that differ only in case therefore share one key.
        k.push_back(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    }
    u32 a = 0x9e3779b9u, b = 0x9e3779b9u, c = 0;
    const u32 length = static_cast<u32>(k.size());
    u32 len = length, i = 0;
    // Whole blocks of twelve go through here, four characters to each word, lowest byte first.
    // "QK_AutodanceComponent_Template" has 30 characters: two rounds leave i at 24 and len at 6
    // for the switch.
    while (len >= 12)
    {
        a += k[i] + (k[i + 1] << 8) + (k[i + 2] << 16) + (k[i + 3] << 24);
        b += k[i + 4] + (k[i + 5] << 8) + (k[i + 6] << 16) + (k[i + 7] << 24);
        c += k[i + 8] + (k[i + 9] << 8) + (k[i + 10] << 16) + (k[i + 11] << 24);
        mix(a, b, c);
        i += 12;
        len -= 12;
    }
    // The full length goes into the low byte of c, not what is left of it, which is why the tail
    // characters for c start at a shift of 8. For "MENU_BACK" c becomes 9, then case 9 adds 'K'
    // (0x4B) shifted by 8, giving 0x4B09 before the last mix.
    c += length;
    // Entered at the number of characters left and falling through to case 1, so that each of them
    // is added once. With none left nothing is added, but the mix after the switch still runs, for
    // an empty text too.
    switch (len)
    {
    case 11: c += k[i + 10] << 24; [[fallthrough]];
    case 10: c += k[i + 9] << 16; [[fallthrough]];
    case 9: c += k[i + 8] << 8; [[fallthrough]];
    case 8: b += k[i + 7] << 24; [[fallthrough]];
    case 7: b += k[i + 6] << 16; [[fallthrough]];
    case 6: b += k[i + 5] << 8; [[fallthrough]];
    case 5: b += k[i + 4]; [[fallthrough]];
    case 4: a += k[i + 3] << 24; [[fallthrough]];
    case 3: a += k[i + 2] << 16; [[fallthrough]];
    case 2: a += k[i + 1] << 8; [[fallthrough]];
    case 1: a += k[i]; break;
    default: break;
    }
    mix(a, b, c);
    return c;
}

// Registrations beyond the lists, each for a reason noted at its fill.
const std::map<std::string, std::vector<const char*>>& additions()
{
    // Keyed by factory name, with the names in the order they are registered, since the test
    // compares them as a sequence. Only factories that also appear in the class lists are looked
    // up here, so an entry under another name would not be checked.
    static const std::map<std::string, std::vector<const char*>> s_additions = {
        {"Event",
         {"EventTrigger", "EventPlayMusic", "EventBeat", "QK_EventPictoClip", "QK_EventKaraokeScoring_Region", "QK_EventMoveClip_Begin",
          "QK_EventMoveClip_End", "QK_EventLyricClip_Begin", "QK_EventLyricClip_End", "QK_EventGoldClip_Begin",
          "QK_EventPictoClip_Clear", "QK_EventLyricClip_Clear", "PlayerTrackingEvent", "QK_UIEventBase",
          "QK_UIEventWidgetValidated", "QK_UIEventShopProductSelected", "QK_UIEventCoverSelected",
          "QK_UIArrowSelected", "QK_UICoachSelected", "QK_UIEventThumbnailSelected", "QK_UIEventAlbumSelected",
          "QK_UIEventLobbyPlayer", "QK_UIEventBattleCoach1stRound", "QK_UIEventRefreshDancercard",
          "QK_UIEventChangeAvatar", "QK_GameModuleEvent_Sweat_NextIsReady",
          "QK_GameModuleEvent_Sweat_RefreshPlaylist", "QK_EventDebugTriggerUIComponent"}},
        {"sceneConfigs", {"SceneConfig"}},
        {"components",
         {"AfterFxComponent_Template", "RenderBoxComponent_Template", "TextAnimScaleComponent_Template",
          "TextCounterComponent_Template", "BalloonComponent_Template", "UIItemDropdown_Template", "UIScrollbar_Template",
          "BezierCurveComponent_Template", "SimpleTextComponent_Template"}},
        {"ActorComponents", {"TextCounterComponent", "BalloonComponent"}},
    };
    return s_additions;
}

std::vector<const char*> ledgerOf(const char* factory)
{
    // Compares the text, as the names are plain C strings whose addresses mean nothing. A factory
    // with no entry yields an empty ledger, which makes the test expect its whole list to be
    // registered.
    for (const RegistryOracle::FactoryList& entry : RegistryOracle::ledger())
        if (std::strcmp(entry.factory, factory) == 0)
            return entry.names;
    return {};
}

// The interface with every factory filled, as start-up leaves it.
struct FilledInterface : ::testing::Test
{
    // The framework builds a new fixture for each test, so every test gets its own interface and
    // sees nothing of what another did to the factories.
    QK_GameInterface game;
    void SetUp() override { game.initFactories(); }
};

using GameInterfaceRegistry = FilledInterface;

} // namespace

// Anchors the hash before the other tests lean on it. The texts have 9, 18, 30 and 10 characters,
// so none, one and two whole blocks are covered, each with a tail, and the mixed-case names go
// through the folding. If this fails, look here before trusting a failure in the tests below.
TEST(GameInterfaceRegistryHash, MatchesKnownKeys)
{
    EXPECT_EQ(lookup2("MENU_BACK"), 0x93ACE78Cu);
    EXPECT_EQ(lookup2("QK_GameModule_QKTV"), 0xB474EBA7u);
    EXPECT_EQ(lookup2("QK_AutodanceComponent_Template"), 0x58D07E3Du);
    EXPECT_EQ(lookup2("BaseObject"), 0xBFC64EFBu);
}

// Splits what a factory holds into listed classes and extras, and compares each part with its own
// expected sequence. With a list of A, B, C, a ledger of B and an addition X, a factory holding A,
// C, X gives A, C and X and passes; C, A, X fails on the order.
TEST_F(GameInterfaceRegistry, EachFactoryHoldsItsListInOrderLessTheLedgerThenTheAdditions)
{
    for (const RegistryOracle::FactoryList& list : RegistryOracle::lists())
    {
        SCOPED_TRACE(list.factory);
        const ObjectFactory* factory = game.findFactory(list.factory);
        // The pointer is used below, so a missing factory has to end the test here; the factories
        // after it in the lists are then not looked at.
        ASSERT_NE(factory, nullptr);
        const std::vector<const char*> ledger = ledgerOf(list.factory);
        // Membership is decided on keys, because a registered entry is identified by its m_crc and
        // not by a readable name.
        std::set<u32> ledgerCrcs, listCrcs;
        for (const char* name : ledger)
            ledgerCrcs.insert(lookup2(name));
        std::vector<u32> expected;
        for (const char* name : list.names)
        {
            // Taken before the ledger is consulted, so listCrcs covers the ledger's classes as
            // well. The ledger check below needs that, and a ledger class that does get registered
            // is sorted under listed instead of extra.
            listCrcs.insert(lookup2(name));
            if (!ledgerCrcs.count(lookup2(name)))
                expected.push_back(lookup2(name));
        }
        // The ledger only ever names listed classes, and none of them is in.
        for (const char* name : ledger)
        {
            // Catches a misspelt or outdated ledger name, which would otherwise excuse nothing and
            // go unnoticed. The line after it works the other way: once a class is registered, its
            // ledger entry has to go, and the list then demands the class at its place.
            EXPECT_TRUE(listCrcs.count(lookup2(name))) << name << " is on the ledger but not in the list";
            EXPECT_EQ(factory->GetClassInfo(lookup2(name)), nullptr) << name << " is registered: take it off the ledger";
        }
        // The conditional below picks one of these two vectors to append to, and both keep the
        // order of registration.
        std::vector<u32> listed, extra;
        for (const ObjectFactory::ClassInfo& info : factory->m_objectsRegistered)
            (listCrcs.count(info.m_crc) ? listed : extra).push_back(info.m_crc);
        // Vector equality covers length, order and content, so a missing class, a swapped pair and
        // a class entered twice all fail here.
        EXPECT_EQ(listed, expected);
        // Stays empty when the factory has no entry in additions(), and then a single unlisted
        // registration is enough to fail the comparison.
        std::vector<u32> noted;
        const auto it = additions().find(list.factory);
        if (it != additions().end())
            for (const char* name : it->second)
                noted.push_back(lookup2(name));
        EXPECT_EQ(extra, noted);
    }
}

// Walks all the factories of the interface, not just those with a class list, and makes one object
// from every entry. A newly registered class is thus covered without being named here, but it must
// be possible to create it with nothing more than initFactories() done.
TEST_F(GameInterfaceRegistry, EveryEntryRoundTripsAndNoKeyIsTwice)
{
    std::map<u32, std::string> componentSide;
    for (ObjectFactory* factory : game.getFactories())
    {
        SCOPED_TRACE(factory->getName().cStr());
        // Starts afresh for each factory: a key must be unique within its factory, while this test
        // lets two factories share one.
        std::set<u32> seen;
        for (const ObjectFactory::ClassInfo& info : factory->m_objectsRegistered)
        {
            EXPECT_TRUE(seen.insert(info.m_crc).second) << std::hex << info.m_crc << " registered twice";
            EXPECT_EQ(info.m_templateName, nullptr);
            EXPECT_TRUE(info.IsClass(info.m_crc));
            // Compares addresses, so the lookup has to lead back to this very entry and not just
            // to one with an equal key.
            EXPECT_EQ(factory->GetClassInfo(info.m_crc), &info);
            IRTTIObject* made = factory->CreateObject<IRTTIObject>(info.m_crc);
            ASSERT_NE(made, nullptr) << std::hex << info.m_crc;
            // The object reports its own class, so a class registered under another one's key
            // shows up here even though the creation itself succeeded.
            EXPECT_EQ(made->GetObjectClassCRC(), info.m_crc);
            EXPECT_TRUE(made->IsClassCRC(info.m_crc));
            deleteCategory(made);
        }
    }
}

// The factories named here exist but hold nothing even after initFactories(). Registering a first
// class in one of them means taking its name out of this loop.
TEST_F(GameInterfaceRegistry, UnusedFactoriesStayEmptyAndTheFixedListsHoldTheirCounts)
{
    for (const char* name : {"AIBehaviors", "AIActions", "SeqEvent", "persistentGameData", "btNodes", "btNodesInstance",
                             "shapes", "physForceModifierTemplate", "stateMachineTemplate", "actorPlugController",
                             "actorPlugControllerTemplate", "dialog"})
    {
        ASSERT_NE(game.findFactory(name), nullptr) << name;
        EXPECT_EQ(game.findFactory(name)->getRegisteredCount(), 0u) << name;
    }
    // The lifetime test at the end counts on the same 31 when it compares the global list, so
    // adding a factory means changing both.
    EXPECT_EQ(game.getFactories().size(), 31u);
    EXPECT_EQ(game.m_tapeClipFactory.getRegisteredCount(), 24u);
    // These two come into being only through their templates.
    EXPECT_EQ(game.m_ActorComponentsFactory.GetClassInfo(lookup2("TextureGraphicComponent2D")), nullptr);
    EXPECT_EQ(game.m_ActorComponentsFactory.GetClassInfo(lookup2("AnimatedComponent")), nullptr);
    // The game's four scene configurations, and the engine's base (an
    // addition) for the scenes that carry nothing of the game.
    EXPECT_EQ(game.m_sceneConfigsFactory.getRegisteredCount(), 5u);
}

// Goes from each template to the component class it names, then to the component it makes, and
// requires the three to agree. This catches a template registered without its component, and one
// whose createComponent() makes something other than what getComponentClassCRC() says.
TEST_F(GameInterfaceRegistry, TemplatesAndComponentsPairAcrossTheTwoFactories)
{
    for (const ObjectFactory::ClassInfo& info : game.m_componentsFactory.m_objectsRegistered)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << info.m_crc);
        // A key may belong to one side only. The loop further down asks the same from the
        // component side.
        EXPECT_EQ(game.m_ActorComponentsFactory.GetClassInfo(info.m_crc), nullptr);
        ActorComponent_Template* data = game.m_componentsFactory.CreateObject<ActorComponent_Template>(info.m_crc);
        ASSERT_NE(data, nullptr);
        const u32 componentCrc = data->getComponentClassCRC();
        // The screen-share texture, the tree-driven animation and the save
        // notice are made only through their templates.
        if (componentCrc != lookup2("TextureGraphicComponent2D") && componentCrc != lookup2("AnimatedComponent") &&
            componentCrc != lookup2("SaveNotificationComponent"))
        {
            EXPECT_NE(game.m_ActorComponentsFactory.GetClassInfo(componentCrc), nullptr);
        }
        // Runs for the three exempted classes too: they lack an entry in the component factory,
        // but their templates must still make them.
        ActorComponent* made = data->createComponent();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetObjectClassCRC(), componentCrc);
        deleteCategory(made);
        deleteCategory(data);
    }
    for (const ObjectFactory::ClassInfo& info : game.m_ActorComponentsFactory.m_objectsRegistered)
        EXPECT_EQ(game.m_componentsFactory.GetClassInfo(info.m_crc), nullptr) << std::hex << info.m_crc;

    // A pair whose template is not named after its component.
    EXPECT_EQ(game.m_componentsFactory.GetClassInfo(lookup2("QK_Timeline_Component_Template")), nullptr);
    EXPECT_EQ(game.m_ActorComponentsFactory.GetClassInfo(lookup2("QK_Timeline_Component_Template")), nullptr);
    // The component's name cannot be had by cutting "_Template" off the template's name:
    // QK_Timeline_Template leads to QK_Timeline_Component. The template has to be asked.
    ActorComponent_Template* timeline =
        game.m_componentsFactory.CreateObject<ActorComponent_Template>(lookup2("QK_Timeline_Template"));
    ASSERT_NE(timeline, nullptr);
    ActorComponent* component = timeline->createComponent();
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetObjectClassCRC(), lookup2("QK_Timeline_Component"));
    deleteCategory(component);
    deleteCategory(timeline);
}

// Uses a bare interface instead of the fixture, because the fixture has already filled the
// factories when a test body starts.
TEST(GameInterfaceRegistryLifetime, FactoriesAreEmptyUntilInitAndClosedAfter)
{
    QK_GameInterface game;
    for (ObjectFactory* factory : game.getFactories())
        EXPECT_EQ(factory->getRegisteredCount(), 0u) << factory->getName().cStr();
    // The readers hold the factories from the start.
    EXPECT_EQ(ActorComponent::getComponentsFactory(), &game.m_ActorComponentsFactory);
    EXPECT_EQ(ActorComponent_Template::getTemplatesFactory(), &game.m_componentsFactory);

    game.init();
    // Both counts are taken after init() and must be above zero, as otherwise the unchanged counts
    // below would say little about a filled factory.
    const u32 before = game.m_EventFactory.getRegisteredCount();
    const u32 modules = game.m_gameModuleFactory.getRegisteredCount();
    EXPECT_GT(before, 0u);
    EXPECT_GT(modules, 0u);
    {
        // Loader threads read without a lock: a late registration is refused.
        LogSilencer silence;
        // The class serves only as something to register; the keys are new ones, so a clash with
        // an existing entry is not what gets them refused. Each refusal logs one message, hence
        // the count of 2.
        game.m_EventFactory.RegisterObject<QK_Timeline_Template>(lookup2("LateClass"));
        game.m_gameModuleFactory.RegisterObject<QK_Timeline_Template>(lookup2("LateModule"));
        EXPECT_EQ(silence.count(), 2u);
    }
    EXPECT_EQ(game.m_EventFactory.getRegisteredCount(), before);
    EXPECT_EQ(game.m_EventFactory.GetClassInfo(lookup2("LateClass")), nullptr);
    // The late module was refused.
    EXPECT_EQ(game.m_gameModuleFactory.getRegisteredCount(), modules);
    EXPECT_EQ(game.m_gameModuleFactory.GetClassInfo(lookup2("LateModule")), nullptr);
    game.end();
}

// The list is shared by the whole process, so the test measures differences from a starting size
// instead of absolute numbers. The constructor alone adds the factories, without initFactories(),
// and leaving the inner block must remove them again.
TEST(GameInterfaceRegistryLifetime, DestroyingTheInterfaceTakesItsFactoriesOffTheList)
{
    const vector<ObjectFactory*>& list = ObjectFactory::getFactoryList();
    // A tween list read before any game existed made the class's built-in
    // fallback, which shares the game's factory name but must not hide it.
    ASSERT_NE(TweenInstructionSet_Template::getFactory(), nullptr);
    // Read only after the getFactory() call above, so that the fallback is already counted. Made
    // later, it would upset both size comparisons.
    const u32 before = list.size();
    {
        QK_GameInterface game;
        EXPECT_EQ(list.size(), before + 31);
        // find() gives an index, so zero is a hit as well.
        EXPECT_GE(list.find(&game.m_gameModuleFactory), 0);
        EXPECT_GE(list.find(&game.m_tweenInstructionTemplateFactory), 0);
    }
    EXPECT_EQ(list.size(), before);
    EXPECT_EQ(ActorComponent::getComponentsFactory(), nullptr);
}
