#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

class AnimPatchBank;
class Platform;

// A patch-bank file as a resource: read on the loader thread by the
// animation manager, kept until the data is flushed.
class AnimPatchBankResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(AnimPatchBankResource, Resource)

public:
    explicit AnimPatchBankResource(const Path& path);
    explicit AnimPatchBankResource(const URI& uri);
    ~AnimPatchBankResource() override;

    // The resource loader's creator of this type (category mId_Resource).
    static Resource* create(const URI& uri);

    ResourceType getType() const override { return ResourceType_AnimPatchBank; }
    bool tryLoadFile() override;
    void flushPhysicalData() override;

    // Null until loaded; the main thread reads it once isPhysicallyLoaded().
    AnimPatchBank* getOwnerData() const { return m_pOwnerData; }

    AnimPatchBank* m_pOwnerData = nullptr;
    int m_canLoadBin = 1;
};

} // namespace QAN
