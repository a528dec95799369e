// Tape actor resolvers over real scenes: paths walked through sub-scene
// actors, the camera world's scenes, path remapping, widget hierarchies and
// page anchors.

#include "../scene/SceneTestSupport.h"

#include "QK/gameplay/components/UI/QK_UIAnchor.h"
#include "core/object/ObjectPath.h"
#include "engine/actors/Bind.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/tapes/TapeActorResolvers.h"
#include "gameplay/Managers/GameManager.h"

#include <string>

using namespace QAN;
using QANSceneTest::TestActor;

namespace
{

// Gives the resolvers a camera world chosen by the test. It is null until SetUp assigns one.
class CameraGameManager : public GameManager
{
public:
    World* getCameraWorld() const override { return m_world; }
    World* m_world = nullptr;
};

// Makes one actor a child of another, which is how the widget hierarchy is built. The parent
// reference is filled in before the bind is handed over.
void bindTo(Actor* child, Actor* parent)
{
    Bind* bind = new (MemoryId::mId_Gameplay) Bind();
    bind->m_parent.m_objRef = parent->getRef();
    child->setParentBind(bind, 1);
}

ObjectPath pathOf(const char* text)
{
    return ObjectPath(String8(text));
}

// World "maps/root.isc": hero, page, slot and two sub-scene actors "Stage"
// (dancer A, and "Wings" holding prop) and "stage" (dancer B), in that order.
// The camera world holds tree and hero2.
class TapeActorResolverTest : public QANSceneTest::SceneFixture
{
protected:
    // Builds both worlds and then puts the fixture's own config in place. The order of
    // registration is part of the test data, since a match without case takes the first actor in
    // the list.
    void SetUp() override
    {
        SceneFixture::SetUp();
        World* world = makeWorld("maps/root.isc");
        Scene* root = world->getRootScene();
        m_hero = add(root, "hero");
        m_page = add(root, "page");
        m_slot = add(root, "slot");
        SubSceneActor* upper = namedHolder("Stage");
        root->registerPickable(upper);
        m_dancerA = add(upper->getSubScene(), "dancer");
        SubSceneActor* wings = namedHolder("Wings");
        upper->getSubScene()->registerPickable(wings);
        m_prop = add(wings->getSubScene(), "prop");
        // Differs from the upper holder in case alone and also holds a "dancer". Which of the two
        // comes back shows how the name was matched.
        SubSceneActor* lower = namedHolder("stage");
        root->registerPickable(lower);
        m_dancerB = add(lower->getSubScene(), "dancer");
        start(world);
        World* camera = makeWorld("maps/camera.isc");
        m_tree = add(camera->getRootScene(), "tree");
        start(camera);
        m_game.m_world = camera;
        // Kept so that TearDown can put it back.
        m_previousConfig = Singletons::get()->m_Config;
        Singletons::get()->m_Config = &m_config;
    }
    void TearDown() override
    {
        // Done before the fixture goes away, because the singleton would otherwise keep pointing
        // at its m_config member.
        Singletons::get()->m_Config = m_previousConfig;
        SceneFixture::TearDown();
    }
    // A sub-scene actor whose scene has no file: its name in paths is its
    // own friendly name, case kept.
    static SubSceneActor* namedHolder(const char* name)
    {
        SubSceneActor* holder = makeHolder(name, "");
        EXPECT_EQ(holder->getNameForPath(), name);
        return holder;
    }
    // Creates an actor and registers it at once, so the calling order is the order in the scene's
    // list. The returned pointer serves for comparing with what a resolver finds.
    static TestActor* add(Scene* scene, const char* name)
    {
        auto* actor = new (MemoryId::mId_Scene) TestActor(name);
        scene->registerPickable(actor);
        return actor;
    }

public:
    CameraGameManager m_game;
    XMLConfig m_config;
    XMLConfig* m_previousConfig = nullptr;
    TestActor* m_hero = nullptr;
    TestActor* m_page = nullptr;
    TestActor* m_slot = nullptr;
    TestActor* m_dancerA = nullptr;
    TestActor* m_dancerB = nullptr;
    TestActor* m_prop = nullptr;
    TestActor* m_tree = nullptr;
};

} // namespace

TEST_F(TapeActorResolverTest, FriendlyNamesFromTheOwnersSceneThenTheCameraWorld)
{
    struct Case
    {
        const char* path;
        // A pointer to a fixture member, so that a row can also say "nothing found" with null. It
        // is applied to the running test in the loop.
        TestActor* TapeActorResolverTest::*expected; // null: nothing found
    };
    // "STAGE|dancer" has no exact match, and both holders match without case; "Stage" was
    // registered first, so dancer A is found. "Nowhere|hero" fails in the owner's scene and then
    // in the camera world, which has no hero.
    const Case cases[] = {
        {"hero", &TapeActorResolverTest::m_hero},
        {"stage|dancer", &TapeActorResolverTest::m_dancerB},   // exact name first
        {"Stage|dancer", &TapeActorResolverTest::m_dancerA},
        {"STAGE|dancer", &TapeActorResolverTest::m_dancerA},   // then without case, first in list
        {"Stage|Wings|prop", &TapeActorResolverTest::m_prop},
        {"tree", &TapeActorResolverTest::m_tree},               // camera world
        {"Nowhere|tree", &TapeActorResolverTest::m_tree},       // a failed walk still asks the camera world
        {"Nowhere|hero", nullptr},
        {"..|hero", nullptr},                                   // the root scene has no holder
        {"maps/root.isc|hero", nullptr},                        // absolute paths are not tape paths
    };
    FriendlyNameTapeActorResolver resolver;
    // The hero lies in the root scene, so the walks below begin there.
    resolver.setOwner(ActorRef(m_hero->getRef()));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const Actor* expected = c.expected ? this->*c.expected : nullptr;
        EXPECT_EQ(resolver.resolve(pathOf(c.path)).getActor(), expected);
    }

    // Without an owner only the camera world is searched.
    FriendlyNameTapeActorResolver ownerless;
    EXPECT_EQ(ownerless.resolve(pathOf("hero")).getActor(), nullptr);
    EXPECT_EQ(ownerless.resolve(pathOf("tree")).getActor(), m_tree);
}

TEST_F(TapeActorResolverTest, PathFromASubSceneStepsUpAndCachesWhatItFinds)
{
    // The prop is in the scene of "Wings". The first ".." leads to the scene of "Stage", the
    // second to the root scene, where the hero is.
    ObjectPath path = pathOf("..|..|hero");
    EXPECT_EQ(getPickableFromTapePath(m_prop->getScene(), path), m_hero);
    // The search writes the actor found into the path object itself, so that object must not be
    // constant and remembers its answer between calls.
    EXPECT_EQ(path.m_objRef, m_hero->getRef());
    // Answered from the cache from now on, wherever the search starts.
    EXPECT_EQ(getPickableFromTapePath(m_tree->getScene(), path), m_hero);
    // Emptying the reference forces a new walk. The camera world's root scene has no holder to
    // step up to, so the same text now finds nothing.
    path.m_objRef = ObjectRef();
    EXPECT_EQ(getPickableFromTapePath(m_tree->getScene(), path), nullptr);
}

TEST_F(TapeActorResolverTest, DictionaryRemapsItsKeysAndKeepsOtherPaths)
{
    DictionaryFriendlyNameTapeActorResolver resolver;
    resolver.setOwner(ActorRef(m_hero->getRef()));
    EXPECT_TRUE(resolver.isEmpty());
    DictionaryFriendlyNameTapeActorResolver::Dictionary dictionary;
    // No actor is called "lead", so an answer for it can come from the dictionary alone.
    dictionary.insert(pathOf("lead"), pathOf("Stage|dancer"));
    // Here the key is the name of a real actor. The remapping comes first: asking for "hero" gives
    // the tree and not the hero in the owner's scene.
    dictionary.insert(pathOf("hero"), pathOf("tree"));
    resolver.setDictionary(dictionary);
    EXPECT_FALSE(resolver.isEmpty());
    EXPECT_EQ(resolver.resolve(pathOf("lead")).getActor(), m_dancerA);
    EXPECT_EQ(resolver.resolve(pathOf("hero")).getActor(), m_tree);
    EXPECT_EQ(resolver.resolve(pathOf("stage|dancer")).getActor(), m_dancerB);
}

TEST_F(TapeActorResolverTest, WidgetHierarchyIsSearchedDepthFirstWithNamesCutAtTheAt)
{
    // The page holds the button, "names" and a second item. The label hangs below the button, and
    // "item@deep" below the label.
    TestActor* menu = m_page;
    TestActor* button = add(m_hero->getScene(), "button@x2");
    TestActor* label = add(m_hero->getScene(), "label");
    TestActor* names = add(m_hero->getScene(), "names");
    TestActor* deepItem = add(m_hero->getScene(), "item@deep");
    TestActor* laterItem = add(m_hero->getScene(), "item");
    bindTo(button, menu);
    bindTo(label, button);
    bindTo(deepItem, label);
    bindTo(names, menu);
    bindTo(laterItem, menu);

    UIActorResolver resolver;
    EXPECT_EQ(resolver.resolve(pathOf("button")).getActor(), nullptr); // no widget yet
    resolver.setParentWidget(ActorRef(menu->getRef()));
    // The search includes the widget itself and not just what hangs below it.
    EXPECT_EQ(resolver.resolve(pathOf("page")).getActor(), menu);
    EXPECT_EQ(resolver.resolve(pathOf("button")).getActor(), button);
    // The cut at the "@" applies to the actor's name, not to the name searched for. The button's
    // name becomes "button", which does not equal "button@x2".
    EXPECT_EQ(resolver.resolve(pathOf("button@x2")).getActor(), nullptr);
    EXPECT_EQ(resolver.resolve(pathOf("label")).getActor(), label);
    // The whole name up to the "@" must match; the beginning of "names" is not enough.
    EXPECT_EQ(resolver.resolve(pathOf("name")).getActor(), nullptr);
    EXPECT_EQ(resolver.resolve(pathOf("names")).getActor(), names);
    // Depth first, the branch of the button is finished before its siblings are looked at, so the
    // item three levels down wins over the one directly under the page.
    EXPECT_EQ(resolver.resolve(pathOf("item")).getActor(), deepItem);
    EXPECT_EQ(resolver.resolve(pathOf("hero")).getActor(), nullptr); // not under the widget

    struct NameCase
    {
        const char* actor;
        const char* searched;
        bool match;
    };
    // Case counts, and the comparison is exact after the cut. "@x" is cut to an empty name and so
    // matches an empty search.
    const NameCase nameCases[] = {
        {"name", "name", true},     {"name@x", "name", true}, {"names", "name", false},
        {"nam", "name", false},     {"Name", "name", false},  {"@x", "", true},
        {"name@x", "name@x", false},
    };
    for (const NameCase& c : nameCases)
        EXPECT_EQ(UIActorResolver::checkName(String8(c.actor), String8(c.searched)), c.match)
            << c.actor << " / " << c.searched;
}

TEST_F(TapeActorResolverTest, PageFollowsItsAnchorsAndTheLoadGameRule)
{
    UI_PageActorResolver resolver;
    EXPECT_EQ(resolver.resolve(pathOf("tree")).getActor(), m_tree); // no page: camera world
    // Paths now start from the scene of the page, so the dancer below "Stage" and the hero beside
    // the page are found, while the tree still comes from the camera world.
    resolver.setParentPage(ActorRef(m_page->getRef()));
    EXPECT_EQ(resolver.resolve(pathOf("Stage|dancer")).getActor(), m_dancerA);
    EXPECT_EQ(resolver.resolve(pathOf("hero")).getActor(), m_hero);
    EXPECT_EQ(resolver.resolve(pathOf("tree")).getActor(), m_tree);
    EXPECT_EQ(resolver.resolve(pathOf("nobody")).getActor(), nullptr);

    auto* anchor = new (MemoryId::mId_Serialization) QK_UIAnchor();
    // From here on the slot carries an anchor with no associated actor, and what "slot" gives
    // depends on the config.
    m_slot->AddComponent(anchor, 0);
    m_config.m_loadGame = 1;
    // With m_loadGame set, an anchor without an associated actor gives nothing, although the slot
    // itself exists.
    EXPECT_EQ(resolver.resolve(pathOf("slot")).getActor(), nullptr);
    // The same resolver answers differently after this change, so the flag is read on each resolve
    // and not remembered from an earlier one.
    m_config.m_loadGame = 0;
    EXPECT_EQ(resolver.resolve(pathOf("slot")).getActor(), m_slot);
    anchor->m_associatedActor = m_dancerB;
    // Once the anchor has an associated actor, that actor is returned in place of the slot that
    // carries the anchor.
    EXPECT_EQ(resolver.resolve(pathOf("slot")).getActor(), m_dancerB);
}
