#include "engine/sound/SoundManager.h"

#include "core/memory/Memory.h"
#include "engine/AdaptersInterfaces/SoundAdapter.h"
#include "engine/sound/SoundModifier.h"
#include "engine/sound/musictrack/MusicTrackManager.h"

namespace QAN
{

SoundManager::~SoundManager()
{
    adoptMusicTrackManager(nullptr);
    if (&SoundModifier::getFactory() == &m_soundModifierFactory)
        SoundModifier::setFactory(nullptr);
}

void SoundManager::init(int soundAvailable)
{
    m_initialised = 1;
    m_soundAvailable = soundAvailable ? 1 : 0;
    if (!m_musicTrackManager)
        m_musicTrackManager = new (MemoryId::mId_AudioEngine) MusicTrackManager();
    SoundModifier::setFactory(&m_soundModifierFactory);
}

void SoundManager::destroy()
{
    if (&SoundModifier::getFactory() == &m_soundModifierFactory)
        SoundModifier::setFactory(nullptr);
    m_initialised = 0;
    m_soundAvailable = 0;
    adoptMusicTrackManager(nullptr);
}

void SoundManager::adoptMusicTrackManager(MusicTrackManager* manager)
{
    if (manager == m_musicTrackManager)
        return;
    deleteCategory(m_musicTrackManager);
    m_musicTrackManager = manager;
}

void SoundManager::setMasterVolumeDecibel(f32 dB)
{
    if (!(dB >= MIN_VOLUME_DB))
        dB = MIN_VOLUME_DB;
    if (dB > 0.0f)
        dB = 0.0f;
    m_masterVolumeDB = dB;
}

void SoundManager::update(f32 dt)
{
    if (!m_initialised)
        return;
    m_updatedTime += dt;
    if (m_musicTrackManager)
        m_musicTrackManager->update(dt);
}

void SoundManager::staticUpdate(f32 dt)
{
    SoundManager* manager = getptr();
    SoundAdapter* adapter = SoundAdapter::getptr();
    if (!manager || !adapter)
        return;
    manager->update(dt);
    if (adapter->isSoundReady())
        adapter->update(dt);
}

} // namespace QAN
