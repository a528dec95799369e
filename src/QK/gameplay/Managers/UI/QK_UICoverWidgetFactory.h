#pragma once

#include "QK/gameplay/Managers/UI/ECoverType.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/object/ObjectRef.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"

namespace QAN
{

class Actor;
class ArchiveMemory;
class QK_GameManagerConfig_Template;
class QK_UIWidgetGroup;
class World;
struct SpawnActorInfo;

enum ECoverInstanceState : s32
{
    QK_CoverInstance_Init = 0,
    QK_CoverInstance_Preparing = 1,
    QK_CoverInstance_Ready = 2,
    // Given up with a data error (missing file, refused spawn, no widget
    // group, too long preparing): settled, so the boot goes on, but no copy
    // is ever made of it.
    QK_CoverInstance_Broken = 3,
};

// The cover widgets of the menus' carousels are many copies of a few kinds
// of widget. One instance of each kind is loaded once, at start-up, into a
// world of its own, one after another, and serialised; copies are read from
// that memory. The element actors the instances' widget groups spawn are
// serialised too, so that any widget group builds those elements from
// memory instead of reading their files.
class QK_UICoverWidgetFactory
{
public:
    // Console seconds an instance may take from its spawn to Ready before it
    // is given up: a cover that never loads must not hold the boot.
    static constexpr f64 PREPARE_TIMEOUT = 20.0;

    class QK_CoverInstance
    {
    public:
        QK_CoverInstance(ECoverType type, const Path& path, World* world)
            : m_coverType(type), m_path(path), m_world(world)
        {
        }
        QK_CoverInstance(const QK_CoverInstance&) = delete;
        QK_CoverInstance& operator=(const QK_CoverInstance&) = delete;
        ~QK_CoverInstance();

        // One step of the load; true on the step that made it Ready.
        bool updateAsyncLoad();
        void setUpArchiveMemory();
        // A copy read from the serialised instance; null without one.
        Actor* duplicateInstance(SpawnActorInfo& info);
        // The instance actor while it lives, else null.
        Actor* liveActor() const;
        QK_UIWidgetGroup* getWidgetGroup() const;

        Actor* m_coverActor = nullptr;
        ECoverType m_coverType = CVF_COVERTYPE_NONE;
        ArchiveMemory* m_archiveMemory = nullptr;
        ECoverInstanceState m_state = QK_CoverInstance_Init;
        Path m_path;
        World* m_world = nullptr;
        // The actor's handle: an asynchronous spawn the loader refuses is
        // deleted behind our back.
        ObjectRef m_coverRef;
        // Console time of the spawn, for the preparation time-out.
        f64 m_spawnTime = 0.0;

    private:
        void giveUp(const char* why);
    };

    // An element actor serialised once, keyed by its lower-cased path.
    struct QK_ElementArchive
    {
        ArchiveMemory* m_archive = nullptr;
        Actor* m_sourceActor = nullptr;
    };

    QK_UICoverWidgetFactory() = default;
    QK_UICoverWidgetFactory(const QK_UICoverWidgetFactory&) = delete;
    QK_UICoverWidgetFactory& operator=(const QK_UICoverWidgetFactory&) = delete;
    virtual ~QK_UICoverWidgetFactory();

    static void create();
    static void destroy();

    // Once: the game configuration's cover instances, in its order.
    void init();
    void init(const QK_GameManagerConfig_Template* config);
    void update(f32 dt);
    // Every instance settled (Ready or given up); true for none.
    bool isReady() const;
    QK_CoverInstance* findCoverInstance(ECoverType type) const;
    // A copy of the first instance of the type, named `actorName`, spawned
    // into the root scene of `ownerWorld`; null without a Ready instance.
    Actor* duplicateCoverWidget(ECoverType coverType, String8& actorName, World* ownerWorld);
    // The archive serialised for the element path (any letter case), or null.
    ArchiveMemory* getElementArchive(const Path& path) const;
    // Serialises every element the widget spawned from its descriptions,
    // the first actor met for a path giving the archive; nested widget
    // groups are walked too. Nothing unless all descriptions were spawned.
    void addElementsArchives(const QK_UIWidgetGroup* widget);
    void clear();

    static StringID elementKey(const Path& path);
    u32 getReadyCoversCount() const { return m_readyCoversCount; }
    World* getWorld() const { return m_world; }

    static QK_UICoverWidgetFactory* s_instance;

    vector<QK_CoverInstance*> m_coverInstances;
    map<StringID, QK_ElementArchive> m_elementArchives;
    World* m_world = nullptr;
    int m_initialized = 0;
    u32 m_readyCoversCount = 0;

private:
    u32 m_settledLogged = 0;
};

} // namespace QAN
