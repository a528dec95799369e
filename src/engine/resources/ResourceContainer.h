#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/resources/ResourceID.h"
#include "engine/resources/ResourceType.h"

namespace QAN
{

class URI;

// The resources one owner needs (a template, a placed object, a menu...),
// loaded and unloaded together. Containers form a graph by id: a child's
// resources load and unload with each parent that loads it. Holds handles
// and counts only; every load decision is the resource manager's. No lock of
// its own: one thread uses it at a time.
//
// While m_loadRequests is n, each resource holds n physical clients from
// this container and each child has had n loadResources calls from it;
// adding or removing a resource or a child keeps that balance.
class ResourceContainer
{
public:
    static constexpr u32 InvalidId = 0xFFFFFFFFu;

    ResourceContainer() = default;
    // Only frees the vectors: the owner clears and unregisters first.
    ~ResourceContainer() = default;

    ResourceID addResourceFromURI(ResourceType type, const URI& uri);
    void addResourceFromResId(ResourceID id);
    void newResource(const ResourceID& id);
    // The order of the remaining resources is not kept.
    void removeResource(ResourceID id);

    void loadResources();
    void unloadResources();
    // Per frame while the owner waits: sets the loaded flag when every
    // resource and child is loaded.
    void updateLoaded();

    bool hasChild(const ResourceContainer* child) const;
    void addChild(const ResourceContainer* child);
    void removeChild(const ResourceContainer* child);
    void removeFromParents();
    void removeChildren();
    // Drops every resource and child link; the load count and the parents
    // stay.
    void clear();
    void setUnloadedParentRecursive();

    u32 getId() const { return m_id; }
    bool isLoaded() const { return m_isLoaded != 0; }
    u32 getLoadRequests() const { return m_loadRequests; }
    const vector<ResourceID>& getResources() const { return m_resources; }
    const vector<u32>& getChildren() const { return m_childs; }
    const vector<u32>& getParents() const { return m_parents; }

private:
    friend class ResourceManager;

    u32 m_id = InvalidId;
    vector<ResourceID> m_resources;
    vector<u32> m_parents;
    vector<u32> m_childs;
    u32 m_loadRequests = 0;
    bbool m_isLoaded = 0;
};

} // namespace QAN
