#include "QK/gameplay/Managers/QK_SaveManager.h"

#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/Adapter_Savegame.h"
#include "engine/singleton/Singletons.h"

#include <cstdio>

namespace QAN
{

QK_SaveManager* QK_SaveManager::s_instance = nullptr;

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
    for (const SavableObject& entry : m_savableObjectList)
        if (entry.m_id == id || entry.m_instance == object)
            return false;
    SavableObject entry;
    entry.m_id = id;
    entry.m_instance = object;
    m_savableObjectList.push_back(entry);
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
    m_isSaveAdapterInitPrepared = 1;
}

} // namespace QAN
