/*
 * Fronts the two scores and two lookup tables: scene data and brick providers. Calls that name a
 * score go through getScore(), whose null result each caller turns into a neutral answer. Provider
 * calls and listener registrations are forwarded to the provider library, which legacy bricks
 * listen to. Beat queries combine a score's integer reference beat with its float local beat and
 * clamp the result at zero.
 */
#include "engine/musicband/Conductor.h"

#include "engine/musicband/BrickProviderLibrary.h"
#include "engine/musicband/EventBrickProvider.h"

namespace QAN
{

namespace ConductorImpl
{

// getCurrentBeat() returns a reference, so the answer for an unknown score type needs an object
// that outlives the call.
const MusicScoreTime s_noBeat{};

} // namespace ConductorImpl

Conductor::Conductor()
{
    // The library is created before the scores and deleted after them, so it exists for as long as
    // a score can hold bricks.
    m_providerLibrary = new (MemoryId::mId_MusicBand) BrickProviderLibrary(String8("BrickProviderLibrary"));
    m_musicScores[MusicScoreType_Menu] = new (MemoryId::mId_MusicBand) MusicScore(MusicScoreType_Menu);
    m_musicScores[MusicScoreType_Gameplay] = new (MemoryId::mId_MusicBand) MusicScore(MusicScoreType_Gameplay);
}

Conductor::~Conductor()
{
    // The scores go first: their legacy bricks unregister from the provider
    // library as they are deleted.
    for (MusicScore*& score : m_musicScores)
    {
        deleteCategory(score);
        score = nullptr;
    }
    deleteCategory(m_providerLibrary);
    m_providerLibrary = nullptr;
    // Only the entries go: the data they point to belongs to the registrants.
    m_sceneDataLibrary.clear();
}

MusicScore* Conductor::getScore(MusicScoreType type) const
{
    // The enum is unsigned, so this one upper bound rejects every value outside the array.
    return type < MusicScoreType_Count ? m_musicScores[type] : nullptr;
}

void Conductor::update()
{
    for (MusicScore* score : m_musicScores)
        if (score)
            score->update();
}

u32 Conductor::addBlock(MusicScoreType type, const BlockDescriptor& descriptor)
{
    MusicScore* score = getScore(type);
    // Block ids count up from 0, so 0 is a real id and cannot signal failure; the highest u32
    // value does.
    return score ? score->addBlock(descriptor) : 0xFFFFFFFFu;
}

void Conductor::removeBlock(MusicScoreType type, u32 blockId)
{
    if (MusicScore* score = getScore(type))
        score->removeBlock(blockId);
}

bool Conductor::isReady(MusicScoreType type) const
{
    const MusicScore* score = getScore(type);
    // An unknown score counts as ready, so code waiting on it is not held up, while isPlaying()
    // answers false for it.
    return !score || score->isReady();
}

void Conductor::pause(MusicScoreType type)
{
    if (MusicScore* score = getScore(type))
        score->pause();
}

void Conductor::resume(MusicScoreType type)
{
    if (MusicScore* score = getScore(type))
        score->resume();
}

bool Conductor::isPlaying(MusicScoreType type) const
{
    const MusicScore* score = getScore(type);
    return score && score->isPlaying();
}

void Conductor::reset(MusicScoreType type)
{
    if (MusicScore* score = getScore(type))
        score->reset();
}

const MusicScoreTime& Conductor::getCurrentBeat(MusicScoreType type) const
{
    const MusicScore* score = getScore(type);
    return score ? score->getCurrentBeat() : ConductorImpl::s_noBeat;
}

s32 Conductor::getCurrentAbsoluteIBeat(MusicScoreType type) const
{
    const MusicScoreTime& b = getCurrentBeat(type);
    // Truncated toward zero on its own, before the integer part is added;
    // out-of-range floats saturate instead of overflowing.
    const f32 local = b.m_referenceLocalBeat;
    // The first test catches NaN, which is unequal to itself, and gives 0. The limits keep the
    // cast within the range of the integer type, where a float conversion is defined. With start 5
    // and local -0.5, the local part truncates to 0 and the result is 5, where truncating the sum
    // 4.5 would give 4.
    const s64 whole = !(local == local) ? 0 : (local >= 2.0e9f ? 2000000000 : (local <= -2.0e9f ? -2000000000 : static_cast<s64>(local)));
    const s64 i = whole + b.m_referenceAbsoluteStartBeat;
    if (i <= 0)
        return 0;
    // The sum is held in 64 bits, so a local part of 2000000000 plus a large start beat cannot
    // wrap before it is cut to the s32 maximum.
    return i > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(i);
}

f32 Conductor::getCurrentAbsoluteFBeat(MusicScoreType type) const
{
    const MusicScoreTime& b = getCurrentBeat(type);
    const f32 f = static_cast<f32>(b.m_referenceAbsoluteStartBeat) + b.m_referenceLocalBeat;
    // The comparison is also false for NaN, which therefore gives 0. Nothing is truncated here:
    // start 5 and local -0.5 give 4.5, while the integer version gives 5.
    return f > 0.0f ? f : 0.0f;
}

bool Conductor::isSceneNeeded(ObjectRef scene) const
{
    for (const MusicScore* score : m_musicScores)
        if (score && score->isSceneNeeded(scene))
            return true;
    return false;
}

void Conductor::registerSceneDataByKey(ObjectRef scene, u32 typeKey, const void* data)
{
    const pair<ObjectRef, u32> key(scene, typeKey);
    // A second registration under the same key is ignored, so pointers already handed out still
    // match the stored entry.
    if (m_sceneDataLibrary.find(key) == m_sceneDataLibrary.end())
        m_sceneDataLibrary.insert(key, data);
}

void Conductor::unregisterSceneDataByKey(ObjectRef scene, u32 typeKey)
{
    auto it = m_sceneDataLibrary.find(pair<ObjectRef, u32>(scene, typeKey));
    if (it != m_sceneDataLibrary.end())
        m_sceneDataLibrary.erase(it);
}

// The pointer comes back untyped. The template wrappers use the class CRC of T both to store and
// to fetch, which is what makes their cast back to T valid.
const void* Conductor::getSceneDataByKey(ObjectRef scene, u32 typeKey) const
{
    auto it = m_sceneDataLibrary.find(pair<ObjectRef, u32>(scene, typeKey));
    return it != m_sceneDataLibrary.end() ? it->second : nullptr;
}

void Conductor::registerBrickProvider(ObjectRef scene, TrackType type, BrickProvider* provider)
{
    if (m_providerLibrary)
        m_providerLibrary->registerBrickProvider(scene, type, provider);
}

void Conductor::unregisterBrickProvider(ObjectRef scene, TrackType type, BrickProvider* provider)
{
    if (m_providerLibrary)
        m_providerLibrary->unregisterBrickProvider(scene, type, provider);
}

BrickProvider* Conductor::getBrickProvider(ObjectRef scene, TrackType type) const
{
    return m_providerLibrary ? m_providerLibrary->getBrickProvider(scene, type) : nullptr;
}

void Conductor::registerBrickProviderListener(IEventListener* listener)
{
    // The event's class CRC selects what the listener hears; unregistering has to pass the same
    // CRC and listener.
    if (m_providerLibrary)
        m_providerLibrary->registerEvent(EventBrickProvider::GetClassCRCStatic(), listener);
}

void Conductor::unregisterBrickProviderListener(IEventListener* listener)
{
    if (m_providerLibrary)
        m_providerLibrary->unregisterEvent(EventBrickProvider::GetClassCRCStatic(), listener);
}

} // namespace QAN
