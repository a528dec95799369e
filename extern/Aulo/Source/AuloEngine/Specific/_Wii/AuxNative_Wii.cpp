/*
 * Numbers each aux from the engine's counter, or 0 without an engine.
 */
#include "AuloEngine/Specific/_Wii/AuxNative_Wii.h"

#include "AuloEngine/Engine/Engine.h"

namespace aulo
{

AuxNative::AuxNative() : m_auxIndex(Engine::singleton() ? Engine::singleton()->getNextAuxIndex() : 0) {}

} // namespace aulo
