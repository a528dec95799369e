/*
 * Turns the player's answer to a console message box into an action: rebuilding the save files,
 * playing on without saving, or leaving for the console's data management. The save actions go
 * straight to the save adapter held by the service locator, while leaving is only recorded through
 * RequestExit and carried out by the reset thread.
 */
#include "adapters/TRCAdapter_WII/TRCMessageKinds_WII.h"

#include "adapters/TRCAdapter_WII/TRCManagerAdapter_WII.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

TRCMessage_CorruptedSave_WII::TRCMessage_CorruptedSave_WII(ErrorContext context) : TRCMessage_TwoButton(context, 0) {}

TRCMessage_CorruptedSave_WII::~TRCMessage_CorruptedSave_WII() = default;

void TRCMessage_CorruptedSave_WII::onLeftButtonAction()
{
    // The locator may hold no save adapter; the button then does nothing here.
    if (Adapter_Savegame* saves = Singletons::get()->m_Adapter_Savegame)
        saves->recreate_files();
}

TRCMessage_NoEnoughSpaceOrInode_WII::TRCMessage_NoEnoughSpaceOrInode_WII(ErrorContext context)
    : TRCMessage_TwoButton(context, 0)
{
}

TRCMessage_NoEnoughSpaceOrInode_WII::~TRCMessage_NoEnoughSpaceOrInode_WII() = default;

void TRCMessage_NoEnoughSpaceOrInode_WII::onLeftButtonAction()
{
    if (Adapter_Savegame* saves = Singletons::get()->m_Adapter_Savegame)
        saves->DoNotUseSaveSystem(0);
}

void TRCMessage_NoEnoughSpaceOrInode_WII::onRightButtonAction()
{
    // An exit recorded earlier stands, so this request has no effect after a power or reset press.
    TRCManagerAdapter_WII::RequestExit(Exit_BackToDataManagement);
}

TRCMessage_ExtensionChange::TRCMessage_ExtensionChange(const StringID& baseName, ErrorContext context)
    : TRCMessage_OneButton(context, 0)
{
    m_baseName = baseName;
}

TRCMessage_ExtensionChange::~TRCMessage_ExtensionChange() = default;

void TRCMessage_ExtensionChange::update(f64)
{
    // No button answers it: it goes when its condition (the pre-start
    // callback) no longer lets it stand.
    checkStartCallback();
}

} // namespace QAN
