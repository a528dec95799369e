#pragma once

#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "core/Types.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// One song of a playlist and the mode it is danced in.
class QK_Simple_Entry
{
public:
    static constexpr u32 NO_INDEX = 0xFFFFFFFFu;

    QK_Simple_Entry() = default;
    QK_Simple_Entry(QK_SongDatabaseEntry* entry, SongGameMode mode, u32 index) : m_entry(entry), m_mode(mode), m_index(index) {}
    virtual ~QK_Simple_Entry() = default;
    QK_Simple_Entry(const QK_Simple_Entry&) = default;
    QK_Simple_Entry& operator=(const QK_Simple_Entry&) = default;

    void reset() { *this = QK_Simple_Entry(); }

    QK_SongDatabaseEntry* m_entry = nullptr;
    SongGameMode m_mode = SongGameMode_Max;
    u32 m_index = NO_INDEX;
};

} // namespace QAN
