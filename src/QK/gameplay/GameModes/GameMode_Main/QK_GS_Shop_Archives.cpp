/*
 * Sets up the song archive's menu page by giving the base page its names and exits, and by making
 * the state that runs it.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
// Null-terminated; "choose_action" must match the main module's row towards the action page.
const char* const s_Shop_ArchivesConnections[] = {"choose_action", nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Shop_Archives, mId_GameplayMisc)

QK_GS_Shop_Archives::QK_GS_Shop_Archives() : QK_GS_MenuPage("Extra_Archives", "extra_archives", "UI_Shop_Archives", s_Shop_ArchivesConnections, 0) {}

QK_GSState* QK_GS_Shop_Archives::makePageState() { return new (MemoryId::mId_GameplayMisc) QK_GSS_Shop_Archives(); }

} // namespace QAN
