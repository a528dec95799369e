/*
 * Ties two singletons to the engine's lifetime; the callback manager is created first and
 * destroyed last, so it outlasts the disc-error manager.
 */
#include "AuloEngine/Specific/_Wii/EngineNative_Wii.h"

#include "AuloEngine/Engine/AudioCallbackManager.h"
#include "AuloEngine/Engine/DvdErrorPauseManager.h"

namespace aulo
{

EngineNative::EngineNative()
{
    AudioCallbackManager::createSingleton();
    DvdErrorPauseManager::createSingleton();
}

EngineNative::~EngineNative()
{
    DvdErrorPauseManager::destroySingleton();
    AudioCallbackManager::destroySingleton();
}

void EngineNative::initialize(const InitStruct& init)
{
    m_consoleIsSetAsMono = init.m_consoleIsSetAsMono;
    // Auxes created after this call are numbered from 0 again.
    m_nextAuxIndex = 0;
}

} // namespace aulo
