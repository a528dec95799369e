#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/GameModes/GameScreens/QK_PopupParams.h"
#include "QK/gameplay/Managers/EBootSequenceStep.h"
#include "QK/gameplay/Managers/EGameModule.h"
#include "QK/gameplay/QK_PlayerId.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu_Mojo.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroup_Help.h"
#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/AdaptersInterfaces/InputTypes.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class Actor;
class QK_GameScreen;
class QK_Player;
class QK_TransitionToken;
class StringID;
class Vec3d;

enum EGMM_Mode : u32
{
    EGMM_Mode_NA = 0,
    EGMM_Mode_Editor = 1,
    EGMM_Mode_Game = 2,
    EGMM_Mode_Max = 3,
};

enum ParentalCtrlDest : u32
{
    ParentalCtrlDest_None = 0,
    ParentalCtrlDest_Gvx = 1,
    ParentalCtrlDest_Qktv = 2,
    ParentalCtrlDest_Shop = 3,
    ParentalCtrlDest_VortaCreate = 4,
    ParentalCtrlDest_VortaLogin = 5,
};

// The game's module manager and game-wide broadcaster: it owns one module
// per slot and the screens every module shares, knows which module is
// current, moves between modules on the flow's requests, and routes input to
// the current module and to the UI pages that take it. Events it receives as
// a listener go on to its own listeners. Main thread only.
//
// A slot whose class is not built (or that the game leaves empty) holds no
// module: it never becomes current, is never prepared or asked, and a
// request naming it is logged once and ignored.
class QK_GameModulesManager : public EventBroadcaster
{
public:
    static constexpr u32 MODULE_COUNT = EGameModule_Max;

    enum ECommonGameScreen : u32
    {
        ECommonGameScreen_Keyboard = 1,
        ECommonGameScreen_Pause = 3,
        ECommonGameScreen_HUD = 5,
        ECommonGameScreen_Count = 6,
    };
    enum EPermanentGameScreen : u32
    {
        EPermanentGameScreen_Popups = 0,
        EPermanentGameScreen_Cursor = 1,
        EPermanentGameScreen_Invitation = 2,
        EPermanentGameScreen_Transition = 3,
        EPermanentGameScreen_Count = 4,
    };

    QK_GameModulesManager();
    ~QK_GameModulesManager() override;

    static void create();
    static void destroy();
    static QK_GameModulesManager* getptr() { return s_instance; }
    // Broadcasts to the module manager's listeners, when there is a manager.
    static void broadcastToModules(Event& event)
    {
        if (s_instance)
            s_instance->broadcastEvent(&event);
    }

    // Creates the screens and the modules whose classes the game registered
    // (a slot already holding a module keeps it), picks the first module and
    // initialises it; with no boot-sequence module the game manager runs the
    // Main boot step at once.
    virtual void init();
    // The screens and modules of one boot step are initialised.
    void initSecondary(EBootSequenceStep step);
    // Permanent screens, modules, the starting module, the direct launch,
    // the cursors, in this order.
    virtual void update(f32 dt);
    // Modules, then common screens, then permanent screens are destroyed.
    virtual void destroyInternal();

    // ---- modules
    // Refused (the current module stays) unless the target is InitReady
    // (prepared now, activated by update) or PrepareReady (activated now);
    // the input listeners are re-registered either way.
    void gotoGameModule(EGameModule module, int config);
    void restartCurrentGameModule(int config);
    void prepareGameModule(EGameModule module, int config);
    // Unprepared when PrepareReady or above, or with `force` above InitReady.
    void unprepareGameModule(EGameModule module, int force);
    // The module becomes current and takes the input listener; the previous
    // one is deactivated, then the new one activated. -1 keeps the startup
    // configuration it has.
    void activateGameModule(EGameModule module, int config);
    // NA for an empty slot.
    EGMStatus getGameModuleStatus(EGameModule module) const;
    // Active modules, the editor's slot not counted.
    u32 getNbActiveModules() const;
    EGameModule getCurrentGameModule() const { return m_currentGameModule; }
    QK_GameModule* getGameModule(EGameModule module) const
    {
        return u32(module) < MODULE_COUNT ? m_gameModules[module] : nullptr;
    }
    // The manager owns the module from now on; a module already in the slot
    // is destroyed. False for a slot past the last.
    bool setGameModule(EGameModule module, QK_GameModule* gameModule);
    // The party master's slot is left empty at start: its module is made
    // through the module factory and initialised when a player first picks
    // the mode. The module of that slot (made now when missing); null for
    // any other slot, which the manager fills at start or never.
    QK_GameModule* makeOfferedModule(EGameModule module);
    // False until both boot steps have run, and while the current module is
    // missing, not Active or refusing.
    bool canDisplayTRCMessages() const;
    bool isBootComplete() const { return m_bootComplete != 0; }

    // ---- screens (the pointer in the slot, possibly null)
    QK_GameScreen* getCommonScreen(ECommonGameScreen screen) const;
    QK_GameScreen* getPermanentScreen(EPermanentGameScreen screen) const;

    // ---- the permanent transition screen (nothing without it)
    // The token reads over once the transition covers the screen; `delayed`
    // keeps the transition up a little longer after that.
    void startTransition(QK_TransitionToken* token, int delayed);
    // The transition's page reports that it covers the screen.
    void transitionOver();
    bool isPlayingTransition() const;

    // ---- the permanent popups screen (-1, false or the invalid id without it)
    // The help bar stays hidden while the popup is queued or up.
    s64 openPopup(const QK_PopupParams& params);
    bool closePopup(s64 id);
    bool isDisplayingPopup() const;
    bool isDisplayingPopup(s64 id) const;
    // Whether a popup of that kind can be shown now: the screen has its page.
    bool canShowPopup(PopupType type) const;
    // The id of the button that answered the last popup.
    StringID getPopupAnswer() const;
    // The answer only when it is that popup's.
    StringID getPopupAnswer(s64 id) const;

    // ---- pages and input
    // Inserted unless present.
    void registerPage(Actor* page);
    void unregisterPage(Actor* page);
    u32 getMaxPageInputLevel() const;
    // The page with the highest input level above 0, the first of equals.
    Actor* getInputExclusivePage() const;
    bool canReceiveInputs(const Actor* actor) const;
    void dispatchCursorPosition(u32 player, const Vec3d& position);
    void dispatchInput(QK_PlayerId player, const StringID& action, PadType padType);
    void playerConnects(const QK_Player& player);
    void playerDisconnects(const QK_Player& player);
    const vector<Actor*>& getActivePages() const { return m_activePages; }
    void setInputsBlocked(int blocked) { m_isInputsBlock = blocked; }

    // ---- cursors
    // Kept only when none is registered.
    void registerCursorHandler(Actor* handler);
    // Forgets whatever is registered.
    void unregisterCursorHandler(Actor* handler);
    Actor* getCursorHandler() const { return m_cursorHandler; }
    void setCustomizeCursor(int customize) { m_cursorCustomize = customize; }
    // The slot's LED animation and name: the player's own while customising,
    // the neutral ones otherwise.
    void customizeCursor(QK_PlayerId player);
    // Through the cursor handler (nothing without one), then customised.
    void enableCursor(QK_PlayerId player, int enable);
    void enableAllCursors(int enable);
    // The views a slot's cursor is drawn on (a view mask), through the handler.
    void setCursorView(QK_PlayerId player, u32 viewMask);
    void disableAllCursorsExcept(QK_PlayerId player);
    bool isCursorEnabled(QK_PlayerId player) const;

    // ---- the mojo counter: each request does nothing (false) without one
    // Keeps the first counter only.
    void registerMojoWidget(QK_UIWidgetGroupMenu_Mojo* widget);
    // Forgets the counter only when it is the registered one.
    void unregisterMojoWidget(QK_UIWidgetGroupMenu_Mojo* widget);
    QK_UIWidgetGroupMenu_Mojo* getMojoWidget() const { return m_mojoWidget; }
    void showMojoWidget(int show, int withEarned);
    void decreaseMojoValue();
    void increaseMojoValue();
    void setCurrentMojoAmount();
    void playMojoAnim(QK_UIWidgetGroupMenu_Mojo::eMojoAnim anim);
    bool mojoWidgetAnimIsPlaying(QK_UIWidgetGroupMenu_Mojo::eMojoAnim anim) const;
    bool isMojoOver() const;

    // ---- the main help bar: only HELP_WIDGET_MAIN is served; each request
    // does nothing without one
    // Keeps the first main bar that belongs to an actor.
    void registerHelpWidget(QK_UIWidgetGroup_Help* widget, EHelpWidgetType type);
    // Forgets the bar only when it is the registered one.
    void unregisterHelpWidget(QK_UIWidgetGroup_Help* widget, EHelpWidgetType type);
    QK_UIWidgetGroup_Help* getHelpWidget() const { return m_helpwidgetMain; }
    void showHelpWidget(EHelpWidgetType type);
    void hideHelpWidget(EHelpWidgetType type);
    void temporaryHideHelpWidget();
    void stopTemporaryHideHelpWidget(int isPopup);
    void updateLines(EHelpWidgetType type, const LocalisationId& line1, const LocalisationId& line2,
                     const LocalisationId& line3, const LocalisationId& line4);
    void updateAlternateLine(EHelpWidgetType type, const LocalisationId& id);
    void switchAlternateHelp(EHelpWidgetType type, int alternate);

    void setCurrParentalCtrlDest(ParentalCtrlDest dest) { m_parentalCtrlDest = dest; }
    ParentalCtrlDest getCurrParentalCtrlDest() const { return m_parentalCtrlDest; }
    // Configures the on-screen keyboard before it is shown (see
    // QK_GS_Keyboard::SetKeyboardConfig); nothing without a keyboard screen.
    void setupKeyboard(s32 driver, s32 keyboardType, u32 titleId, const StringID& eventTag, u32 maxEntry,
                       u32 explanationId);

    // "GP_Classic" and the like; "None" past the last slot.
    static const char* getModuleName(EGameModule module);

    EGMM_Mode m_mode = EGMM_Mode_NA;
    u32 m_nbCommonScreens = 0;
    QK_GameScreen* m_commonGameScreens[ECommonGameScreen_Count] = {};
    u32 m_nbPermanentScreens = 0;
    QK_GameScreen* m_permanentGameScreens[EPermanentGameScreen_Count] = {};
    u32 m_nbGameModules = 0;
    QK_GameModule* m_gameModules[MODULE_COUNT] = {};
    EGameModule m_currentGameModule = EGameModule_Max;
    Actor* m_cursorHandler = nullptr;
    int m_cursorCustomize = 0;
    vector<Actor*> m_activePages;
    int m_directLaunchDone = 0;
    QK_UIWidgetGroupMenu_Mojo* m_mojoWidget = nullptr;
    QK_UIWidgetGroup_Help* m_helpwidgetMain = nullptr;
    // The popups the help bar is hidden for.
    vector<s64> m_helpHiddenFor;
    int m_isInputsBlock = 0;
    ParentalCtrlDest m_parentalCtrlDest = ParentalCtrlDest_None;
    // Both boot steps have initialised their screens and modules.
    int m_bootComplete = 0;

private:
    // The module of a slot that holds one; otherwise null, logged once per slot.
    QK_GameModule* usableModule(EGameModule module, const char* request) const;
    void initModule(EGameModule module);
    void initScreen(QK_GameScreen* screen, u32& count);
    void swapInputListener(QK_GameModule* previous, QK_GameModule* current, u32 category);
    void setCurrentModule(EGameModule module);
    void createScreensAndModules();
    // Once: a song asked for from outside the menus starts through the main
    // menu when the catalogue is ready and the current module is up.
    void updateDirectLaunch();
    QK_UIWidgetGroup_Help* mainHelp(EHelpWidgetType type) const;
    void releaseHelpFor(s64 id);
    void releaseHelpForGonePopups();

    static QK_GameModulesManager* s_instance;
    mutable u32 m_emptySlotsLogged = 0;
};

} // namespace QAN
