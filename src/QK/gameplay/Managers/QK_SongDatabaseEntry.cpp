#include "QK/gameplay/Managers/QK_SongDatabaseEntry.h"

#include "QK/gameplay/components/SongDatabase/QK_SongDescComponent.h"

namespace QAN
{

const QK_SongDescTemplate* QK_SongDatabaseEntry::getDescriptor() const
{
    return m_songDesc ? m_songDesc->getTemplate() : nullptr;
}

u32 QK_SongDatabaseEntry::getGameModesFlags() const
{
    const QK_SongDescTemplate* desc = getDescriptor();
    return desc ? desc->getGameModesFlags() : 0;
}

const QK_SongDescTemplate::GameModeDesc* QK_SongDatabaseEntry::getGameModeDesc(SongGameMode mode) const
{
    const QK_SongDescTemplate* desc = getDescriptor();
    return desc ? desc->getGameModeDesc(mode) : nullptr;
}

void QK_SongDatabaseEntry::setGameModeStatus(SongGameMode mode, SongGameModeStatus status)
{
    if (u32(mode) < SongGameMode_Max && (getGameModesFlags() & (1u << u32(mode))))
        m_gameModesStatus[mode] = status;
}

void QK_SongDatabaseEntry::setSongDesc(QK_SongDescComponent* desc)
{
    m_songDesc = desc;
    for (SongGameModeStatus& status : m_gameModesStatus)
        status = SGM_Status_Unavailable;
    for (u32 mode = 0; mode < SongGameMode_Max; ++mode)
        if (const QK_SongDescTemplate::GameModeDesc* modeDesc = getGameModeDesc(SongGameMode(mode)))
            m_gameModesStatus[mode] = modeDesc->m_status;
}

} // namespace QAN
