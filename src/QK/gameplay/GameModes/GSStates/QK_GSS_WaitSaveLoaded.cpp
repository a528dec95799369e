/*
 * Drives the boot read of the save over several process calls, none of which goes on until the
 * save adapter is idle. The first idle pass asks the message adapter to start the read, a later
 * one judges the adapter's last error, and the one after that starts the clip listing and
 * succeeds.
 */
#include "QK/gameplay/GameModes/GSStates/QK_GSS_WaitSaveLoaded.h"

#include "QK/gameplay/Managers/QK_SaveManager.h"
#include "QK/gameplay/Managers/QK_UGC_SaveManager.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/AdaptersInterfaces/TRCManagerAdapter.h"
#include "engine/singleton/Singletons.h"

namespace QAN
{

EGSState_ReturnValue QK_GSS_WaitSaveLoaded::process(f32 /*dt*/)
{
    Adapter_Savegame* adapter = Singletons::get()->m_Adapter_Savegame;
    if (adapter && adapter->getMainState() != Adapter_Savegame::State_Idle)
        return EGSState_ReturnRunning;
    TRCManagerAdapter* messages = Singletons::get()->m_TRCManagerAdapter;
    if (m_alreadyLoaded)
    {
        if (QK_UGC_SaveManager* clips = QK_UGC_SaveManager::getptr())
            clips->startEnumeration(0);
        // The shop's product list is reset here once the shop exists.
        return EGSState_ReturnSuccess;
    }
    // A missing adapter counts as idle and free of errors.
    const Adapter_Savegame::ErrorCode error = adapter ? adapter->m_lastLoadSaveError : Adapter_Savegame::Error_Ok;
    if (!m_firstLoadCalled && error == Adapter_Savegame::Error_Ok)
    {
        m_firstLoadCalled = 1;
        // Holds the answer to the request, not the outcome of the read, which the adapter's error
        // gives on a later pass.
        m_loadSucceed = messages ? messages->isStartedLoad(0) : 0;
        return EGSState_ReturnRunning;
    }
    if (error == Adapter_Savegame::Error_Ok && m_loadSucceed)
    {
        if (QK_SaveManager* saves = QK_SaveManager::getptr())
            saves->load();
    }
    else if (error == Adapter_Savegame::Error_IncorrectSavegameFormat && messages)
        messages->addMessage(Sav_CorruptedFile);
    // Set whatever the outcome, so a failed read does not hold up the boot.
    m_alreadyLoaded = 1;
    return EGSState_ReturnRunning;
}

} // namespace QAN
