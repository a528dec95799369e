/*
 * Defines the online dance floor's module events and registers them with an object factory. One
 * macro list names the classes and is expanded twice, first into their event and serialisation
 * code, then into the registration calls, so both cover the same classes in the same order. A new
 * event needs its declaration in the header and one entry in the list.
 */
#include "QK/gameplay/GameModes/GameMode_Gavelox/QK_GameModuleEvent_GVX.h"

#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObject.h"
#include "core/serializer/ObjectFactory.h"

namespace QAN
{

// Every class lists its own and its base's part; only the base is written.
#define QK_GVX_EVENTS(X)                                                           \
    X(QK_GameModuleEvent_GVX_EndSong)                                              \
    X(QK_GameModuleEvent_GVX_StartSong)                                            \
    X(QK_GameModuleEvent_GVX_LeaveSessionStart)                                    \
    X(QK_GameModuleEvent_GVX_LeaveSessionEnd)                                      \
    X(QK_GameModuleEvent_GVX_NotifyCommunityStats)                                 \
    X(QK_GameModuleEvent_GVX_NotifyCrewScores)                                     \
    X(QK_GameModuleEvent_GVX_NotifyTopPlayers)                                     \
    X(QK_GameModuleEvent_GVX_EnableWorldMapScroll)                                 \
    X(QK_GameModuleEvent_GVX_PlayWorldMapTape)                                     \
    X(QK_GameModuleEvent_GVX_Background)                                           \
    X(QK_GameModuleEvent_GVX_JoinSessionStart)                                     \
    X(QK_GameModuleEvent_GVX_ReachSessionRecap)                                    \
    X(QK_GameModuleEvent_GVX_QuitGVX)                                              \
    X(QK_GameModuleEvent_GVX_PlaySongPreview)                                      \
    X(QK_GameModuleEvent_GVX_CloseLiveGroup)                                       \
    X(QK_GameModuleEvent_GVX_BeforeEnterState)                                     \
    X(QK_GameModuleEvent_GVX_AfterLeaveState)                                      \
    X(QK_GameModuleEvent_GVX_PlayOutsideTheClub)

// Expands to a class's event boilerplate and a SerializeImpl that goes straight to the parent. A
// field such as m_needVideo is therefore neither written nor read.
#define QK_IMPLEMENT_GVX_EVENT(ClassName)                                           \
    QAN_IMPLEMENT_EVENT(ClassName)                                                  \
    void ClassName::SerializeImpl(CSerializerObject* serializer, u32 flags)         \
    {                                                                               \
        QAN_SERIALIZE_PARENT(QK_GameModuleEvent);                                   \
    }
// The list has no separators between its entries, so each expansion has to be a complete
// definition.
QK_GVX_EVENTS(QK_IMPLEMENT_GVX_EVENT)
#undef QK_IMPLEMENT_GVX_EVENT

void registerGvxEvents(ObjectFactory& factory)
{
// The semicolon belongs to the macro because the list supplies none.
#define QK_REGISTER_GVX_EVENT(ClassName) factory.RegisterObject<ClassName>();
    // Expands to one RegisterObject call per class, in list order, from EndSong to
    // PlayOutsideTheClub.
    QK_GVX_EVENTS(QK_REGISTER_GVX_EVENT)
#undef QK_REGISTER_GVX_EVENT
}

} // namespace QAN
