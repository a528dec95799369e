#pragma once

#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GSS_Prepare_Base_Harlequin.h"

namespace QAN
{

class QK_GS_Gameplay_PartyMaster;

// The alternating-block preparation as the party master needs it: the
// block flow kept for this mode, the first block's base coach, and music
// a beat into the next sequence.
class QK_GSS_Prepare_PartyMaster : public QK_GSS_Prepare_Base_Harlequin
{
public:
    QK_GSS_Prepare_PartyMaster() { m_isMashup = 0; }
    String8 getName() const override { return String8("QK_GSS_Prepare_PartyMaster"); }

    QK_GS_Gameplay_PartyMaster* m_gameScreenPartyMaster = nullptr;
};

} // namespace QAN
