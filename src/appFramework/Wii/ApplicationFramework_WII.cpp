/*
 * Supplies the console's own parts of the application start-up: the cook depot for its platform,
 * the data root, the names of its graphics and system adapters for the factory, and late wiring
 * between subsystems. The free functions at the top are callbacks for the remotes' input adapter.
 * They look up the game and message managers on each call instead of keeping pointers, so either
 * may be absent at that moment.
 */
#include "appFramework/Wii/ApplicationFramework_WII.h"

#include "adapters/GFXAdapter_WII/GFXAdapter_WII.h"
#include "adapters/InputAdapter_WII/InputAdapter_WII.h"
#include "core/file/FileServer.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "gameplay/Managers/GameManager.h"
#include "core/misc/Platform.h"
#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"
#include "initfactory/InitFactory.h"
#include "platform/os/power.h"


namespace QAN
{

namespace
{
bool remotesSeeGamePaused(void*)
{
    // Without a game manager the game counts as not paused.
    return GameManager::s_instance && GameManager::s_instance->m_isInPause != 0;
}

bool remotesSeeErrorDisplayed(void*)
{
    const TRCManagerAdapter* trc = Singletons::get()->m_TRCManagerAdapter;
    return trc && trc->isDisplayingError();
}

void remotesRaiseMessage(u32 errorContext, void*)
{
    if (TRCManagerAdapter* trc = Singletons::get()->m_TRCManagerAdapter)
        trc->addMessage(ErrorContext(errorContext));
}
} // namespace

ApplicationFramework_WII::ApplicationFramework_WII() = default;

ApplicationFramework_WII::~ApplicationFramework_WII() = default;

bool ApplicationFramework_WII::preInit(CommandArgs&)
{
    if (FileServer* server = Singletons::get()->m_FileServer)
        server->rebuildCookDepot(Platform(Platform::WII));
    return true;
}

void ApplicationFramework_WII::setDataRoot(const String8& root)
{
    if (FileServer* server = Singletons::get()->m_FileServer)
        server->setDataRoot(root.isEmpty() ? String8("/") : root);
}

void ApplicationFramework_WII::initSystemAndGraphics(const String8&)
{
    if (InitFactory* factory = InitFactory::getInstance())
    {
        factory->Register(String8("GFXAdapter_WII"), eRegisterWII);
        factory->Register(String8("SystemAdapter_WII"), eRegisterWII);
    }
}

void ApplicationFramework_WII::initLate()
{
    // The game configuration's background colour is what the back end
    // clears to after copying the frame buffer out, not black.
    const Singletons& s = *Singletons::get();
    // The colour is set only if the graphics adapter really is the console's; the cast gives null
    // for another kind or for none.
    if (GFXAdapter_WII* gfx = dynamic_cast<GFXAdapter_WII*>(s.m_GFXAdapter))
        if (const XMLConfig* config = s.m_Config)
            gfx->setBackgroundColor(config->m_BGColor[0], config->m_BGColor[1], config->m_BGColor[2]);

    InputAdapter_WII* input = dynamic_cast<InputAdapter_WII*>(InputAdapter::getptr());
    if (!input)
        return;
    // Fields not assigned below keep their defaults, and the structure is handed over as a whole,
    // so a new callback has to be filled in before setEnvironment().
    InputAdapter_WII::Environment environment;
    // The HOME-button menu stays the system adapter's pause flag (the default).
    environment.isGamePaused = &remotesSeeGamePaused;
    environment.isDisplayingError = &remotesSeeErrorDisplayed;
    environment.raiseSystemMessage = &remotesRaiseMessage;
    input->setEnvironment(environment);
}

} // namespace QAN
