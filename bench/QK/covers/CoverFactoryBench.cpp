// What a carousel's covers cost: thirty song covers copied from the cover
// widgets factory's serialised instance (their two elements read from its
// element archives), as a ratio to spawning the same cover actor file thirty
// times (each cover and element read from its file). A round ends when every
// cover is loaded with its elements spawned and loaded, and the covers are
// deleted again, on a real world manager and loader thread over files the
// data cooker wrote into a temporary data root.

#include "QK/gameplay/Managers/QK_GameManagerConfig_Template.h"
#include "QK/gameplay/Managers/UI/QK_UICoverWidgetFactory.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "adapters/FileManager_QAN/WII/FileManager_QAN_WII.h"
#include "adapters/QAN_ThreadManager/QAN_ThreadManager.h"
#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "core/object/IDServer.h"
#include "core/serializer/BaseObjectFactory.h"
#include "core/serializer/ObjectFactory.h"
#include "core/system/ThreadInfo.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorComponent.h"
#include "engine/factory/EngineBaseObjectFactory.h"
#include "engine/file/BundleManager.h"
#include "engine/resources/TemplateDatabase.h"
#include "engine/scene/Scene.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldLogicLoaderRequest.h"
#include "engine/scene/WorldLogicLoaderThread.h"
#include "engine/scene/WorldManager.h"
#include "gameplay/Components/UI/UITextBox.h"
#include "gameplay/Components/UI/UITextBox_Template.h"

#include "DataCook.h"
#include "common/BenchTiming.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace QAN;

constexpr int COVERS = 30;

// A temporary data root with the song cover: a widget group whose frame and
// title elements are actor templates.
class CoverData
{
public:
    CoverData()
    {
        char pattern[] = "/tmp/qk_cover_bench_XXXXXX";
        const char* made = mkdtemp(pattern);
        m_root = made ? made : "";
        std::vector<u8> bytes;
        std::string error;
        m_ok = !m_root.empty();
        m_ok = m_ok && QANTools::cookTemplate("class Actor_Template\ncomponent QK_UIWidgetGroup_Template\n",
                                              QANTools::TemplateForm::Binary, bytes, error) &&
               write("covers/cover.tpl", bytes);
        m_ok = m_ok && QANTools::cookTemplate("class Actor_Template\n", QANTools::TemplateForm::Binary, bytes, error) &&
               write("covers/frame.tpl", bytes);
        m_ok = m_ok && QANTools::cookTemplate("class Actor_Template\ncomponent UITextBox_Template is2D=1\n",
                                              QANTools::TemplateForm::Binary, bytes, error) &&
               write("covers/title.tpl", bytes);
        m_ok = m_ok && QANTools::cookActorInstance("actor cover covers/cover.tpl\nwidget QK_UIWidgetGroup text=Song\n"
                                                   "element path=covers/frame.tpl name=frame flag=frame\n"
                                                   "element path=covers/title.tpl name=title flag=title parent=0\n",
                                                   bytes, error) &&
               write("covers/song.act", bytes);
    }
    ~CoverData()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }
    bool ok() const { return m_ok; }
    std::string root() const { return m_root + "/"; }

private:
    bool write(const char* path, const std::vector<u8>& bytes)
    {
        const std::filesystem::path file = std::filesystem::path(m_root) /
                                           (std::string(FileServer::buildCookPath(Platform::current()).toString8().cStr()) +
                                            path + ".ckd");
        std::error_code failed;
        std::filesystem::create_directories(file.parent_path(), failed);
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out);
    }
    std::string m_root;
    bool m_ok = false;
};

// The services the covers need, the factory ready with its one instance and
// a world that receives the covers.
class CoverBench
{
public:
    explicit CoverBench(const CoverData& data)
    {
        m_previousIndex = ThreadInfo::getThreadEngineIndex();
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {};
        table[0] = 8192;
        table[8] = 8192;
        m_ids = std::make_unique<IdServer>(table);
        m_server.setDataRoot(String8(data.root().c_str()));
        m_server.rebuildCookDepot(Platform::current());
        m_templates.enableModeBinary();
        m_factory = createBaseObjectFactory();
        m_previousComponents = ActorComponent::getComponentsFactory();
        m_previousTemplates = ActorComponent_Template::getTemplatesFactory();
        m_components.RegisterObject<UITextBox>();
        m_components.RegisterObject<QK_UIWidgetGroup>();
        m_componentTemplates.RegisterObject<UITextBox_Template>();
        m_componentTemplates.RegisterObject<QK_UIWidgetGroup_Template>();
        ActorComponent::setComponentsFactory(&m_components);
        ActorComponent_Template::setTemplatesFactory(&m_componentTemplates);
        m_worlds = std::make_unique<WorldManager>();
        m_worlds->init();
        LoadWorldInfo info;
        info.m_bNodata = true;
        m_world = m_worlds->createAndLoadWorld(info);
        QK_UICoverWidgetFactory::create();
        QK_GameManagerConfig_Template config;
        QK_GameManagerConfig_Template::CoverInstanceParams& cover = config.m_coverInstanceParams.emplace_back();
        cover.m_coverType = CVF_COVERTYPE_SONG;
        cover.m_coverActorPath = Path("covers/song.act");
        factory().init(&config);
        for (int i = 0; i < 100 && !factory().isReady(); ++i)
        {
            factory().update(0.0f);
            frame();
        }
    }
    ~CoverBench()
    {
        QK_UICoverWidgetFactory::destroy();
        m_worlds->prepareShutDown();
        m_worlds.reset();
        ActorComponent::setComponentsFactory(m_previousComponents);
        ActorComponent_Template::setTemplatesFactory(m_previousTemplates);
        destroyBaseObjectFactory(m_factory);
        m_ids.reset();
        if (m_previousIndex >= 0)
            ThreadInfo::registerThreadEngineIndex(m_previousIndex);
        else
            ThreadInfo::unregisterThreadEngineIndex();
    }
    static QK_UICoverWidgetFactory& factory() { return *QK_UICoverWidgetFactory::s_instance; }
    bool ready() const
    {
        const auto* song = factory().findCoverInstance(CVF_COVERTYPE_SONG);
        return factory().isReady() && song && song->m_state == QK_CoverInstance_Ready &&
               factory().m_elementArchives.size() == 2;
    }
    void frame()
    {
        m_worlds->update(0.0f);
        m_worlds->getLoaderThread()->flush();
        m_worlds->endFrame();
    }
    // One round: thirty covers made by `make`, waited for, deleted. False
    // when a cover never completes.
    template <typename Make>
    bool round(Make&& make)
    {
        std::vector<Actor*> covers;
        for (int i = 0; i < COVERS; ++i)
            if (Actor* cover = make(i))
                covers.push_back(cover);
        bool complete = false;
        for (int f = 0; f < 100 && !complete; ++f)
        {
            frame();
            complete = covers.size() == size_t(COVERS);
            for (Actor* cover : covers)
            {
                const QK_UIWidgetGroup* group = cover->isAsyncLoading() ? nullptr : cover->GetComponent<QK_UIWidgetGroup>();
                complete = complete && group && group->m_spawnedElements.size() == 2 && group->areElementsLoaded();
            }
        }
        // Through their scene, which unregisters them before they go.
        for (Actor* cover : covers)
            cover->requestDestruction();
        frame();
        frame();
        return complete;
    }
    Actor* copy(int i)
    {
        String8 name(("cover" + std::to_string(i)).c_str());
        return factory().duplicateCoverWidget(CVF_COVERTYPE_SONG, name, m_world);
    }
    Actor* load(int i)
    {
        SpawnActorInfo info;
        info.m_luaPath = Path("covers/song.act");
        info.m_friendlyName = String8(("cover" + std::to_string(i)).c_str());
        info.m_sceneRef = m_world->getRootScene()->getRef();
        return m_worlds->spawnActor(info);
    }

private:
    QAN_ThreadManager m_threads;
    FileServer m_server;
    BundleManager m_bundles;
    FileManager_QAN_WII m_files;
    TemplateDatabase m_templates;
    BaseObjectFactory* m_factory = nullptr;
    ObjectFactory m_components{"CoverBenchComponents"};
    ObjectFactory m_componentTemplates{"CoverBenchComponentTemplates"};
    ObjectFactory* m_previousComponents = nullptr;
    ObjectFactory* m_previousTemplates = nullptr;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_worlds;
    World* m_world = nullptr;
    s32 m_previousIndex = -1;
};

void CoverFactory_ThirtySongCovers(benchmark::State& state)
{
    CoverData data;
    if (!data.ok())
    {
        state.SkipWithError("the cover data could not be cooked");
        return;
    }
    CoverBench bench(data);
    if (!bench.ready())
    {
        state.SkipWithError("the cover widgets factory did not prepare the song cover");
        return;
    }
    bool complete = true;
    constexpr int ROUNDS = 10;
    const double reference = qkbench::secondsOf([&] {
        for (int r = 0; r < ROUNDS; ++r)
            complete = bench.round([&](int i) { return bench.load(i); }) && complete;
    }) / ROUNDS;
    const double seconds =
            qkbench::timed(state, [&] { complete = bench.round([&](int i) { return bench.copy(i); }) && complete; });
    if (!complete)
    {
        state.SkipWithError("a cover never completed");
        return;
    }
    state.counters["covers"] = COVERS;
    state.counters["file_loads_ms"] = reference * 1e3;
    if (reference > 0.0)
        state.counters["ratio_to_file_loads"] = seconds / reference;
}

} // namespace

BENCHMARK(CoverFactory_ThirtySongCovers)->Unit(benchmark::kMillisecond);
