#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"

#include <unordered_map>

namespace QAN
{

class ThreadSettings;

// One compiled variant of a shader group.
struct _shaderDesc
{
    u8* binData = nullptr;
    u64 binLength = 0;
    u8* compiledShader = nullptr;
};

// The last lookup made on one variant map: draws of one batch ask for the
// same variant again and again, so the repeat is answered without hashing.
struct ShaderKeyCache
{
    // A key no lookup builds (entry 255 with every define set is reserved),
    // so a fresh cache never answers for a real key.
    u64 key = ~u64(0);
    u8* shader = nullptr;
};

struct shaderEntry
{
    String8 name;
};

struct shaderDefine
{
    String8 name;
};

using ShaderVariantMap = std::unordered_map<u64, _shaderDesc>;

// A shader group: its vertex and pixel variants keyed by entry and defines.
class QAN_shader
{
public:
    QAN_shader();
    ~QAN_shader();
    QAN_shader(const QAN_shader&) = delete;
    QAN_shader& operator=(const QAN_shader&) = delete;

    // A variant of entry `entry` with define mask `defines`: the mask with the
    // entry in its top 8 bits.
    static u64 makeKey(u8 entry, u64 defines) { return defines | (u64(entry) << 56); }

    static u8* getShaderBinaryNoCache(u64 key, const ShaderVariantMap& map);
    static u8* getShaderBinary(u64 key, ShaderKeyCache& cache, const ShaderVariantMap& map);
    u8* getVertexShaderBinary(u8 entry, u64 defines);
    u8* getPixelShaderBinary(u8 entry, u64 defines);

    // Frees the entry and define names, tells the adapter, and empties both
    // variant maps; a map of many variants is deleted on a thread of its own
    // so that releasing never stalls the frame.
    void release();

    // Maps holding this many variants or more are deleted off the calling thread.
    static constexpr size_t ASYNC_DELETE_THRESHOLD = 1024;
    // Settings of the thread that deletes one large map.
    static ThreadSettings& getAsyncDeleteThreadSettings();

    ShaderVariantMap* mp_hashVs = nullptr;
    ShaderVariantMap* mp_hashPs = nullptr;
    u64 m_loadedFileDate = 0;
    ShaderKeyCache m_vsCachedKey;
    ShaderKeyCache m_psCachedKey;
    String8 m_name;
    vector<shaderEntry*> m_vertexEntry;
    vector<shaderEntry*> m_pixelEntry;
    vector<shaderDefine*> m_globalDefine;

private:
    static void releaseMap(ShaderVariantMap*& map);
};

// The adapter's shader groups; a group index is a position in the list.
class GFXAdapter_shaderManager
{
public:
    GFXAdapter_shaderManager() = default;
    ~GFXAdapter_shaderManager();
    GFXAdapter_shaderManager(const GFXAdapter_shaderManager&) = delete;
    GFXAdapter_shaderManager& operator=(const GFXAdapter_shaderManager&) = delete;

    // The caller keeps the index inside the list.
    QAN_shader* getShaderGroup(u8 index) const { return mp_shaderList[index]; }
    u32 getShaderGroupCount() const { return mp_shaderList.size(); }
    // Destroys every listed shader, first to last, and empties the list.
    void destroyAll();

    vector<QAN_shader*> mp_shaderList;
    String8 shaderFolder;
};

} // namespace QAN
