#pragma once

namespace QAN
{

class Path;

// True when the path still names what its text asked for: not empty, not cut
// short (text or base name too long) and not climbing above its start. The
// console back ends refuse any other path instead of opening a different
// file; the storage libraries below them keep every name inside their roots.
bool isConsolePathUsable(const Path& path);

} // namespace QAN
