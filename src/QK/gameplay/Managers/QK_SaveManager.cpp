/*
 * Packs the registered objects into one save buffer for the save adapter and unpacks it again.
 * Objects register first, then prepareSave closes the list and tells the adapter the space to
 * provide. save builds the whole buffer, checks it and only then starts the write. load checks
 * what the adapter has read and passes it to loadRecords, which finds each object by id, so the
 * order of the records does not matter there.
 */
#include "QK/gameplay/Managers/QK_SaveManager.h"

#include "core/Endian.h"
#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/misc/CRC.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/singleton/Singletons.h"

#include <cstdio>

namespace QAN
{

QK_SaveManager* QK_SaveManager::s_instance = nullptr;

namespace
{

// Null when either the singletons or the adapter is absent; save and load both answer that with
// Result_SaveSystemUnavailable.
Adapter_Savegame* saveAdapter()
{
    Singletons* singletons = Singletons::get();
    return singletons ? singletons->m_Adapter_Savegame : nullptr;
}

} // namespace

QK_SaveManager::QK_SaveManager() : EventBroadcaster(String8("QK_SaveManager")) {}

void QK_SaveManager::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_SaveManager();
}

void QK_SaveManager::destroy()
{
    deleteCategory(s_instance);
    s_instance = nullptr;
}

bool QK_SaveManager::registerSavableObject(u32 id, ISavable* object)
{
    if (m_isSaveAdapterInitPrepared || !object)
        return false;
    // Ids must be unique because loading takes the first match for an id: a second object under
    // the same one would never get its record.
    for (const SavableObject& entry : m_savableObjectList)
        if (entry.m_id == id || entry.m_instance == object)
            return false;
    SavableObject entry;
    entry.m_id = id;
    entry.m_instance = object;
    m_savableObjectList.push_back(entry);
    // The 8 is the record's id and length, 4 bytes each: objects asking for 100 and 20 bytes bring
    // the total to 136. The object is asked only here, so a later change of its answer is not
    // counted.
    m_requiredSpace += object->getRequiredSpace() + 8;
    return true;
}

const QK_SaveManager::SavableObject* QK_SaveManager::findRegisteredSavableObjectById(u32 id) const
{
    for (const SavableObject& entry : m_savableObjectList)
        if (entry.m_id == id)
            return &entry;
    return nullptr;
}

void QK_SaveManager::getSaveFileName(String8& name, int slot)
{
    if (slot == -1)
    {
        name = String8("QKSave");
        return;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "QKSave_%d", slot);
    name = String8(text);
}

void QK_SaveManager::prepareSave()
{
    String8 name;
    getSaveFileName(name, -1);
    u32 sizes[1] = {getMaxSaveSize(0)};
    if (Adapter_Savegame* saves = Singletons::get()->m_Adapter_Savegame)
        saves->prepareInit(sizes, 1, 0, name, String8(PRODUCT_TAG));
    // Closes registration even when there was no adapter to prepare.
    m_isSaveAdapterInitPrepared = 1;
}

u32 QK_SaveManager::computeSaveDataCRC(const ArchiveMemory* archive)
{
    return archive ? CRC::compute32(archive->getData(), int(archive->getSize())) : 0u;
}

bool QK_SaveManager::buildSaveData(ArchiveMemory& out, int& allSaved) const
{
    out.setReading(false);
    out.rewindForWriting();
    out.reserve(m_requiredSpace);
    allSaved = 1;
    for (const SavableObject& entry : m_savableObjectList)
    {
        ArchiveMemory record(false);
        // The right side runs for every object, also after one has failed, and a single 0 keeps
        // the result at 0.
        allSaved &= entry.m_instance->onSaving(&record) == 1 && !record.hasError() ? 1 : 0;
        u32 id = entry.m_id;
        out.serialize(id);
        record.serialize(out);
    }
    return !out.hasError();
}

int QK_SaveManager::save()
{
    Adapter_Savegame* saves = saveAdapter();
    if (!saves || !saves->IsSaveProcessEnable())
        return Result_SaveSystemUnavailable;
    ArchiveMemory data(false);
    int allSaved = 0;
    // A record an object could not write would replace its good one: the
    // previous save stays until every object writes a whole record.
    if (!buildSaveData(data, allSaved) || !allSaved)
    {
        QAN_LOG_WARNING("save: an object could not write its record; the previous save is kept");
        return Result_Damaged;
    }
    // The built size counts here, not the space reserved from the objects' hints: 65536 bytes
    // still fit, 65537 do not.
    if (data.getSize() > getMaxSaveSize(0))
    {
        QAN_LOG_WARNING("save: %u bytes do not fit the %u the save holds; the previous save is kept",
                        unsigned(data.getSize()), unsigned(getMaxSaveSize(0)));
        return Result_Damaged;
    }
    saves->m_dataCRC = computeSaveDataCRC(&data);
    String8 name;
    getSaveFileName(name, -1);
    return saves->startSave(0, 0, name, String8(PRODUCT_TAG), data.getData(), data.getSize(), 0);
}

int QK_SaveManager::load()
{
    Adapter_Savegame* saves = saveAdapter();
    if (!saves || !saves->IsSaveProcessEnable())
        return Result_SaveSystemUnavailable;
    // Asked before the error code, so an empty save gives Result_NoSaveData whatever
    // m_lastLoadSaveError holds.
    if (saves->getLastLoadedDataIsEmpty(0))
        return Result_NoSaveData;
    if (saves->m_lastLoadSaveError != Adapter_Savegame::Error_Ok)
        return saves->m_lastLoadSaveError;
    const std::vector<u8>& data = saves->m_currentSavegame;
    if (data.empty())
        return Result_NoSaveData;
    if (!(saves->m_loadedDisplayName == String8(PRODUCT_TAG)))
    {
        QAN_LOG_WARNING("save: the save belongs to '%s', not to this game", saves->m_loadedDisplayName.cStr());
        return Result_Damaged;
    }
    // Covers the whole buffer before a record is handed out, so a mismatch leaves every registered
    // object as it was.
    if (CRC::compute32(data.data(), int(data.size())) != saves->m_loadedDataCRC)
    {
        QAN_LOG_WARNING("save: the data does not match its check value");
        return Result_Damaged;
    }
    return loadRecords(data.data(), u32(data.size()));
}

int QK_SaveManager::loadRecords(const u8* data, u32 size)
{
    // Record ends in 64 bits: a length near 2^32 cannot wrap past the check.
    u64 position = 0;
    int allLoaded = 1;
    while (position < size)
    {
        if (size - position < 8)
        {
            QAN_LOG_WARNING("save: %u stray bytes after the last record", unsigned(size - position));
            return Result_Damaged;
        }
        const u32 id = Endian::loadBig32(data + position);
        const u32 length = Endian::loadBig32(data + position + 4);
        // In 20 bytes of data, a first record of length 4 ends at 12. The next header fills the
        // last 8 bytes, so its length must be 0; a length of 1 would end at 21 and is refused.
        const u64 end = position + 8 + length;
        if (end > size)
        {
            QAN_LOG_WARNING("save: record 0x%08X claims %u bytes past the data", unsigned(id), unsigned(length));
            return Result_Damaged;
        }
        if (const SavableObject* entry = findRegisteredSavableObjectById(id))
        {
            // The object sees its own payload and nothing more.
            ArchiveMemory record(data + position + 8, length);
            if (entry->m_instance->onLoading(&record) != 1 || record.hasError())
            {
                QAN_LOG_WARNING("save: record 0x%08X was refused", unsigned(id));
                allLoaded = 0;
            }
        }
        // Moves on by the stored length, not by what the object read, so an unknown id is stepped
        // over and a refused record does not shift the next one.
        position = end;
    }
    return allLoaded ? Result_Ok : Result_Damaged;
}

} // namespace QAN
