/*
 * Brings the library up and down through one object. The Initializer installs the allocator before
 * it creates the engine, and its destructor undoes the steps in reverse. Audio start is a
 * separate, later call, so both buffer durations are already set when initialize runs.
 */
#include "AuloEngine/Engine/Engine.h"

#include "AuloEngine/System/AuloMemory.h"

namespace aulo
{

Engine* Engine::ms_singleton = nullptr;

void Engine::createSingleton()
{
    // A repeated call keeps the engine that already exists.
    if (!ms_singleton)
        ms_singleton = AuloHelperNew<Engine>();
}

void Engine::destroySingleton()
{
    AuloHelperDelete(ms_singleton);
    ms_singleton = nullptr;
}

Initializer::Initializer(Allocator* allocator, f32 streamDuration, f32 pcmStreamDuration)
{
    Memory::init(allocator);
    Engine::createSingleton();
    m_engine = Engine::singleton();
    if (m_engine)
    {
        m_engine->setStreamBufferSizeDuration(streamDuration);
        m_engine->setPCMStreamBufferSizeDuration(pcmStreamDuration);
    }
}

Initializer::~Initializer()
{
    Engine::destroySingleton();
    m_engine = nullptr;
    Memory::uninit();
}

void Initializer::initAudio(const EngineNative::InitStruct& init, u32 dataHeaderVersion)
{
    if (!m_engine)
        return;
    m_engine->initialize(init);
    m_engine->setCurrentDataHeaderVersion(dataHeaderVersion);
}

} // namespace aulo
