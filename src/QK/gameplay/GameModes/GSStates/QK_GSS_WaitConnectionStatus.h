/*
 * A chain step that stays Running until a named connection of the screen has exactly the status
 * given at construction; as long as no screen is set, it keeps waiting.
 */
#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNode.h"
#include "core/strings/String8.h"

namespace QAN
{

// Waits until one of the screen's connections reaches a status.
class QK_GSS_WaitConnectionStatus : public QK_GSState
{
public:
    QK_GSS_WaitConnectionStatus(EFlowNodeStatus status, const char* connection)
        : m_neededStatus(status), m_connection(connection)
    {
    }
    String8 getName() const override { return String8("QK_GSS_WaitConnectionStatus"); }
    EGSState_ReturnValue process(f32 dt) override;

    EFlowNodeStatus m_neededStatus;
    String8 m_connection;
};

} // namespace QAN
