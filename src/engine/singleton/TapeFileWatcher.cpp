/*
 * Out-of-line destructor and an empty delete handler that ignores its path.
 */
#include "engine/singleton/TapeFileWatcher.h"

namespace QAN
{

TapeFileWatcher::~TapeFileWatcher() = default;

void TapeFileWatcher::onDeleteFile(const Path&) {}

} // namespace QAN
