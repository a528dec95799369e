// What one step of the song carousel costs on a ring of 200 songs: the ring
// turned a group to the right (covers shifted, the group that comes in
// taken from the pool, every cover snapped to its anchor, the page's tapes
// resolved, the cover pictures asked outward from the new centre), as a
// ratio to 51 inserts and erases in a std::map (the picture requests of one
// step kept in an ordered table). The page, its twelve anchors and its 23
// pooled covers are bare actors of one scene on a 1280 x 720 screen.

#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/UI/QK_UIAnchor.h"
#include "QK/gameplay/components/UI/QK_UIPage_CVF_Main.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Cover.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_CoverAlbum.h"
#include "core/memory/Memory.h"
#include "core/object/IDServer.h"
#include "core/system/ThreadInfo.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/actors/Actor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldManager.h"
#include "common/BenchTiming.h"

#include "../../../tests/QK/widgets/CarouselTestSupport.h"

#include <map>
#include <memory>
#include <vector>

namespace
{

using namespace QAN;

constexpr u32 kRing = 200;
constexpr u32 kRequests = 51;

class BenchScreen : public GFXAdapter
{
public:
    BenchScreen()
    {
        m_screenWidth = 1280;
        m_screenHeight = 720;
    }
    const char* getRenderName() override { return "bench"; }
};

// The engine pieces actors need (an id server, a world manager on an
// engine thread), the scene and its actors.
class CarouselScene
{
public:
    CarouselScene()
    {
        ThreadInfo::registerThreadEngineIndex(0);
        u32 table[IdServer::ThreadsWithTable] = {256};
        m_ids = std::make_unique<IdServer>(table);
        m_worlds = std::make_unique<WorldManager>();
        QK_GameModulesManager::create();
        m_page = new (MemoryId::mId_Gameplay) QK_UIPage_CVF_Main();
        actor("carousel", m_page);
        for (const QKTest::AnchorPlace& place : QKTest::kCarouselAnchors)
        {
            auto* anchor = new (MemoryId::mId_Gameplay) QK_UIAnchor();
            anchor->m_anchorID = place.id;
            actor("anchor", anchor)->setPos(Vec3d(place.x, QKTest::kCarouselAnchorsY, 0.0f));
        }
        struct Pool
        {
            ECoverType type;
            u32 count;
        };
        for (const Pool& p : {Pool{CVF_COVERTYPE_ALBUM, 15}, Pool{CVF_COVERTYPE_HOME_LEFT, 1},
                              Pool{CVF_COVERTYPE_HOME_RIGHT, 1}, Pool{CVF_COVERTYPE_SHOP, 3},
                              Pool{CVF_COVERTYPE_GAMEMODE, 3}})
            for (u32 i = 0; i < p.count; ++i)
            {
                auto* cover = new (MemoryId::mId_Gameplay) QK_UIWidgetGroupMenu_CoverAlbum();
                actor("cover", cover);
                cover->onActorLoaded(HotReloadType_None);
                cover->onElementsReady();
                cover->m_coverType = p.type;
            }
        m_page->initCoverPool();
        m_page->prepareCoverPool();
        m_page->prepareCoverflow();
        // The ring of 200 songs, its home group and last groups as the page
        // builds them.
        m_page->m_coverList.clear();
        m_page->addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_HOME_LEFT, -1});
        m_page->addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_ALBUM, -1});
        m_page->addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_HOME_RIGHT, -1});
        for (u32 i = 0; i < kRing; ++i)
            m_page->addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_ALBUM, s32(i)});
        for (u32 i = 0; i < 3; ++i)
            m_page->addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_SHOP, -10});
        for (u32 i = 0; i < 3; ++i)
            m_page->addCoverDesc(QK_CoverDescriptor{CVF_COVERTYPE_GAMEMODE, s32(i)});
        m_page->setEnteringCover(4);
        m_page->onEnterBegin();
        m_page->onEnterEnd();
    }
    ~CarouselScene()
    {
        m_page->onStartDestroy();
        m_scene.m_ActorsList.clear();
        for (Actor* a : m_actors)
            deleteCategory(a);
        QK_GameModulesManager::destroy();
        m_worlds.reset();
        m_ids.reset();
        ThreadInfo::unregisterThreadEngineIndex();
    }
    Actor* actor(const char* name, ActorComponent* component)
    {
        Actor* a = new (MemoryId::mId_Serialization) Actor();
        a->setUserFriendly(String8(name));
        a->setScene(&m_scene);
        a->setIs2D(1);
        m_scene.m_ActorsList.push_back(a);
        a->AddComponent(component, 0);
        m_actors.push_back(a);
        return a;
    }

    BenchScreen m_screen;
    std::unique_ptr<IdServer> m_ids;
    std::unique_ptr<WorldManager> m_worlds;
    Scene m_scene;
    std::vector<Actor*> m_actors;
    QK_UIPage_CVF_Main* m_page = nullptr;
};

void SongCarousel_ScrollStepOn200Songs(benchmark::State& state)
{
    CarouselScene carousel;
    QK_UIPage_CVF_Main* page = carousel.m_page;
    const double step = qkbench::timed(state, [page] {
        page->requestRight(CVF_SCROLL_STANDARD);
        benchmark::DoNotOptimize(page->m_currentCenter);
    });

    std::map<u32, u32> table;
    const double reference = qkbench::secondsOf([&table] {
        for (int round = 0; round < 2000; ++round)
        {
            for (u32 i = 0; i < kRequests; ++i)
                table.emplace(i * 2654435761u, i);
            for (u32 i = 0; i < kRequests; ++i)
                table.erase(i * 2654435761u);
            benchmark::DoNotOptimize(table);
        }
    }) / 2000.0;
    state.counters["step_us"] = step * 1e6;
    state.counters["map51_us"] = reference * 1e6;
    state.counters["ratio_to_map51"] = reference > 0.0 ? step / reference : 0.0;
}
BENCHMARK(SongCarousel_ScrollStepOn200Songs)->Unit(benchmark::kMicrosecond);

} // namespace
