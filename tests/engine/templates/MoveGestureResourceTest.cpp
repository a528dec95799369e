// Move classifiers as resources: read from the platform folder on the loader
// thread, announced to the gesture adapter, and in error when they cannot
// serve.

#include "engine/templates/TemplateTestSupport.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "engine/AdaptersInterfaces/GestureAdapter.h"
#include "engine/movegesture/MoveGestureResource.h"
#include "engine/resources/ResourceLoader.h"
#include "engine/resources/ResourceManager.h"

#include <atomic>
#include <memory>

using namespace QAN;
using namespace QANTest;

namespace
{

// Stands in for the platform's gesture adapter, counting calls and accepting or refusing on
// demand. Tests never hand it to the resource manager; having one alive is enough for it to be
// used.
class CountingGestureAdapter : public GestureAdapter
{
public:
    bool registerGestureResource(MoveGestureResource&) override
    {
        // The call is counted before the answer is given, so a refused resource counts as well.
        ++registered;
        return accept.load();
    }
    void unregisterGestureResource(MoveGestureResource&) override { ++unregistered; }

    // The members are atomic because the loader thread may call in while the test's thread reads
    // the counts or changes the answer.
    std::atomic<u32> registered{0};
    std::atomic<u32> unregistered{0};
    std::atomic<bool> accept{true};
};

class MoveGestureResourceTest : public LooseDataFixture
{
protected:
    void SetUp() override
    {
        // The class is registered before the loader thread starts, so that thread never runs
        // without a creator for this resource type.
        MoveGestureResource::registerResourceClass();
        m_manager.launchAsyncLoad();
        ASSERT_TRUE(m_manager.isAsyncLoadRunning());
    }
    void TearDown() override
    {
        m_manager.stopAsyncLoad(0);
        // The creator is cleared only after the loader has stopped, and so does not carry over
        // into other tests of the same process.
        ResourceLoader::registerCreator(ResourceType_MoveGesture, nullptr);
    }
    void frame()
    {
        // One frame as the tests see it: the manager is synchronized, then the loader is given
        // time to finish what that started. State checked after a frame is therefore settled and
        // not caught halfway.
        m_manager.synchronize(0.1f);
        EXPECT_TRUE(m_manager.waitUntilIdle(10000));
    }
    // The cast is unchecked, so the id must be valid and belong to a move gesture resource.
    MoveGestureResource& gesture(ResourceID id) { return *static_cast<MoveGestureResource*>(id.getResource()); }

    ResourceManager m_manager;
};

const std::vector<u8> Classifier = {'K', 'N', 'T', 1, 2, 3, 4, 5, 6, 7};

} // namespace

TEST_F(MoveGestureResourceTest, ReadsThePlatformFolderAndReadsAgainAfterAnUnload)
{
    // The platform folder goes in just before the file name, after any folders of the path; a bare
    // name gets it in front.
    EXPECT_EQ(MoveGestureResource(Path("moves/jump.msm")).getCookedPath(), Path("moves/wii/jump.msm"));
    EXPECT_EQ(MoveGestureResource(Path("jump.msm")).getCookedPath(), Path("wii/jump.msm"));

    CountingGestureAdapter adapter;
    writeData("moves/wii/jump.msm", Classifier);
    // The source path itself must not be read.
    writeData("moves/jump.msm", {1});
    const ResourceID id = m_manager.newResourceFromFile(ResourceType_MoveGesture, Path("moves/jump.msm"));
    ASSERT_TRUE(id.isValid());
    m_manager.loadResource(id);
    frame();
    frame();
    MoveGestureResource& r = gesture(id);
    ASSERT_TRUE(r.isPhysicallyLoaded());
    EXPECT_EQ(std::vector<u8>(r.getData(), r.getData() + r.getDataSize()), Classifier);
    EXPECT_EQ(adapter.registered.load(), 1u);

    m_manager.unloadResource(id);
    // An unload may take several frames to come through. The limit of 40 makes a resource that
    // never unloads fail the assertion below instead of hanging the test.
    for (u32 i = 0; i < 40 && r.isPhysicallyLoaded(); ++i)
        frame();
    ASSERT_FALSE(r.isPhysicallyLoaded());
    EXPECT_EQ(adapter.unregistered.load(), 1u);
    // The size of the last load, 10 bytes, is still reported after the unload, so it does not tell
    // whether data is present.
    EXPECT_EQ(r.getDataSize(), Classifier.size());

    // The next load reads the file again.
    const std::vector<u8> retrained = {'K', 'N', 'T', 9};
    writeData("moves/wii/jump.msm", retrained);
    m_manager.loadResource(id);
    frame();
    frame();
    ASSERT_TRUE(r.isPhysicallyLoaded());
    EXPECT_EQ(std::vector<u8>(r.getData(), r.getData() + r.getDataSize()), retrained);
    EXPECT_EQ(adapter.registered.load(), 2u);
    m_manager.unloadResource(id);
    m_manager.releaseResource(id);
}

TEST_F(MoveGestureResourceTest, ClassifiersThatCannotServeEndInError)
{
    struct Case
    {
        const char* name;
        bool writeFile;
        std::vector<u8> bytes;
        bool withAdapter;
        bool accept;
        bool missing;
    };
    // All four cases end in the same error state. Only the first also reports the classifier as
    // missing; an empty file is one that was found but is of no use.
    const Case cases[] = {
        {"missing file", false, {}, true, true, true},
        {"empty file", true, {}, true, true, false},
        {"refused by the adapter", true, Classifier, true, false, false},
        {"no adapter", true, Classifier, false, true, false},
    };
    LogSilencer quiet;
    u32 index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The adapter belongs to one pass of the loop and is destroyed at its end, so the last
        // case really runs without any.
        std::unique_ptr<CountingGestureAdapter> adapter;
        if (c.withAdapter)
        {
            adapter = std::make_unique<CountingGestureAdapter>();
            adapter->accept = c.accept;
        }
        // A fresh name for each case keeps a file or resource of an earlier case from being picked
        // up.
        const std::string name = "move" + std::to_string(index++) + ".msm";
        if (c.writeFile)
            writeData("moves/wii/" + name, c.bytes);
        const ResourceID id = m_manager.newResourceFromFile(ResourceType_MoveGesture, Path(("moves/" + name).c_str()));
        ASSERT_TRUE(id.isValid());
        m_manager.loadResource(id);
        frame();
        frame();
        MoveGestureResource& r = gesture(id);
        EXPECT_EQ(r.getState(), Resource::State_Error);
        EXPECT_FALSE(r.isPhysicallyLoaded());
        EXPECT_EQ(r.isClassifierMissing(), c.missing);
        m_manager.unloadResource(id);
        m_manager.releaseResource(id);
        r.clearError();
        frame();
    }
}
