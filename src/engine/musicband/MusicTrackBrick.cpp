/*
 * Plays a scene's music track by driving one instance in the track manager. Preparing creates the
 * instance and keeps its id, which the later calls use. A discard is only requested at first:
 * updateBrick() releases the instance once the manager reports it discarded. m_instanceCreated
 * records whether an instance is still to be released, so the destructor cleans up only what is
 * left.
 */
#include "engine/musicband/MusicTrackBrick.h"

#include "engine/musicband/Conductor.h"
#include "engine/sound/SoundManager.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

namespace QAN
{

namespace MusicTrackBrickImpl
{

MusicTrackManager* trackManager()
{
    SoundManager* sound = SoundManager::getptr();
    return sound ? sound->getMusicTrackManager() : nullptr;
}

const MusicTrackData* sceneTrack(ObjectRef scene)
{
    // The track data is looked up by scene and class at each call, so null means that no track is
    // registered for the scene at that moment.
    const Conductor* conductor = Conductor::getptr();
    return conductor ? conductor->getSceneData<MusicTrackData>(scene) : nullptr;
}

} // namespace MusicTrackBrickImpl

MusicTrackBrick::~MusicTrackBrick()
{
    if (!m_instanceCreated)
        return;
    if (MusicTrackManager* tracks = MusicTrackBrickImpl::trackManager())
    {
        // The brick can be deleted while its instance is still live, so the discard is requested
        // first and the release follows without waiting.
        tracks->discard(m_brickId);
        tracks->release(m_brickId);
    }
}

void MusicTrackBrick::prepareBrick(const BrickDescriptor& descriptor, MusicScoreType score, const void* userData)
{
    MusicTrackManager* tracks = MusicTrackBrickImpl::trackManager();
    // Returning here leaves m_instanceCreated false, so no release is attempted later with an id
    // that was never assigned.
    if (!tracks)
        return;
    const MusicTrackData* data = MusicTrackBrickImpl::sceneTrack(m_sceneUID);
    const f32 localStart = static_cast<f32>(descriptor.m_localStartBeat);
    // The end is summed in 64 bits so that a large start plus duration cannot overflow s32. A
    // local start of 16 and a duration of 32 give the range 16.0 to 48.0.
    const f32 localEnd = static_cast<f32>(static_cast<s64>(descriptor.m_localStartBeat) + descriptor.m_duration);
    // The data may be null here and is passed on as it is. The user data goes along too, and the
    // score later reads its clock brick from the metronome's user data.
    m_brickId = tracks->prepare(score, data, static_cast<u32>(descriptor.m_absoluteStartBeat), localStart, localEnd, m_fadeDuration,
                                m_fadeNow, userData, m_busOverride);
    // The fade is set by instance id, so it has to come after prepare() has returned one.
    if (m_basicFadeActive)
        tracks->setBasicFade(m_brickId, m_fadeInDuration, m_fadeOutDuration);
    m_instanceCreated = true;
}

void MusicTrackBrick::seekBrick(f32 localTime)
{
    if (MusicTrackManager* tracks = MusicTrackBrickImpl::trackManager())
        tracks->seek(m_brickId, localTime);
}

bool MusicTrackBrick::isBrickReady() const
{
    const MusicTrackManager* tracks = MusicTrackBrickImpl::trackManager();
    // Without a track manager this answers false, where the interface default is true.
    return tracks && tracks->isReadyToStart(m_brickId);
}

void MusicTrackBrick::discardBrick()
{
    if (MusicTrackManager* tracks = MusicTrackBrickImpl::trackManager())
        tracks->discard(m_brickId);
}

void MusicTrackBrick::updateBrick(f32 /*localTime*/)
{
    if (!m_instanceCreated)
        return;
    MusicTrackManager* tracks = MusicTrackBrickImpl::trackManager();
    // Releasing waits for the manager's report; clearing the flag afterwards keeps this method and
    // the destructor from releasing the same id twice.
    if (tracks && tracks->isDiscarded(m_brickId))
    {
        tracks->release(m_brickId);
        m_instanceCreated = false;
    }
}

String8 MusicTrackBrick::getBrickName() const
{
    return String8("MusicTrack");
}

String8 MusicTrackBrick::getBrickInfos() const
{
    const MusicTrackData* data = MusicTrackBrickImpl::sceneTrack(m_sceneUID);
    return data ? String8(data->m_path.getBasename()) : String8("No Wave");
}

} // namespace QAN
