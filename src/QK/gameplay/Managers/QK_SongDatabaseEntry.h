#pragma once

#include "QK/gameplay/Managers/QK_SongGameMode.h"
#include "QK/gameplay/components/SongDatabase/QK_SongDescTemplate.h"
#include "core/Types.h"

namespace QAN
{

class QK_ScenesBatch;
class QK_SongDescComponent;

// What the song database keeps of one registered song: its description
// component and, per mode, the mode's status and play count.
class QK_SongDatabaseEntry
{
public:
    const QK_SongDescTemplate* getDescriptor() const;
    u32 getGameModesFlags() const;
    const QK_SongDescTemplate::GameModeDesc* getGameModeDesc(SongGameMode mode) const;
    SongGameModeStatus getGameModeStatus(SongGameMode mode) const
    {
        return u32(mode) < SongGameMode_Max ? m_gameModesStatus[mode] : SGM_Status_Unavailable;
    }
    // Only for a mode the song offers.
    void setGameModeStatus(SongGameMode mode, SongGameModeStatus status);
    // Statuses start over from the descriptor's; play counts stay.
    void setSongDesc(QK_SongDescComponent* desc);
    // The description goes; statuses and counts stay for a later return.
    void release() { m_songDesc = nullptr; }
    // The batch of the song's audio scene (album i's for a song of albums).
    QK_ScenesBatch* getAudioScenesBatch(u32 /*i*/) const { return m_audioScenesBatch; }

    QK_SongDescComponent* m_songDesc = nullptr;
    QK_ScenesBatch* m_audioScenesBatch = nullptr;
    f32 m_availability = 1.0f;
    f32 m_duration = -1.0f;
    SongGameModeStatus m_gameModesStatus[SongGameMode_Max] = {};
    u32 m_playCounts[SongGameMode_Max] = {};
};

} // namespace QAN
