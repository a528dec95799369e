#pragma once

// The registry of chunk kinds a wave container may hold, each with whether it
// carries sample data, and the conversion of a four-character name to the
// 32-bit id the chunk table stores.

#include "core/Types.h"

namespace aulo
{

class RiffChunkManager
{
public:
    struct ChunkType
    {
        u32 m_typeId = 0;
        bool m_isData = false;
    };
    static const u32 kMaxTypes = 32;

    RiffChunkManager();

    static bool createSingleton();
    static void destroySingleton();
    static RiffChunkManager* singleton() { return ms_singleton; }

    // The first four bytes of `name` as a big-endian word; names shorter
    // than four characters are padded with zero bytes.
    static u32 getTypeIdFromName(const char* name);

    // False when the registry is full.
    bool registerType(const char* name, bool isData);
    u32 getNbTypes() const { return m_nbTypes; }
    const ChunkType* getType(u32 index) const { return index < m_nbTypes ? &m_typeList[index] : nullptr; }
    // Null when the kind is not registered.
    const ChunkType* findType(u32 typeId) const;

    u32 m_dataChunkOffset;
    u32 m_dataChunkSize;
    bool m_shouldReadDataBlockForWaveData;
    bool m_shouldSwapEndians;
    bool m_isWritingToBigEndians;
    char m_debugName[5];

private:
    ChunkType m_typeList[kMaxTypes];
    u32 m_nbTypes = 0;
    static RiffChunkManager* ms_singleton;
};

} // namespace aulo
