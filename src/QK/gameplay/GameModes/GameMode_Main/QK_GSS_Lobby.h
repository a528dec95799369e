#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"

namespace QAN
{

// The lobby's page loop: the current gameplay module starts loading the
// chosen song as the lobby shows. The dance starts by a handshake with the
// page: the module ready, the page hears "MapIsReady" and enables its
// start; the page's "next" holds the loop; the page's "LaunchMap" (its
// launch over) lets the module take over once it is ready. Leaving back
// releases the prepared module.
class QK_GSS_Lobby : public QK_GSS_UpdatePage
{
public:
    enum EStartSongStep : u32
    {
        EStartSongStep_None = 0,
        EStartSongStep_Ready = 1,
        EStartSongStep_Set = 2,
        EStartSongStep_Go = 3,
    };

    String8 getName() const override { return String8("QK_GSS_Lobby"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    void processConnection(const String8& name, bool isBack) override;
    // The validate press of the first player is also told to the page,
    // which starts from it when the pointer is off screen.
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    EStartSongStep m_startSong = EStartSongStep_None;
};

} // namespace QAN
