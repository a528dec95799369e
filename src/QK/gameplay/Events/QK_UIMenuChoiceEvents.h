#pragma once

#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/QK_CoachId.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "core/strings/String8.h"
#include "engine/events/Event.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// The menus' choices, sent by their widgets on the module manager and taken
// by the screens of the main menu, the recap and the shop. Only the sender
// is cooked.

// A version or a game mode of a song was chosen on a carousel or the
// pre-lobby.
class QK_UIEventCoverSelected : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventCoverSelected, Event)

public:
    QK_UIEventCoverSelected() = default;

    // The module becomes the current gameplay module.
    int m_specificMode = 0;
    EGameModule m_gameModule = EGameModule_Max;
    // The song of that name becomes the current song.
    int m_specificSong = 0;
    String8 m_songName;
    int m_bonusMojo = 0;
};

// One of a carousel's arrows was validated.
class QK_UIArrowSelected : public Event
{
    QAN_DECLARE_EVENT(QK_UIArrowSelected, Event)

public:
    enum EArrowType : s32
    {
        CVF_ARROW_LEFT = 0,
        CVF_ARROW_RIGHT = 1,
    };

    QK_UIArrowSelected() = default;

    EArrowType m_arrowType = CVF_ARROW_LEFT;
};

// A player validated a coach widget of the lobby.
class QK_UICoachSelected : public Event
{
    QAN_DECLARE_EVENT(QK_UICoachSelected, Event)

public:
    QK_UICoachSelected() = default;

    QK_PlayerId m_player = PLAYER_NONE;
    QK_CoachId m_coach = COACH_NONE;
};

// A clip thumbnail was chosen.
class QK_UIEventThumbnailSelected : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventThumbnailSelected, Event)

public:
    QK_UIEventThumbnailSelected() = default;
};

// A song cover was validated.
class QK_UIEventAlbumSelected : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventAlbumSelected, Event)

public:
    QK_UIEventAlbumSelected() = default;

    QK_SongDatabaseEntry* m_databaseEntry = nullptr;
    int m_isRecommended = 0;
};

// A coach widget took a player into its join slots or let one go.
class QK_UIEventLobbyPlayer : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventLobbyPlayer, Event)

public:
    enum ELobbyPlayerState : s32
    {
        LobbyPlayer_Add = 0,
        LobbyPlayer_Remove = 1,
    };

    QK_UIEventLobbyPlayer() = default;

    ELobbyPlayerState m_mode = LobbyPlayer_Add;
    QK_PlayerId m_playerID = PLAYER_NONE;
    QK_CoachId m_coachID = COACH_NONE;
};

// The battle preparation names the coach of the first round.
class QK_UIEventBattleCoach1stRound : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventBattleCoach1stRound, Event)

public:
    QK_UIEventBattleCoach1stRound() = default;

    QK_CoachId m_coachId = COACH_NONE;
};

// A player's dancer card changed in the lobby; the coach widgets and the
// player slots show the new name.
class QK_UIEventRefreshDancercard : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventRefreshDancercard, Event)

public:
    QK_UIEventRefreshDancercard() = default;

    QK_PlayerId m_playerId = PLAYER_NONE;
};

// A player's avatar changed in the lobby; the avatar id keeps only the low
// 32 bits of the avatar's unique id.
class QK_UIEventChangeAvatar : public Event
{
    QAN_DECLARE_EVENT(QK_UIEventChangeAvatar, Event)

public:
    QK_UIEventChangeAvatar() = default;

    QK_PlayerId m_player = PLAYER_NONE;
    int m_avatarId = -1;
};

} // namespace QAN

