#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB3d.h"
#include "core/container/vector.h"
#include "core/system/OSMutex.h"
#include "engine/scene/N3dTree.h"
#include "engine/scene/WorldUpdateLayer.h"
#include "engine/scheduler/Job.h"

namespace QAN
{

class Pickable;
class SubSceneActor;
class View;

// A placed object's record in the world update: where it is filed (tree, 2D
// list or always-active list), its update layer and group, its ranges for
// this frame, the views it is visible in, its binds and its update
// dependencies. Elements live in pools owned by the world update.
class WorldUpdateElement
{
public:
    WorldUpdateLayer getUpdateLayer() const { return static_cast<WorldUpdateLayer>(m_updateLayer); }
    // A new mask makes the element count as never gathered.
    void setViewMask(u32 mask)
    {
        if (mask == m_viewMask)
            return;
        m_viewMask = mask;
        m_lastFrameInRange = 0;
    }

    N3dTreeElement m_treeElement;
    u32 m_viewMask = 0xFFFFFFFFu;
    u32 m_lastFrameInRange = 0;
    u32 m_is2d : 1 = 0;
    u32 m_allowUpdate : 1 = 0;
    u32 m_isAlwaysActive : 1 = 0;
    u32 m_isSubSceneActor : 1 = 0;
    u32 m_isRegistered : 1 = 0;
    u32 m_isSynchro : 1 = 0;
    u32 m_isLowUpdate : 1 = 0;
    u32 m_isReleased : 1 = 0;
    u32 m_updateGroup : 4 = 0;
    u32 m_updateLayer : 4 = 0;
    // 0 out of range, 1 resources only, 2 updated: the range used this frame
    // and the one the gathering computed.
    u32 m_visibilityRange : 2 = 0;
    u32 m_newVisibilityRange : 2 = 0;
    WorldUpdateElement* m_prevVisible = nullptr;
    WorldUpdateElement* m_nextVisible = nullptr;
    WorldUpdateElement* m_bindParent = nullptr;
    vector<WorldUpdateElement*> m_bindChildren;
    vector<View*> m_views;
    u32 m_lastFrameProcessed = 0;
    Pickable* m_obj = nullptr;
    AABB3d m_aabb = AABB3d(Vec3d(0.0f, 0.0f, 0.0f), Vec3d(0.0f, 0.0f, 0.0f));
    u32 m_poolId = 0;
    WorldUpdateElement* m_prevElement = nullptr;
    WorldUpdateElement* m_nextElement = nullptr;
    vector<WorldUpdateElement*> m_updateDependencyParentList;
    vector<WorldUpdateElement*> m_updateDependencyChildList;
};

// The per-frame update of placed objects. Every placed object holds one
// element from a pool; while its scene is active the element is registered.
// Each frame the registered elements in range of the views are gathered,
// sorted into five layers of two groups, updated (layers switched off get a
// time step of 0) and handed to the views that see them. Main thread only,
// except taking and giving back elements.
class WorldUpdate : public TemplateSingleton<WorldUpdate>
{
public:
    enum UpdateGroup : u32
    {
        UpdateGroup_Environment = 0,
        UpdateGroup_Default = 1,
        UpdateGroup_Max = 2,
    };

    static constexpr u32 ElementsPerPool = 512;
    static constexpr u32 ProcessJobCount = 3;

    struct ElementPool
    {
        WorldUpdateElement* m_elements = nullptr;
        WorldUpdateElement* m_firstFree = nullptr;
        WorldUpdateElement* m_lastFree = nullptr;
        u32 m_id = 0;
    };

    // One layer's lists of the frame.
    struct UpdateLayerElementList
    {
        void addToVisible(WorldUpdateElement* element);
        void removeFromVisible(WorldUpdateElement* element);
        WorldUpdateElement* getFirstVisible(u32 group) const { return m_firstVisibleElement[group]; }
        void addToInRange(WorldUpdateElement* element) { m_inRangeElements.push_back(element); }
        void addToInRange(const vector<WorldUpdateElement*>& list);

        vector<WorldUpdateElement*> m_inRangeElements;
        WorldUpdateElement* m_firstVisibleElement[UpdateGroup_Max] = {nullptr, nullptr};
        WorldUpdateElement* m_lastVisibleElement[UpdateGroup_Max] = {nullptr, nullptr};
        int m_active = 1;

    private:
        void insertInVisible(WorldUpdateElement* after, WorldUpdateElement* element);
        void appendToVisible(WorldUpdateElement* element);
    };

    // Tree query of one view.
    class JobFetchWorldUpdateElt : public Job
    {
    public:
        s32 getTag() const override { return ms_jobGroupTag; }
        void execute(int) override;
        static s32 ms_jobGroupTag;
        WorldUpdate* m_this = nullptr;
        View* m_view = nullptr;
        vector<WorldUpdateElement*>* m_tmpLoadingList = nullptr;
    };

    // Range tests of one slice of a view's query result.
    class JobProcessWorldUpdateElt : public Job
    {
    public:
        s32 getTag() const override { return ms_jobGroupTag; }
        void execute(int) override;
        static s32 ms_jobGroupTag;
        WorldUpdate* m_this = nullptr;
        View* m_view = nullptr;
        WorldUpdateElement* const* m_begin = nullptr;
        WorldUpdateElement* const* m_end = nullptr;
        UpdateLayerElementList* m_updateLayerArrays = nullptr;
    };

    WorldUpdate();
    ~WorldUpdate() override;
    WorldUpdate(const WorldUpdate&) = delete;
    WorldUpdate& operator=(const WorldUpdate&) = delete;

    // ---- element life (any thread for request and release)
    void requestElement(Pickable* pickable);
    // Gives the element back; the caller has unregistered it.
    void releaseElement(Pickable* pickable);
    int registerElement(Pickable* pickable, int isSynchro);
    // At once, or at the end of the frame while the update runs.
    void unregisterElement(Pickable* pickable);
    void registerDependencyList(Pickable* pickable);
    void unregisterDependencyList(Pickable* pickable);
    void unregisterChildrenDependencies(Pickable* pickable);
    void setAlwaysActive(Pickable* pickable, int status);
    // Files the element again under the pickable's current 3D box.
    void checkRelocate(Pickable* pickable);

    // ---- binds: a bound child is updated right after its parent. Only
    // between elements of the same layer; a child bound elsewhere is unbound
    // from that parent first.
    void bindElement(WorldUpdateElement* parent, WorldUpdateElement* child);
    void unbindElement(WorldUpdateElement* parent, WorldUpdateElement* child);
    void unbindElementFromParent(WorldUpdateElement* child);
    void unbindElementFromChildren(WorldUpdateElement* element);

    // ---- layers (pause level N switches off the layers below N)
    void activateAllLayers(int active);
    void activateLayersUpTo(WorldUpdateLayer layer, int active);

    // ---- frame
    // The engine's frame number and fixed logic step, given by the frame loop
    // before each update: stamps compare against the frame, and an object
    // entering the update range in a switched-off layer gets one logic step.
    void setFrameClock(u32 currentFrame, f32 logicDT)
    {
        m_currentFrame = currentFrame;
        m_logicDT = logicDT;
    }
    u32 getCurrentFrame() const { return m_currentFrame; }
    void update(f32 dt);
    void draw();
    void endFrame();

    // ---- helpers of the gathering
    void addToInRange(WorldUpdateElement* element);
    void addToVisible(u32 layer, WorldUpdateElement* element);
    void removeFromVisible(u32 layer, WorldUpdateElement* element);
    static const vector<View*>& getViews();
    // Whether an element of the update range is really updated this frame.
    bool mustBeUpdated(WorldUpdateElement* element);

    // ---- inspection
    const UpdateLayerElementList& getLayer(u32 layer) const { return m_updateLayers[layer]; }
    const vector<Pickable*>& getDrawElements() const { return m_drawElements; }
    const vector<Pickable*>& getDrawElements2d() const { return m_drawElements2d; }
    const vector<WorldUpdateElement*>& getAlwaysActiveObjects() const { return m_alwaysActiveObjects; }
    const N3dTree& getVisibilityTree() const { return m_visibilityTree; }
    u32 getPoolCount() const { return m_pools.size(); }
    WorldUpdateElement* getFirstElement2d() const { return m_firstElement2d; }
    bool isUpdating() const { return m_updating != 0; }
    void setDrawing(int drawing) { m_drawing = drawing; }
    // Elements in a visible list with each range, per layer (index: range).
    void countVisible(u32 layer, u32 (&perRange)[3]) const;

private:
    void createPool(ElementPool& pool, u32 id);
    WorldUpdateElement* getFreeElement();
    void internalUnregisterElement(WorldUpdateElement* element, Pickable* pickable);
    // Takes the element out of its visible list and of the tree, the 2D list
    // or the always-active list; no hook of its owner runs.
    void unfileElement(WorldUpdateElement* element);
    void unlink2d(WorldUpdateElement* element);
    void updateGroup(u32 layer, f32 dt, WorldUpdateElement* first);
    void processElementEnterResourceRange(Pickable* pickable);
    void processElementEnterUpdateRange(Pickable* pickable);
    void processElementUpdateResource(Pickable* pickable);
    void processElementUpdate(f32 dt, Pickable* pickable, WorldUpdateElement* element);

    // Gathering of the elements in range of the views.
    void gatherInRangeAlwaysActiveElements();
    void gatherInRangeElements3d_Multithread();
    void fetchFromView(View* view, vector<WorldUpdateElement*>& result) const;
    void gatherInRangeElements3d_processWorldUpdateEltList_Multithread(View* view, vector<WorldUpdateElement*>& list);
    void gatherInRangeElements3d_processWorldUpdateEltList(View* view, WorldUpdateElement* const* begin,
                                                           WorldUpdateElement* const* end,
                                                           UpdateLayerElementList* layerArrays);
    void gatherInRangeElements2d();
    void processInRangeElements();
    void processSynchronizedGroup(u32 layer, WorldUpdateElement* element, SubSceneActor* actor);
    void updateSynchroGroupAABB();
    void destroyJobs();

    vector<JobFetchWorldUpdateElt*> m_fetchWUJobs;
    vector<JobProcessWorldUpdateElt*> m_processWUJobs;
    WorldUpdateElement* m_firstElement2d = nullptr;
    WorldUpdateElement* m_lastElement2d = nullptr;
    UpdateLayerElementList m_updateLayersJobbed[ProcessJobCount][WorldUpdateLayer_Count];
    UpdateLayerElementList m_updateLayers[WorldUpdateLayer_Count];
    vector<vector<WorldUpdateElement*>> m_tmpLoadingLists;
    vector<WorldUpdateElement*> m_alwaysActiveObjects;
    int m_updating = 0;
    vector<Pickable*> m_drawElements;
    vector<Pickable*> m_drawElements2d;
    int m_drawing = 1;
    vector<Pickable*> m_queuedUnregister;
    vector<ElementPool> m_pools;
    N3dTree m_visibilityTree;
    vector<SubSceneActor*> m_synchronizedGroups;
    vector<Pickable*> m_synchronizedGroupsPickables;
    // The sub-scene actors of this frame's synchronised groups, kept apart from
    // the work list so their boxes are refreshed after the layer updates.
    vector<SubSceneActor*> m_synchronizedGroupsToRefresh;
    OSMutex m_csWorldElementRequest;
    u32 m_currentFrame = 0;
    f32 m_logicDT = 1.0f / 60.0f;
};

} // namespace QAN
