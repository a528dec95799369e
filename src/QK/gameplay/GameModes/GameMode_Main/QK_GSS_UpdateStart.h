#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// The title's wait for the first player: his validate leaves through "next".
// Until the song selection exists, that validate also chooses the song and
// the mode the dance behind "next" plays: the database's first on-disc song
// in the classic mode.
class QK_GSS_UpdateStart : public QK_GSS_UpdatePage
{
public:
    // The menus' validate action.
    static constexpr u32 MENU_VALID_ACTION = 0x0B12DD20u;

    String8 getName() const override { return String8("QK_GSS_UpdateStart"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    // The first song of the disc with a description; null without one.
    static QK_SongDatabaseEntry* findFirstDiscSong();

    // The first player validated; "next" is taken as soon as it is ready.
    bool m_validated = false;
};

} // namespace QAN
