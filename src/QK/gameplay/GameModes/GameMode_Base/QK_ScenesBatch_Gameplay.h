#pragma once

#include "QK/gameplay/GameModes/GameScreens/QK_ScenesBatch.h"

namespace QAN
{

class QK_SongDescComponent;

// The batch a gameplay screen loads a song's layers into.
class QK_ScenesBatch_Gameplay : public QK_ScenesBatch
{
public:
    using QK_ScenesBatch::QK_ScenesBatch;

    // The description of the song in the batch; not owned.
    QK_SongDescComponent* m_SongDesc = nullptr;
};

} // namespace QAN
