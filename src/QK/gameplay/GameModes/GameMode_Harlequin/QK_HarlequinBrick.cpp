/*
 * Carries one block's brick from the request for a scene batch to its end, telling listeners of
 * each step by event. Preparing asks for a batch, the answer comes back through setScenesBatch(),
 * which starts the load, and updateBrick() then announces the loaded batch and, later, the coach.
 * The m_ready and m_videoSent flags keep updateBrick() from repeating either announcement until
 * reset().
 */
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_HarlequinBrick.h"

#include "QK/gameplay/GameModes/GameMode_Base/QK_ScenesBatch_Gameplay.h"
#include "QK/gameplay/GameModes/GameMode_Harlequin/QK_GameModuleEvent_Harlequin.h"
#include "QK/gameplay/Managers/QK_GameModulesManager.h"
#include "QK/gameplay/components/blockFlow/QK_BlockDescriptor.h"
#include "engine/musicband/Conductor.h"

namespace QAN
{

namespace QK_HarlequinBrickImpl
{

template <typename EventT>
void announce(QK_HarlequinBrick* brick)
{
    // The event lives on the stack for the length of the broadcast, so a listener may keep the
    // brick pointer but not the event. With no module manager the announcement is simply dropped.
    EventT event;
    event.m_harlequinBrick = brick;
    if (QK_GameModulesManager* modules = QK_GameModulesManager::getptr())
        modules->broadcastEvent(&event);
}

} // namespace QK_HarlequinBrickImpl

void QK_HarlequinBrick::prepareBrick(const BrickDescriptor& descriptor, MusicScoreType, const void*)
{
    // Stored before the request goes out, because a listener may read it while the broadcast is
    // still running. A brick that already has its batch asks for nothing.
    m_absoluteStartBeat = descriptor.m_absoluteStartBeat;
    if (!m_scenesBatch)
        sendSceneBatchRequest();
}

void QK_HarlequinBrick::setScenesBatch(QK_ScenesBatch_Gameplay* batch)
{
    m_scenesBatch = batch;
    if (!batch)
        return;
    // Only an untouched batch is filled; one already loading or loaded is taken as it is. The
    // block descriptor and brick type must be set before this call, since they choose the scenes:
    // a preview gets just the mini coach video.
    if (batch->getStatus() == EGSLoadingStatus_None)
    {
        if (m_blockDescriptor)
        {
            if (m_brickType == Block_Preview)
            {
                batch->addScene(m_blockDescriptor->getMiniCoachVideoPath());
            }
            else
            {
                batch->addScene(m_blockDescriptor->getTrkPath());
                batch->addScene(m_blockDescriptor->getTmlPath());
                batch->addScene(m_blockDescriptor->getCoachVideoPath());
            }
        }
        batch->load();
    }
    const Conductor* conductor = Conductor::getptr();
    m_startLoad = conductor ? conductor->getCurrentAbsoluteIBeat(MusicScoreType_Gameplay) : 0;
}

void QK_HarlequinBrick::updateBrick(f32 localBeat)
{
    const Conductor* conductor = Conductor::getptr();
    if (!conductor || !conductor->isPlaying(MusicScoreType_Gameplay))
        return;
    if (!m_ready && m_scenesBatch && m_scenesBatch->getStatus() >= EGSLoadingStatus_Loaded)
    {
        // The flag is raised after the broadcast, so listeners still see m_ready at 0. The return
        // keeps the coach's announcement out of this same update.
        sendEventReady();
        m_ready = 1;
        m_beatReady = localBeat;
        return;
    }
    // The test is strict: ready at local beat 5.5, the coach is announced on the first update past
    // 7.5, not at 7.5 itself.
    if (!m_videoSent && m_ready && localBeat > m_beatReady + VIDEO_DELAY_BEATS)
    {
        sendEventVideoBrick();
        m_videoSent = 1;
    }
}

void QK_HarlequinBrick::stopBrick()
{
    // Sent whatever the brick had reached, so a listener can get the end of a brick that never
    // became ready.
    sendEventFinish();
}

void QK_HarlequinBrick::reset()
{
    // The batch and the descriptor are only forgotten here, neither unloaded nor freed; that stays
    // with whoever supplied them.
    m_ready = 0;
    m_brickSlot = 0;
    m_videoSent = 0;
    m_absoluteStartBeat = 0;
    m_scenesBatch = nullptr;
    m_blockDescriptor = nullptr;
    m_beatReady = 0.0f;
    m_brickType = Block_Unused;
}

String8 QK_HarlequinBrick::getBrickInfos() const
{
    if (!m_blockDescriptor)
        return String8("NoName");
    String8 infos = m_blockDescriptor->getSongName();
    if (m_brickType == Block_Preview)
        infos += " [preview]";
    return infos;
}

void QK_HarlequinBrick::sendSceneBatchRequest()
{
    QK_HarlequinBrickImpl::announce<QK_GameModuleEvent_Harlequin_SceneBatchRequest>(this);
}

void QK_HarlequinBrick::sendEventReady()
{
    QK_HarlequinBrickImpl::announce<QK_GameModuleEvent_Harlequin_BrickReady>(this);
}

void QK_HarlequinBrick::sendEventVideoBrick()
{
    QK_HarlequinBrickImpl::announce<QK_GameModuleEvent_Harlequin_AddVideoBrick>(this);
}

void QK_HarlequinBrick::sendEventFinish()
{
    QK_HarlequinBrickImpl::announce<QK_GameModuleEvent_Harlequin_BrickEnd>(this);
}

} // namespace QAN
