// Widget groups on a real world manager and loader thread: elements spawned
// off screen from cooked templates, named after the group, linked in order
// once all are loaded, addressed by flag; HUD groups on the HUD manager; the
// cooked descriptions and the refusal of hostile ones.

#include "QK/gameplay/Managers/UI/QK_HUDManager.h"
#include "QK/gameplay/Managers/UI/QK_UICoverWidgetFactory.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupHUD_Sweat.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ChangePage.h"
#include "QK/gameplay/components/UI/QK_NewsFeedComponent.h"
#include "QK/gameplay/components/UI/QK_UIPage_Extra.h"
#include "QK/gameplay/Network/Shop/QK_ShopProduct.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Button_Shop.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Buy.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_ShopDetails.h"

#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/FileServer.h"
#include "core/memory/Memory.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/serializer/ObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/Actor_Template.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/picking/Pickable.h"
#include "engine/file/BundleManager.h"
#include "engine/file/FileTestSupport.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldLogicLoaderThread.h"
#include "engine/scene/WorldManager.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include "DataCook.h"
#include "app/CookedActorTemplate.h"
#include "QK/gameplay/components/UI/QK_UIWidgetElement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace QK_UIWidgetGroupTestImpl
{

using namespace QAN;

// Gives the path of a cooked file below the data root: the cook folder of the current platform,
// the source path, then ".ckd". SetUp rebuilds the cook depot for the same platform, so files
// written under these names are the ones the file server resolves.
std::string widgetCookedName(const char* path)
{
    return std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) + path + ".ckd";
}

// An empty map and three element templates: a bare one, and two with a
// UI text box.
class WidgetData
{
public:
    // The data is cooked on the first call and shared by the tests of the process, as a function
    // static is built once. Tests get it const and must leave the files on disk as they are, since
    // later tests read them again.
    static const WidgetData& get()
    {
        static WidgetData s_data;
        return s_data;
    }
    std::string root() const { return m_data.path() + "/"; }
    // Turns false at the first failed cook and stays so: the `ok = ok && ...` chains skip later
    // cooks, which also keeps `error` at the message of the first failure. SetUp asserts on it
    // before starting the engine.
    bool ok = true;

private:
    WidgetData()
    {
        std::vector<u8> bytes;
        std::string error;
        ok = ok && QANTools::cookScene("", bytes, error);
        m_data.write(widgetCookedName("world/map.isc"), bytes);
        ok = ok && QANTools::cookTemplate("class Actor_Template\n", QANTools::TemplateForm::Binary, bytes, error);
        m_data.write(widgetCookedName("ui/plain.tpl"), bytes);
        ok = ok && QANTools::cookTemplate("class Actor_Template\ncomponent UITextBox_Template is2D=1\n",
                                          QANTools::TemplateForm::Binary, bytes, error);
        // The same bytes go under two names, so label and title differ by path alone. Tests on
        // letter case and on archives per path rely on that, since the content cannot tell the two
        // apart.
        m_data.write(widgetCookedName("ui/label.tpl"), bytes);
        m_data.write(widgetCookedName("ui/title.tpl"), bytes);
        // Covers for the cover widgets factory: a widget group template and
        // instances of it. Song and album covers share their title's file
        // (named in two letter cases); "ui/plain.tpl" is no widget at all.
        ok = ok && QANTools::cookTemplate("class Actor_Template\ncomponent QK_UIWidgetGroup_Template\n",
                                          QANTools::TemplateForm::Binary, bytes, error);
        m_data.write(widgetCookedName("covers/cover.tpl"), bytes);
        // Each pair holds a cooked file name and the element lines put under its widget. The song
        // has two elements and the album one, so a test can tell from the size of the element list
        // which of the two a copy came from.
        const std::pair<const char*, const char*> covers[] = {
                {"covers/song.act", "element path=ui/title.tpl name=title flag=title\n"
                                    "element path=ui/plain.tpl name=frame flag=frame\n"},
                {"covers/album.act", "element path=UI/Title.TPL name=title flag=title\n"}};
        for (const auto& cover : covers)
        {
            // The element lines must follow a widget line, as they describe the children of that
            // widget; the cooker refuses an element on an actor without a widget.
            const std::string source = std::string("actor cover covers/cover.tpl\nwidget QK_UIWidgetGroup\n") + cover.second;
            ok = ok && QANTools::cookActorInstance(source, bytes, error);
            m_data.write(widgetCookedName(cover.first), bytes);
        }
        // A non-fatal check, because GoogleTest's ASSERT macros return from the function and
        // cannot be used in a constructor. SetUp does the fatal check through `ok`.
        EXPECT_TRUE(ok) << error;
    }
    // Belongs to the static instance, so the directory object lives until the process ends and not
    // just for one test.
    QANTest::TempDirectory m_data;
};

// Builds one element description. The default parent of -1 links the element to the group's own
// actor, while 0 and above pick another spawned element. The bind mode is left at its default, so
// a test that needs another one sets it afterwards.
QK_UIWidgetElementDesc desc(const char* path, const char* name, const char* flag, s32 parent = -1)
{
    QK_UIWidgetElementDesc d;
    d.m_elementPath = Path(path);
    d.m_elementName = String8(name);
    d.m_flag = String8(flag);
    d.m_parentIndex = parent;
    return d;
}

// Brings up enough of the engine to spawn widgets: file server, templates, component factories, id
// server and one active world. Tests create groups with group(), advance them with frame() or
// readyWithin(), and leave the actors to m_groups, which TearDown empties while the world manager
// is still alive.
class WidgetGroupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WidgetData::get().ok);
        // The index the thread had before is kept for TearDown, which registers it again or, when
        // it was negative, unregisters the thread.
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        // Sizes the id tables by thread index. Entry 0 serves the index registered just above,
        // under which this thread creates its actors; apart from entries 0 and 8 the tables have
        // size zero.
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 4096;
        table[8] = 4096;
        m_ids = std::make_unique<IdServer>(table);
        m_server.setDataRoot(String8(WidgetData::get().root().c_str()));
        // Runs after the data root is set and for the platform that widgetCookedName uses, so that
        // source paths such as "ui/plain.tpl" lead to the cooked files of WidgetData.
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        // Both component factories are reached through static accessors shared by the whole
        // process, so the current ones are saved before the fixture's own are put in place.
        m_previousComponents = ActorComponent::getComponentsFactory();
        m_previousTemplates = ActorComponent_Template::getTemplatesFactory();
        // Text boxes are registered because label and title templates contain one, which is
        // created through the factories. Groups made by group() need no entry, as they are
        // constructed directly; a test that reads a widget from cooked bytes has to register its
        // class first.
        m_components.RegisterObject<UITextBox>();
        m_componentTemplates.RegisterObject<UITextBox_Template>();
        ActorComponent::setComponentsFactory(&m_components);
        ActorComponent_Template::setTemplatesFactory(&m_componentTemplates);
        m_worlds = std::make_unique<WorldManager>();
        m_worlds->init();
        LoadWorldInfo info;
        info.m_mapPath = Path("world/map.isc");
        // A fixture that returns false from loadsMap() still gets a world with a root scene, but
        // without the map's data.
        info.m_bNodata = !loadsMap();
        m_world = m_worlds->createAndLoadWorld(info);
        // The world is listed some frames after it was asked for, so up to four frames run,
        // stopping as soon as it appears. m_groups is still empty here, which makes frame()
        // advance the world alone.
        for (int i = 0; i < 4 && !m_worlds->isWorldListed(m_world); ++i)
            frame();
        ASSERT_TRUE(m_worlds->isWorldListed(m_world));
        m_world->setActive(1);
        // Must exist before a HUD group is made, because such a group registers itself with the
        // manager while finishing its load.
        QK_HUDManager::create();
    }
    void TearDown() override
    {
        QK_HUDManager::destroy();
        // Group actors belong to the test and point into a scene of the world, so they are deleted
        // before the world manager goes.
        m_groups.clear();
        m_worlds->prepareShutDown();
        m_worlds.reset();
        // The static pointers go back to the former factories before m_components and
        // m_componentTemplates are destroyed with the fixture; otherwise they would be left
        // pointing at dead objects.
        ActorComponent::setComponentsFactory(m_previousComponents);
        ActorComponent_Template::setTemplatesFactory(m_previousTemplates);
        destroyBaseObjectFactory(m_factory);
        // Reset after the actors and worlds, whose objects are registered by id, and before the
        // thread index is given back.
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }
    // A map's load registers its bundle, after which the file manager finds
    // files in bundles only: fixtures that look files up load none.
    virtual bool loadsMap() const { return true; }
    // Advances everything by one step of 0.1: world update, flush of the loader thread, end of
    // frame, then the groups. The flush comes between the two world calls so that requests made in
    // the update are handled within the same frame. Groups are updated by hand because the test
    // owns them; a group that is not in m_groups gets no Update from here.
    void frame()
    {
        m_worlds->update(0.1f);
        m_worlds->getLoaderThread()->flush();
        m_worlds->endFrame();
        for (auto& group : m_groups)
            if (auto* g = group.actor->GetComponent<QK_UIWidgetGroup>())
                g->Update(0.1f);
    }
    // A group actor of the map's scene holding `group`, named `name`; its
    // descriptions are spawned at once.
    template <typename G>
    G* group(const char* name, const std::vector<QK_UIWidgetElementDesc>& descs, const Vec3d& pos)
    {
        // The reference holds only until the next emplace_back, which may move the vector's
        // storage. The returned component pointer survives such growth, because the actor itself
        // lives on the heap and just its unique_ptr is moved.
        Owned& owned = m_groups.emplace_back();
        owned.actor.reset(new (MemoryId::mId_Serialization) Actor());
        // Name, scene and position are set before onFinalizeLoad() spawns the elements: the names
        // of the elements end in the group's id, and linked elements are placed relative to the
        // group.
        owned.actor->setUserFriendly(String8(name));
        owned.actor->setScene(m_world->getRootScene());
        owned.actor->setPos(pos);
        auto* g = new (MemoryId::mId_Gameplay) G();
        // The list has to be complete before onFinalizeLoad(), which spawns from it. Changing
        // m_elementsList later does not go through that step again.
        for (const QK_UIWidgetElementDesc& d : descs)
            g->m_elementsList.push_back(d);
        owned.actor->AddComponent(g, 0);
        g->onFinalizeLoad();
        return g;
    }
    // Polls before every frame, so a group that is ready already costs no frame. The result is
    // read again at the end because the Update inside the last frame() can be what completes the
    // group.
    bool readyWithin(QK_UIWidgetGroup& g, int frames)
    {
        // No view brings the elements into a resource range here: their
        // resources are asked for as a page forcing its widgets ready does.
        for (int i = 0; i < frames && !g.checkElementsReady(true); ++i)
            frame();
        return g.areElementsReady();
    }

    // Actors are allocated with a memory category, so they have to be released through
    // deleteCategory and not through plain delete, which a default unique_ptr would use.
    struct ActorDeleter
    {
        void operator()(Actor* a) const { deleteCategory(a); }
    };
    // Holds one group actor. The unique_ptr makes it movable but not copyable, so growing m_groups
    // cannot lead to a second deletion.
    struct Owned
    {
        std::unique_ptr<Actor, ActorDeleter> actor;
    };

    // Members are built from top to bottom and destroyed in reverse, so threads and file server
    // exist before the template database and outlive it. The id server and world manager are
    // pointers because they are created in SetUp and released in a fixed order in TearDown.
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    // A raw pointer from createBaseObjectFactory(), to be handed back to
    // destroyBaseObjectFactory() and not deleted.
    BaseObjectFactory* m_factory = nullptr;
    ObjectFactory m_components{"WidgetComponents"};
    ObjectFactory m_componentTemplates{"WidgetComponentTemplates"};
    ObjectFactory* m_previousComponents = nullptr;
    ObjectFactory* m_previousTemplates = nullptr;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_worlds;
    World* m_world = nullptr;
    std::vector<Owned> m_groups;
    // A negative value means that no index was registered on the thread before the test.
    s32 m_previousIndex = -1;
};

TEST_F(WidgetGroupTest, ElementsSpawnOffScreenAndLinkInOrderOnceAllAreLoaded)
{
    // Element 0 names element 2 as its parent, spawned after it; element 1
    // has an empty path and is skipped; element 3 names a parent out of range.
    auto* g = group<QK_UIWidgetGroup>(
            "button", {desc("ui/label.tpl", "title", "text", 1), desc("", "skipped", "none"),
                       desc("ui/plain.tpl", "", "frame"), desc("ui/label.tpl", "lost", "lost", 7),
                       desc("ui/label.tpl", "", "text")},
            Vec3d(300.0f, 200.0f, 1.0f));
    // Five descriptions give four records, so the two numberings drift apart after the skipped
    // one: descriptions 0, 2, 3 and 4 become records 0, 1, 2 and 3. A parent index counts records,
    // which is why the title's parent 1 means the frame and not the skipped description.
    ASSERT_EQ(g->m_spawnedElements.size(), 4u);
    // Spawning alone plays no label; INIT is expected only once the elements are loaded and
    // linked.
    EXPECT_TRUE(g->getLabelHistory().empty());
    ASSERT_TRUE(readyWithin(*g, 8));
    EXPECT_EQ(g->getLabelHistory().back(), String8("INIT"));
    // A spawned actor is named after its description, or after its file without folder and
    // extension if the description gives no name, followed by "@" and the group's id. So
    // "ui/plain.tpl" with an empty name gives "plain@" plus the id.
    const u32 id = g->GetActor()->getUserFriendlyID().getId();
    const std::vector<std::string> names = {"title@", "plain@", "lost@", "label@"};
    for (u32 i = 0; i < names.size(); ++i)
        EXPECT_EQ(std::string(g->m_spawnedElements[i].m_UIElementActor->getUserFriendly().cStr()),
                  names[i] + std::to_string(id));

    Actor* title = g->m_spawnedElements[0].m_UIElementActor;
    Actor* frameActor = g->m_spawnedElements[1].m_UIElementActor;
    Actor* lost = g->m_spawnedElements[2].m_UIElementActor;
    // Spawn record 1 is the frame (the skipped description spawns nothing).
    EXPECT_EQ(title->getParent().getActor(), frameActor);
    // The frame was described with the default parent of -1, which stands for the group's actor.
    EXPECT_EQ(frameActor->getParent().getActor(), g->GetActor());
    // Index 7 lies beyond the four records. The element does not stop the group from becoming
    // ready, it just gets no parent.
    EXPECT_EQ(lost->getParent().getActor(), nullptr);
    // An unlinked element stays far away (a 2D actor holds its place in the
    // screen's resolution).
    const f32 farAway = 5000.0f * Pickable::referenceToCurrentResolutionFactor();
    EXPECT_FLOAT_EQ(lost->getPos().m_x, farAway);
    EXPECT_FLOAT_EQ(lost->getPos().m_y, farAway);
    // Linking moved the frame from its far spawn place to the group's own position of 300, 200, as
    // it has no offset of its own.
    EXPECT_EQ(frameActor->getPos().m_x, 300.0f);
    EXPECT_EQ(frameActor->getPos().m_y, 200.0f);

    // Flags: first match in registration order; all matches appended.
    EXPECT_EQ(g->getElementByFlag(String8("text")), title);
    vector<Actor*> texts;
    // The null entry put in first shows that getElementsByFlag() appends and does not clear: 1
    // entry plus the 2 elements flagged "text" gives 3.
    texts.push_back(nullptr);
    g->getElementsByFlag(String8("text"), texts);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], title);
    EXPECT_EQ(texts[2], g->m_spawnedElements[3].m_UIElementActor);
    // An element without a link cannot be found by its flag, although it was spawned and still has
    // a record.
    EXPECT_EQ(g->getElementByFlag(String8("lost")), nullptr);
    // This flag belongs to the description with the empty path, which left no record to search.
    EXPECT_EQ(g->getElementByFlag(String8("none")), nullptr);
    // The element exists but its template has no text box, so the lookup gives null just as for an
    // unknown flag. Callers have to check the result in both cases.
    EXPECT_EQ(g->GetUITextBox(String8("frame")), nullptr);
    // Updating a flag that matches nothing must simply return; reaching the next line is the
    // check.
    g->updateLabel(String8("none"), String8("nothing happens"));

    // The number form of updateLabel() writes the value as decimal text, so 42 is read back as
    // "42".
    const int score = 42;
    g->updateLabel(String8("text"), score);
    EXPECT_EQ(g->GetUITextBox(String8("text"))->getText(), String8("42"));
    g->clearLabel(String8("text"));
    EXPECT_EQ(g->GetUITextBox(String8("text"))->getText(), String8(""));

    // Destruction asks each element to go and forgets them.
    g->onStartDestroy();
    EXPECT_FALSE(g->areElementsReady());
    EXPECT_EQ(g->getElementByFlag(String8("frame")), nullptr);
    // frame() still calls Update on this group, as m_groups owns it until TearDown, so a group has
    // to stand further updates after it has dropped its elements.
    frame();
    frame();
}

TEST_F(WidgetGroupTest, TheGroupTextGoesToEveryTextBoxAndALocalisedIdWins)
{
    // Pairs what is set on the group with what its text boxes should hold. `shown` is compared
    // only when `shownLoc` is invalid, so in the case with id 1234 the empty string is a
    // placeholder and just the id is checked.
    struct Case
    {
        const char* text;
        u32 loc;
        const char* shown;
        u32 shownLoc;
    };
    const Case cases[] = {
        {"Play", LocalisationId::InvalidValue, "Play", LocalisationId::InvalidValue},
        {"Play", 1234, "", 1234},
        {"", LocalisationId::InvalidValue, "", LocalisationId::InvalidValue},
    };
    for (const Case& c : cases)
    {
        // The second element has 0 as its parent and so hangs below the first. The group's text
        // must reach both, however deep they are linked.
        auto* g = group<QK_UIWidgetGroup>("g", {desc("ui/label.tpl", "a", "a"), desc("UI/Title.TPL", "", "b", 0)},
                                          Vec3d(0.0f, 0.0f, 0.0f));
        // Set after the elements were spawned and before the first poll. This is early enough,
        // because the text is handed to the boxes when the group becomes ready and not when it
        // spawns them.
        g->m_text = String8(c.text);
        g->m_locId = LocalisationId(c.loc);
        ASSERT_TRUE(readyWithin(*g, 8));
        // Both calls append to the same vector, one box per flag, which gives the two expected
        // below.
        vector<UITextBox*> boxes;
        g->GetUITextBoxes(String8("a"), boxes);
        g->GetUITextBoxes(String8("b"), boxes);
        ASSERT_EQ(boxes.size(), 2u);
        for (UITextBox* box : boxes)
        {
            EXPECT_EQ(box->getLoc().value, c.shownLoc);
            if (c.shownLoc == LocalisationId::InvalidValue)
            {
                EXPECT_EQ(box->getText(), String8(c.shown));
            }
        }
        // Drops this case's elements before the next case spawns its own. The group actor stays in
        // m_groups and goes on being updated.
        g->onStartDestroy();
    }
}

TEST_F(WidgetGroupTest, AGroupWithoutDescriptionsIsReadyAtOnce)
{
    auto* g = group<QK_UIWidgetGroupMenu_ChangePage>("empty", {}, Vec3d(0.0f, 0.0f, 0.0f));
    // With no elements there is nothing to link, and the group does not count as ready until it
    // has been updated or polled.
    EXPECT_FALSE(g->checkElementsToLink());
    EXPECT_FALSE(g->areElementsReady());
    // Even a step of zero time completes the group, as becoming ready depends on the pass being
    // made and not on time going by. INIT is then played just as for a group with elements.
    g->Update(0.0f);
    EXPECT_TRUE(g->areElementsReady());
    ASSERT_FALSE(g->getLabelHistory().empty());
    EXPECT_EQ(g->getLabelHistory().front(), String8("INIT"));
    EXPECT_TRUE(g->areElementsLoaded());
}

TEST_F(WidgetGroupTest, HUDGroupsAreRegisteredOncePerLoadAndGoneBeforeTheirElements)
{
    QK_HUDManager* hud = QK_HUDManager::getptr();
    // The registration is expected right after group() returns, before the element has loaded.
    auto* g = group<QK_UIWidgetGroupHUD>("hud", {desc("ui/plain.tpl", "", "score")}, Vec3d(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(hud->getRegisteredWidgets().size(), 1u);
    EXPECT_EQ(hud->getRegisteredWidgets()[0], g->GetActor());
    ASSERT_TRUE(readyWithin(*g, 8));
    // Becoming ready must not add the actor a second time, hence the same count as before the
    // frames.
    EXPECT_EQ(hud->getRegisteredWidgets().size(), 1u);
    // The reference is copied out because onStartDestroy() forgets the records. It resolves to
    // null once the object is gone, whereas a raw pointer would dangle and could not be tested.
    const ObjectRef element = g->m_spawnedElements[0].m_ref;
    g->onStartDestroy();
    EXPECT_TRUE(hud->getRegisteredWidgets().empty());
    EXPECT_NE(element.getObject(), nullptr) << "the element goes after the unregistration";
    // The element goes during a later frame, not inside onStartDestroy(), so up to four frames are
    // allowed, stopping as soon as the reference is empty.
    for (int i = 0; i < 4 && element.getObject(); ++i)
        frame();
    EXPECT_EQ(element.getObject(), nullptr);
}

TEST_F(WidgetGroupTest, ThePreparedArchiveOfAnElementPathIsSharedAcrossLetterCase)
{
    QK_UICoverWidgetFactory::create();
    QK_UICoverWidgetFactory* factory = QK_UICoverWidgetFactory::s_instance;
    // Without a configuration there are no covers to prepare, so the factory is ready at once and
    // serves here just as a store of element archives.
    factory->init();
    EXPECT_TRUE(factory->isReady());
    auto* source = group<QK_UIWidgetGroup>("cover", {desc("ui/title.tpl", "t", "t"), desc("ui/plain.tpl", "p", "p")},
                                           Vec3d(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(readyWithin(*source, 8));
    // The archives are made from the source's spawned actors, so the group must be ready before
    // this call. Two different paths give two archives.
    factory->addElementsArchives(source);
    EXPECT_EQ(factory->m_elementArchives.size(), 2u);
    EXPECT_NE(factory->getElementArchive(Path("UI/title.TPL")), nullptr);
    EXPECT_EQ(factory->getElementArchive(Path("ui/other.tpl")), nullptr);

    // A later group builds its element from the archive: the source's name
    // came with the bytes but the group renames it.
    auto* copy = group<QK_UIWidgetGroup>("copy", {desc("ui/title.tpl", "again", "t")}, Vec3d(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(readyWithin(*copy, 8));
    EXPECT_NE(copy->getElementByFlag(String8("t")), nullptr);
    EXPECT_NE(copy->GetUITextBox(String8("t")), nullptr);
    // Both groups let go of their elements before the factory and its archives are destroyed.
    source->onStartDestroy();
    copy->onStartDestroy();
    QK_UICoverWidgetFactory::destroy();
}

// Descriptions written by the engine's serializer and read back; hostile
// counts, bind modes and context types are refused with a clean error.
std::vector<u8> writeGroup(QK_UIWidgetGroup& g)
{
    // An archive built empty takes what is written; one built over existing bytes, as in
    // readInto(), is read from.
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    g.Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
    // Copied out, because the buffer belongs to the local archive and ends with it.
    return std::vector<u8>(archive.getData(), archive.getData() + archive.getSize());
}

// Reads an object from bytes and returns false if the reader met an error. The object may then be
// partly filled, so after a failure its fields are not to be relied on unless a test checks them.
template <typename T>
bool readInto(T& object, const std::vector<u8>& bytes)
{
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    object.Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    return !reader.hasError();
}

TEST(WidgetGroupData, DescriptionsAndMenuFieldsRoundTrip)
{
    QK_UIWidgetGroupMenu_ChangePage written;
    written.m_text = String8("Go");
    written.m_locId = LocalisationId(77);
    written.m_elementsList.push_back(desc("ui/label.tpl", "title", "text", 0));
    // desc() leaves the bind mode at its default, so the value to be carried over is set on the
    // stored element.
    written.m_elementsList.back().m_bindMode = Bind::PropInherit_Combine;
    written.m_defaultStateID = ST_Disabled;
    written.m_collisionBox.m_width = 240.0f;
    written.m_isSensibleToCursor = CursorAllPlayers;
    written.m_cursorFlowDown = String8("below");
    written.m_tag = StringID("Play");
    written.m_userData = String8("data");
    written.m_magnetismOffset = Vec2d(3.0f, 4.0f);
    written.m_connectionID = String8("shop");
    written.m_isBack = 1;
    // A fresh object, so the values checked below can only have come from the bytes.
    QK_UIWidgetGroupMenu_ChangePage read;
    ASSERT_TRUE(readInto(read, writeGroup(written)));
    EXPECT_EQ(read.m_text, String8("Go"));
    EXPECT_EQ(read.m_locId.value, 77u);
    ASSERT_EQ(read.m_elementsList.size(), 1u);
    EXPECT_EQ(read.m_elementsList[0].m_elementPath, Path("ui/label.tpl"));
    EXPECT_EQ(read.m_elementsList[0].m_parentIndex, 0);
    EXPECT_EQ(read.m_elementsList[0].m_bindMode, Bind::PropInherit_Combine);
    EXPECT_EQ(read.m_defaultStateID, ST_Disabled);
    EXPECT_EQ(read.m_collisionBox.m_width, 240.0f);
    EXPECT_EQ(read.m_isSensibleToCursor, CursorAllPlayers);
    EXPECT_EQ(read.m_cursorFlowDown, String8("below"));
    EXPECT_EQ(read.m_tag, StringID("Play"));
    EXPECT_EQ(read.m_userData, String8("data"));
    EXPECT_EQ(read.m_magnetismOffset.m_y, 4.0f);
    EXPECT_EQ(read.m_connectionID, String8("shop"));
    EXPECT_EQ(read.m_isBack, 1);
}

TEST(WidgetGroupData, HostileDataIsRefused)
{
    // The refusals are expected to log errors; they are kept out of the test's output.
    LogSilencer quiet;
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing. Each one gets a
        // default widget and spoils one thing, so a refusal can be put down to that value.
        void (*spoil)(QK_UIWidgetGroupMenu_ChangePage&);
    };
    const Case cases[] = {
        {"bind mode 3", [](QK_UIWidgetGroupMenu_ChangePage& g) {
             g.m_elementsList.push_back(desc("a.tpl", "", ""));
             // The cast makes a value outside the listed bind modes, which the writer passes
             // through and the reader has to turn down.
             g.m_elementsList.back().m_bindMode = Bind::PropInherit(3);
         }},
        {"state 7", [](QK_UIWidgetGroupMenu_ChangePage& g) { g.m_defaultStateID = EWidgetStateID(7); }},
        {"cursor 9", [](QK_UIWidgetGroupMenu_ChangePage& g) { g.m_isSensibleToCursor = ECursorActivation(9); }},
        {"too many elements", [](QK_UIWidgetGroupMenu_ChangePage& g) {
             // The "<=" pushes one element more than the limit, the smallest count that has to be
             // refused.
             for (u32 i = 0; i <= QK_UIWidgetGroup::s_maxElements; ++i)
                 g.m_elementsList.push_back(desc("a.tpl", "", ""));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QK_UIWidgetGroupMenu_ChangePage written;
        c.spoil(written);
        QK_UIWidgetGroupMenu_ChangePage read;
        EXPECT_FALSE(readInto(read, writeGroup(written)));
        // Even when reading fails, the list must not have grown past the limit.
        EXPECT_LE(read.m_elementsList.size(), QK_UIWidgetGroup::s_maxElements);
    }
    // A count far beyond the bytes: refused before anything is allocated.
    QK_UIWidgetGroup one;
    one.m_elementsList.push_back(desc("a.tpl", "", ""));
    // The cuts start at 4 and go up by 3 (4, 7, 10 and so on) while below the full size, so every
    // prefix lacks at least the last byte and has to fail.
    std::vector<u8> bytes = writeGroup(one);
    // Cut inside the description: a clean failure.
    for (size_t cut = 4; cut < bytes.size(); cut += 3)
    {
        QK_UIWidgetGroup read;
        EXPECT_FALSE(readInto(read, std::vector<u8>(bytes.begin(), bytes.begin() + long(cut)))) << cut;
    }
    // A menu widget cut anywhere in its own fields (strings, tag, offsets),
    // or claiming a user-data text far longer than the bytes, fails cleanly.
    QK_UIWidgetGroupMenu menu;
    menu.m_cursorFlowLeft = String8("left");
    menu.m_tag = StringID("Play");
    menu.m_userData = String8("userdata");
    menu.m_magnetismOffset = Vec2d(1.0f, 2.0f);
    const std::vector<u8> menuBytes = writeGroup(menu);
    QK_UIWidgetGroupMenu whole;
    // The full bytes must read without error first; only then do the failures in the loop show the
    // effect of the cut.
    ASSERT_TRUE(readInto(whole, menuBytes));
    for (size_t cut = 1; cut < menuBytes.size(); ++cut)
    {
        // A new object for every length, so nothing read from an earlier prefix is carried into
        // the next one.
        QK_UIWidgetGroupMenu read;
        EXPECT_FALSE(readInto(read, std::vector<u8>(menuBytes.begin(), menuBytes.begin() + long(cut)))) << cut;
    }
    // The start of the user data as stored: a four-byte length with the highest byte first, here 8
    // for "userdata", then the first letters. Searching for both together finds the length field
    // without knowing its offset.
    const u8 text[] = {0, 0, 0, 8, 'u', 's', 'e', 'r'};
    auto at = std::search(menuBytes.begin(), menuBytes.end(), std::begin(text), std::end(text));
    // Fatal, because the offset of the match is used as an index just below.
    ASSERT_NE(at, menuBytes.end());
    std::vector<u8> huge = menuBytes;
    // Changing the highest byte turns the length 8 into 0x7F000008, over two thousand million
    // bytes, while the text behind it still has eight. The reader has to compare the length with
    // what is left.
    huge[size_t(at - menuBytes.begin())] = 0x7F;
    QK_UIWidgetGroupMenu hugeRead;
    EXPECT_FALSE(readInto(hugeRead, huge));
    // A negative parent index below -1 reads, and leaves the element unlinked
    // at link time (see the spawn test); the context type is checked.
    QK_UIWidgetGroup_Template t;
    // A context type out of range, written as it is. The reader must both report an error and
    // leave the field at UIWIDGETGROUP_TYPE_NONE, so that the bad value cannot reach code that
    // switches on it.
    t.m_modeType = EGroupContextType(6);
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    writer.Init(&archive, 0);
    t.Serialize(&writer, 0);
    QK_UIWidgetGroup_Template back;
    ArchiveMemory in(archive.getData(), archive.getSize());
    CSerializerObjectBinary reader;
    reader.Init(&in, 0);
    back.Serialize(&reader, 0);
    EXPECT_TRUE(reader.hasError());
    EXPECT_EQ(back.m_modeType, UIWIDGETGROUP_TYPE_NONE);
}

} // namespace QK_UIWidgetGroupTestImpl

namespace QK_UIWidgetGroupTestImpl
{

// The cooker writes widgets through classes of its own: the game reads its
// actor instance as its widget, field by field.
TEST_F(WidgetGroupTest, TheCookersWidgetIsReadByTheGame)
{
    // Values are split at blanks, so the source writes a space in another way: "_" in text and
    // user data ("Go_on" is read as "Go on"), "+" in flags ("txt+level" as "txt level"). An
    // underscore in a flag stays, as "sweat_counter" and "UI_TXT_FEED" show in the tests below.
    const std::string source = "actor button ui/plain.tpl\n"
                               "widget QK_UIWidgetGroupMenu_ChangePage text=Go_on loc=5 state=4 box=200,50 "
                               "boxOffset=1,2 cursor=2 dpad=0 left=back tag=Play userData=some_data magnetic=1 "
                               "magnetism=3,4 connection=shop back=1\n"
                               "element path=ui/label.tpl name=title flag=text parent=1 bind=combine\n"
                               "element path=ui/plain.tpl flag=txt+level\n";
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(QANTools::cookActorInstance(source, bytes, error)) << error;
    // The actor creates its components through the factory while being read, so the widget's class
    // has to be registered before Serialize() runs.
    m_components.RegisterObject<QK_UIWidgetGroupMenu_ChangePage>();
    std::unique_ptr<Actor, ActorDeleter> actor(new (MemoryId::mId_Serialization) Actor());
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    actor->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    ASSERT_FALSE(reader.hasError());
    const auto* w = actor->GetComponent<QK_UIWidgetGroupMenu_ChangePage>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_text, String8("Go on"));
    EXPECT_EQ(w->m_locId.value, 5u);
    ASSERT_EQ(w->m_elementsList.size(), 2u);
    EXPECT_EQ(w->m_elementsList[0].m_elementPath, Path("ui/label.tpl"));
    EXPECT_EQ(w->m_elementsList[0].m_elementName, String8("title"));
    EXPECT_EQ(w->m_elementsList[0].m_flag, String8("text"));
    EXPECT_EQ(w->m_elementsList[0].m_parentIndex, 1);
    EXPECT_EQ(w->m_elementsList[0].m_bindMode, Bind::PropInherit_Combine);
    EXPECT_EQ(w->m_elementsList[1].m_flag, String8("txt level"));
    // The second element gives neither parent nor bind mode, so the cooker must write the game's
    // defaults: -1 for the group itself, and PropInherit_UseChild.
    EXPECT_EQ(w->m_elementsList[1].m_parentIndex, -1);
    EXPECT_EQ(w->m_elementsList[1].m_bindMode, Bind::PropInherit_UseChild);
    // Enumerations are given as numbers in the source: state=4 is read as ST_Disabled and cursor=2
    // as CursorAllPlayers. Renumbering either enumeration would change the meaning of existing
    // sources.
    EXPECT_EQ(w->m_defaultStateID, ST_Disabled);
    EXPECT_EQ(w->m_collisionBox.m_width, 200.0f);
    EXPECT_EQ(w->m_collisionBox.m_centerOffsetY, 2.0f);
    EXPECT_EQ(w->m_isSensibleToCursor, CursorAllPlayers);
    EXPECT_EQ(w->m_DPadSensitive, 0);
    EXPECT_EQ(w->m_cursorFlowLeft, String8("back"));
    EXPECT_EQ(w->m_tag, StringID("Play"));
    EXPECT_EQ(w->m_userData, String8("some data"));
    EXPECT_EQ(w->m_isHandMagnetic, 1);
    EXPECT_EQ(w->m_magnetismOffset.m_x, 3.0f);
    EXPECT_EQ(w->m_connectionID, String8("shop"));
    EXPECT_EQ(w->m_isBack, 1);

    // The templates: the HUD context and an element's trigger table.
    ObjectFactory templates("WidgetTemplates");
    templates.RegisterObject<QK_UIWidgetGroupHUD_Template>();
    templates.RegisterObject<QK_UIWidgetElement_Template>();
    Actor_Template* t = QANTest::cookAndReadActor("class Actor_Template\ncomponent QK_UIWidgetGroupHUD_Template mode=1\n"
                                                  "component QK_UIWidgetElement_Template\ntrigger OVER glow\n"
                                                  "trigger OVER pulse\n",
                                                  QANTools::TemplateForm::LoadInPlace, templates, error);
    ASSERT_NE(t, nullptr) << error;
    ASSERT_EQ(t->m_components.size(), 2u);
    const auto* hud = DynamicCast<QK_UIWidgetGroupHUD_Template>(t->m_components[0]);
    const auto* element = DynamicCast<QK_UIWidgetElement_Template>(t->m_components[1]);
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(hud->m_modeType, UIWIDGETGROUP_TYPE_BATTLE);
    // Two lines for the same trigger stay two entries in source order, so one trigger can start
    // several animations; they are not merged and the second does not replace the first.
    ASSERT_EQ(element->m_triggerInterface.size(), 2u);
    EXPECT_EQ(element->m_triggerInterface[1].m_UITriggerID, StringID("OVER"));
    EXPECT_EQ(element->m_triggerInterface[1].m_animID, StringID("pulse"));
    // The template was read in place from its cooked form, so it is released through the
    // database's own function and not with delete.
    TemplateDatabase::destroyTemplate(t);
    // The cooker refuses the same context type 6 that the game's reader refuses, so the mistake
    // shows when cooking.
    EXPECT_FALSE(QANTools::cookTemplate("class Actor_Template\ncomponent QK_UIWidgetGroup_Template mode=6\n",
                                        QANTools::TemplateForm::Binary, bytes, error));

    // Sources the cooker refuses.
    for (const char* bad : {"actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu state=9\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroup connection=shop\n",
                            "actor b ui/plain.tpl\nelement path=ui/plain.tpl\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroup\nelement name=x\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroup\nelement path=a.tpl bind=sideways\n",
                            "actor a ui/plain.tpl\nactor b ui/plain.tpl\n"})
        EXPECT_FALSE(QANTools::cookActorInstance(bad, bytes, error)) << bad;
}

// An actor instance cooked from `source` and read back by the game, every
// cooked byte read and no error.
std::unique_ptr<Actor, QANTest::ActorDeleter> cookedActorAsRead(const std::string& source, std::vector<u8>& bytes,
                                                       std::string& error)
{
    // The checks below are non-fatal, since ASSERT macros cannot be used in a function that
    // returns a value. The actor is therefore returned even after a failure, and callers check
    // that the component they want is there.
    std::unique_ptr<Actor, QANTest::ActorDeleter> actor(new (MemoryId::mId_Serialization) Actor());
    EXPECT_TRUE(QANTools::cookActorInstance(source, bytes, error)) << error;
    ArchiveMemory archive(bytes.data(), u32(bytes.size()));
    CSerializerObjectBinary reader;
    reader.Init(&archive, 0);
    actor->Serialize(&reader, CSerializerObject::Flags_ArchiveCopy);
    EXPECT_FALSE(reader.hasError());
    // Having no error is not enough: if the cooker wrote a field that the game does not read,
    // bytes would be left over without the reader noticing. Comparing the position with the size
    // catches that.
    EXPECT_EQ(archive.getSeekPos(), archive.getSize()) << "every cooked byte read";
    return actor;
}

// A workout counter's player and the workout timer come out of the cooker as
// the game reads them; a player the remotes' lights cannot name is refused.
TEST_F(WidgetGroupTest, TheCookersWorkoutCounterAndTimerAreReadByTheGame)
{
    m_components.RegisterObject<QK_UIWidgetGroupHUD_SweatCounter>();
    m_components.RegisterObject<QK_UIWidgetGroupHUD_SweatTimer>();
    std::vector<u8> bytes;
    std::string error;
    // The lambda hands the same `bytes` and `error` to every call, so they hold the results of the
    // last cook only.
    const auto read = [&](const std::string& source) { return cookedActorAsRead(source, bytes, error); };
    const auto counter = read("actor c ui/plain.tpl\nwidget QK_UIWidgetGroupHUD_SweatCounter player=2\n"
                              "element path=ui/label.tpl name=kcal flag=sweat_counter\n");
    const auto* c = counter->GetComponent<QK_UIWidgetGroupHUD_SweatCounter>();
    ASSERT_NE(c, nullptr);
    // The player is written as a number and must arrive as the matching QK_PlayerId.
    EXPECT_EQ(c->m_playerID, QK_PlayerId(2));
    ASSERT_EQ(c->m_elementsList.size(), 1u);
    EXPECT_EQ(c->m_elementsList[0].m_flag, String8("sweat_counter"));
    const auto timer = read("actor t ui/plain.tpl\nwidget QK_UIWidgetGroupHUD_SweatTimer\n"
                            "element path=ui/label.tpl name=time flag=timer\n");
    ASSERT_NE(timer->GetComponent<QK_UIWidgetGroupHUD_SweatTimer>(), nullptr);
    EXPECT_EQ(timer->GetComponent<QK_UIWidgetGroupHUD_SweatTimer>()->m_elementsList.size(), 1u);

    // The ids 6 and -1 lie on either side of the accepted range. The last source has a valid id
    // but on the timer, which has no player, so the key itself is refused.
    for (const char* bad : {"actor b ui/plain.tpl\nwidget QK_UIWidgetGroupHUD_SweatCounter player=6\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupHUD_SweatCounter player=-1\n",
                            "actor b ui/plain.tpl\nwidget QK_UIWidgetGroupHUD_SweatTimer player=0\n"})
        EXPECT_FALSE(QANTools::cookActorInstance(bad, bytes, error)) << bad;
}

// The song selection's extras button, the extras page and the news ticker
// with its two lists come out of the cooker as the game reads them; a news
// list with a bad id is refused.
TEST_F(WidgetGroupTest, TheCookersExtrasButtonPageAndTickerAreReadByTheGame)
{
    // The three classes are registered up front because each of the reads below creates one of
    // them through the factory.
    m_components.RegisterObject<QK_UIWidgetGroupMenu_Button_Extras>();
    m_components.RegisterObject<QK_NewsFeedComponent>();
    m_components.RegisterObject<QK_UIPage_Extra>();
    std::vector<u8> bytes;
    std::string error;
    const auto read = [&](const std::string& source) { return cookedActorAsRead(source, bytes, error); };
    const auto button = read("actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_Button_Extras text=Extras "
                             "connection=CoverFlowToExtra box=360,80\nelement path=ui/label.tpl name=label flag=label\n");
    const auto* b = button->GetComponent<QK_UIWidgetGroupMenu_Button_Extras>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_connectionID, String8("CoverFlowToExtra"));
    EXPECT_EQ(b->m_collisionBox.m_width, 360.0f);
    const auto ticker = read("actor n ui/plain.tpl\nwidget QK_NewsFeedComponent\n"
                             "element path=ui/label.tpl name=feed flag=UI_TXT_FEED\n");
    const auto* n = ticker->GetComponent<QK_NewsFeedComponent>();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(n->m_elementsList.size(), 1u);
    EXPECT_EQ(n->m_elementsList[0].m_flag, String8("UI_TXT_FEED"));
    // A page is declared with a "page" line that names its class, unlike the button and ticker,
    // which use a "widget" line.
    const auto page = read("actor p ui/plain.tpl\npage cursor=1 dpad=1 class=QK_UIPage_Extra\n");
    ASSERT_NE(page->GetComponent<QK_UIPage_Extra>(), nullptr);

    ObjectFactory templates("NewsTemplates");
    templates.RegisterObject<QK_NewsFeedComponent_Template>();
    templates.RegisterObject<QK_UIPage_Extra_Template>();
    templates.RegisterObject<QK_UIWidgetGroupMenu_Button_Extras_Template>();
    // The lists are comma-separated ids kept in source order, so "common=6380,6381" must give two
    // entries with 6381 at index 1, while the single progression id goes into a list of its own.
    Actor_Template* t = QANTest::cookAndReadActor(
            "class Actor_Template\ncomponent QK_NewsFeedComponent_Template common=6380,6381 progression=6391\n"
            "component QK_UIPage_Extra_Template\ncomponent QK_UIWidgetGroupMenu_Button_Extras_Template\n",
            QANTools::TemplateForm::LoadInPlace, templates, error);
    ASSERT_NE(t, nullptr) << error;
    ASSERT_EQ(t->m_components.size(), 3u);
    const auto* news = DynamicCast<QK_NewsFeedComponent_Template>(t->m_components[0]);
    ASSERT_NE(news, nullptr);
    ASSERT_EQ(news->m_commonNews.size(), 2u);
    EXPECT_EQ(news->m_commonNews[1].value, 6381u);
    ASSERT_EQ(news->m_progressionNews.size(), 1u);
    EXPECT_EQ(news->m_progressionNews[0].value, 6391u);
    EXPECT_NE(DynamicCast<QK_UIPage_Extra_Template>(t->m_components[1]), nullptr);
    EXPECT_NE(DynamicCast<QK_UIWidgetGroupMenu_Button_Extras_Template>(t->m_components[2]), nullptr);
    TemplateDatabase::destroyTemplate(t);
    // Covers the ways a list can be wrong: empty, ending in a comma, not a number, the id 0, and
    // an empty place between two commas.
    for (const char* bad : {"common=", "common=6380,", "common=x", "progression=0", "common=6380,,6381"})
        EXPECT_FALSE(QANTools::cookTemplate(std::string("class Actor_Template\ncomponent QK_NewsFeedComponent_Template ") +
                                                    bad + "\n",
                                            QANTools::TemplateForm::Binary, bytes, error))
                << bad;
}

// The shop's widgets as cooked: a purchase button keeps its three
// destinations and follows only the console's; the details panel fills its
// four texts from the product, and no placeholder ever reaches the licence
// line (without a localised line it stays empty).
TEST_F(WidgetGroupTest, TheShopsPurchaseButtonAndDetailsPanel)
{
    m_components.RegisterObject<QK_UIWidgetGroupMenu_Buy>();
    m_components.RegisterObject<QK_UIWidgetGroupMenu_Button_Shop>();
    std::vector<u8> bytes;
    std::string error;
    // Besides the connection that any change-page widget has, the purchase button takes three
    // destinations: "ok", "okWii" and "failed", each stored in a string of its own.
    const auto buyActor = cookedActorAsRead("actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_Buy connection=details "
                                            "ok=bought okWii=download failed=refused box=200,60\n",
                                            bytes, error);
    auto* buy = buyActor->GetComponent<QK_UIWidgetGroupMenu_Buy>();
    ASSERT_NE(buy, nullptr) << error;
    EXPECT_EQ(buy->m_connectionID, String8("details"));
    EXPECT_EQ(buy->m_destinationOK, String8("bought"));
    EXPECT_EQ(buy->m_destinationOKWii, String8("download"));
    EXPECT_EQ(buy->m_destincationFAILED, String8("refused"));
    EXPECT_EQ(buy->m_collisionBox.m_width, 200.0f) << "the strings come after the change-page fields";
    // Validating overwrites m_connectionID: "details" becomes "download", the value of okWii, and
    // neither "bought" nor "refused" is taken. Code that needs the original connection has to read
    // it before this call.
    buy->triggerValidate(0);
    EXPECT_EQ(buy->m_connectionID, String8("download"));
    const auto shopButton = cookedActorAsRead(
            "actor s ui/plain.tpl\nwidget QK_UIWidgetGroupMenu_Button_Shop connection=shop\n", bytes, error);
    ASSERT_NE(shopButton->GetComponent<QK_UIWidgetGroupMenu_Button_Shop>(), nullptr) << error;
    EXPECT_FALSE(QANTools::cookActorInstance("actor b ui/plain.tpl\nwidget QK_UIWidgetGroupMenu ok=bought\n", bytes,
                                             error))
            << "destinations belong to the purchase button";

    // The flags are what setProduct() uses to find its text boxes, so the panel depends on these
    // four names and not on the order of the elements.
    auto* details = group<QK_UIWidgetGroupMenu_ShopDetails>(
            "details", {desc("ui/label.tpl", "t", "title"), desc("ui/label.tpl", "a", "artist"),
                        desc("ui/label.tpl", "l", "license"), desc("ui/label.tpl", "p", "price")},
            Vec3d(300.0f, 200.0f, 1.0f));
    ASSERT_TRUE(readyWithin(*details, 8));
    // Puts text into the line first, so that finding it empty after setProduct() proves it was
    // cleared and not merely left alone.
    details->updateLabel(String8("license"), String8("left over"));
    // Only song, artist and price are filled in; with no licence given, the panel must show an
    // empty line.
    QK_ShopProduct product;
    product.m_songName = String8("Shop Song");
    product.m_artist = String8("The Shop Band");
    product.m_priceStr = String8("200");
    details->setProduct(product);
    EXPECT_EQ(details->GetUITextBox(String8("title"))->getText(), String8("Shop Song"));
    EXPECT_EQ(details->GetUITextBox(String8("artist"))->getText(), String8("The Shop Band"));
    EXPECT_EQ(details->GetUITextBox(String8("license"))->getText(), String8(""));
    EXPECT_EQ(details->GetUITextBox(String8("price"))->getText(), String8("200"));
}

} // namespace QK_UIWidgetGroupTestImpl

#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "core/AdaptersInterfaces/SystemAdapter.h"

namespace QK_UIWidgetGroupTestImpl
{

using State = ECoverInstanceState;

// A clock that stands still until a test changes m_now. The 0.1 steps given to the factory's
// update do not move it, so a cover can time out only when the test says so.
class CoverClock : public SystemAdapter
{
public:
    f64 getTime() override { return m_now; }
    f64 m_now = 100.0;
};

// The cover widgets factory on the widget groups' world manager and loader
// thread, over the test data's covers, on a hand-set console clock.
class CoverWidgetFactoryTest : public WidgetGroupTest
{
protected:
    // The base comes first, as it installs the factories used here. Covers are read from cooked
    // files, so the group class and its template have to be registered, unlike groups that group()
    // constructs directly.
    void SetUp() override
    {
        WidgetGroupTest::SetUp();
        m_components.RegisterObject<QK_UIWidgetGroup>();
        m_componentTemplates.RegisterObject<QK_UIWidgetGroup_Template>();
        QK_UICoverWidgetFactory::create();
    }
    void TearDown() override
    {
        // The factory holds a world of its own on the world manager, so it has to go before the
        // base shuts that manager down.
        QK_UICoverWidgetFactory::destroy();
        WidgetGroupTest::TearDown();
    }
    bool loadsMap() const override { return false; }
    static QK_UICoverWidgetFactory& factory() { return *QK_UICoverWidgetFactory::s_instance; }
    // Starts the factory with covers in the order given, which is also the order in which they
    // load and in which states() lists them. The configuration is a local that ends with this
    // call, so the factory must take what it needs from it during init().
    static void init(std::initializer_list<std::pair<ECoverType, const char*>> covers)
    {
        QK_GameManagerConfig_Template config;
        for (const auto& cover : covers)
        {
            QK_GameManagerConfig_Template::CoverInstanceParams& params = config.m_coverInstanceParams.emplace_back();
            params.m_coverType = cover.first;
            params.m_coverActorPath = Path(cover.second);
        }
        factory().init(&config);
    }
    // The factory goes first, so that a load it asks for in this step can be handled by the loader
    // flush inside frame().
    void coverFrame()
    {
        factory().update(0.1f);
        frame();
    }
    // Runs frames until the factory is ready or the given number is used up. Ready means that
    // every cover is settled, broken ones included, so a test has to look at states() to learn
    // what really loaded.
    bool settles(int frames)
    {
        for (int i = 0; i < frames && !factory().isReady(); ++i)
            coverFrame();
        return factory().isReady();
    }
    static std::vector<State> states()
    {
        std::vector<State> out;
        for (const auto* instance : factory().m_coverInstances)
            out.push_back(instance->m_state);
        return out;
    }

    CoverClock m_clock;
};

constexpr State kInit = QK_CoverInstance_Init;
constexpr State kPreparing = QK_CoverInstance_Preparing;
constexpr State kReady = QK_CoverInstance_Ready;
constexpr State kBroken = QK_CoverInstance_Broken;

TEST_F(CoverWidgetFactoryTest, InstancesLoadOneAfterAnotherAndWhatCannotLoadIsLeftOut)
{
    // Of the five entries, the second names a file that does not exist and the last a template
    // instead of a cover, so both must end as broken. The fourth repeats the song type with the
    // album's file, to show later which of the two a lookup returns.
    init({{CVF_COVERTYPE_SONG, "covers/song.act"},
          {CVF_COVERTYPE_MAIN, "covers/none.act"},
          {CVF_COVERTYPE_ALBUM, "covers/album.act"},
          {CVF_COVERTYPE_SONG, "covers/album.act"},
          {CVF_COVERTYPE_SHOP, "ui/plain.tpl"}});
    ASSERT_NE(factory().getWorld(), nullptr);
    ASSERT_NE(factory().getWorld()->getRootScene(), nullptr);
    EXPECT_EQ(factory().getWorld()->getRootScene()->getUniqueName(), String8("coverinstancesworld"));
    EXPECT_FALSE(factory().isReady());
    coverFrame();
    EXPECT_EQ(states(), (std::vector<State>{kPreparing, kInit, kInit, kInit, kInit})) << "one at a time";
    {
        // A missing file and an actor that is no widget are data errors: they
        // are settled, the covers after them still load and the factory
        // becomes ready.
        LogSilencer quiet;
        ASSERT_TRUE(settles(60));
        EXPECT_GE(quiet.count(), 2u);
    }
    EXPECT_EQ(states(), (std::vector<State>{kReady, kBroken, kReady, kReady, kBroken}));
    // The count includes the two broken covers, three ready and two broken making 5, so it tells
    // how many are settled and not how many can be copied.
    EXPECT_EQ(factory().getReadyCoversCount(), 5u);
    // Only a cover that became ready has an archive to copy from; this is what lets
    // duplicateCoverWidget() turn down the others.
    for (const auto* instance : factory().m_coverInstances)
        EXPECT_EQ(instance->m_archiveMemory != nullptr, instance->m_state == kReady);

    // The title file named in two letter cases gives one archive, made from
    // the first cover that spawned it.
    EXPECT_EQ(factory().m_elementArchives.size(), 2u);
    const QK_UIWidgetGroup* song = factory().findCoverInstance(CVF_COVERTYPE_SONG)->getWidgetGroup();
    ASSERT_NE(song, nullptr);
    const auto title = factory().m_elementArchives.find(QK_UICoverWidgetFactory::elementKey(Path("ui/title.tpl")));
    ASSERT_NE(title, factory().m_elementArchives.end());
    // The archive records the actor it was made from. The song loaded first, so its title is the
    // source and the later covers add nothing.
    EXPECT_EQ(title->second.m_sourceActor, song->m_spawnedElements[0].m_UIElementActor);
    EXPECT_NE(factory().getElementArchive(Path("UI/PLAIN.tpl")), nullptr);

    // Copies: none of a kind without an instance or whose instance was left
    // out; the first instance of a kind listed twice.
    String8 name("songCover");
    EXPECT_EQ(factory().duplicateCoverWidget(CVF_COVERTYPE_EXTRAS, name, m_world), nullptr);
    EXPECT_EQ(factory().duplicateCoverWidget(CVF_COVERTYPE_MAIN, name, m_world), nullptr);
    Actor* copy = factory().duplicateCoverWidget(CVF_COVERTYPE_SONG, name, m_world);
    ASSERT_NE(copy, nullptr);
    // Kept to check after the frames that the copy is still the same living object, as the test
    // does not own it.
    const ObjectRef ref = copy->getRef();
    // The copy loads asynchronously, so its name, scene and components are looked at only after
    // isAsyncLoading() has turned false.
    for (int i = 0; i < 8 && copy->isAsyncLoading(); ++i)
        frame();
    ASSERT_EQ(ref.getObject(), copy);
    EXPECT_EQ(copy->getUserFriendly(), String8("songCover"));
    EXPECT_EQ(copy->getScene(), m_world->getRootScene());
    auto* group = copy->GetComponent<QK_UIWidgetGroup>();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->m_elementsList.size(), 2u) << "the song cover's, not the album's";
    // The copy is not in m_groups, so frame() does not update its group; the poll in the loop
    // condition is what moves it towards ready.
    for (int i = 0; i < 8 && !group->checkElementsReady(true); ++i)
        frame();
    ASSERT_TRUE(group->areElementsReady());
    EXPECT_NE(group->GetUITextBox(String8("title")), nullptr);
    EXPECT_NE(group->getElementByFlag(String8("frame")), nullptr);

    // Cleared: nothing left, ready again with no instance, and a new start.
    factory().clear();
    EXPECT_EQ(factory().getWorld(), nullptr);
    EXPECT_TRUE(factory().m_coverInstances.empty());
    EXPECT_TRUE(factory().m_elementArchives.empty());
    // With no instances there is nothing to wait for, so an empty factory counts as ready. A
    // caller that needs covers must also check that some are there.
    EXPECT_TRUE(factory().isReady());
    // clear() must leave the factory fit for another init(), without destroying and creating it
    // again.
    init({{CVF_COVERTYPE_ALBUM, "covers/album.act"}});
    ASSERT_TRUE(settles(30));
    EXPECT_EQ(states(), (std::vector<State>{kReady}));
}

TEST_F(CoverWidgetFactoryTest, ACoverThatNeverFinishesIsGivenUpAfterItsTimeOut)
{
    // The loader stalls (no world frame runs): the song cover never leaves
    // its asynchronous load, and the album after it waits.
    init({{CVF_COVERTYPE_SONG, "covers/song.act"}, {CVF_COVERTYPE_ALBUM, "covers/album.act"}});
    LogSilencer quiet;
    // Calls the factory alone and leaves out frame(), so nothing flushes the loader. The ten steps
    // add up to 1.0 of update time, which does not count towards the time out.
    for (int i = 0; i < 10; ++i)
        factory().update(0.1f);
    EXPECT_EQ(states(), (std::vector<State>{kPreparing, kInit}));
    // The cover started at 100.0, so this is exactly the limit. It must still be preparing, as the
    // time has to be exceeded; the 0.1 added below does that.
    m_clock.m_now = 100.0 + QK_UICoverWidgetFactory::PREPARE_TIMEOUT;
    factory().update(0.1f);
    EXPECT_EQ(states(), (std::vector<State>{kPreparing, kInit})) << "not before its time";
    m_clock.m_now += 0.1;
    factory().update(0.1f);
    EXPECT_EQ(states()[0], kBroken);
    // Giving up also lets go of the half-loaded actor, so a load that finishes later has nothing
    // to bring back.
    EXPECT_EQ(factory().m_coverInstances[0]->liveActor(), nullptr);
    EXPECT_EQ(quiet.count(), 1u);
    // The loader runs again: the album loads, the song cover stays out.
    ASSERT_TRUE(settles(30));
    EXPECT_EQ(states(), (std::vector<State>{kBroken, kReady}));
    // Only the album's title was archived. The song's title and frame never got that far, which
    // leaves one archive where the full test above has two.
    EXPECT_EQ(factory().m_elementArchives.size(), 1u);
    String8 name("song");
    EXPECT_EQ(factory().duplicateCoverWidget(CVF_COVERTYPE_SONG, name, m_world), nullptr);
}

} // namespace QK_UIWidgetGroupTestImpl
