#include "QK/gameplay/Managers/QK_GameManager.h"

#include "engine/musicband/Conductor.h"

namespace QAN
{

void QK_GameManager::update(f32 dt)
{
    GameManager::update(dt);
    if (Conductor* conductor = Conductor::getptr())
        conductor->update();
}

} // namespace QAN
