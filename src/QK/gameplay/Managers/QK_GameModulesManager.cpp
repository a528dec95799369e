/*
 * Builds the game's modules and shared screens by class name through the object factories, then
 * steps them each frame. The mode chosen in init() decides what exists: the game's set, or just
 * the editor module and the cursor screen. initSecondary() initialises the rest in two boot steps,
 * and update() brings the current module from initialised to prepared to active, so a switch can
 * take several frames. Popups, transitions, pages, the help bar, the mojo counter and cursors are
 * reached through permanent screens or registered pointers, and a request to an absent one is
 * dropped or gets a neutral answer.
 */
#include "QK/gameplay/Managers/QK_GameModulesManager.h"

#include "QK/gameplay/GameModes/GameModules/QK_GM_FlowNodeScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Keyboard.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Page.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_Popups.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GS_TransitionScreen.h"
#include "QK/gameplay/GameModes/GameScreens/QK_GameScreen.h"
#include "QK/gameplay/Managers/QK_GameManager.h"
#include "QK/gameplay/Managers/QK_Player.h"
#include "QK/gameplay/Managers/QK_SongDatabase.h"
#include "QK/gameplay/components/UI/QK_UICursorHandler.h"
#include "QK/gameplay/components/UI/QK_UIPage.h"
#include "QK/gameplay/components/UI/QK_UIWidgetGroupMenu.h"
#include "core/Log.h"
#include "core/memory/Memory.h"
#include "core/object/IRTTIObject.h"
#include "core/serializer/ObjectFactory.h"
#include "engine/actors/Actor.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "engine/zinput/ZInputManager.h"
#include "platform/digest/StateDigest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace QAN
{

namespace QK_GameModulesManagerImpl
{

// Naming the slot beside the class lets a table follow its own creation order and leave slots out,
// which an array indexed by slot could not do.
struct SlotClass
{
    EGameModule slot;
    const char* className;
};

// Creation order of the modules, each with the class its slot holds.
constexpr SlotClass MODULE_CLASSES[] = {
    {EGameModule_Start, "QK_GameModule_BootSequence"},
    {EGameModule_MainMenu, "QK_GameModule_Main"},
    {EGameModule_Recap, "QK_GameModule_Recap"},
    {EGameModule_Shop, "QK_GameModule_Shop"},
    {EGameModule_Dancercard, "QK_GameModule_Dancercard"},
    {EGameModule_GP_Classic, "QK_GameModule_Gameplay_Classic"},
    {EGameModule_GP_OSC, "QK_GameModule_Gameplay_OSC"},
    {EGameModule_GP_Sweat, "QK_GameModule_Gameplay_Sweat"},
    {EGameModule_GP_MashUp, "QK_GameModule_Gameplay_Mashup"},
    {EGameModule_GP_Battle, "QK_GameModule_Gameplay_Battle"},
    {EGameModule_GP_Gavelox, "QK_GameModule_Gameplay_GVX"},
    {EGameModule_GP_Ghost, "QK_GameModule_Gameplay_Ghost"},
    {EGameModule_GP_AttractMode, "QK_GameModule_AttractMode"},
    {EGameModule_GP_NonStopShuffle, "QK_GameModule_Gameplay_Shuffle"},
};

// The slots left empty at start whose module a player's pick makes.
constexpr SlotClass OFFERED_MODULE_CLASSES[] = {
    {EGameModule_GP_PartyMaster, "QK_GameModule_Gameplay_PartyMaster"},
};

// Indexed by ECommonGameScreen, so the entries must follow that enum. A null entry makes
// createByName() return null and leaves the slot empty.
constexpr const char* COMMON_SCREEN_CLASSES[QK_GameModulesManager::ECommonGameScreen_Count] = {
    nullptr, "QK_GS_Keyboard", nullptr, "QK_GS_Pause", nullptr, "QK_GS_HUD"};
// Indexed by EPermanentGameScreen and bound to its order: in editor mode the entry at
// EPermanentGameScreen_Cursor is the one that gets built.
constexpr const char* PERMANENT_SCREEN_CLASSES[QK_GameModulesManager::EPermanentGameScreen_Count] = {
    "QK_GS_Popups", "QK_GS_Cursor", "QK_GS_Invitation", "QK_GS_TransitionScreen"};

// Indexed by the value of EGameModule, so a module added to the enum needs its name at the same
// position. A name left out at the end would be a null pointer handed to the log calls.
constexpr const char* MODULE_NAMES[QK_GameModulesManager::MODULE_COUNT] = {
    "Editor",       "Start",       "MainMenu",       "Shop",         "QKTV",     "Recap",    "Dancercard",
    "VortaSignIn",  "GP_Classic",  "GP_Sweat",       "GP_Battle",    "GP_NonStopShuffle", "GP_PartyMaster",
    "GP_MashUp",    "GP_Gavelox",  "GP_OSC",         "GP_Ghost",     "GP_AttractMode",    "GP_End"};

// Compares names one by one and returns the first match. A factory that is not registered gives
// null, which createByName() accepts, so its slots simply stay empty.
ObjectFactory* findFactory(const char* name)
{
    for (ObjectFactory* factory : ObjectFactory::getFactoryList())
        if (factory && std::strcmp(factory->getName().cStr(), name) == 0)
            return factory;
    return nullptr;
}

// The factory looks classes up by the CRC of their name, so the string must match the class name
// exactly. A null factory or name gives null, and callers can store the result in a slot without
// testing it.
template <typename T>
T* createByName(ObjectFactory* factory, const char* className)
{
    if (!factory || !className)
        return nullptr;
    return factory->CreateObject<T>(classCRC(className));
}

// Can be null when no configuration is loaded; init() then takes both of its flags as on.
const XMLConfig* config()
{
    return Singletons::get()->m_Config;
}

// The handles outlive a single manager: INVALID_STREAM means not registered, which lets create()
// add each stream once and destroy() know whether there is one to remove.
digest::StreamId s_digestStream = digest::INVALID_STREAM;
digest::StreamId s_flowDigestStream = digest::INVALID_STREAM;

// What the game is running: the current module, each module's status and
// each permanent screen's (a missing one folds as all ones).
void foldModulesDigest(digest::Hasher& out, void*)
{
    // The fold may be called while no manager exists, and it then adds nothing. The order of the
    // values below is part of the result, so moving one changes the digest even when the state is
    // the same.
    const QK_GameModulesManager* manager = QK_GameModulesManager::getptr();
    if (!manager)
        return;
    out.u32v(manager->getCurrentGameModule());
    // An empty slot goes in as EGMStatus_NA, the same value as a module that is built but not yet
    // initialised.
    for (u32 slot = 0; slot < QK_GameModulesManager::MODULE_COUNT; ++slot)
        out.u32v(manager->getGameModuleStatus(EGameModule(slot)));
    for (u32 slot = 0; slot < QK_GameModulesManager::EPermanentGameScreen_Count; ++slot)
    {
        const QK_GameScreen* screen =
            manager->getPermanentScreen(QK_GameModulesManager::EPermanentGameScreen(slot));
        out.u32v(screen ? u32(screen->getStatus()) : 0xFFFFFFFFu);
    }
}

// The length goes in before the bytes so that neighbouring names cannot run together: "ab" then
// "c" differs from "a" then "bc". A null actor counts as an empty name and folds a length of 0.
void foldName(digest::Hasher& out, const Actor* actor)
{
    const String8 name = actor ? actor->getUserFriendly() : String8();
    out.u32v(name.getLen());
    out.bytes(name.cStr(), name.getLen());
}

// Where the player is in the menus: the current module, each of its nodes'
// statuses (and its screen's), and for each screen showing a page, the
// page and the widget the first player's focus is on.
void foldFlowDigest(digest::Hasher& out, void*)
{
    const QK_GameModulesManager* manager = QK_GameModulesManager::getptr();
    if (!manager)
        return;
    const EGameModule current = manager->getCurrentGameModule();
    out.u32v(current);
    // The current value can lie outside the slots, as it does before a first module is chosen, so
    // it is checked as an unsigned number before it is used as an index.
    const QK_GameModule* module = u32(current) < QK_GameModulesManager::MODULE_COUNT ? manager->getGameModule(current)
                                                                                    : nullptr;
    if (!module)
        return;
    out.u32v(module->getFlowNodeCount());
    for (u32 slot = 0; slot < module->getFlowNodeCount(); ++slot)
    {
        const QK_GM_FlowNode* node = module->getFlowNode(slot);
        // A missing node still takes up one value, which keeps the nodes after it from being
        // mistaken for it.
        out.u32v(node ? u32(node->getStatus()) : 0xFFFFFFFFu);
        // A dynamic_cast of a null pointer gives null, so a missing node and a node without a
        // screen both end at the same test below.
        const auto* screenNode = dynamic_cast<const QK_GM_FlowNodeScreen*>(node);
        QK_GameScreen* screen = screenNode ? screenNode->m_screen : nullptr;
        if (!screen)
            continue;
        out.u32v(u32(screen->getStatus()));
        auto* page = dynamic_cast<QK_GS_Page*>(screen);
        // The page component is asked for only while the page is active, so a screen that is
        // loaded but not showing adds its status and nothing else.
        QK_UIPage* component = page && page->isActive() ? page->getPageComponent() : nullptr;
        if (!component)
            continue;
        foldName(out, component->GetActor());
        const QK_UIWidgetGroupMenu* focused = component->getCurrentFocusedWidget();
        // Having no focused widget folds an empty name instead of being skipped, so that losing
        // the focus changes the digest too.
        foldName(out, focused ? focused->GetActor() : nullptr);
    }
}

// Gives null both for a null actor and for an actor without the component, so callers need a
// single test. The component is looked up at each call rather than kept beside the actor.
QK_UIPage* pageOf(const Actor* actor)
{
    return actor ? actor->GetComponent<QK_UIPage>() : nullptr;
}

QK_UICursorHandler* cursorHandlerOf(const Actor* actor)
{
    return actor ? actor->GetComponent<QK_UICursorHandler>() : nullptr;
}

} // namespace QK_GameModulesManagerImpl

QK_GameModulesManager* QK_GameModulesManager::s_instance = nullptr;

QK_GameModulesManager::QK_GameModulesManager() : EventBroadcaster(String8("QK_GameModulesManager")) {}

// The comparison matters because destroy() has already cleared s_instance when it deletes the
// manager; the pointer is reset here only if it still names this object.
QK_GameModulesManager::~QK_GameModulesManager()
{
    destroyInternal();
    if (s_instance == this)
        s_instance = nullptr;
}

// A second call does nothing while an instance exists. The instance is stored before the digest
// streams are added, so a fold that runs straight away finds it.
void QK_GameModulesManager::create()
{
    if (s_instance)
        return;
    s_instance = new (MemoryId::mId_GameplayMisc) QK_GameModulesManager();
    using namespace QK_GameModulesManagerImpl;
    if (s_digestStream == digest::INVALID_STREAM)
        s_digestStream = digest::addStream("modules", &foldModulesDigest);
    if (s_flowDigestStream == digest::INVALID_STREAM)
        s_flowDigestStream = digest::addStream("flow", &foldFlowDigest);
}

void QK_GameModulesManager::destroy()
{
    using namespace QK_GameModulesManagerImpl;
    // The folds are removed before the manager is deleted, so the digest cannot call into one that
    // is being torn down. Resetting the handles lets a later create() register again.
    if (s_digestStream != digest::INVALID_STREAM)
    {
        digest::removeFold(s_digestStream);
        s_digestStream = digest::INVALID_STREAM;
    }
    if (s_flowDigestStream != digest::INVALID_STREAM)
    {
        digest::removeFold(s_flowDigestStream);
        s_flowDigestStream = digest::INVALID_STREAM;
    }
    // The static pointer is cleared before the delete, so code that runs during the teardown and
    // looks at s_instance finds no manager rather than one half destroyed.
    QK_GameModulesManager* manager = s_instance;
    s_instance = nullptr;
    deleteCategory(manager);
}

const char* QK_GameModulesManager::getModuleName(EGameModule module)
{
    // The cast to unsigned turns a negative value into a very large one, so one comparison covers
    // both ends of the range.
    return u32(module) < MODULE_COUNT ? QK_GameModulesManagerImpl::MODULE_NAMES[module] : "None";
}

// Fills only the slots that are still null, so calling it again keeps the existing objects. It
// reads m_mode, which must therefore be set beforehand.
void QK_GameModulesManager::createScreensAndModules()
{
    using namespace QK_GameModulesManagerImpl;
    ObjectFactory* screens = findFactory("gameScreen");
    ObjectFactory* modules = findFactory("gameModule");
    const bool game = m_mode == EGMM_Mode_Game;
    for (u32 slot = 0; slot < EPermanentGameScreen_Count; ++slot)
        if (!m_permanentGameScreens[slot] && (game || slot == EPermanentGameScreen_Cursor))
            m_permanentGameScreens[slot] = createByName<QK_GameScreen>(screens, PERMANENT_SCREEN_CLASSES[slot]);
    // The editor needs no common screens and none of the game's modules. Those slots stay null,
    // and the methods that use them have to allow for that.
    if (!game)
    {
        if (!m_gameModules[EGameModule_Editor])
            m_gameModules[EGameModule_Editor] = createByName<QK_GameModule>(modules, "QK_GameModule_Editor");
        return;
    }
    for (u32 slot = 0; slot < ECommonGameScreen_Count; ++slot)
        if (!m_commonGameScreens[slot])
            m_commonGameScreens[slot] = createByName<QK_GameScreen>(screens, COMMON_SCREEN_CLASSES[slot]);
    // Slots that are not in the table stay null. The PartyMaster one is filled later by
    // makeOfferedModule(), and setGameModule() can fill others.
    for (const SlotClass& entry : MODULE_CLASSES)
        if (!m_gameModules[entry.slot])
            m_gameModules[entry.slot] = createByName<QK_GameModule>(modules, entry.className);
}

// The order is fixed: the mode decides what gets built, the built slots decide which module can be
// first, and the boot step comes after that choice. Without a configuration both flags count as
// on, which leads to the game with its boot sequence.
void QK_GameModulesManager::init()
{
    const XMLConfig* settings = QK_GameModulesManagerImpl::config();
    const bool loadGame = !settings || settings->m_loadGame != 0;
    const bool bootLogos = !settings || settings->m_enableBootLogos != 0;
    m_mode = loadGame ? EGMM_Mode_Game : EGMM_Mode_Editor;
    createScreensAndModules();
    // Counts modules that have been initialised, not modules that exist, so it starts at zero even
    // though the slots have just been filled.
    m_nbGameModules = 0;
    // The main boot step is run from here when no boot module will play: in the editor, with the
    // logos off, or when the Start slot turned out empty, which the last branch below handles.
    // With the game, the logos and a Start module all present it stays false.
    bool runMainStep = !loadGame || !bootLogos;
    if (m_mode == EGMM_Mode_Editor)
        setCurrentModule(EGameModule_Editor);
    else if (bootLogos && m_gameModules[EGameModule_Start])
        setCurrentModule(EGameModule_Start);
    else
    {
        // No boot sequence to run: its module goes and the game starts in
        // the main menu, as the boot logos being off asks.
        setGameModule(EGameModule_Start, nullptr);
        setCurrentModule(EGameModule_MainMenu);
        runMainStep = true;
    }
    if (runMainStep)
        if (QK_GameManager* game = QK_GameManager::getptr())
            game->bootSequenceInit(EBootSequence_Main);
    if (QK_GameModule* current = getGameModule(m_currentGameModule))
    {
        // If initSecondary() has already run for the main step, MainMenu has been through init().
        // The status test keeps it from being initialised and counted a second time.
        if (current->getStatus() == EGMStatus_NA)
        {
            current->init();
            ++m_nbGameModules;
        }
        // The flag asks update() to prepare this module once it is InitReady and to activate it
        // once it is PrepareReady; nothing is activated here.
        current->m_startingModule = 1;
    }
    else
        QAN_LOG_WARNING("modules: the first module (%s) is not built; nothing runs until one is",
                        getModuleName(m_currentGameModule));
}

// The counter is passed by reference so that common and permanent screens can share this method.
// An empty slot is not counted.
void QK_GameModulesManager::initScreen(QK_GameScreen* screen, u32& count)
{
    if (!screen)
        return;
    ++count;
    screen->init();
    // Flow nodes neither initialise nor destroy a shared screen.
    screen->m_persistent = 1;
}

// The status test makes repeated calls harmless and keeps m_nbGameModules at one per module. The
// index is not checked here, so callers must pass a valid slot.
void QK_GameModulesManager::initModule(EGameModule module)
{
    QK_GameModule* target = m_gameModules[module];
    if (!target || target->getStatus() != EGMStatus_NA)
        return;
    target->init();
    ++m_nbGameModules;
}

// The main step has to come before the secondary one, because it resets the common screen counter
// that the secondary step goes on adding to. In editor mode the secondary step only marks the boot
// as complete.
void QK_GameModulesManager::initSecondary(EBootSequenceStep step)
{
    const bool game = m_mode == EGMM_Mode_Game;
    if (step == EBootSequence_Main)
    {
        m_nbPermanentScreens = 0;
        for (QK_GameScreen* screen : m_permanentGameScreens)
            initScreen(screen, m_nbPermanentScreens);
        m_nbCommonScreens = 0;
        // Of slots 0 to 2 only slot 1, the keyboard, has a class, so the count reaches 1. The
        // secondary step then adds slots 3 and 5, the pause screen and the HUD, for a total of 3
        // when the factory makes them all.
        for (u32 slot = 0; slot <= 2; ++slot)
            initScreen(m_commonGameScreens[slot], m_nbCommonScreens);
        // By MODULE_NAMES, slots 2 to 7 run from MainMenu to VortaSignIn. Slots 0 and 1, Editor
        // and Start, are left out because init() starts them itself as the first module. Empty
        // slots are passed over by initModule().
        if (game)
            for (u32 slot = 2; slot <= 7; ++slot)
                initModule(EGameModule(slot));
    }
    else if (step == EBootSequence_Secondary && game)
    {
        for (u32 slot = 3; slot < ECommonGameScreen_Count; ++slot)
            initScreen(m_commonGameScreens[slot], m_nbCommonScreens);
        // The end is inclusive because GP_End has a slot and a name of its own. A slot that holds
        // no module is skipped.
        for (u32 slot = EGameModule_GP_Begin; slot <= EGameModule_GP_End; ++slot)
            initModule(EGameModule(slot));
        // Decided by an explicit flag rather than by how many modules were
        // counted: a count bound refuses system messages in the last slots
        // for good.
        m_bootComplete = 1;
    }
    // The editor has no secondary modules to wait for, yet the flag must still be set, since
    // canDisplayTRCMessages() refuses while it is zero.
    if (step == EBootSequence_Secondary && !game)
        m_bootComplete = 1;
}

// Runs once per frame in a set order: permanent screens, modules, the start of the current module,
// then the work that depends on their new state. The later calls see this frame's results and not
// those of the frame before.
void QK_GameModulesManager::update(f32 dt)
{
    for (QK_GameScreen* screen : m_permanentGameScreens)
    {
        if (!screen)
            continue;
        // The status is read after the update, so a screen that becomes ready in this frame moves
        // on at once. The else keeps it to one step a frame: prepare in one, activate in a later
        // one.
        screen->update(dt);
        // Permanent screens bring themselves up and stay up.
        if (screen->getStatus() == EGSStatus_InitReady)
            screen->prepare(nullptr, nullptr);
        else if (screen->getStatus() == EGSStatus_PrepareReady)
            screen->activate(1);
    }
    // Modules other than the current one are updated as well, which lets a module prepare in the
    // background while another is on screen.
    for (QK_GameModule* module : m_gameModules)
    {
        if (!module)
            continue;
        const EGMStatus status = module->getStatus();
        // In these three statuses a module has nothing under way and waits for a call to init(),
        // prepare() or activate(), so it is not updated.
        if (status != EGMStatus_NA && status != EGMStatus_InitReady && status != EGMStatus_PrepareReady)
            module->update(dt);
    }
    // Works for the first module, for switches and for restarts, which all set m_startingModule.
    // The first module is prepared here with configuration 0; gotoGameModule() and
    // restartCurrentGameModule() call prepare() with their own configuration and leave the
    // activation to this block.
    if (QK_GameModule* current = getGameModule(m_currentGameModule); current && current->m_startingModule)
    {
        if (current->getStatus() == EGMStatus_InitReady)
            current->prepare(0);
        else if (current->getStatus() == EGMStatus_PrepareReady)
        {
            if (ZInputManager* input = ZInputManager::getptr())
                input->AddListener(current, ZInputManager::Cat_Menu);
            current->activate(1);
            // Cleared so that the module is activated once; otherwise a later return to
            // PrepareReady would start it again without a request.
            current->m_startingModule = 0;
            QAN_LOG_VERBOSE("modules: %s is active", getModuleName(m_currentGameModule));
        }
    }
    // Comes after the block above so that a module which has just become active can trigger the
    // launch in the same frame.
    updateDirectLaunch();
    // Comes after the popups screen's update, so a popup the player has just answered gives the
    // help bar back without a frame of delay.
    releaseHelpForGonePopups();
    if (QK_UICursorHandler* cursors = QK_GameModulesManagerImpl::cursorHandlerOf(m_cursorHandler))
        cursors->updateCursors();
}

// Tested each frame until everything is there at once: a launch request, a song database that is
// ready and an active current module. Until then it returns without a trace and tries again in the
// next frame.
void QK_GameModulesManager::updateDirectLaunch()
{
    if (m_directLaunchDone)
        return;
    const QK_GameManager* game = QK_GameManager::getptr();
    const QK_SongDatabase* songs = QK_SongDatabase::getptr();
    const QK_GameModule* current = getGameModule(m_currentGameModule);
    if (!game || !game->getDirectLaunch() || !songs || !songs->isReady() || !current ||
        current->getStatus() != EGMStatus_Active)
        return;
    // Set before the request is made, so the launch is tried once. If the main menu slot is empty,
    // the request is logged as ignored and not repeated.
    m_directLaunchDone = 1;
    QAN_LOG_INFO("modules: direct launch of '%s' through the main menu", game->getDirectLaunch()->m_songName.cStr());
    // The main menu's configuration 2 reads the request and goes to the song.
    if (m_currentGameModule == EGameModule_MainMenu)
        restartCurrentGameModule(2);
    else
        prepareGameModule(EGameModule_MainMenu, 2);
}

// Modules go before screens because their flow nodes can still point to the shared screens. Every
// slot is set back to null, so a second call, such as the one from the destructor, finds nothing
// left to delete.
void QK_GameModulesManager::destroyInternal()
{
    for (QK_GameModule*& module : m_gameModules)
    {
        if (!module)
            continue;
        // The input manager holds a plain pointer to the module and would go on calling it after
        // the delete, so the listener is removed first.
        if (ZInputManager* input = ZInputManager::getptr())
            input->RemoveListener(module);
        module->destroy();
        deleteCategory(module);
        module = nullptr;
    }
    auto destroyScreens = [](QK_GameScreen** screens, u32 count) {
        for (u32 slot = 0; slot < count; ++slot)
        {
            QK_GameScreen*& screen = screens[slot];
            if (!screen)
                continue;
            screen->terminate();
            // Takes back the mark that initScreen() set for the flow nodes, so that destroy() runs
            // on a screen no longer flagged as shared.
            screen->m_persistent = 0;
            screen->destroy();
            deleteCategory(screen);
            screen = nullptr;
        }
    };
    destroyScreens(m_commonGameScreens, ECommonGameScreen_Count);
    destroyScreens(m_permanentGameScreens, EPermanentGameScreen_Count);
    m_nbCommonScreens = 0;
    m_nbPermanentScreens = 0;
    m_nbGameModules = 0;
    // Pages and the cursor handler were registered from outside and are not owned here: the
    // pointers are dropped and nothing is deleted.
    m_activePages.clear();
    m_cursorHandler = nullptr;
    // Stands for no current module, so a later setCurrentModule() sees a change whichever slot it
    // is given.
    m_currentGameModule = EGameModule_Max;
}

// Takes ownership of the module: it is deleted here when replaced, or in destroyInternal(). Null
// empties the slot, and passing the module already there changes nothing. When the index is out of
// range the result is false and the module stays with the caller. The current module's index is
// not touched, so it may end up naming an empty slot.
bool QK_GameModulesManager::setGameModule(EGameModule module, QK_GameModule* gameModule)
{
    if (u32(module) >= MODULE_COUNT)
        return false;
    if (QK_GameModule* old = m_gameModules[module]; old && old != gameModule)
    {
        if (ZInputManager* input = ZInputManager::getptr())
            input->RemoveListener(old);
        old->destroy();
        deleteCategory(old);
    }
    m_gameModules[module] = gameModule;
    return true;
}

// Makes a module the first time it is picked and returns the same one afterwards. A slot outside
// the offered table gives null, even when that slot holds a module.
QK_GameModule* QK_GameModulesManager::makeOfferedModule(EGameModule module)
{
    using namespace QK_GameModulesManagerImpl;
    for (const SlotClass& entry : OFFERED_MODULE_CLASSES)
    {
        if (entry.slot != module)
            continue;
        // Tested before the mode, so a module that was put in the slot by other means is returned
        // in editor mode too.
        if (QK_GameModule* made = getGameModule(module))
            return made;
        if (m_mode != EGMM_Mode_Game)
            return nullptr;
        QK_GameModule* made = createByName<QK_GameModule>(findFactory("gameModule"), entry.className);
        if (!made)
        {
            QAN_LOG_WARNING("modules: %s cannot be made, the factory has no %s", getModuleName(module),
                            entry.className);
            return nullptr;
        }
        // Stored directly rather than through setGameModule(), since the slot has just been found
        // empty and there is nothing to replace.
        m_gameModules[module] = made;
        // Initialised as the boot steps initialise the others: it gets
        // through its initialisation in the next frames' updates.
        initModule(module);
        QAN_LOG_INFO("modules: %s made", getModuleName(module));
        // The caller gets the module before it is ready. gotoGameModule() accepts it only at
        // InitReady or PrepareReady, so a switch asked for at once may be refused and has to be
        // asked for again.
        return made;
    }
    return nullptr;
}

// Looks the module up for a request and warns the first time a slot proves empty, so that a
// request repeated each frame does not flood the log. The request text is worded to fit the start
// of the message.
QK_GameModule* QK_GameModulesManager::usableModule(EGameModule module, const char* request) const
{
    if (QK_GameModule* target = getGameModule(module))
        return target;
    // One bit per slot: MainMenu, slot 2, uses 1 << 2 = 4. All out-of-range values share the bit
    // just past the last slot, which is why MODULE_COUNT has to stay below 32.
    const u32 bit = u32(module) < MODULE_COUNT ? 1u << u32(module) : 1u << MODULE_COUNT;
    if (!(m_emptySlotsLogged & bit))
    {
        m_emptySlotsLogged |= bit;
        QAN_LOG_WARNING("modules: %s of %s ignored: that slot holds no module", request, getModuleName(module));
    }
    return nullptr;
}

// Changes the index and logs it; preparing and activating are up to the caller. The slot may be
// empty, so code that reads the current module has to test the pointer.
void QK_GameModulesManager::setCurrentModule(EGameModule module)
{
    if (module == m_currentGameModule)
        return;
    m_currentGameModule = module;
    QAN_LOG_INFO("modules: current module %s%s", getModuleName(module), getGameModule(module) ? "" : " (not built)");
}

// Removes before it adds, so when both arguments are the same module it ends up listening once,
// under the new category. Either argument may be null.
void QK_GameModulesManager::swapInputListener(QK_GameModule* previous, QK_GameModule* current, u32 category)
{
    ZInputManager* input = ZInputManager::getptr();
    if (!input)
        return;
    if (previous)
        input->RemoveListener(previous);
    if (current)
        input->AddListener(current, ZInputManager::Category(category));
}

// What happens depends on the target's status: the current module restarts, an InitReady one is
// prepared and activated later by update(), a PrepareReady one is activated at once, and one in
// another status is refused and leaves the current module as it is.
void QK_GameModulesManager::gotoGameModule(EGameModule module, int config)
{
    QK_GameModule* previous = getGameModule(m_currentGameModule);
    // Done before the target is looked at, so the current module comes out of pause even when the
    // switch is then refused.
    if (previous)
        previous->unpauseAll();
    QK_GameModule* target = usableModule(module, "a switch");
    if (target && module == m_currentGameModule)
    {
        restartCurrentGameModule(config);
        return;
    }
    if (target && target->getStatus() == EGMStatus_InitReady)
    {
        setCurrentModule(module);
        // Preparation may take several frames, so the flag hands the activation over to update().
        // The previous module is turned off right away and does not wait for the target.
        target->m_startingModule = 1;
        target->prepare(config);
        if (previous)
            previous->activate(0);
    }
    else if (target && target->getStatus() == EGMStatus_PrepareReady)
    {
        setCurrentModule(module);
        // The module was prepared earlier, perhaps with another configuration, so this one is
        // applied before it starts. The previous module is turned off before the target is turned
        // on.
        target->applyStartupConfig(config);
        if (previous)
            previous->activate(0);
        target->activate(1);
    }
    else if (target)
        QAN_LOG_VERBOSE("modules: switch to %s refused, it is busy (status %u)", getModuleName(module),
                        unsigned(target->getStatus()));
    // Refused too: the listeners are set again, the current one in gameplay.
    swapInputListener(previous, getGameModule(m_currentGameModule), ZInputManager::Cat_GamePlay);
}

// Asks for a new preparation and turns the module off. The index stays the same, and update()
// activates the module again when it reaches PrepareReady.
void QK_GameModulesManager::restartCurrentGameModule(int config)
{
    QK_GameModule* current = usableModule(m_currentGameModule, "a restart");
    if (!current)
        return;
    current->m_startingModule = 1;
    current->prepare(config);
    current->activate(0);
}

// Activates at once without looking at the target's status, unlike gotoGameModule(), so the module
// has to be prepared beforehand.
void QK_GameModulesManager::activateGameModule(EGameModule module, int config)
{
    QK_GameModule* target = usableModule(module, "an activation");
    if (!target)
        return;
    // Has to be read before setCurrentModule(), after which the index already names the target.
    QK_GameModule* previous = getGameModule(m_currentGameModule);
    setCurrentModule(module);
    target->applyStartupConfig(config);
    swapInputListener(previous, target, ZInputManager::Cat_Menu);
    // When the target is already the current module it must not be turned off just before it is
    // activated, hence the comparison.
    if (previous && previous != target)
        previous->activate(0);
    target->activate(1);
}

// Leaves the current module and the input listeners alone, so a module can be made ready ahead of
// a later switch.
void QK_GameModulesManager::prepareGameModule(EGameModule module, int config)
{
    if (QK_GameModule* target = usableModule(module, "a prepare"))
        target->prepare(config);
}

void QK_GameModulesManager::unprepareGameModule(EGameModule module, int force)
{
    if (u32(module) > u32(EGameModule_GP_End))
        return;
    QK_GameModule* target = usableModule(module, "an unprepare");
    if (!target)
        return;
    const EGMStatus status = target->getStatus();
    // Relies on the order of the EGMStatus values. Without force a module must have reached
    // PrepareReady; with force it is enough to be past InitReady, which takes in a preparation
    // still under way. At InitReady or below there is nothing to undo.
    if (status >= EGMStatus_PrepareReady || (force && status > EGMStatus_InitReady))
        target->unprepare();
}

// An empty slot and a module not yet initialised both answer EGMStatus_NA; use getGameModule() to
// tell them apart.
EGMStatus QK_GameModulesManager::getGameModuleStatus(EGameModule module) const
{
    const QK_GameModule* target = getGameModule(module);
    return target ? target->getStatus() : EGMStatus_NA;
}

u32 QK_GameModulesManager::getNbActiveModules() const
{
    u32 count = 0;
    // Starts at the Start slot, which leaves the editor module out of the count.
    for (u32 slot = EGameModule_Start; slot < MODULE_COUNT; ++slot)
        if (m_gameModules[slot] && m_gameModules[slot]->getStatus() == EGMStatus_Active)
            ++count;
    return count;
}

// Three conditions in turn: the boot has finished, the current module is active, and that module
// agrees. During a switch the answer is therefore no until the new module is active.
bool QK_GameModulesManager::canDisplayTRCMessages() const
{
    if (!m_bootComplete)
        return false;
    const QK_GameModule* current = getGameModule(m_currentGameModule);
    if (!current || current->getStatus() != EGMStatus_Active)
        return false;
    return current->canDisplayTRCMessages();
}

QK_GameScreen* QK_GameModulesManager::getCommonScreen(ECommonGameScreen screen) const
{
    return u32(screen) < ECommonGameScreen_Count ? m_commonGameScreens[screen] : nullptr;
}

// The settings are dropped without a report when the common slot holds no QK_GS_Keyboard.
void QK_GameModulesManager::setupKeyboard(s32 driver, s32 keyboardType, u32 titleId, const StringID& eventTag,
                                          u32 maxEntry, u32 explanationId)
{
    if (auto* keyboard = DynamicCast<QK_GS_Keyboard>(getCommonScreen(ECommonGameScreen_Keyboard)))
        keyboard->SetKeyboardConfig(driver, keyboardType, titleId, eventTag, maxEntry, explanationId);
}

QK_GameScreen* QK_GameModulesManager::getPermanentScreen(EPermanentGameScreen screen) const
{
    return u32(screen) < EPermanentGameScreen_Count ? m_permanentGameScreens[screen] : nullptr;
}

// ---------------------------------------------------------------- transition

namespace QK_GameModulesManagerImpl
{

// Found again at each call instead of being kept in a member, so no pointer is left behind when
// destroyInternal() deletes the screens.
QK_GS_TransitionScreen* transitionScreen(const QK_GameModulesManager& manager)
{
    return DynamicCast<QK_GS_TransitionScreen>(
        manager.getPermanentScreen(QK_GameModulesManager::EPermanentGameScreen_Transition));
}

} // namespace QK_GameModulesManagerImpl

void QK_GameModulesManager::startTransition(QK_TransitionToken* token, int delayed)
{
    if (QK_GS_TransitionScreen* screen = QK_GameModulesManagerImpl::transitionScreen(*this))
        screen->startTransition(token, delayed);
}

void QK_GameModulesManager::transitionOver()
{
    if (QK_GS_TransitionScreen* screen = QK_GameModulesManagerImpl::transitionScreen(*this))
        screen->transitionOver();
}

// False when there is no transition screen, so a caller waiting for the end of a transition is not
// held up by a missing one.
bool QK_GameModulesManager::isPlayingTransition() const
{
    QK_GS_TransitionScreen* screen = QK_GameModulesManagerImpl::transitionScreen(*this);
    return screen && screen->isPlayingTransition();
}

// ---------------------------------------------------------------- popups

namespace QK_GameModulesManagerImpl
{
QK_GS_Popups* popupsScreen(const QK_GameModulesManager& manager)
{
    return DynamicCast<QK_GS_Popups>(manager.getPermanentScreen(QK_GameModulesManager::EPermanentGameScreen_Popups));
}
} // namespace QK_GameModulesManagerImpl

// The help bar is hidden once per popup the screen holds, and shown again
// when that popup goes, closed from here or answered by the player: hiding
// for a popup that never opened, or twice for a request the screen merged
// with an earlier one, would keep the bar off for good.
s64 QK_GameModulesManager::openPopup(const QK_PopupParams& params)
{
    QK_GS_Popups* screen = QK_GameModulesManagerImpl::popupsScreen(*this);
    const s64 id = screen ? screen->openPopup(params) : -1;
    // An id of -1 means no popup was opened. If two requests both come back as 7 because the
    // screen merged them, the first adds 7 and hides the bar, and the second finds 7 in the list
    // and leaves the bar alone.
    if (id != -1 && std::find(m_helpHiddenFor.begin(), m_helpHiddenFor.end(), id) == m_helpHiddenFor.end())
    {
        m_helpHiddenFor.push_back(id);
        temporaryHideHelpWidget();
    }
    return id;
}

bool QK_GameModulesManager::closePopup(s64 id)
{
    QK_GS_Popups* screen = QK_GameModulesManagerImpl::popupsScreen(*this);
    const bool closed = screen && screen->closePopup(id);
    // Called whether or not the screen closed something, as the popup may already be gone. An id
    // that is not in the list changes nothing.
    releaseHelpFor(id);
    return closed;
}

void QK_GameModulesManager::releaseHelpFor(s64 id)
{
    const auto found = std::find(m_helpHiddenFor.begin(), m_helpHiddenFor.end(), id);
    if (found == m_helpHiddenFor.end())
        return;
    // The id leaves the list together with its release, so closing a popup here and then finding
    // it gone in update() shows the bar once and not twice.
    m_helpHiddenFor.erase(found);
    stopTemporaryHideHelpWidget(1);
}

void QK_GameModulesManager::releaseHelpForGonePopups()
{
    const QK_GS_Popups* screen = QK_GameModulesManagerImpl::popupsScreen(*this);
    // Runs from the end because releaseHelpFor() erases as it goes. With {4, 7, 9}, erasing 7 at
    // index 1 moves 9 down to index 1, and 9 has already been checked. The test before the
    // decrement keeps the unsigned index from wrapping when the list is empty. Without a popups
    // screen each id is released.
    for (u32 i = m_helpHiddenFor.size(); i-- > 0;)
        if (!screen || !screen->holdsPopup(m_helpHiddenFor[i]))
            releaseHelpFor(m_helpHiddenFor[i]);
}

bool QK_GameModulesManager::isDisplayingPopup() const
{
    const QK_GS_Popups* screen = QK_GameModulesManagerImpl::popupsScreen(*this);
    return screen && screen->isDisplayingPopup();
}

bool QK_GameModulesManager::isDisplayingPopup(s64 id) const
{
    const QK_GS_Popups* screen = QK_GameModulesManagerImpl::popupsScreen(*this);
    return screen && screen->isDisplayingPopup(id);
}

// Lets a caller ask beforehand whether the screen has a page for this type; without a popups
// screen the answer is no.
bool QK_GameModulesManager::canShowPopup(PopupType type) const
{
    const QK_GS_Popups* screen = QK_GameModulesManagerImpl::popupsScreen(*this);
    return screen && screen->hasPageFor(type);
}

StringID QK_GameModulesManager::getPopupAnswer() const
{
    const QK_GS_Popups* screen = QK_GameModulesManagerImpl::popupsScreen(*this);
    return screen ? screen->getLastButtonClicked() : StringID::Invalid;
}

// Asks about one popup, where the version without an id gives the last button clicked on the
// screen as a whole. StringID::Invalid is returned when there is no popups screen.
StringID QK_GameModulesManager::getPopupAnswer(s64 id) const
{
    const QK_GS_Popups* screen = QK_GameModulesManagerImpl::popupsScreen(*this);
    return screen ? screen->getAnswerOf(id) : StringID::Invalid;
}

// ---------------------------------------------------------------- pages

void QK_GameModulesManager::registerPage(Actor* page)
{
    // Null and repeated registrations are ignored; a page listed twice would receive each input
    // twice.
    if (!page)
        return;
    for (Actor* known : m_activePages)
        if (known == page)
            return;
    m_activePages.push_back(page);
}

void QK_GameModulesManager::unregisterPage(Actor* page)
{
    for (u32 i = 0; i < m_activePages.size(); ++i)
        if (m_activePages[i] == page)
        {
            // registerPage() keeps entries unique, so the search can stop at the first match.
            // Stopping also avoids going on with an index that the removal has shifted.
            m_activePages.removeAt(i);
            return;
        }
}

u32 QK_GameModulesManager::getMaxPageInputLevel() const
{
    // Default is the floor: an empty list, or pages that are all below it, still give
    // PageInputLevel_Default. Actors without a page component do not count.
    u32 level = PageInputLevel_Default;
    for (const Actor* actor : m_activePages)
        if (const QK_UIPage* page = QK_GameModulesManagerImpl::pageOf(actor))
            level = page->getInputLevel() > level ? u32(page->getInputLevel()) : level;
    return level;
}

Actor* QK_GameModulesManager::getInputExclusivePage() const
{
    Actor* exclusive = nullptr;
    u32 best = PageInputLevel_Default;
    // The comparison is strict, so a page at the default level does not become exclusive and equal
    // levels go to the earliest in the list. With levels Default, Default + 1 and Default + 1 the
    // second page wins; with all at Default the result is null.
    for (Actor* actor : m_activePages)
        if (const QK_UIPage* page = QK_GameModulesManagerImpl::pageOf(actor); page && page->getInputLevel() > best)
        {
            best = page->getInputLevel();
            exclusive = actor;
        }
    return exclusive;
}

bool QK_GameModulesManager::canReceiveInputs(const Actor* actor) const
{
    const Actor* exclusive = getInputExclusivePage();
    // Exclusivity applies between pages. An actor without a page component may receive inputs even
    // while a page holds them.
    if (!exclusive || !QK_GameModulesManagerImpl::pageOf(actor))
        return true;
    return actor == exclusive;
}

void QK_GameModulesManager::dispatchCursorPosition(u32 player, const Vec3d& position)
{
    if (m_isInputsBlock)
        return;
    if (Actor* exclusive = getInputExclusivePage())
    {
        // The component needs no test: getInputExclusivePage() picks only actors that have one.
        QK_GameModulesManagerImpl::pageOf(exclusive)->dispatchCursorPosition(player, position);
        return;
    }
    // Loops over a copy, so a page that registers or leaves while handling the position does not
    // disturb the loop. The copy holds plain pointers, so the actors must stay alive until the
    // loop ends.
    const vector<Actor*> pages = m_activePages;
    for (Actor* actor : pages)
        if (QK_UIPage* page = QK_GameModulesManagerImpl::pageOf(actor))
            page->dispatchCursorPosition(player, position);
}

void QK_GameModulesManager::dispatchInput(QK_PlayerId player, const StringID& action, PadType padType)
{
    if (m_isInputsBlock)
        return;
    // An exclusive page takes the input alone, and pages at lower levels do not hear of it, even
    // if it makes no use of the action.
    if (Actor* exclusive = getInputExclusivePage())
    {
        QK_GameModulesManagerImpl::pageOf(exclusive)->dispatchInput(player, action, padType);
        return;
    }
    // A page may register or leave while it handles the input.
    const vector<Actor*> pages = m_activePages;
    for (Actor* actor : pages)
        if (QK_UIPage* page = QK_GameModulesManagerImpl::pageOf(actor))
            page->dispatchInput(player, action, padType);
}

// Sent to every registered page that has the component. Neither an exclusive page nor
// m_isInputsBlock holds it back, since pages behind a popup must also know who is connected.
void QK_GameModulesManager::playerConnects(const QK_Player& player)
{
    const vector<Actor*> pages = m_activePages;
    for (Actor* actor : pages)
        if (QK_UIPage* page = QK_GameModulesManagerImpl::pageOf(actor))
            page->onConnectPlayer(player.m_playerId, 1);
}

void QK_GameModulesManager::playerDisconnects(const QK_Player& player)
{
    const vector<Actor*> pages = m_activePages;
    for (Actor* actor : pages)
        if (QK_UIPage* page = QK_GameModulesManagerImpl::pageOf(actor))
            page->onConnectPlayer(player.m_playerId, 0);
}

// ---------------------------------------------------------------- help bar

QK_UIWidgetGroup_Help* QK_GameModulesManager::mainHelp(EHelpWidgetType type) const
{
    // HELP_WIDGET_MAIN is the only type with a stored widget. For other types this gives null, and
    // the help bar methods then do nothing.
    return type == HELP_WIDGET_MAIN ? m_helpwidgetMain : nullptr;
}

void QK_GameModulesManager::registerHelpWidget(QK_UIWidgetGroup_Help* widget, EHelpWidgetType type)
{
    // The first widget keeps the place until it unregisters; later ones are ignored, as is a
    // widget without an actor.
    if (!m_helpwidgetMain && type == HELP_WIDGET_MAIN && widget && widget->GetActor())
        m_helpwidgetMain = widget;
}

void QK_GameModulesManager::unregisterHelpWidget(QK_UIWidgetGroup_Help* widget, EHelpWidgetType type)
{
    // Only the widget that holds the place can clear it, so one that was turned away at
    // registration can unregister without removing the other.
    if (type == HELP_WIDGET_MAIN && m_helpwidgetMain == widget)
        m_helpwidgetMain = nullptr;
}

void QK_GameModulesManager::showHelpWidget(EHelpWidgetType type)
{
    if (QK_UIWidgetGroup_Help* help = mainHelp(type))
        help->show();
}

void QK_GameModulesManager::hideHelpWidget(EHelpWidgetType type)
{
    if (QK_UIWidgetGroup_Help* help = mainHelp(type))
        help->hide();
}

// Has to be paired with stopTemporaryHideHelpWidget(), as openPopup() and releaseHelpFor() do
// through the list of ids.
void QK_GameModulesManager::temporaryHideHelpWidget()
{
    if (m_helpwidgetMain)
        m_helpwidgetMain->temporaryHide();
}

void QK_GameModulesManager::stopTemporaryHideHelpWidget(int isPopup)
{
    if (m_helpwidgetMain)
        m_helpwidgetMain->stopTemporaryHide(isPopup);
}

void QK_GameModulesManager::updateLines(EHelpWidgetType type, const LocalisationId& line1, const LocalisationId& line2,
                                        const LocalisationId& line3, const LocalisationId& line4)
{
    if (QK_UIWidgetGroup_Help* help = mainHelp(type))
        help->updateMainLines(line1, line2, line3, line4);
}

void QK_GameModulesManager::updateAlternateLine(EHelpWidgetType type, const LocalisationId& id)
{
    if (QK_UIWidgetGroup_Help* help = mainHelp(type))
        help->updateAlternateLine(id);
}

void QK_GameModulesManager::switchAlternateHelp(EHelpWidgetType type, int alternate)
{
    if (QK_UIWidgetGroup_Help* help = mainHelp(type))
        help->switchAlternate(alternate);
}

// ---------------------------------------------------------------- mojo counter

void QK_GameModulesManager::registerMojoWidget(QK_UIWidgetGroupMenu_Mojo* widget)
{
    // The first widget keeps the place, so one that comes later is not taken up when the first
    // unregisters; it would have to register again.
    if (!m_mojoWidget)
        m_mojoWidget = widget;
}

void QK_GameModulesManager::unregisterMojoWidget(QK_UIWidgetGroupMenu_Mojo* widget)
{
    if (m_mojoWidget == widget)
        m_mojoWidget = nullptr;
}

void QK_GameModulesManager::showMojoWidget(int show, int withEarned)
{
    // Without a widget the request is lost: it is not stored, and a widget that registers later
    // does not receive it. The same goes for the other mojo calls below.
    if (m_mojoWidget)
        m_mojoWidget->show(show, withEarned);
}

void QK_GameModulesManager::decreaseMojoValue()
{
    if (m_mojoWidget)
        m_mojoWidget->decreaseMojoValue();
}

void QK_GameModulesManager::increaseMojoValue()
{
    if (m_mojoWidget)
        m_mojoWidget->increaseMojoValue();
}

void QK_GameModulesManager::setCurrentMojoAmount()
{
    if (m_mojoWidget)
        m_mojoWidget->setCurrentMojoAmount();
}

void QK_GameModulesManager::playMojoAnim(QK_UIWidgetGroupMenu_Mojo::eMojoAnim anim)
{
    if (m_mojoWidget)
        m_mojoWidget->playMojoAnim(anim);
}

bool QK_GameModulesManager::mojoWidgetAnimIsPlaying(QK_UIWidgetGroupMenu_Mojo::eMojoAnim anim) const
{
    // False without a widget, so code waiting for an animation to finish is not stuck when there
    // is none.
    return m_mojoWidget && m_mojoWidget->animIsPlaying(anim);
}

bool QK_GameModulesManager::isMojoOver() const
{
    return m_mojoWidget && m_mojoWidget->isMojoOver();
}

// ---------------------------------------------------------------- cursors

void QK_GameModulesManager::registerCursorHandler(Actor* handler)
{
    // The first handler is kept and later ones are ignored while it is registered. The actor is
    // stored, and its component is looked up at each use.
    if (!m_cursorHandler)
        m_cursorHandler = handler;
}

void QK_GameModulesManager::unregisterCursorHandler(Actor* /*handler*/)
{
    m_cursorHandler = nullptr;
}

void QK_GameModulesManager::customizeCursor(QK_PlayerId player)
{
    QK_UICursorHandler* cursors = QK_GameModulesManagerImpl::cursorHandlerOf(m_cursorHandler);
    if (!cursors)
        return;
    char label[32];
    // Players count from 0 and labels from 1: with customisation on, player 0 gets
    // "HUD_PlayerLed1", and with it off everyone gets "HUD_PlayerLed0". The prefix has 13
    // characters, so even the longest number fits in the 32 bytes.
    std::snprintf(label, sizeof(label), "HUD_PlayerLed%d", m_cursorCustomize ? s32(player) + 1 : 0);
    cursors->playCursorAnimation(u32(player), String8(label));
    // A customised cursor carries the name of the player's dancer card.
    String8 name;
    // The card must also be linked back to this player. An id left over on the player's record
    // therefore does not put someone else's name on the cursor.
    if (m_cursorCustomize)
        if (QK_GameManager* game = QK_GameManager::getptr())
            if (const QK_Player* record = game->getPlayerById(player))
                if (const QK_Dancercard* card = game->getDancercard(record->m_dancercardID);
                    card && card->getLinkedPlayerId() == player)
                    name = card->m_name;
    // Set even when the name is empty, which clears the text left from an earlier customisation or
    // card.
    cursors->setCursorText(u32(player), name);
}

void QK_GameModulesManager::enableCursor(QK_PlayerId player, int enable)
{
    QK_UICursorHandler* cursors = QK_GameModulesManagerImpl::cursorHandlerOf(m_cursorHandler);
    // Checks both ends of the range before the player goes on to the handler and to
    // customizeCursor(), which has no check of its own.
    if (!cursors || player < PLAYER_0 || player >= PLAYER_ID_COUNT)
        return;
    cursors->enableCursor(player, enable);
    // Applied after enabling and disabling alike, so the cursor's look and name follow the present
    // value of m_cursorCustomize.
    customizeCursor(player);
}

void QK_GameModulesManager::setCursorView(QK_PlayerId player, u32 viewMask)
{
    if (QK_UICursorHandler* cursors = QK_GameModulesManagerImpl::cursorHandlerOf(m_cursorHandler))
        cursors->setCursorView(player, viewMask);
}

void QK_GameModulesManager::enableAllCursors(int enable)
{
    // Counts with a plain integer and casts back, since an enum has no built-in increment.
    for (s32 player = PLAYER_0; player < PLAYER_ID_COUNT; ++player)
        enableCursor(QK_PlayerId(player), enable);
}

// The kept player's cursor is left as it was: if it was off, this does not turn it on.
void QK_GameModulesManager::disableAllCursorsExcept(QK_PlayerId kept)
{
    for (s32 player = PLAYER_0; player < PLAYER_ID_COUNT; ++player)
        if (player != kept)
            enableCursor(QK_PlayerId(player), 0);
}

bool QK_GameModulesManager::isCursorEnabled(QK_PlayerId player) const
{
    const QK_UICursorHandler* cursors = QK_GameModulesManagerImpl::cursorHandlerOf(m_cursorHandler);
    // Without a cursor handler no cursor counts as enabled.
    return cursors && cursors->cursorIsEnabled(player) != 0;
}

} // namespace QAN
