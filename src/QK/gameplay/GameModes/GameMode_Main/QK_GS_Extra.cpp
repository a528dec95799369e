/*
 * Defines the extras page by data alone, a page and three connections, and leaves the behaviour to
 * QK_GS_MenuPage.
 */
#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Extra.h"

#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
const char* const s_ExtraConnections[] = {"ExtraToCredits", "ExtraToCameraCalibration", "ExtraToDLCArchive", nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Extra, mId_GameplayMisc)

QK_GS_Extra::QK_GS_Extra() : QK_GS_MenuPage("Extra", "extrapage", "NONE", s_ExtraConnections, 0) {}

} // namespace QAN
