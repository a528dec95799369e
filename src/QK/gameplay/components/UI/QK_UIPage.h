#pragma once

#include "QK/gameplay/QK_PlayerId.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "core/strings/String8.h"
#include "core/strings/StringID.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/actors/ActorComponent.h"
#include "engine/tapes/TapePlayer.h"

namespace QAN
{

class Actor;
class Event;
class QK_GS_Page;
class QK_UIWidgetGroupMenu;
class QK_UIWidgetGroupMenu_ChangePage;
class TapeCase_Component;
class Vec3d;
enum ECursorActivation : u32;

// How far a page takes the input from the others: the highest level among
// the active pages takes it alone.
enum EPageInputLevel : u32
{
    PageInputLevel_Default = 0,
    PageInputLevel_Pause = 1,
    PageInputLevel_Keyboard = 2,
    PageInputLevel_Popup = 3,
    PageInputLevel_Max = 4,
};

// The component that makes an actor a menu page: it registers with the
// screen that hosts it, plays its enter and exit transitions as tapes of its
// actor's tape case, decides which page owns the cursors when several are
// shown, keeps the menu widgets of its scene, moves the D-pad focus over a
// grid of them and hands them every menu action. A page without tapes may
// be given timed transitions by its code instead.
class QK_UIPage : public ActorComponent
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage, ActorComponent)
    QAN_DECLARE_CREATION()

public:
    enum ETransition : u32
    {
        Transition_Enter = 0,
        Transition_Exit = 1,
        Transition_Max = 2,
    };
    enum EFlowConfig : u32
    {
        FlowConfig_Forward = 0,
        FlowConfig_Backward = 1,
    };
    // Menu actions by the ids of their names.
    static constexpr u32 s_menuLeft = 0xADE9FE20u;
    static constexpr u32 s_menuRight = 0x1FB79B80u;
    static constexpr u32 s_menuUp = 0x1DE0AB2Au;
    static constexpr u32 s_menuDown = 0x4C54366Eu;
    static constexpr u32 s_menuBack = 0x93ACE78Cu;
    // A shake of the first player's remote stronger than this gives the
    // menus back to the pointer.
    static constexpr f32 s_shakeBackToPointer = 1.4f;

    QK_UIPage();
    ~QK_UIPage() override;
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    void SerializeImpl(CSerializerObject* serializer, u32 flags) override;
    // The page tells its screen it is here ("PageRegister") once loaded, so
    // the screen finds it before it shows the page's scenes, and that it
    // goes ("PageUnregister") when destroyed, through the module manager.
    void onFinalizeLoad() override;
    void onResourceLoaded() override;
    void onStartDestroy() override;
    // Input priority, a timed transition, the return from D-pad to pointer.
    void Update(f32 dt) override;
    void onEvent(Event* /*event*/) override {}

    // The first screen keeps the page until it is destroyed.
    void setGSPage(QK_GS_Page* screen);
    QK_GS_Page* getGSPage() const { return m_gsPage; }

    // ---- transitions
    // A timed transition of `duration` seconds (negative: none) for a page
    // without tape case.
    void setTransition(ETransition transition, f32 duration);
    bool hasTransition(ETransition transition) const;
    f64 getTransitionDuration(ETransition transition) const;
    f64 getTransitionPlaybackTime(ETransition transition) const;
    // The identity the page's stop notice carries for that transition.
    const void* getTransitionPlayer(ETransition transition) const;
    TapePlayer* getTapePlayer(ETransition transition, bool byLabel) const;
    TapePlayer* getTapePlayer(const String8& label) const;
    // Plays the label on the page's tape case (Transition_Max: no transition
    // is stored); without a tape or label the stop is reported at once. The
    // widgets of the scene play the label too when asked.
    TapePlayer* playPageAnim(const String8& label, ETransition transition, bool onWidgets);
    void playAnimOnWidgets(const String8& label);

    // ---- hooks, in the page's virtual order
    virtual void dispatchCursorPosition(u32 player, const Vec3d& position);
    virtual bool dispatchInput(QK_PlayerId player, const StringID& action, PadType padType);
    virtual void onConnectPlayer(QK_PlayerId player, int connected);
    virtual void findWidgetsWithFocus(QK_PlayerId player, vector<QK_UIWidgetGroupMenu*>& out) const;
    virtual void findMagneticWidgets(vector<QK_UIWidgetGroupMenu*>& out) const;
    virtual void onEnterBegin();
    virtual void onEnterEnd();
    virtual void onExitBegin();
    virtual void onExitEnd();
    virtual void onPageScenesActivated() {}
    virtual void onPageScenesDeactivated() {}
    virtual void enterHelpWidget() {}
    virtual void exitHelpWidget();
    // A player validated the widget.
    virtual void OnButtonClick(const Actor* /*button*/, u32 /*player*/) {}
    // A widget gained its first player's pointer or D-pad focus; it lost
    // the last one.
    virtual void onButtonCursorIn(const Actor* /*button*/, u32 /*player*/) {}
    virtual void onButtonCursorOut(const Actor* /*button*/, u32 /*player*/) {}
    virtual bool onButtonChange(const Actor* /*button*/, u32 /*player*/) { return true; }
    virtual void onCheckBoxClick(int /*checked*/, const Actor* /*box*/, u32 /*player*/) {}
    virtual void onPauseSwitch(int paused) { m_paused = paused != 0; }
    virtual void onTakePageInputLevelPriority();
    virtual void onLosePageInputLevelPriority() {}
    virtual void onEnterBeginCommon();
    virtual void onEnterBeginTransition();
    virtual void onExitBeginCommon();
    virtual void onExitBeginTransition();
    virtual void sendRegisterEvent(bool registering);
    // A transition of the page ended: "PageAnimationStopped" goes to the
    // page's screen with the transition's player (nothing for null).
    virtual void onStop(const void* player);
    // A gameplay event clip of one of the page's tapes started.
    virtual void onGameplayEventStart(const TapePlayer* /*player*/, const GameplayEventClip* /*clip*/, Actor* /*actor*/) {}
    virtual void initCurrentFocusedWidget();
    virtual QK_UIWidgetGroupMenu* getWidgetInNavigationGrid(u32 row, u32 column) const;
    virtual QK_UIWidgetGroupMenu* getWidgetInNavigationGridFromName(const String8& name) const;
    virtual u32 getNavigationGridRowCount() const { return 4; }
    virtual bool isDisabledLayout(u32 row) const;
    virtual void initNavigationGrid();
    virtual void clearNavigationGrid();
    virtual bool getWidgetCoordInNavigationGrid(const QK_UIWidgetGroupMenu* widget, u32& row, u32& column) const;
    virtual void changeCurrentFocusedWidget(u32 row, u32 column);
    virtual bool isDPadAction(const StringID& action) const;
    virtual void goToNextFocusedWidget(const StringID& action);
    virtual void DPadGoRight();
    virtual void DPadGoLeft();
    virtual void DPadGoUp();
    virtual void DPadGoDown();
    virtual QK_UIWidgetGroupMenu* findClosestWidgetInLayout(const QK_UIWidgetGroupMenu* from, u32 row) const;
    virtual void resetButtonsOver(QK_PlayerId player);

    // ---- readiness
    virtual bool isReady() const;
    // Every group checked, no early stop: the scene's or the listed ones.
    virtual bool checkIsReady(int onlyRegistered);

    // ---- widgets
    void initializeWidgetsList();
    virtual void registerWidget(QK_UIWidgetGroupMenu* widget);
    virtual void unregisterWidget(QK_UIWidgetGroupMenu* widget);
    const vector<QK_UIWidgetGroupMenu*>& getWidgets() const { return m_widgets; }
    Actor* getActorFromFriendly(const String8& name) const;
    QK_UIWidgetGroupMenu* getCurrentFocusedWidget() const;
    void forceRefreshNavigationGrid() { initNavigationGrid(); }
    const vector<vector<QK_UIWidgetGroupMenu*>>& getNavigationGrid() const { return m_navigationGrid; }
    void initBackButton();
    // Every menu widget goes back to its enabled look.
    void resetWidgetsGroupMenu();
    virtual void activateBackButton(int on);
    QK_UIWidgetGroupMenu_ChangePage* getBackButton() const { return m_backButton; }

    // ---- input levels and cursors
    EPageInputLevel getInputLevel() const { return m_inputLevel; }
    void setInputLevel(EPageInputLevel level) { m_inputLevel = level; }
    void checkPageInputLevel();
    bool hasInputLevelPriority() const { return m_hasInputLevelPriority; }
    // CursorIgnore while another page is above this one.
    ECursorActivation getCursorActivationType() const;
    bool cursorOnScreen(QK_PlayerId player) const;
    bool isRegistered() const { return m_registered; }

    EFlowConfig m_flowConfig = FlowConfig_Forward;
    TapeCase_Component* m_tapeCase = nullptr;
    TapePlayer* m_transitionTapePlayers[Transition_Max] = {};
    f64 m_timeLastDRCInput = -1.0;
    int m_registered = 0;
    int m_blockInputs = 0;
    bool m_paused = false;
    bool m_restoreCursors = false;
    ECursorActivation m_cursorActivationType;
    int m_DPadNavigationAllow = 1;
    EPageInputLevel m_inputLevel = PageInputLevel_Default;
    bool m_hasInputLevelPriority = false;
    bool m_checkInputLevelPriority = false;
    vector<QK_UIWidgetGroupMenu*> m_widgets;
    u32 m_currentFocusedLayout = 0;
    u32 m_currentFocusedIndex = 0;
    u32 m_firstFocusedLayout = 0;
    u32 m_firstFocusedIndex = 0;
    vector<vector<QK_UIWidgetGroupMenu*>> m_navigationGrid;
    QK_UIWidgetGroupMenu_ChangePage* m_backButton = nullptr;
    bool m_waitBackButton = false;

private:
    // Hears the page's tapes stop and tells the page (an observer member
    // rather than a base keeps a single `onStop` for the page's callers).
    class TapeStopRelay : public TapePlayerObserver
    {
    public:
        explicit TapeStopRelay(QK_UIPage* page) : m_page(page) {}
        void onStop(const TapePlayer* player) override { m_page->onStop(static_cast<const void*>(player)); }
        void onGameplayEventStart(const TapePlayer* player, const GameplayEventClip* clip, Actor* actor) override
        {
            m_page->onGameplayEventStart(player, clip, actor);
        }

    private:
        QK_UIPage* m_page;
    };

    // The direction's enter or exit tape, the forward one when the page has
    // no backward one.
    void playFlowTransition(ETransition transition);
    void horizontalMove(bool right);
    void verticalMove(bool up);
    // The grid cell of the named jump's target, when it has one.
    bool jumpTarget(const String8& name, u32& row, u32& column) const;
    void updateTimedTransitions(f32 dt);

    QK_GS_Page* m_gsPage = nullptr;
    TapeStopRelay m_tapeObserver{this};
    bool m_observingTapes = false;
    bool m_ready = false;
    // Timed transitions of pages without tapes.
    f32 m_transitionDuration[Transition_Max] = {-1.0f, -1.0f};
    f32 m_transitionTime[Transition_Max] = {};
    bool m_transitionPlaying[Transition_Max] = {};
};

class QK_UIPage_Template : public ActorComponent_Template
{
    QAN_DECLARE_OBJECT_CHILD_RTTI(QK_UIPage_Template, ActorComponent_Template)
    QAN_DECLARE_CREATION()

public:
    void Serialize(CSerializerObject* serializer, u32 flags) override;
    ActorComponent* createComponent() const override;
    u32 getComponentClassCRC() const override { return QK_UIPage::GetClassCRCStatic(); }
};

} // namespace QAN
