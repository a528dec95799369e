#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModuleEvent.h"

namespace QAN
{

class ObjectFactory;

// The workout's module events, into an events factory.
void registerSweatEvents(ObjectFactory& factory);

// The workout's playlist or recap says whether its "next" button may be
// used. Only the base part is serialised: the flag lives for the time of
// delivery.
class QK_GameModuleEvent_Sweat_NextIsReady : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_Sweat_NextIsReady, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_Sweat_NextIsReady() = default;
    explicit QK_GameModuleEvent_Sweat_NextIsReady(s32 ready) : m_isNextReady(ready) {}

    s32 m_isNextReady = 0;
};

// The workout playlist was drawn again: the pages show it anew.
class QK_GameModuleEvent_Sweat_RefreshPlaylist : public QK_GameModuleEvent
{
    QAN_DECLARE_EVENT(QK_GameModuleEvent_Sweat_RefreshPlaylist, QK_GameModuleEvent)

public:
    QK_GameModuleEvent_Sweat_RefreshPlaylist() = default;
};

} // namespace QAN
