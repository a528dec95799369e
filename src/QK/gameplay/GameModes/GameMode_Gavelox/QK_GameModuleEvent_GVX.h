#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModuleEvent.h"
#include "core/strings/String8.h"

namespace QAN
{

class ObjectFactory;

// The online dance floor's module events, in their order, into an events
// factory (cooked data may create any of them by class CRC).
void registerGvxEvents(ObjectFactory& factory);

enum backgroundStates : u32
{
    backgroundState_None = 0,
    backgroundState_EnterWorldMap = 1,
    backgroundState_ExitWorldMap = 2,
    backgroundState_EnterInterlude = 3,
    backgroundState_ExitInterlude = 4,
    backgroundState_EnterFriend = 5,
    backgroundState_ExitFriend = 6,
    backgroundState_EnterPartyRecap = 7,
    backgroundState_Max = 8,
};

enum eQuitGVX_From : u32
{
    eQuitGVX_From_None = 0,
    eQuitGVX_From_Home = 1,
    eQuitGVX_From_Deco = 2,
    eQuitGVX_From_Load = 3,
};

// The events by which the floor's module, its screens, its song screen's
// states, its world map and its vote covers keep in step. Each is sent on
// the module manager's broadcaster from the sender's stack and delivered
// before the send returns; only the base part is serialised, so an event
// read from cooked data carries the defaults below.
#define QK_DECLARE_GVX_EVENT(ClassName)                                            \
    class ClassName : public QK_GameModuleEvent                                    \
    {                                                                              \
        QAN_DECLARE_EVENT(ClassName, QK_GameModuleEvent)                           \
                                                                                   \
    public:                                                                        \
        ClassName() = default;                                                     \
    };
#define QK_DECLARE_GVX_EVENT_FIELD(ClassName, Type, Field, Default)                \
    class ClassName : public QK_GameModuleEvent                                    \
    {                                                                              \
        QAN_DECLARE_EVENT(ClassName, QK_GameModuleEvent)                           \
                                                                                   \
    public:                                                                        \
        ClassName() = default;                                                     \
        explicit ClassName(Type value) : Field(value) {}                           \
        Type Field = Default;                                                      \
    };

// The song ended (the song-playing state, before its next connection).
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_EndSong)
// The music or the song's video started; whether a video is wanted.
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_StartSong, int, m_needVideo, 0)
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_LeaveSessionStart)
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_LeaveSessionEnd)
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_NotifyCommunityStats)
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_NotifyCrewScores)
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_NotifyTopPlayers)
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_EnableWorldMapScroll, int, m_enableScroll, 0)
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_PlayWorldMapTape, String8, m_tapeToPlay, String8())
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_Background, backgroundStates, m_state, backgroundState_None)
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_JoinSessionStart)
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_ReachSessionRecap)
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_QuitGVX, eQuitGVX_From, m_fromState, eQuitGVX_From_None)
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_PlaySongPreview, int, m_Started, 0)
QK_DECLARE_GVX_EVENT(QK_GameModuleEvent_GVX_CloseLiveGroup)
// The node of the module's flow whose screen sent it.
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_BeforeEnterState, int, m_currentNode, 0)
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_AfterLeaveState, int, m_currentNode, 0)
QK_DECLARE_GVX_EVENT_FIELD(QK_GameModuleEvent_GVX_PlayOutsideTheClub, int, m_Started, 0)

#undef QK_DECLARE_GVX_EVENT
#undef QK_DECLARE_GVX_EVENT_FIELD

} // namespace QAN
