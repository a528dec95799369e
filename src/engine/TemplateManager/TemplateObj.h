#pragma once

#include "core/Types.h"
#include "core/file/Path.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/SerializerMacros.h"
#include "engine/resources/ResourceID.h"
#include "engine/resources/ResourceType.h"

namespace QAN
{

class ResourceContainer;

// Root of every cooked template: whether it lives in a load-in-place block
// and whether it is unusable.
class TemplateObjBase : public IRTTIObject
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TemplateObjBase, IRTTIObject)

public:
    TemplateObjBase() = default;
    TemplateObjBase(const TemplateObjBase&) = default;
    TemplateObjBase& operator=(const TemplateObjBase&) = default;
    ~TemplateObjBase() override = default;

    bool isLoadedInPlace() const { return m_loadedInPlace != 0; }
    bool hasError() const { return m_hasError != 0; }
    void setHasError(bool error) { m_hasError = error ? 1 : 0; }

    bbool m_loadedInPlace = 0;
    bbool m_hasError = 0;
};

// The cooked, read-only data shared by every object made from one template
// file. The template database owns it, counts its users and names its file;
// its resource container holds the resources its objects share.
class TemplateObj : public TemplateObjBase
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TemplateObj, TemplateObjBase)

public:
    TemplateObj() = default;
    // Copies everything, the container pointer included: the copy shares it.
    TemplateObj(const TemplateObj& other) = default;
    TemplateObj& operator=(const TemplateObj&) = delete;
    ~TemplateObj() override = default;

    void Serialize(CSerializerObject* serializer, u32 flags) override;
    IRTTIObject* CreateNewObject() const override { return nullptr; }
    virtual void SerializeImpl(CSerializerObject* serializer, u32 flags);
    virtual void setLoadedInPlace() { m_loadedInPlace = 1; }
    // After loading: prepares derived data; false means the template has
    // errors and must not be used.
    virtual bool onTemplateLoaded(int keep);
    // Before deletion: releases what onTemplateLoaded prepared.
    virtual void onTemplateDelete(int keep);

    void setFile(const Path& file) { m_file = file; }
    const Path& getFile() const { return m_file; }
    u32 getRefCount() const { return m_refCount; }
    bool isPrefetched() const { return m_prefetched; }
    ResourceContainer* getResourceContainer() const { return m_resContainer; }

    // With keep 0: a new empty container, registered with the resource
    // manager. Otherwise nothing.
    void acquireResourceContainer(int keep);
    // Empties the container; with keep 0 also unregisters and destroys it.
    void releaseResourceContainer(int keep);
    // Invalid when the template has no container.
    ResourceID addResource(ResourceType type, const Path& path);
    void removeResource(const ResourceID& id);

    bool m_prefetched = true;
    Path m_file;
    u32 m_refCount = 0;
    ResourceContainer* m_resContainer = nullptr;
};

} // namespace QAN
