/*
 * Sets up the page that reports an archive action, handing the base page its names and exits and a
 * state to run it.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Shop_Archives_Status.h"

#include "QK/gameplay/GameModes/GameMode_Main/QK_GSS_Shop_Archives_Status.h"
#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
// Null-terminated, as no length is passed. The main module's graph also links this page straight
// back to the archive by "previous".
const char* const s_Shop_Archives_StatusConnections[] = {"status_done", nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Shop_Archives_Status, mId_GameplayMisc)

QK_GS_Shop_Archives_Status::QK_GS_Shop_Archives_Status() : QK_GS_MenuPage("Extra_Archives_Status", "extra_archives_status", "UI_Shop_Archives_Status", s_Shop_Archives_StatusConnections, 0) {}

QK_GSState* QK_GS_Shop_Archives_Status::makePageState() { return new (MemoryId::mId_GameplayMisc) QK_GSS_Shop_Archives_Status(); }

} // namespace QAN
