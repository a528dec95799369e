/*
 * Supplies the shared base behaviour of the save system: permission flags, size requirements and
 * fallback answers for platforms that override nothing. Saving and loading answer
 * Error_NoImplemented here, while enumeration and update only report whether saving is allowed.
 * That permission needs init to have run, the enable flag to be set and the configuration not to
 * forbid it.
 */
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"

#include "engine/singleton/Singletons.h"
#include "engine/singleton/XMLConfig.h"

#include <cstdlib>

namespace QAN
{

Adapter_Savegame::~Adapter_Savegame()
{
    // The buffers go back through std::free, so a queued request must hold memory from malloc or a
    // null pointer.
    for (sNextSaveInformation& next : m_nextSaveInformation)
        std::free(next.m_data);
}

int Adapter_Savegame::init()
{
    m_nextSaveInformation.resize(1);
    m_initialized = 1;
    return 1;
}

Adapter_Savegame::ErrorCode Adapter_Savegame::startSavegameEnumerationUpdate(u32)
{
    return canUseSaveSystem() ? Error_Ok : Error_LoadOrSaveForbiddenForPlayer;
}

Adapter_Savegame::ErrorCode Adapter_Savegame::startSavegameEnumerationUpdateOnEveryDevice(u32 player)
{
    return startSavegameEnumerationUpdate(player);
}

Adapter_Savegame::ErrorCode Adapter_Savegame::startSave(u32, u32, const String8&, const String8&, const void*, u32,
                                                        int)
{
    return Error_NoImplemented;
}

Adapter_Savegame::ErrorCode Adapter_Savegame::startLoad(u32, u32, const String8&, u32, u32)
{
    return Error_NoImplemented;
}

int Adapter_Savegame::getEnumeratedContent(u32, u32, String8& displayName, String8&, int& empty)
{
    displayName = "empty";
    empty = 1;
    return 1;
}

int Adapter_Savegame::update() { return canUseSaveSystem(); }

void Adapter_Savegame::prepareInit(u32* maxDataSize, u32 minSlots, u32 codeCRC, const String8&, const String8&)
{
    // The header is stored with the data: a size of 1000 with the base header of 160 requires 1160
    // bytes, and a null size requires 160.
    m_chooseDevice_MinFreeSize[0] = (maxDataSize ? *maxDataSize : 0) + getHeaderSize();
    m_minSlotsRequired = minSlots;
    m_codeCRC = codeCRC;
}

// The largest u32, so the base class never reports a lack of space.
u32 Adapter_Savegame::getFreeSpace(const char*) const { return ~0u; }

bool Adapter_Savegame::hasFreeSpace(u32 sizeIndex, const char* path) const
{
    // The index is tested first because only one size entry exists.
    return sizeIndex == 0 && getFreeSpace(path) >= m_chooseDevice_MinFreeSize[0];
}

int Adapter_Savegame::canUseSaveSystem() const
{
    const XMLConfig* config = Singletons::get()->m_Config;
    // A missing configuration counts as permission.
    const bool frameworkAllows = !config || config->m_enableSave != 0;
    return m_canSaveLoad && frameworkAllows && m_initialized ? 1 : 0;
}

void Adapter_Savegame::enableSaveSystem()
{
    // The callback runs before the flag changes, so canUseSaveSystem still gives the old answer
    // inside it.
    if (m_enableStatutCallback)
        m_enableStatutCallback(1);
    m_canSaveLoad = 1;
}

void Adapter_Savegame::disableSaveSystem()
{
    if (m_enableStatutCallback)
        m_enableStatutCallback(0);
    m_canSaveLoad = 0;
}

void Adapter_Savegame::DoNotUseSaveSystem(int definitively)
{
    disableSaveSystem();
    if (definitively)
        m_disableSystemDefinitively = 1;
}

void Adapter_Savegame::setDeviceChosenFlags(int chosen, int chosenAsNone)
{
    m_storageDeviceIsChosen = chosen;
    m_storageDeviceIsChosenAsNone = chosenAsNone;
}

} // namespace QAN
