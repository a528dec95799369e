#pragma once

namespace QAN
{

// The ways a song can be played; game-mode flags are masks of 1 << mode.
// SongGameMode_Max stands for any mode in lookups.
enum SongGameMode : int
{
    SongGameMode_Classic = 0,
    SongGameMode_Mashup = 1,
    SongGameMode_PartyMaster = 2,
    SongGameMode_Sweat = 3,
    SongGameMode_Battle = 4,
    SongGameMode_OnStage = 5,
    SongGameMode_Max = 6,
};

} // namespace QAN
