#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_MenuPage.h"
#include "engine/trc/TRCTypes.h"

namespace QAN
{

class QK_GameModule_Shop;
class QK_UIPage_CVF_Shop;
struct QK_ShopProduct;
class TRCMessage_Base;

// The shop's first screen: it connects, waits for the product lists and
// opens the shop's carousel (or the chosen product's details); back leaves
// for the main menu once it has loaded behind.
class QK_GS_Shop_Loading : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Shop_Loading, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Shop_Loading();
    QK_GSState* makePageState() override;
    void addEnterStates() override;
};

// The shop's product carousel.
class QK_GS_Shop_Home : public QK_GS_MenuPage
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_GS_Shop_Home, QK_GS_MenuPage)
    QAN_DECLARE_CREATION()

public:
    QK_GS_Shop_Home();
    QK_GSState* makePageState() override;
    void addPrepareStates() override;
    void addEnterStates() override;
    void addUnprepareStates() override;
};

// The loading page's loop. It stays at least `MIN_LOADING` seconds, then
// takes the pending connection once the shop answered; every failure leads
// on, at once or when the player closed its message.
class QK_GSS_Shop_Loading : public QK_GSS_UpdatePage
{
public:
    static constexpr f32 MIN_LOADING = 1.5f;

    String8 getName() const override { return String8("QK_GSS_Shop_Loading"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    bool processBackConnection() override;

    // The pending connection exists, is loaded, and the page stayed long enough.
    bool isReady() const;
    // One frame of the connection table.
    void processConnectionState(u32 state);
    void showError(ErrorContext context, bool gameplay);
    static void onErrorClosed(const StringID& item, TRCMessage_Base* box, void* state);

    f32 m_loadingTimer = MIN_LOADING;
    String8 m_connectionToProcessWhenReady = String8("shop_coverflow");
    int m_hasShopConnectionResult = 0;
    int m_hasTriggeredForceConnect = 0;
    int m_goToCoverflow = 0;
    int m_goToParentalControl = 0;
};

// The carousel's loop: a chosen product opens its details (asked first,
// shown no sooner than `DETAILS_DELAY` seconds after), or its mojo purchase
// message; the offline cover asks the next loading to connect by force.
class QK_GSS_Shop_Home : public QK_GSS_UpdatePage
{
public:
    static constexpr f64 DETAILS_DELAY = 3.0;

    String8 getName() const override { return String8("QK_GSS_Shop_Home"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    void processConnection(const String8& name, bool isBack) override;
    bool processBackConnection() override;
    bool isBackReady() const override;

    // The message offering a mojo product: free mash-up, not yet released
    // (by month), buy, or short of mojo; GenericContexte for none.
    static ErrorContext mojoMessageFor(const QK_ShopProduct& product, bool atReleaseDate, u32 mojo);
    QK_UIPage_CVF_Shop* carousel() const;
    void blockInput(int on);
    static void onMojoMessageClosed(const StringID& item, TRCMessage_Base* box, void* state);
    static void onInfoClosed(const StringID& item, TRCMessage_Base* box, void* state);
    static void onDetailsErrorClosed(const StringID& item, TRCMessage_Base* box, void* state);

    int m_detailsRequested = 0;
    f64 m_shopWaitingPopupTimer = 0.0;
    int m_canDisplayPopup = 1;
    TRCMessage_Base* m_waitMessage = nullptr;
    QK_ShopProduct* m_pendingProduct = nullptr;
};

} // namespace QAN
