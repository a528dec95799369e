#pragma once

#include "QK/gameplay/QK_CoachId.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

namespace QAN
{

// The battle's pictures and titles, shared by its screen and its pages.
namespace QK_BattleAssets
{

// The current song's battle picture named `format` for the coach whose
// path part is `coachNum`, from the menu assets' path patterns with the
// song's edition root and name. Empty, and logged, when the song's name may
// not stand in a path or the path would leave its root.
Path assetPath(const char* format, const char* coachNum);

// The title of `coach`'s song: the current song's related song of that side
// (0 for coach 0, 1 for coach 1) as the catalogue names it; empty when
// either is missing.
String8 coachSongTitle(QK_CoachId coach);

// The page animation of a side's background: "<song>_1" or "<song>_2".
String8 backgroundAnimation(QK_CoachId coach);

} // namespace QK_BattleAssets

} // namespace QAN
