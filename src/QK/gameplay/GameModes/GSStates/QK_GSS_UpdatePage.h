#pragma once

#include "QK/gameplay/GameModes/GSStates/QK_GSState.h"

namespace QAN
{

class QK_GS_Page;
class QK_UIPage;

// The life of a shown page: a validated widget or the back action becomes
// the connection the page screen leaves through. Back is taken from the
// first player only, and not in the page's first second.
class QK_GSS_UpdatePage : public QK_GSState
{
public:
    static constexpr f32 BACK_DELAY = 1.0f;

    QK_GSS_UpdatePage() = default;
    explicit QK_GSS_UpdatePage(int skipablePage) : m_skipablePage(skipablePage != 0) {}
    String8 getName() const override { return String8("QK_GSS_UpdatePage"); }
    EGSState_ReturnValue init() override;
    EGSState_ReturnValue process(f32 dt) override;
    void processEvent(Event* event) override;
    void receiveInput(const QK_PlayerId& player, PadType padType, f32 value, const StringID& action) override;
    void onPauseSwitch(int paused) override;

    virtual void processConnection(const String8& name, bool isBack);
    // True when the back action was taken (or must wait for its target).
    virtual bool processBackConnection();
    // Back through the node's back connection, else through "previous".
    void goBack();
    virtual void checkForBackButtonActivation();
    virtual bool isBackReady() const;

    bool m_processBackButton = false;
    bool m_connectionValidated = false;
    bool m_skipablePage = false;
    QK_GS_Page* m_pageGameScreen = nullptr;
    QK_UIPage* m_pageComponent = nullptr;
    f32 m_updateTime = 0.0f;
};

} // namespace QAN
