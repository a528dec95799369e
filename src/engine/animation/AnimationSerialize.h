#pragma once

#include "core/Types.h"
#include "core/archive/ArchiveMemory.h"
#include "core/boundingvolume/AABB.h"
#include "core/container/vector.h"

namespace QAN
{

class ArchiveMemory;
class Path;
class Platform;

// Base of the 2D animation data read from cooked files (tracks, skeletons,
// patch banks, baked meshes): one read of the whole cooked file, parsed from
// memory by the data class's serialize. Every cooked file starts with its
// u32 version word, which the readers take and never compare.
class AnimationSerialize
{
public:
    using CookCallback = void (*)(AnimationSerialize* data);

    AnimationSerialize() = default;
    virtual ~AnimationSerialize() = default;
    AnimationSerialize(const AnimationSerialize&) = delete;
    AnimationSerialize& operator=(const AnimationSerialize&) = delete;

    // Reads or writes the whole format. Reading answers false when the bytes
    // are damaged (short, a count beyond them, a value the format cannot
    // hold); the object is then left empty.
    virtual bool serialize(ArchiveMemory& archive, int platformFlag) = 0;
    // Resolves the link ids read by serialize while the archive's linker
    // lives; false when one names no object of the right kind.
    virtual bool link() { return true; }
    virtual void clear() = 0;
    virtual bool needRecook() { return false; }
    virtual void postProcess(const Path&, const Platform&, int) {}

    // The cooked file of `source` for the platform, read and post-processed;
    // false when it is missing, empty or damaged.
    bool loadFile(const Path& source, const Platform& platform, int postProcessArg, int unused);
    // Reads the cooked file at `cooked`; `knownToExist` 0 asks the file
    // manager first. An empty file answers false without serialize.
    bool openBinary(const Path& cooked, int knownToExist, int platformFlag);
    // The same over bytes already in memory (tools, fuzzing).
    bool readFromMemory(const u8* data, u32 size, int platformFlag);

protected:
    // Tools' hook; nothing in the game sets or calls it.
    CookCallback m_cookCallback = nullptr;
};

// A bounding box of the animation formats: min x, min y, max x, max y.
void serializeAnimBox(ArchiveMemory& archive, AABB& box);

// A list of the animation formats: its u32 count, then each element through
// `each`. Reading empties the list, checks the count against the bytes left
// and sizes the list to it before any element is read.
template <typename T, typename Each>
bool serializeAnimList(ArchiveMemory& archive, vector<T>& list, u32 minElementBytes, Each&& each)
{
    u32 count = list.size();
    if (!archive.serializeCount(count, minElementBytes))
        return false;
    if (archive.isReading())
    {
        list.clear();
        list.resize(count);
    }
    for (u32 i = 0; i < count; ++i)
    {
        if (!each(list[i]) || archive.hasError())
            return false;
    }
    return true;
}

} // namespace QAN
