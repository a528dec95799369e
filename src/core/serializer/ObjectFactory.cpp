/*
 * Builds objects from a class CRC by looking up a creation record. addClassInfo fills a factory's
 * table, GetClassInfo searches it, and the two raw creators call the record's function for the
 * heap or for given memory. The typed templates in the header wrap these creators and hand an
 * object of the wrong class to the matching mismatch method. Listed factories also enter a shared
 * list when constructed and leave it when destroyed.
 */
#include "core/serializer/ObjectFactory.h"

#include "core/Log.h"

namespace QAN
{

namespace
{
// Each new factory is listed by name, so the list lives in storage that is
// built on first use and never destroyed: factories of any static lifetime
// may be created and destroyed in any order around it.
alignas(vector<ObjectFactory*>) unsigned char s_factoryListStorage[sizeof(vector<ObjectFactory*>)];
} // namespace

vector<ObjectFactory*>& ObjectFactory::getFactoryList()
{
    static vector<ObjectFactory*>* list = ::new (static_cast<void*>(s_factoryListStorage)) vector<ObjectFactory*>();
    return *list;
}

ObjectFactory& ObjectFactory::getGlobalFactory()
{
    static ObjectFactory global("globalFactory", Unlisted{});
    return global;
}

ObjectFactory::ObjectFactory(const char* name) : m_name(name)
{
    addToFactoryList(this);
}

ObjectFactory::ObjectFactory(const char* name, Unlisted) : m_name(name), m_unlisted(true)
{
}

ObjectFactory::~ObjectFactory()
{
    removeFromFactoryList(this);
}

void ObjectFactory::addToFactoryList(ObjectFactory* factory)
{
    if (!factory || factory->m_unlisted)
        return;
    vector<ObjectFactory*>& list = getFactoryList();
    for (ObjectFactory* listed : list)
    {
        // The first factory of a name keeps its place; a later one still works but is not found
        // through the list.
        if (listed->m_name.equals(factory->m_name, false))
            return;
    }
    list.push_back(factory);
}

void ObjectFactory::removeFromFactoryList(ObjectFactory* factory)
{
    if (!factory || factory->m_unlisted)
        return;
    vector<ObjectFactory*>& list = getFactoryList();
    // A factory that was refused for its name is not in the list, so the search fails and nothing
    // is removed.
    const s32 index = list.find(factory);
    if (index >= 0)
        list.removeAt(u32(index));
}

void ObjectFactory::addClassInfo(const ClassInfo& info)
{
    if (m_registrationsClosed)
    {
        QAN_LOG_ERROR("ObjectFactory %s: class 0x%08X registered after start-up, refused", m_name.cStr(), info.m_crc);
        return;
    }
    // The index is taken before the push: with three records stored, the new one gets index 3.
    // Writing through the map redirects a repeated CRC to the new record.
    m_mapping[StringID(info.m_crc)] = m_objectsRegistered.size();
    m_objectsRegistered.push_back(info);
}

const ObjectFactory::ClassInfo* ObjectFactory::GetClassInfo(u32 crc) const
{
    const auto it = m_mapping.find(StringID(crc));
    if (it == m_mapping.end())
        return nullptr;
    return &m_objectsRegistered[it->second];
}

IRTTIObject* ObjectFactory::createRaw(u32 crc) const
{
    const ClassInfo* info = GetClassInfo(crc);
    return info ? info->CreateObject() : nullptr;
}

IRTTIObject* ObjectFactory::createInPlaceRaw(u32 crc, void* memory) const
{
    const ClassInfo* info = GetClassInfo(crc);
    if (!info || !memory)
        return nullptr;
    // Checked before the constructor runs, so a refused address leaves nothing to destroy.
    QAN_CHECK_RETURN(reinterpret_cast<uPtr>(memory) % info->m_alignment == 0, nullptr,
                     "ObjectFactory %s: memory for class 0x%08X not aligned to %u", m_name.cStr(), crc,
                     info->m_alignment);
    return info->CreateObjectPlacementNew(memory);
}

void ObjectFactory::destroyMismatch(IRTTIObject* object, u32 crc)
{
    QAN_LOG_ERROR("ObjectFactory: class 0x%08X is not of the requested type", crc);
    // Pairs with the category new used by createOnHeap.
    deleteCategory(object);
}

void ObjectFactory::destroyInPlaceMismatch(IRTTIObject* object, u32 crc)
{
    QAN_LOG_ERROR("ObjectFactory: class 0x%08X is not of the requested type", crc);
    // Only the destructor runs, since the memory belongs to the caller.
    object->~IRTTIObject();
}

} // namespace QAN
