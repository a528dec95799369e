/*
 * Keeps a table of four-character chunk names, packed into 32-bit ids and each marked as data or
 * not. The constructor fills the table through registerType, and findType looks ids up in it.
 * Packing a name is static, so it works without the singleton.
 */
#include "AuloEngine/Data/RiffChunkManager.h"

#include "AuloEngine/System/AuloMemory.h"

namespace aulo
{

RiffChunkManager* RiffChunkManager::ms_singleton = nullptr;

RiffChunkManager::RiffChunkManager()
    : m_dataChunkOffset(0)
    , m_dataChunkSize(0)
    , m_shouldReadDataBlockForWaveData(false)
    , m_shouldSwapEndians(false)
    , m_isWritingToBigEndians(false)
    , m_debugName{0, 0, 0, 0, 0}
{
    // Order matters to nobody reading files, but it is the order every tool
    // lists them in.
    static const struct
    {
        const char* name;
        bool isData;
    } kKinds[] = {
        {"data", true},  {"fmt ", false}, {"adtl", false}, {"cue ", false}, {"ltxt", false},
        {"labl", false}, {"seek", false}, {"Msf ", true},  {"MsfH", false}, {"MsfD", true},
        {"dspL", false}, {"dspR", false}, {"dspM", false}, {"datL", true},  {"datR", true},
        {"datM", true},  {"datS", true},  {"dpds", false}, {"MARK", false}, {"STRG", false},
    };
    for (const auto& kind : kKinds)
        registerType(kind.name, kind.isData);
}

bool RiffChunkManager::createSingleton()
{
    if (!ms_singleton)
        ms_singleton = AuloHelperNew<RiffChunkManager>();
    return ms_singleton != nullptr;
}

void RiffChunkManager::destroySingleton()
{
    AuloHelperDelete(ms_singleton);
    // Nulled so that a later createSingleton builds a new instance.
    ms_singleton = nullptr;
}

u32 RiffChunkManager::getTypeIdFromName(const char* name)
{
    u32 id = 0;
    bool ended = (name == nullptr);
    for (int i = 0; i < 4; ++i)
    {
        u8 c = 0;
        // Nothing past the terminator is read and the remaining bytes become 0: "ab" gives
        // 0x61620000, and a null name gives 0.
        if (!ended)
        {
            c = static_cast<u8>(name[i]);
            ended = (c == 0);
        }
        // The first character ends up in the high byte, so "fmt " gives 0x666D7420, the same value
        // as those four file bytes loaded big-endian.
        id = (id << 8) | c;
    }
    return id;
}

bool RiffChunkManager::registerType(const char* name, bool isData)
{
    if (m_nbTypes >= kMaxTypes)
        return false;
    m_typeList[m_nbTypes].m_typeId = getTypeIdFromName(name);
    m_typeList[m_nbTypes].m_isData = isData;
    ++m_nbTypes;
    return true;
}

const RiffChunkManager::ChunkType* RiffChunkManager::findType(u32 typeId) const
{
    // registerType accepts duplicates, so the earliest entry for an id wins.
    for (u32 i = 0; i < m_nbTypes; ++i)
        if (m_typeList[i].m_typeId == typeId)
            return &m_typeList[i];
    return nullptr;
}

} // namespace aulo
