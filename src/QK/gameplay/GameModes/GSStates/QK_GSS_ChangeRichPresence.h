#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

enum ERichPresence : u32
{
    ERichPresence_Dancing = 8,
    // Its number reaches no service on this console.
    ERichPresence_ViewingDancercard = 9,
    // Numbers of our own, for the workout pages; they reach no service either.
    ERichPresence_MakingPlaylist = 10,
    ERichPresence_ReviewingPerformance = 11,
    // The recorded clips' screens: numbers of our own too.
    ERichPresence_EditingTheir = 12,
    ERichPresence_RecapAutodance = 13,
    ERichPresence_SavingAutodance = 14,
    // The camera lobby: a number of our own as well.
    ERichPresence_Lobby = 15,
    // The shop's carousel: ours too.
    ERichPresence_BrowsingStore = 16,
};

// Names what the player is doing to the console's friends service; this console has none.
class QK_GSS_ChangeRichPresence : public QK_GSState
{
public:
    explicit QK_GSS_ChangeRichPresence(ERichPresence presence) : m_richPresence(presence) {}
    String8 getName() const override { return String8("QK_GSS_ChangeRichPresence"); }

    ERichPresence m_richPresence;
};

} // namespace QAN
