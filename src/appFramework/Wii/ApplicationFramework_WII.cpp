#include "appFramework/Wii/ApplicationFramework_WII.h"

#include "core/file/FileServer.h"
#include "core/misc/Platform.h"
#include "engine/singleton/Singletons.h"
#include "initfactory/InitFactory.h"
#include "platform/os/power.h"


namespace QAN
{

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

void ApplicationFramework_WII::updatePlatform(f32)
{
    if (m_frameBudget != 0 && !m_budgetPressed && Singletons::get()->m_currentFrame >= m_frameBudget)
    {
        m_budgetPressed = 1;
        os::pressPowerButton();
    }
}

} // namespace QAN
