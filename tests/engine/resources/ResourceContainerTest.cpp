// Resource containers over the real manager and loader: load requests
// balance across resources and children, and the loaded flag follows them.

#include "engine/resources/ResourceTestSupport.h"

#include "engine/resources/ResourceContainer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace QAN;

namespace
{

// Owns the containers the tests build, so that they stay registered and alive until the end of the
// test. Each resource's client counts can then be compared without a container vanishing in
// between.
class ResourceContainerTest : public QANTest::ResourceLoaderFixture
{
protected:
    // Registered containers with the manager, unregistered at the end.
    ResourceContainer& make()
    {
        // Each container is allocated on its own because the manager and the tests keep its
        // address. Stored by value, the containers would move when the vector grows.
        m_containers.emplace_back(std::make_unique<ResourceContainer>());
        m_manager.registerResourceContainer(m_containers.back().get(), "test");
        return *m_containers.back();
    }
    void TearDown() override
    {
        for (auto& container : m_containers)
        {
            // Clearing first lets each container give back the clients it holds on its resources
            // while it is still registered. All this has to come before the base TearDown, as the
            // manager belongs to the base fixture.
            container->clear();
            m_manager.unregisterResourceContainer(container.get());
        }
        QANTest::ResourceLoaderFixture::TearDown();
    }
    // A resource loaded by a container of its own that stays loaded.
    ResourceID loaded(const char* name)
    {
        // The keeper is never unloaded by a test, so its one load request holds the resource in
        // memory until TearDown.
        ResourceContainer& keeper = make();
        const ResourceID id = keeper.addResourceFromURI(ResourceType_Sound, URI(Path((std::string("res/") + name).c_str())));
        keeper.loadResources();
        // The load advances with the frames, and the check below relies on two being enough.
        frame();
        frame();
        EXPECT_TRUE(id.getResource()->isPhysicallyLoaded()) << name;
        return id;
    }
    // A resource nobody loads (the file need not exist).
    ResourceID unloaded(const char* name) { return request(name); }

    std::vector<std::unique_ptr<ResourceContainer>> m_containers;
};

} // namespace

TEST_F(ResourceContainerTest, EdgeCasesOfTheGraph)
{
    // Files never named twice, so the cases do not share resources.
    struct Case
    {
        const char* what;
        std::function<void()> run;
    };
    // The cases run one after the other on the same manager, and containers of earlier cases stay
    // registered. That is why each case uses its own file names.
    const Case cases[] = {
        {"addChild under two load requests loads the child twice; removeChild unloads twice",
         [&] {
             ResourceContainer& parent = make();
             ResourceContainer& child = make();
             const ResourceID id = child.addResourceFromURI(ResourceType_Sound, URI(Path("res/c.snd")));
             parent.loadResources();
             parent.loadResources();
             // The child takes over the requests its parent already has: two on the parent become
             // two on the child and two physical clients on the resource. Removing the child has
             // to take back both, or the resource would stay in memory for good.
             parent.addChild(&child);
             EXPECT_EQ(child.getLoadRequests(), 2u);
             EXPECT_EQ(id.getResource()->getPhysicClients(), 2u);
             EXPECT_TRUE(parent.hasChild(&child));
             EXPECT_EQ(child.getParents().size(), 1u);
             parent.removeChild(&child);
             EXPECT_EQ(child.getLoadRequests(), 0u);
             EXPECT_EQ(id.getResource()->getPhysicClients(), 0u);
             EXPECT_FALSE(parent.hasChild(&child));
             EXPECT_TRUE(child.getParents().empty());
         }},
        {"an unloaded resource added below loaded ancestors clears all of them",
         [&] {
             const ResourceID ready = loaded("a.snd");
             ResourceContainer& grandparent = make();
             ResourceContainer& parent = make();
             ResourceContainer& child = make();
             child.addResourceFromResId(ready);
             parent.addChild(&child);
             grandparent.addChild(&parent);
             grandparent.loadResources();
             // No frame is needed, because the only resource below is already in memory when the
             // request comes down through parent to child.
             EXPECT_TRUE(grandparent.isLoaded() && parent.isLoaded() && child.isLoaded());
             // The child already carries the grandparent's request, so the new resource is
             // requested at once, and the frames below can bring it in. Only the child is touched,
             // yet the cleared flag has to climb two levels.
             child.addResourceFromResId(unloaded("b.snd"));
             EXPECT_FALSE(child.isLoaded());
             EXPECT_FALSE(parent.isLoaded());
             EXPECT_FALSE(grandparent.isLoaded());
             // Once the loader brought it in, the check from the top finds
             // everything loaded again.
             frame();
             frame();
             grandparent.updateLoaded();
             EXPECT_TRUE(grandparent.isLoaded() && parent.isLoaded() && child.isLoaded());
         }},
        {"removeResource of the middle one of three keeps first, third",
         [&] {
             ResourceContainer& container = make();
             const ResourceID a = unloaded("m1.snd"), b = unloaded("m2.snd"), c = unloaded("m3.snd");
             for (const ResourceID& id : {a, b, c})
                 container.addResourceFromResId(id);
             container.loadResources();
             // Logic clients are compared with a count taken beforehand, since others than this
             // container may hold some. Removal must take away exactly the container's one.
             const u32 logicBefore = b.getResource()->getLogicClients();
             container.removeResource(b);
             // Also guards the two element reads below. A failed ASSERT leaves only this lambda,
             // so the remaining cases still run.
             ASSERT_EQ(container.getResources().size(), 2u);
             EXPECT_EQ(container.getResources()[0], a);
             EXPECT_EQ(container.getResources()[1], c);
             EXPECT_EQ(b.getResource()->getPhysicClients(), 0u);
             EXPECT_EQ(b.getResource()->getLogicClients(), logicBefore - 1);
             container.removeResource(b); // not held any more: nothing changes
             EXPECT_EQ(b.getResource()->getLogicClients(), logicBefore - 1);
         }},
        {"clear under one load request drops one physical and one logic client of each",
         [&] {
             ResourceContainer& container = make();
             const ResourceID a = unloaded("n1.snd"), b = unloaded("n2.snd");
             container.addResourceFromResId(a);
             container.addResourceFromResId(b);
             container.loadResources();
             const u32 logicA = a.getResource()->getLogicClients();
             container.clear();
             EXPECT_EQ(a.getResource()->getPhysicClients() + b.getResource()->getPhysicClients(), 0u);
             EXPECT_EQ(a.getResource()->getLogicClients(), logicA - 1);
             // The request belongs to the container and survives the clear, though its resources
             // are gone. Even so, the emptied container does not count as loaded.
             EXPECT_EQ(container.getLoadRequests(), 1u);
             EXPECT_TRUE(container.getResources().empty());
             EXPECT_FALSE(container.isLoaded());
         }},
        {"updateLoaded without load requests leaves the flag alone",
         [&] {
             const ResourceID ready = loaded("f.snd");
             ResourceContainer& container = make();
             container.addResourceFromResId(ready);
             container.updateLoaded();
             // The resource is in memory, but nobody asked this container to load, so the check
             // must not raise its flag.
             EXPECT_FALSE(container.isLoaded());
         }},
        {"detaching from parents and children keeps the balance",
         [&] {
             ResourceContainer& parent = make();
             ResourceContainer& middle = make();
             ResourceContainer& child = make();
             parent.addChild(&middle);
             middle.addChild(&child);
             parent.loadResources();
             EXPECT_EQ(child.getLoadRequests(), 1u);
             // The single request came from parent through middle to child. Detaching middle takes
             // it back from both, so the child drops to 0 without being named.
             middle.removeFromParents();
             EXPECT_FALSE(parent.hasChild(&middle));
             EXPECT_EQ(middle.getLoadRequests(), 0u);
             EXPECT_EQ(child.getLoadRequests(), 0u);
             middle.loadResources();
             // Middle has a request of its own now, passed on to the child. Removing the children
             // returns the child's share but leaves middle at 1, which the first unload below
             // brings to 0.
             middle.removeChildren();
             EXPECT_EQ(child.getLoadRequests(), 0u);
             EXPECT_TRUE(child.getParents().empty());
             middle.unloadResources();
             // The count is unsigned, so going below 0 would turn it into a huge number of
             // requests.
             middle.unloadResources(); // one too many: nothing wraps round
             EXPECT_EQ(middle.getLoadRequests(), 0u);
         }},
    };
    for (const Case& test : cases)
    {
        // Adds the case's description to any failure reported inside run.
        SCOPED_TRACE(test.what);
        test.run();
    }
}

TEST_F(ResourceContainerTest, UnregisteredContainerLosesItsId)
{
    // This container is not in m_containers, so TearDown will not unregister it. The test has to
    // do so itself before the object goes out of scope.
    ResourceContainer container;
    EXPECT_EQ(container.getId(), ResourceContainer::InvalidId);
    m_manager.registerResourceContainer(&container, "one");
    const u32 id = container.getId();
    EXPECT_EQ(m_manager.getResourceContainer(id), &container);
    m_manager.unregisterResourceContainer(&container);
    // Unregistering works on both sides: the container's own id is reset, and the old id no longer
    // finds anything in the manager.
    EXPECT_EQ(container.getId(), ResourceContainer::InvalidId);
    EXPECT_EQ(m_manager.getResourceContainer(id), nullptr);
    ResourceContainer next;
    m_manager.registerResourceContainer(&next, "two");
    // The first id is free by now, but a holder of the old number must not reach a different
    // container through it. If the first was 5, the next is 6.
    EXPECT_EQ(next.getId(), id + 1) << "ids are never reused";
    m_manager.unregisterResourceContainer(&next);
}
