/*
 * Sets up the menu page for acting on an archived song: the base page gets its names and exits,
 * and makePageState supplies the behaviour.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives_Action.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives_Action.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
// Null-terminated; "present_status" is the one-way row to the status page in the main module's
// table.
const char* const s_Shop_Archives_ActionConnections[] = {"present_status", nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Shop_Archives_Action, mId_GameplayMisc)

QK_GS_Shop_Archives_Action::QK_GS_Shop_Archives_Action() : QK_GS_MenuPage("Extra_Archives_Action", "extra_archives_action", "UI_Shop_Archives_Action", s_Shop_Archives_ActionConnections, 0) {}

QK_GSState* QK_GS_Shop_Archives_Action::makePageState() { return new (MemoryId::mId_GameplayMisc) QK_GSS_Shop_Archives_Action(); }

} // namespace QAN
