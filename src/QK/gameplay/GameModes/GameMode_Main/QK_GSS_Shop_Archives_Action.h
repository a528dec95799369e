#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives.h"

namespace QAN
{

// Everything a move of the chosen song is checked against, read once.
struct QK_ArchivesMoveFacts
{
    QK_ArchivesSDFacts sd;
    bool toSD = false;       // the song lies in internal memory
    bool noSDState = false;  // the card went away while the page showed
    bool songCorrupted = false;
    bool songOnSD = false;
    bool songOnNAND = false;
    s32 songFSBlocks = 0;
    u32 songInodes = 0;
    s32 sdFreeFSBlocks = 0;
    s32 nandFreeFSBlocks = 0;
    u32 nandFreeInodes = 0;

    static QK_ArchivesMoveFacts of(QK_SDManager& sd, bool toSD, bool noSDState, s32 song);
};

// One check that stops a move: its number (1 to 13, 0 for none), its
// message (GenericContexte for none: number 2 waits for the card) and
// whether closing the message goes back to the list.
struct QK_ArchivesMoveCheck
{
    int number = 0;
    ErrorContext message = GenericContexte;
    bool back = false;
    // The message's "DLC_BLOCKS": the song's blocks as the player counts them.
    s32 dlcBlocks = -1;

    // The first check that stops the move, in their fixed order; number 0
    // lets the move go. A stopped move touches no file.
    static QK_ArchivesMoveCheck first(const QK_ArchivesMoveFacts& facts);
};

// What to do with the chosen song: delete it (after a confirmation) or
// move it to the other storage once every check lets it. A card removed
// while the page shows takes the move away until the card is read again.
class QK_GSS_Shop_Archives_Action : public QK_GSS_UpdatePage
{
public:
    enum eState : int
    {
        eIdle = 0,
        eNoSD = 1,
        eCheckSD = 2,
    };

    QK_GSS_Shop_Archives_Action() = default;
    ~QK_GSS_Shop_Archives_Action() override;
    String8 getName() const override { return String8("QK_GSS_Shop_Archives_Action"); }
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;

    eState m_state = eIdle;
    TRCMessage_Base* m_pWaitMsg = nullptr;

private:
    void move();
    void askDelete();
    void showBackMessage(ErrorContext message, s32 dlcBlocks);
    void removeWaitMessage();
    static void onCloseBack(const StringID& item, TRCMessage_Base* box, void* state);
    static void onCloseDelete(const StringID& item, TRCMessage_Base* box, void* state);
    TRCMessage_Base* m_pMessage = nullptr;
};

} // namespace QAN
