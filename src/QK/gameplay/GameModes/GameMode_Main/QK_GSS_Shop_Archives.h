#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameMode_Main/QK_ArchivesLocation.h"
#include "engine/trc/TRCTypes.h"
#include "online/shop/QK_CachedCatalog.h"

#include <vector>

namespace QAN
{

class QK_SDManager;
class QK_UIPage_Shop_Archives;
class TRCMessage_Base;

// What the SD card manager says of the card, read once for a decision.
struct QK_ArchivesSDFacts
{
    bool inserted = false;
    bool readOnly = false;
    bool invalid = false;
    bool outdatedTMD = false;
    bool corrupt = false;
    bool corruptedTMD = false;

    static QK_ArchivesSDFacts of(const QK_SDManager& sd);
    // The SD tab's status text (no card, outdated title metadata, corrupt
    // card, invalid card, corrupted title metadata, in that order); 0 when
    // the card can be used.
    u32 tabStatusText() const;
    // The first SD error the list raises: the missing card only when asked
    // to check it; GenericContexte for none.
    ErrorContext errorMessage(bool withCardCheck) const;
};

// The list of the archived songs of one storage. It pauses the shop while
// it shows, reads the cached catalogue through the SD card manager, then
// lists the storage chosen by its tabs five songs a page; a chosen song
// leads to the action screen. A card inserted or removed meanwhile reloads
// the list; a card that cannot be used says why, except on the first entry.
class QK_GSS_Shop_Archives : public QK_GSS_UpdatePage
{
public:
    enum eArchivePageState : int
    {
        eIdle = 0,
        ePauseShop = 1,
        eBusySDManager = 2,
        eBusyDLCManager = 3,
        eLeaving = 4,
    };

    QK_GSS_Shop_Archives() = default;
    ~QK_GSS_Shop_Archives() override;
    String8 getName() const override { return String8("QK_GSS_Shop_Archives"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    static u32 GetDLCSelectedID() { return s_seletedItem.m_pid; }
    // False, leaving `entry` alone, when no song is chosen.
    static bool GetSelectedSongInfo(QK_CachedCatalogEntry& entry);
    // The localised name of the entry's game mode.
    static String8 GetSongGameMode(const QK_CachedCatalogEntry& entry);
    static void ShowSDErrors(int show) { s_bShowSDErrors = show; }
    // A kept message closing: removed, and forgotten by `held` when it is
    // that one; true when it was answered with the right button.
    static bool closeKept(TRCMessage_Base* box, TRCMessage_Base*& held);
    // A kept message taken away without its close handler; `held` emptied.
    static void dropKept(TRCMessage_Base*& held);
    // The page shown for a wanted index: the last for a negative one, the
    // others wrapped round; page 0 when there is no page at all.
    static int wrapPage(int pageIdx, int pageCount);

    static QK_CachedCatalogEntry s_seletedItem;
    static eArchivePageLocation s_location;
    static int s_bShowSDErrors;
    static int s_bSkipErrorsOnEnterPage;

    eArchivePageState m_state = eIdle;
    int m_pageIdx = 0;
    eArchivePageLocation m_location = eNAND;
    std::vector<QK_CachedCatalogEntry> m_items;
    TRCMessage_Base* m_pBusyMessage = nullptr;
    // The SD error or read-only message shown, until it is closed.
    TRCMessage_Base* m_pErrorMessage = nullptr;

private:
    QK_UIPage_Shop_Archives* page() const;
    void showBusyMessage();
    void removeBusyMessage();
    void updateCatalog(eArchivePageLocation location);
    void setLocation(eArchivePageLocation location, bool force);
    void updatePage();
    void presentSDError(bool withCardCheck);
    void chooseItem(int index);
    void leave();
    void blockInput(bool block);
    void showErrorMessage(ErrorContext message);
    static void onCloseSDError(const StringID& item, TRCMessage_Base* box, void* state);
};

} // namespace QAN
