#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// The song selection's page loop in its least form: its one cover is the
// disc's first song, which becomes the current song, in the classic mode,
// as the page leads to the pre-lobby or the lobby.
class QK_GSS_UpdateCoverflow : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_UpdateCoverflow"); }
    EGSState_ReturnValue init() override;
    void processConnection(const String8& name, bool isBack) override;

    // The first song of the disc with a description; null without one.
    static QK_SongDatabaseEntry* findFirstDiscSong();
    // Makes it the current song in the classic mode; false without one.
    static bool chooseFirstDiscSong();
};

} // namespace QAN
