#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"
#include "core/strings/String8.h"

namespace QAN
{

enum EGSS_PC_Mode : u32
{
    EGSS_PC_Mode_Prepare = 0,
    EGSS_PC_Mode_Activate = 1,
    EGSS_PC_Mode_Deactivate = 2,
};

// Prepares, activates or deactivates one of the screen's flow connections
// once it may be; an unknown connection keeps it waiting.
class QK_GSS_ProcessConnection : public QK_GSState
{
public:
    QK_GSS_ProcessConnection(EGSS_PC_Mode mode, const char* connection, int setBack)
        : m_mode(mode), m_connectionToProcess(connection), m_setBack(setBack)
    {
    }
    String8 getName() const override { return String8("QK_GSS_ProcessConnection"); }
    EGSState_ReturnValue process(f32 dt) override;

    EGSS_PC_Mode m_mode;
    String8 m_connectionToProcess;
    int m_setBack;
};

} // namespace QAN
