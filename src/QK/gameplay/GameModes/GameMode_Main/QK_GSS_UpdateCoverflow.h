#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_PopupPageHandler.h"
#include "engine/trc/TRCTypes.h"

namespace QAN
{

class QK_PlayerJourney;
class QK_SongDatabaseEntry;
class QK_UIEventCoverSelected;
class TRCMessage_Base;

// The song selection's page loop. On entry it shows at most one greeting
// popup; each frame it grants songs unlocked online and announces the
// month's free mash-up, each once, as soon as their conditions hold, and
// keeps the shop prepared. Choices become connections: the song of a
// validated song cover (the disc's first song for the plain "Dance" button)
// becomes the current song in the classic mode on the way to the pre-lobby;
// the online floor and the video channel go through the parental keyboard
// while online play is not allowed; the fitness free mode is left, on the
// player's word, before the online floor or the fitness screen.
class QK_GSS_UpdateCoverflow : public QK_GSS_PopupPageHandler
{
public:
    ~QK_GSS_UpdateCoverflow() override;
    String8 getName() const override { return String8("QK_GSS_UpdateCoverflow"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
    void processConnection(const String8& name, bool isBack) override;
    // Leaves the fitness free mode, then takes the connection that asked
    // for it unless it was the fitness screen itself.
    void processPopUpConnection();
    static void onClosePopUpCoverflow(const StringID& id, TRCMessage_Base* message, void* state);

    // The greeting shown on entry, the first whose condition holds for the
    // player's journey; GenericContexte for none.
    ErrorContext showEntryPopup(QK_PlayerJourney* journey);
    // Once-only checks; each returns true once its conditions held.
    bool checkUnlockedMaps();
    bool checkFreeMashup();
    // The announcement of a free mash-up released on `date` (MMDD-style:
    // the month is (date / 100) mod 20); the first month's for none.
    static ErrorContext mashUpReleaseContext(const u32* date);

    // The first song of the disc with a description; null without one.
    static QK_SongDatabaseEntry* findFirstDiscSong();
    // A chosen cover's module and song become the game's current ones (each
    // when the cover names it); the song chosen, or null.
    static QK_SongDatabaseEntry* applyCoverSelected(const QK_UIEventCoverSelected& cover);
    // Makes `song` (the disc's first song when null) the current song in
    // the classic mode; false without one.
    static bool chooseSong(QK_SongDatabaseEntry* song);

    String8 m_nextConnection;
    int m_hasCheckUnlockedMaps = 0;
    int m_hasCheckFreeMahsups = 0;
    int m_hasCheckVortaRewards = 0;
    int m_isDisplayingOnlineConnectionPopup = 0;
    TRCMessage_Base* m_trcMessage = nullptr;
    // The journey the entry greeting was chosen for; its answers go there.
    QK_PlayerJourney* m_greetedJourney = nullptr;
    // The song of the last validated song cover while the page runs.
    QK_SongDatabaseEntry* m_chosenSong = nullptr;

private:
    TRCMessage_Base* showMessage(ErrorContext context, bool handleClose);
};

} // namespace QAN
