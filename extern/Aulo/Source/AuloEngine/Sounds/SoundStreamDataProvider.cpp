/*
 * Steps a stream's state forward, from beginning to prefetch requested to next source set, as the
 * position nears the current source's end.
 */
#include "AuloEngine/Sounds/SoundStreamDataProvider.h"

namespace aulo
{

bool SoundStreamDataProvider::udpateAndChangeSourceWhenPossible(u64 position)
{
    const u64 total = getEntireSampleSize();
    if (total == 0 || position >= total)
        return false;
    // A total of 100000 gives points 68000 and 92000; a total within the margin gives 0.
    const u64 prefetchPoint = total > ms_prefetchMargin ? total - ms_prefetchMargin : 0;
    const u64 switchPoint = total > ms_switchMargin ? total - ms_switchMargin : 0;
    if (position >= prefetchPoint && m_state == passedBeginning)
    {
        prefetchNextStream();
        m_state = passedPrefetchRequest;
    }
    if (position >= switchPoint && m_state == passedPrefetchRequest)
    {
        setNextStreamNow();
        m_state = passedSetNextRequest;
        return true;
    }
    return false;
}

} // namespace aulo
