/*
 * Checks the translation between scene objects and textual paths, both relative to another object
 * and absolute from a world's root scene. The fixture builds two worlds, one with nested
 * sub-scenes, and the tests build paths between their actors and look the actors up again. A path
 * also carries a cached object reference that lookups try before walking the names, so tests of
 * the walk clear that reference or build the path from text.
 */
#include "engine/scene/SceneObjectPathUtils.h"

#include "core/object/ObjectPath.h"

#include "SceneTestSupport.h"

#include <string>

namespace
{

using namespace QAN;
using QANSceneTest::TestActor;

std::string text(const ObjectPath& path)
{
    std::string out;
    path.toString(out);
    return out;
}

// World "Maps/Root.isc": door, sofa and two sub-scene actors, Room (chair,
// and Closet holding coat) and Hall (lamp). A second world holds tree.
class SceneObjectPathTest : public QANSceneTest::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        World* world = makeWorld("Maps/Root.isc");
        m_root = world->getRootScene();
        m_door = add(m_root, "door");
        add(m_root, "sofa");
        m_room = makeHolder("Room", "maps/room.isc");
        m_root->registerPickable(m_room);
        m_chair = add(m_room->getSubScene(), "chair");
        SubSceneActor* closet = makeHolder("Closet", "maps/closet.isc");
        m_room->getSubScene()->registerPickable(closet);
        m_coat = add(closet->getSubScene(), "coat");
        SubSceneActor* hall = makeHolder("Hall", "maps/hall.isc");
        m_root->registerPickable(hall);
        m_lamp = add(hall->getSubScene(), "lamp");
        // The world is started once its whole tree of sub-scenes and actors is registered.
        start(world);
        World* other = makeWorld("maps/other.isc");
        m_tree = add(other->getRootScene(), "tree");
        start(other);
    }

    static TestActor* add(Scene* scene, const char* name)
    {
        auto* actor = new (MemoryId::mId_Scene) TestActor(name);
        scene->registerPickable(actor);
        return actor;
    }

public:
    // These are public because the test bodies are classes derived from the fixture, and a derived
    // class may not form &SceneObjectPathTest::m_door from a protected member.
    Scene* m_root = nullptr;
    SubSceneActor* m_room = nullptr;
    TestActor* m_door = nullptr;
    TestActor* m_chair = nullptr;
    TestActor* m_coat = nullptr;
    TestActor* m_lamp = nullptr;
    TestActor* m_tree = nullptr;
};

TEST_F(SceneObjectPathTest, RelativePathsBetweenScenesOfOneWorld)
{
    struct Case
    {
        TestActor* SceneObjectPathTest::*from;
        TestActor* SceneObjectPathTest::*to;
        const char* expected;
    };
    // Each \"..\" climbs one sub-scene from the scene that holds the start object. From coat, the
    // first leaves Closet and the second leaves Room, then Hall and lamp lead down. Objects in the
    // same scene need only the name.
    const Case cases[] = {
        {&SceneObjectPathTest::m_door, &SceneObjectPathTest::m_door, "door"},
        {&SceneObjectPathTest::m_chair, &SceneObjectPathTest::m_door, "..|door"},
        {&SceneObjectPathTest::m_door, &SceneObjectPathTest::m_chair, "Room|chair"},
        {&SceneObjectPathTest::m_chair, &SceneObjectPathTest::m_lamp, "..|Hall|lamp"},
        {&SceneObjectPathTest::m_coat, &SceneObjectPathTest::m_lamp, "..|..|Hall|lamp"},
        {&SceneObjectPathTest::m_door, &SceneObjectPathTest::m_coat, "Room|Closet|coat"},
    };
    for (const Case& c : cases)
    {
        const TestActor* from = this->*c.from;
        TestActor* to = this->*c.to;
        ObjectPath path;
        ASSERT_TRUE(SceneObjectPathUtils::getRelativePathFromObject(from, to, path)) << c.expected;
        EXPECT_FALSE(path.m_absolute);
        EXPECT_EQ(text(path), c.expected);
        // Walked by name, without the cached object.
        path.m_objRef = ObjectRef();
        EXPECT_EQ(SceneObjectPathUtils::getObjectFromRelativePath(from, path), to) << c.expected;
        // The walk by name also fills the cached reference again.
        EXPECT_EQ(path.m_objRef, to->getRef());
    }
    ObjectPath across;
    // The two worlds share no scene, so no number of steps up can join them.
    EXPECT_FALSE(SceneObjectPathUtils::getRelativePathFromObject(m_door, m_tree, across));
}

TEST_F(SceneObjectPathTest, AbsolutePathsMatchTheRootIgnoringCaseAndActorNamesExactly)
{
    ObjectPath path;
    SceneObjectPathUtils::getAbsolutePathFromObject(m_coat, path);
    EXPECT_TRUE(path.m_absolute);
    // The levels are the root scene, Room and Closet; the object's own name is kept apart from
    // them.
    ASSERT_EQ(path.m_levels.size(), 3u);
    EXPECT_EQ(text(path), "maps/root.isc|Room|Closet|coat"); // paths keep lower case
    EXPECT_EQ(path.m_objRef, m_coat->getRef());

    struct Case
    {
        const char* text;
        bool found;
    };
    // The expected results show that case counts for the sub-scene levels, as \"room\" fails, but
    // not for the root or the last name, as \"COAT\" is found. In the last case coat is not
    // directly in Room, so leaving out Closet finds nothing.
    const Case cases[] = {
        {"Maps/Root.isc|Room|Closet|coat", true},
        {"MAPS/ROOT.isc|Room|Closet|COAT", true},
        {"maps/root.isc|room|Closet|coat", false},
        {"maps/other.isc|Room|Closet|coat", false},
        {"Maps/Root.isc|Room|coat", false},
    };
    for (const Case& c : cases)
    {
        // A path built from text has no cached object, so each case really walks the names.
        const ObjectPath lookup{String8(c.text)};
        EXPECT_EQ(SceneObjectPathUtils::getObjectFromAbsolutePath(lookup), c.found ? m_coat : nullptr) << c.text;
    }
    // Only the levels matter for finding the scene: Room holds no object named x, yet its
    // sub-scene is returned.
    EXPECT_EQ(SceneObjectPathUtils::getSceneFromAbsolutePath(ObjectPath(String8("maps/root.isc|Room|x"))),
              m_room->getSubScene());
    // A relative path is never taken as absolute, nor the other way round.
    EXPECT_EQ(SceneObjectPathUtils::getObjectFromAbsolutePath(ObjectPath(String8("door"))), nullptr);
    // The path still caches the living coat, so the null result shows that the absolute flag is
    // checked before the cache.
    EXPECT_EQ(SceneObjectPathUtils::getObjectFromRelativePath(m_root, path), nullptr);
}

TEST_F(SceneObjectPathTest, TheCachedObjectIsUsedWhileItLives)
{
    // Resolved once from the room, the same object comes back from the root.
    const ObjectPath chairPath{String8("chair")};
    EXPECT_EQ(SceneObjectPathUtils::getObjectFromRelativePath(m_room->getSubScene(), chairPath), m_chair);
    // The root scene has no chair of its own, so only the reference cached by the lookup above can
    // give this result.
    EXPECT_EQ(SceneObjectPathUtils::getObjectFromRelativePath(m_root, chairPath), m_chair);

    // Once it is deleted, the name finds its successor.
    ObjectPath absolute;
    // Taken while the first chair lives, so the path caches a reference that is stale after the
    // deletion.
    SceneObjectPathUtils::getAbsolutePathFromObject(m_chair, absolute);
    m_room->getSubScene()->unregisterPickable(m_chair, 1);
    // Unregistering leaves the deletion pending; the flush carries it out before the successor
    // takes the same name.
    m_room->getSubScene()->flushPending(0, 0);
    TestActor* successor = add(m_room->getSubScene(), "chair");
    // The old reference no longer leads to an object, so the lookup falls back to the names and
    // finds the new chair.
    EXPECT_EQ(SceneObjectPathUtils::getObjectFromAbsolutePath(absolute), successor);

    // An object in no scene has a path without levels, found only through
    // its cached reference while it lives.
    TestActor loose("loose");
    ObjectPath loosePath;
    SceneObjectPathUtils::getAbsolutePathFromObject(&loose, loosePath);
    EXPECT_EQ(loosePath.m_levels.size(), 0u);
    EXPECT_EQ(SceneObjectPathUtils::getSceneFromAbsolutePath(loosePath), nullptr);
    EXPECT_EQ(SceneObjectPathUtils::getObjectFromAbsolutePath(loosePath), &loose);
}

TEST_F(SceneObjectPathTest, ResolvingNeedsTwoAbsolutePathsOfOneRoot)
{
    ObjectPath door;
    ObjectPath tree;
    ObjectPath out;
    SceneObjectPathUtils::getAbsolutePathFromObject(m_door, door);
    SceneObjectPathUtils::getAbsolutePathFromObject(m_tree, tree);
    // Both paths are absolute, but their roots are different worlds.
    EXPECT_FALSE(SceneObjectPathUtils::resolveRelativePath(door, tree, out));
    EXPECT_FALSE(SceneObjectPathUtils::resolveRelativePath(ObjectPath(String8("door")), door, out));
    // The same output went through both failed calls and must still be an empty, relative path.
    EXPECT_EQ(out.m_levels.size(), 0u);
    EXPECT_FALSE(out.m_absolute);
}

} // namespace
