/*
 * Plays a scene's video in step with a score by turning beats into video times and giving the
 * player a window in those times. prepareBrick has to come first: it makes the clock, looks up the
 * parameters registered for the scene and hands both to the player through init. Seek, start and
 * stop then act on that player.
 */
#include "engine/musicband/VexoBrick.h"

#include "core/memory/Memory.h"
#include "engine/musicband/Conductor.h"
#include "engine/sound/musictrack/MusicTrackData.h"
#include "engine/vexo/VexoClockMetronome.h"

namespace QAN
{

VexoBrick::~VexoBrick()
{
    m_player.releaseClip();
    deleteCategory(m_clock);
    m_clock = nullptr;
}

void VexoBrick::init(const VexoPlayerParam& param)
{
    // The channel is replaced in a copy, so the scene's registered parameters, passed in by
    // reference, stay as they are.
    VexoPlayerParam copy(param);
    if (!m_channelID.isEmpty())
        copy.m_channelID = m_channelID;
    m_player.init(m_clock, copy);
}

f64 VexoBrick::getTimeFromBeat(f32 beat) const
{
    const Conductor* conductor = Conductor::getptr();
    const MusicTrackData* data = conductor ? conductor->getSceneData<MusicTrackData>(m_sceneUID) : nullptr;
    return data ? static_cast<f64>(data->m_structure.convertBeatToVideoTime(beat)) : 0.0;
}

void VexoBrick::prepareBrick(const BrickDescriptor& descriptor, MusicScoreType /*score*/, const void* /*userData*/)
{
    deleteCategory(m_clock);
    m_clock = new (MemoryId::mId_Vexo) VexoClockMetronome(Conductor::getptr(), m_sceneUID);

    const Conductor* conductor = Conductor::getptr();
    const VexoPlayerParam* registered = conductor ? conductor->getSceneData<VexoPlayerParam>(m_sceneUID) : nullptr;
    init(registered ? *registered : VexoPlayerParam());

    const f64 start = getTimeFromBeat(static_cast<f32>(descriptor.m_localStartBeat));
    // Both ends are converted separately and then subtracted: start beat 8 with duration 16
    // prepares the video time of beat 24 minus that of beat 8.
    const f64 end = getTimeFromBeat(static_cast<f32>(static_cast<s64>(descriptor.m_localStartBeat) + descriptor.m_duration));
    m_player.prepare(start, end - start);
}

void VexoBrick::seekBrick(f32 localTime)
{
    if (!m_player.hasError())
        m_player.seek(localTime);
}

void VexoBrick::startBrick()
{
    if (!m_player.hasError())
        m_player.start();
}

void VexoBrick::stopBrick()
{
    if (!m_player.hasError())
        m_player.stop();
}

String8 VexoBrick::getBrickName() const
{
    return String8("Vexo");
}

String8 VexoBrick::getBrickInfos() const
{
    return String8(m_player.getParam().m_videoPath.getBasename());
}

} // namespace QAN
