#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSS_UpdatePage.h"

namespace QAN
{

class QK_UIPage_Shop_Archives_Status;
class TRCMessage_Base;

// The running move of the chosen song: its progress in per cent until the
// SD card manager is ready again, then whether the song moved. A card
// removed meanwhile cancels the move; the player may cancel it after a
// confirmation. Only a finished move leaves by valid or back.
class QK_GSS_Shop_Archives_Status : public QK_GSS_UpdatePage
{
public:
    enum eState : int
    {
        eIdle = 0,
        eBusy = 1,
        eNoSD = 2,
    };
    // The status texts.
    static constexpr u32 s_movingFromNANDText = 7326;
    static constexpr u32 s_movingFromSDText = 7337;
    static constexpr u32 s_cancelledFromNANDText = 7336;
    static constexpr u32 s_cancelledFromSDText = 7335;
    static constexpr u32 s_doneText = 9535;
    static constexpr u32 s_fullProgressText = 6972;

    QK_GSS_Shop_Archives_Status() = default;
    ~QK_GSS_Shop_Archives_Status() override;
    String8 getName() const override { return String8("QK_GSS_Shop_Archives_Status"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    EGSState_ReturnValue terminate() override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;

    // The shown percentage of a manager's progress (negative before the
    // total is known), 0 to 100.
    static int progressPercent(f32 progress);

    eState m_state = eIdle;
    int m_lastProgress = -1;
    TRCMessage_Base* m_pCancelMessage = nullptr;
    u32 m_shownStatus = 0;
    String8 m_shownProgress;
    int m_shownPercent = 0;
    int m_shownBack = 0;
    bool m_shownDirty = false;

private:
    QK_UIPage_Shop_Archives_Status* page() const;
    // What the page is to show; written onto it once its widgets are ready
    // (its progress bar links its texts a frame or more after it enters).
    void show(u32 statusText, const String8& progressText, int percent, int backEnabled);
    void applyShown();
    // The move ended without moving the song: cancelled or failed.
    void showNotMoved();
    void removeCancelMessage();
    void askCancel();
    static void onCloseCancel(const StringID& item, TRCMessage_Base* box, void* state);
};

} // namespace QAN
