#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/boundingvolume/AABB3d.h"
#include "core/container/vector.h"
#include "engine/scene/WorldUpdateLayer.h"

namespace QAN
{

class Pickable;

// A placed object's record in the world update: its update layer and group,
// the box it is filed under, its binds and its update dependencies.
class WorldUpdateElement
{
public:
    WorldUpdateLayer getUpdateLayer() const { return static_cast<WorldUpdateLayer>(m_updateLayer); }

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
    WorldUpdateElement* m_bindParent = nullptr;
    vector<WorldUpdateElement*> m_bindChildren;
    u32 m_lastFrameProcessed = 0;
    Pickable* m_obj = nullptr;
    AABB3d m_aabb;
    vector<WorldUpdateElement*> m_updateDependencyParentList;
    vector<WorldUpdateElement*> m_updateDependencyChildList;
};

// The per-frame update of placed objects. Holds each object's element and
// the binds between elements; the spatial filing and the per-frame gathering
// are not built yet, so registration is recorded on the element only.
class WorldUpdate : public TemplateSingleton<WorldUpdate>
{
public:
    enum UpdateGroup : u32
    {
        UpdateGroup_Environment = 0,
        UpdateGroup_Default = 1,
        UpdateGroup_Max = 2,
    };

    WorldUpdate() = default;
    ~WorldUpdate() override = default;

    // Gives the pickable a fresh element (owner, box, default group, layer 0,
    // the world's allow-update bit) and stores it in the pickable.
    void requestElement(Pickable* pickable);
    // Takes the element back (unbinding it first) and clears the pickable's.
    void releaseElement(Pickable* pickable);
    // Records that the element takes part in the update; 1 when it does.
    int registerElement(Pickable* pickable, int isSynchro);
    void unregisterElement(Pickable* pickable);
    // Files the element again under the pickable's current 3D box.
    void checkRelocate(Pickable* pickable);

    // Only between elements of the same layer; a child bound elsewhere is
    // unbound from that parent first.
    void bindElement(WorldUpdateElement* parent, WorldUpdateElement* child);
    void unbindElement(WorldUpdateElement* parent, WorldUpdateElement* child);
    void unbindElementFromParent(WorldUpdateElement* child);
    void unbindElementFromChildren(WorldUpdateElement* element);
};

} // namespace QAN
