#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"

namespace QAN
{

class QK_SongDatabaseEntry;

// The song selection's page loop: the song of a validated song cover (the
// disc's first song when none was validated) becomes the current song, in
// the classic mode, as the page leads to the pre-lobby or the lobby.
class QK_GSS_UpdateCoverflow : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_UpdateCoverflow"); }
    EGSState_ReturnValue init() override;
    void processEvent(Event* event) override;
    void processConnection(const String8& name, bool isBack) override;

    // The first song of the disc with a description; null without one.
    static QK_SongDatabaseEntry* findFirstDiscSong();
    // Makes `song` (the disc's first song when null) the current song in
    // the classic mode; false without one.
    static bool chooseSong(QK_SongDatabaseEntry* song);

    // The song of the last validated song cover while the page runs.
    QK_SongDatabaseEntry* m_chosenSong = nullptr;
};

} // namespace QAN
