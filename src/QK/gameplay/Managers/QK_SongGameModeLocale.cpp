/*
 * Maps a game mode and a difficulty to the ids of their localised names, without any state.
 */
#include "QK/gameplay/Managers/QK_SongGameModeLocale.h"

namespace QAN
{

LocalisationId getSongGameModeLocale(SongGameMode mode, u32 subFlags, int difficulty)
{
    switch (mode)
    {
    case SongGameMode_Classic:
    {
        u32 id = 8606;
        // Later tests overwrite earlier ones: sub-flags 5 at difficulty 4 first give 8612, then
        // 10016 through flag 4.
        if (subFlags & 1u)
            id = difficulty == 4 ? 8612 : 8610;
        // The highest variant flag names the mode.
        if (subFlags & 2u)
            id = 10014;
        if (subFlags & 4u)
            id = 10016;
        if (subFlags & 8u)
            id = 10015;
        return LocalisationId(id);
    }
    case SongGameMode_Mashup: return LocalisationId((subFlags & 1u) ? 9994 : 8605);
    case SongGameMode_PartyMaster: return LocalisationId(8608);
    case SongGameMode_Sweat: return LocalisationId(8609);
    case SongGameMode_Battle: return LocalisationId(8611);
    case SongGameMode_OnStage: return LocalisationId(8607);
    default: return LocalisationId::Invalid;
    }
}

LocalisationId getDifficultyLocale(int difficulty)
{
    // Difficulties 1 to 4 give the consecutive ids 8662 to 8665, so those texts must stay in that
    // order.
    return difficulty >= 1 && difficulty <= 4 ? LocalisationId(u32(8661 + difficulty)) : LocalisationId::Invalid;
}

} // namespace QAN
