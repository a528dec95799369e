#include "engine/AdaptersInterfaces/GFXAdapter_ShaderManager.h"

#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/system/ThreadSettings.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/AdaptersInterfaces/ThreadManager.h"

namespace QAN
{

namespace ShaderManagerImpl
{

// Runs on its own thread: the map is no longer reachable from any shader.
u32 asyncShaderMapDelete(void* argument)
{
    ShaderVariantMap* map = static_cast<ShaderVariantMap*>(argument);
    map->clear();
    deleteCategory(map);
    return 0;
}

template <typename T>
void freeNamedArray(vector<T*>& array)
{
    for (u32 i = 0; i < array.size(); ++i)
    {
        deleteCategory(array[i]);
        array[i] = nullptr;
    }
    array.clear();
}

} // namespace ShaderManagerImpl

QAN_shader::QAN_shader()
    : mp_hashVs(new (MemoryId::mId_Misc) ShaderVariantMap())
    , mp_hashPs(new (MemoryId::mId_Misc) ShaderVariantMap())
{
}

QAN_shader::~QAN_shader()
{
    release();
    if (mp_hashVs)
        mp_hashVs->clear();
    if (mp_hashPs)
        mp_hashPs->clear();
    deleteCategory(mp_hashVs);
    deleteCategory(mp_hashPs);
    mp_hashVs = nullptr;
    mp_hashPs = nullptr;
}

ThreadSettings& QAN_shader::getAsyncDeleteThreadSettings()
{
    // Not a row of the thread table: the thread manager assigns the index and
    // id. Nobody joins it, so it is detached and frees itself when it ends.
    static ThreadSettings s_settings("Async ShaderMap Delete", Thread_HardwareThread3, Thread_Priority_Normal, 0, 4,
                                     4, 0x10000, eThreadId_invalid, 1, 1, 1);
    return s_settings;
}

u8* QAN_shader::getShaderBinaryNoCache(u64 key, const ShaderVariantMap& map)
{
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second.compiledShader;
}

u8* QAN_shader::getShaderBinary(u64 key, ShaderKeyCache& cache, const ShaderVariantMap& map)
{
    if (key == cache.key)
        return cache.shader;
    cache.key = key;
    cache.shader = getShaderBinaryNoCache(key, map);
    return cache.shader;
}

u8* QAN_shader::getVertexShaderBinary(u8 entry, u64 defines)
{
    return getShaderBinary(makeKey(entry, defines), m_vsCachedKey, *mp_hashVs);
}

u8* QAN_shader::getPixelShaderBinary(u8 entry, u64 defines)
{
    return getShaderBinary(makeKey(entry, defines), m_psCachedKey, *mp_hashPs);
}

void QAN_shader::releaseMap(ShaderVariantMap*& map)
{
    if (!map || map->empty())
        return;
    if (map->size() < ASYNC_DELETE_THRESHOLD)
    {
        map->clear();
        return;
    }
    ShaderVariantMap* old = map;
    // The shader stays usable at once: it gets an empty map before the old one
    // is handed away.
    map = new (MemoryId::mId_Misc) ShaderVariantMap();
    ThreadManager* manager = ThreadManager::getptr();
    Thread* thread = manager ? manager->createThread(&ShaderManagerImpl::asyncShaderMapDelete, old,
                                                     getAsyncDeleteThreadSettings())
                             : nullptr;
    if (!thread)
    {
        // Without a thread the map is still freed, only on this thread.
        QAN_LOG_ERROR("QAN_shader: no thread to delete a shader map; deleting it in place");
        ShaderManagerImpl::asyncShaderMapDelete(old);
    }
}

void QAN_shader::release()
{
    ShaderManagerImpl::freeNamedArray(m_vertexEntry);
    ShaderManagerImpl::freeNamedArray(m_pixelEntry);
    ShaderManagerImpl::freeNamedArray(m_globalDefine);
    if (GFXAdapter* adapter = GFXAdapter::getptr())
        adapter->releaseShader(this);
    releaseMap(mp_hashVs);
    releaseMap(mp_hashPs);
    // A cached answer would outlive the variants it points to.
    m_vsCachedKey = ShaderKeyCache();
    m_psCachedKey = ShaderKeyCache();
}

GFXAdapter_shaderManager::~GFXAdapter_shaderManager()
{
    destroyAll();
}

void GFXAdapter_shaderManager::destroyAll()
{
    for (u32 i = 0; i < mp_shaderList.size(); ++i)
        deleteCategory(mp_shaderList[i]);
    mp_shaderList.clear();
}

} // namespace QAN
