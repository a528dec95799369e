#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/resources/Resource.h"

#include <atomic>

namespace QAN
{

class Texture;

// A picture named by an address (a web address or a data path), fetched,
// decoded from JPEG or PNG and handed to the adapter as a run-time texture.
// The address comes from downloaded data, so it is held to what the game
// may read: http and https addresses of the allowed hosts only (certificates
// always verified), data paths only inside the data and the registered
// downloaded-content roots; bodies and pictures above fixed sizes are
// refused before anything of their size is allocated, and a fetch gives up
// after a time-out, on cancel, or once nobody wants the picture any more.
class TextureHttp : public Resource
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(TextureHttp, Resource)

public:
    // Menu pictures and thumbnails fit well inside these.
    static constexpr u32 MaxDownloadBytes = 4u * 1024u * 1024u;
    static constexpr u64 MaxPixels = 2048ull * 2048ull;
    static constexpr u32 DefaultFetchTimeoutMs = 20000;

    explicit TextureHttp(const URI& uri);
    ~TextureHttp() override;

    ResourceType getType() const override { return ResourceType_TextureHttp; }
    bool tryLoadFile() override;
    bool loadsWithoutExclusiveFileAccess() const override { return true; }
    void flushPhysicalData() override;

    // Any thread: a running fetch stops at its next poll, and later loads
    // fail until clearCancel.
    void cancel() { m_cancelled = 1; }
    void clearCancel() { m_cancelled = 0; }
    Texture* getTexture() const { return m_texImpl; }

    // Longest a fetch may take, on the real-time clock.
    static void setFetchTimeoutMs(u32 milliseconds) { s_fetchTimeoutMs = milliseconds; }
    static u32 getFetchTimeoutMs() { return s_fetchTimeoutMs; }

private:
    bool readLocal(vector<u8>& out) const;
    bool fetchRemote(vector<u8>& out) const;
    bool shouldStop() const;

    Texture* m_texImpl = nullptr;
    std::atomic<int> m_cancelled{0};
    static std::atomic<u32> s_fetchTimeoutMs;
};

} // namespace QAN
