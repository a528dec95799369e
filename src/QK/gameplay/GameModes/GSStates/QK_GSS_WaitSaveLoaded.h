#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

// The first read of the save at boot: waits for the save adapter, has the
// system-message adapter start the read, hands the save to the game or
// reports it damaged, then starts listing the players' clips. Choosing the
// storage needs no request on this console (its save lives in internal
// memory), so init has nothing to do.
class QK_GSS_WaitSaveLoaded : public QK_GSState
{
public:
    QK_GSS_WaitSaveLoaded() = default;
    String8 getName() const override { return String8("QK_GSS_WaitSaveLoaded"); }
    EGSState_ReturnValue process(f32 dt) override;

    int m_firstLoadCalled = 0;
    int m_loadSucceed = 0;
    int m_alreadyLoaded = 0;
};

} // namespace QAN
