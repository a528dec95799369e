#include "engine/sound/PCMSourceManager.h"

#include "engine/sound/SoundConfig_Template.h"
#include "engine/sound/SoundManager.h"

namespace QAN
{

void PCMSourceManager::init(const SoundConfig_Template* config, const SoundManager& sound)
{
    m_sources.clear();
    if (!config)
        return;
    for (const PCMSourceDef& def : config->m_pcmSourceDefs)
    {
        Source source;
        source.m_name = def.m_name;
        source.m_nbChannels = def.m_nbChannels;
        source.m_bus = sound.getBus(def.m_busName);
        source.m_paused = m_paused;
        m_sources.push_back(source);
    }
}

void PCMSourceManager::update(f32) {}

void PCMSourceManager::pauseAll()
{
    m_paused = true;
    for (Source& source : m_sources)
        source.m_paused = true;
}

void PCMSourceManager::resumeAll()
{
    m_paused = false;
    for (Source& source : m_sources)
        source.m_paused = false;
}

const PCMSourceManager::Source* PCMSourceManager::getSource(StringID name) const
{
    for (const Source& source : m_sources)
        if (source.m_name == name)
            return &source;
    return nullptr;
}

} // namespace QAN
