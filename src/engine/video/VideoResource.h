#pragma once

#include "core/Types.h"
#include "engine/resources/Resource.h"

namespace QAN
{

// A whole video file held in memory, read on the loader thread. A path with
// the extension "video", or none, names the file of the same name with the
// extension "bik".
class VideoResource : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(VideoResource, Resource)

public:
    explicit VideoResource(const Path& path);
    explicit VideoResource(const URI& uri);
    ~VideoResource() override;

    // Installs this class as the resource loader's video type.
    static void registerResourceClass();

    ResourceType getType() const override { return ResourceType_Video; }
    bool tryLoadFile() override;
    void flushPhysicalData() override { freeData(); }

    // The file actually read for a resource path.
    static Path filePath(const Path& path);

    const u8* getData() const { return m_pData; }
    u32 getDataSize() const { return m_DataSize; }

private:
    void freeData();

    u8* m_pData = nullptr;
    u32 m_DataSize = 0;
};

} // namespace QAN
