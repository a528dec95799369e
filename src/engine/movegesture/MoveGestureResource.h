#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

// A move's classifier file, read whole on the loader thread and announced to
// the gesture adapter, which hands the bytes to the motion scorer when the
// move's capture starts. Classifiers are not cooked: the file is read from
// the platform's folder next to the source path ("<dir>/<platform>/<name>").
//
// A classifier that is absent, empty or refused by the adapter ends in the
// error state, so the scoring side sees it instead of an empty success;
// isClassifierMissing() tells an absent file from the other failures.
class MoveGestureResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(MoveGestureResource, Resource)

public:
    explicit MoveGestureResource(const Path& path);
    explicit MoveGestureResource(const URI& uri);
    ~MoveGestureResource() override;

    // Installs this class as the resource manager's move-gesture type.
    static void registerResourceClass();

    ResourceType getType() const override { return ResourceType_MoveGesture; }
    bool tryLoadFile() override;
    void flushPhysicalData() override;

    const u8* getData() const { return m_pData; }
    u32 getDataSize() const { return m_DataSize; }
    bool isClassifierMissing() const { return m_classifierMissing.load() != 0; }

    // For the gesture adapter's own use.
    u32 m_adapterImplementationHandle = 0;

private:
    void freeData();

    u8* m_pData = nullptr;
    u32 m_DataSize = 0;
    std::atomic<bbool> m_classifierMissing{0};
};

} // namespace QAN
