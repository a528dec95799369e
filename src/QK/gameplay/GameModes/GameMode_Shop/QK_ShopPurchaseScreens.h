#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"
#include "QK/gameplay/components/UI/QK_UIPage_Shop_BuyConfirmation.h"
#include "engine/trc/TRCTypes.h"

namespace QAN
{

class QK_UIPage_Shop_Details;
class QK_UIPage_Shop_Downloading;
class TRCMessage_Base;

// The road of a purchase in the shop: a product's details, the
// confirmation that checks points and storage (and asks the parental code
// when needed), and the download.
class QK_GS_Shop_Details : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Shop_Details, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Shop_Details();
    QK_GSState* makePageState() override;
};

class QK_GS_Shop_BuyConfirmation : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Shop_BuyConfirmation, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Shop_BuyConfirmation();
    QK_GSState* makePageState() override;
};

class QK_GS_Shop_Downloading : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Shop_Downloading, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Shop_Downloading();
    QK_GSState* makePageState() override;
};

// The details' loop: "BuyProduct" on a downloadable product leads to the
// confirmation once it is loaded, the page giving back its downloaded
// pictures meanwhile; back returns where the shop was opened from.
class QK_GSS_Shop_Details : public QK_GSS_UpdatePage
{
public:
    String8 getName() const override { return String8("QK_GSS_Shop_Details"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    bool processBackConnection() override;

    int m_purchaseClicked = 0;
};

// The confirmation's loop. The first frame of each visit checks the
// purchase with the figures the page shows: points first, then blocks,
// then storage entries; only the first shortage is told.
class QK_GSS_Shop_BuyConfirmation : public QK_GSS_UpdatePage
{
public:
    using Figures = QK_UIPage_Shop_BuyConfirmation::Figures;

    String8 getName() const override { return String8("QK_GSS_Shop_BuyConfirmation"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;

    // The message of the first check that fails, GenericContexte when the
    // purchase may go on.
    static ErrorContext firstFailingCheck(const Figures& figures, s64 freeInodes, s64 neededInodes);
    // The console lets the shop through its parental control, or the song
    // is bought already: no code asked.
    static bool skipsParentalCode(bool shopEnabled, bool purchased) { return shopEnabled || purchased; }
    // Runs the checks of this visit; true when one failed.
    bool runChecks();
    // The player confirmed: on to the download, or to the parental code.
    void confirmPurchase();
    static void onCheckClosed(const StringID& item, TRCMessage_Base* box, void* state);

    bool m_bPopupOnScreen = false;
    // A check of this visit failed: the purchase is not confirmed.
    bool m_checkFailed = false;
    // The state whose shortage message the player left by its left button:
    // it goes back to the carousel from then on.
    static QK_GSS_Shop_BuyConfirmation* s_PopupReturnToShopCoverflow;
};

// The download's loop: it buys the selected song once the connection is
// ready, shows the progress, opens the cancel path once the shop really
// downloads, and leaves by "download_done" at the end, on cancel or after
// a shop error.
class QK_GSS_Shop_Downloading : public QK_GSS_UpdatePage
{
public:
    static constexpr f32 CANCEL_BUTTON_DELAY = 1.0f;
    // The menus' validate action.
    static constexpr u32 MENU_VALID_ACTION = 0x0B12DD20u;

    // What the connection says in one frame.
    struct Readings
    {
        u32 connectionState = 0;
        bool ready = false;
        s32 taskState = 0;
        u32 totalSize = 0;
        u32 downloadedSize = 0;
        // How the purchase ended, once the connection is ready again.
        u32 outcome = 0;
    };

    String8 getName() const override { return String8("QK_GSS_Shop_Downloading"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
    bool processBackConnection() override;

    // The whole percentage shown: only content counts as downloaded.
    static int progressOf(s32 taskState, u32 totalSize, u32 downloadedSize);
    static Readings readConnection();
    // One frame with its readings, on the page.
    void step(const Readings& readings, QK_UIPage_Shop_Downloading& page, f32 dt);
    void reset();
    static void onErrorClosed(const StringID& item, TRCMessage_Base* box, void* state);

    int m_isFinished = 0;
    int m_isStarted = 0;
    int m_goBack = 0;
    int m_popupStarted = 0;
    int m_isDownloadStarted = 0;
    f32 m_fTimerCancelBtn = 0.0f;
    static int oldProgress;
    static int progress;
};

} // namespace QAN
