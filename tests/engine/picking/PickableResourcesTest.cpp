// A placed object's resources through the real resource manager: its own
// container, its template's as a child, and the loaded state it reports.

#include "engine/resources/ResourceTestSupport.h"

#include "core/file/Path.h"
#include "engine/TemplateManager/TemplatePickable.h"
#include "engine/picking/Pickable.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceContainer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace QAN;

class ResourceProbe : public Pickable
{
public:
    void onResourceLoaded() override { m_log += "loaded;"; }
    void onResourceUnloaded() override { m_log += "unloaded;"; }
    void requestTemplateType() override { m_templatePickable = m_templateToUse; }

    const TemplatePickable* m_templateToUse = nullptr;
    std::string m_log;
};

using PickableResourcesTest = QANTest::ResourceLoaderFixture;

TEST_F(PickableResourcesTest, OwnAndTemplateResourcesMakeThePhysicalReadyState)
{
    TemplatePickable shared;
    shared.acquireResourceContainer(0);
    const ResourceID sharedSound = shared.addResource(ResourceType_Sound, Path("res/c.snd"));

    ResourceProbe p;
    p.m_templateToUse = &shared;
    p.setTemplatePath(Path("props/lamp.tpl"));
    p.onCreate();
    EXPECT_NE(p.getResourceContainer().getId(), ResourceContainer::InvalidId);
    const ResourceID own = p.addResource(ResourceType_Sound, Path("res/a.snd"));
    EXPECT_EQ(p.m_log, ""); // nothing was loaded yet
    p.onLoaded(HotReloadType_Default);
    p.onFinalizeLoad(0);
    EXPECT_TRUE(p.getResourceContainer().hasChild(shared.getResourceContainer()));

    p.loadResources();
    EXPECT_TRUE(p.isRequestedLoading());
    EXPECT_EQ(p.updatePhysicalReady(), 0);
    frame();
    frame();
    EXPECT_TRUE(own.getResource()->isPhysicallyLoaded());
    EXPECT_TRUE(sharedSound.getResource()->isPhysicallyLoaded());
    EXPECT_EQ(p.updatePhysicalReady(), 1);
    EXPECT_EQ(p.updatePhysicalReady(), 1);
    EXPECT_EQ(p.m_log, "loaded;");

    // A resource added while loaded makes the object wait for it again.
    p.m_log.clear();
    const ResourceID late = p.addResource(ResourceType_Sound, Path("res/b.snd"));
    EXPECT_FALSE(p.isPhysicalReady());
    EXPECT_EQ(p.m_log, "unloaded;");
    frame();
    frame();
    EXPECT_TRUE(late.getResource()->isPhysicallyLoaded());
    EXPECT_EQ(p.updatePhysicalReady(), 1);

    // Teardown: unloaded once, the template's container let go, the own one
    // unregistered.
    p.m_log.clear();
    p.unloadResources();
    p.unloadResources();
    EXPECT_EQ(p.m_log, "unloaded;");
    EXPECT_FALSE(p.isRequestedLoading());
    p.onStartDestroy(0);
    EXPECT_FALSE(p.getResourceContainer().hasChild(shared.getResourceContainer()));
    p.onDestroy(0);
    EXPECT_EQ(p.getResourceContainer().getId(), ResourceContainer::InvalidId);
    EXPECT_EQ(p.getTemplate(), nullptr);
    shared.releaseResourceContainer(0);
}

} // namespace
