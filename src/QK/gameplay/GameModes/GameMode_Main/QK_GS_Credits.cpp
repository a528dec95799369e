#include "QK/gameplay/GameModes/GameMode_Main/QK_GS_Credits.h"

#include "core/memory/Memory.h"

namespace QAN
{

namespace
{
const char* const s_CreditsConnections[] = {nullptr};
} // namespace

QAN_IMPLEMENT_CREATION(QK_GS_Credits, mId_GameplayMisc)

QK_GS_Credits::QK_GS_Credits() : QK_GS_MenuPage("Credit", "creditpage", "NONE", s_CreditsConnections, 0) {}

} // namespace QAN
