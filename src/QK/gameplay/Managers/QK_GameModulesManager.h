#pragma once

#include "QK/gameplay/GameModes/GameModules/QK_GameModule.h"
#include "QK/gameplay/Managers/EBootSequenceStep.h"
#include "QK/gameplay/Managers/EGameModule.h"
#include "core/Types.h"
#include "engine/events/EventBroadcaster.h"

namespace QAN
{

class QK_Player;

// The game's module manager and game-wide broadcaster: it owns one module
// per slot, knows which one is current and moves between modules on the
// flow's requests. Main thread only.
class QK_GameModulesManager : public EventBroadcaster
{
public:
    static constexpr u32 MODULE_COUNT = EGameModule_Max;

    QK_GameModulesManager();
    ~QK_GameModulesManager() override;

    static void create();
    static void destroy();
    static QK_GameModulesManager* getptr() { return s_instance; }

    // Every owned module is destroyed and deleted.
    virtual void destroyInternal();

    // ---- modules (a slot past the last, or an empty one, is refused)
    // The module becomes current and takes the input listener; the previous
    // one is deactivated, then the new one activated. -1 keeps the startup
    // configuration it has.
    void activateGameModule(EGameModule module, int config);
    void prepareGameModule(EGameModule module, int config);
    // Unprepared when PrepareReady or above, or with `force` above InitReady.
    void unprepareGameModule(EGameModule module, int force);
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

    // ---- what the game manager calls, in their least form until the shared
    // screens, pages and cursors join the manager
    // The shared screens and modules of a boot step.
    void initSecondary(EBootSequenceStep step);
    // False while no module is current and active.
    int canDisplayTRCMessages() const;
    // The active pages are told a player came or went.
    void playerConnects(const QK_Player& player);
    void playerDisconnects(const QK_Player& player);
    // No cursor handler yet: every cursor counts as off.
    int isCursorEnabled(int player) const;
    // ---- end of the least forms

    QK_GameModule* m_gameModules[MODULE_COUNT] = {};
    EGameModule m_currentGameModule = EGameModule_Max;

private:
    static QK_GameModulesManager* s_instance;
};

} // namespace QAN
