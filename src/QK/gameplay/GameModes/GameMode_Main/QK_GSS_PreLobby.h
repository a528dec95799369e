#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_PopupPageHandler.h"

namespace QAN
{

// The pre-lobby's page loop. The screen leaves through its plain "Leave"
// chain, except on to the lobby ("next"): then it leaves through
// "LeaveLobby", which first asks the game for the how-to popup of the
// chosen mode, so a player meeting a kind of play for the first time reads
// how it goes before the lobby.
class QK_GSS_PreLobby : public QK_GSS_PopupPageHandler
{
public:
    QK_GSS_PreLobby() : QK_GSS_PopupPageHandler("onlineupsell") {}
    String8 getName() const override { return String8("QK_GSS_PreLobby"); }
    EGSState_ReturnValue init() override;
    void processConnection(const String8& name, bool isBack) override;
    // A chosen version makes its module and song current; a locked version
    // bought with mojo is paid here, or named as not yet released.
    void processEvent(Event* event) override;

    // The not-released message of a calendar product's release month,
    // Gam_Shop_MashUpNotReleased01..12; 0 for any other month text.
    static u32 notReleasedContext(const String8& month);
};

} // namespace QAN
