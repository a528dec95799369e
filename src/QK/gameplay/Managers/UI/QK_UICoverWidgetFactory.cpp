#include "QK/gameplay/Managers/UI/QK_UICoverWidgetFactory.h"

#include "QK/gameplay/components/UI/QK_UIWidgetGroup.h"
#include "core/archive/ArchiveMemory.h"
#include "core/memory/Memory.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "engine/actors/Actor.h"

#include <cctype>
#include <string>

namespace QAN
{

QK_UICoverWidgetFactory* QK_UICoverWidgetFactory::s_instance = nullptr;

QK_UICoverWidgetFactory::~QK_UICoverWidgetFactory()
{
    clear();
}

void QK_UICoverWidgetFactory::create()
{
    if (!s_instance)
        s_instance = new (MemoryId::mId_Singleton) QK_UICoverWidgetFactory();
}

void QK_UICoverWidgetFactory::destroy()
{
    if (s_instance)
        deleteCategory(s_instance);
    s_instance = nullptr;
}

void QK_UICoverWidgetFactory::init()
{
    if (m_initialized)
        return;
    m_initialized = 1;
    m_readyCoversCount = 0;
}

void QK_UICoverWidgetFactory::update(f32 /*dt*/)
{
}

StringID QK_UICoverWidgetFactory::elementKey(const Path& path)
{
    std::string lower(path.toString8().cStr());
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return StringID(lower.c_str());
}

ArchiveMemory* QK_UICoverWidgetFactory::getElementArchive(const Path& path) const
{
    auto found = m_elementArchives.find(elementKey(path));
    return found == m_elementArchives.end() ? nullptr : found->second.m_archive;
}

void QK_UICoverWidgetFactory::addElementsArchives(const QK_UIWidgetGroup* widget)
{
    if (!widget || widget->m_spawnedElements.size() != widget->m_elementsList.size())
        return;
    for (u32 i = 0; i < widget->m_elementsList.size(); ++i)
    {
        const StringID key = elementKey(widget->m_elementsList[i].m_elementPath);
        Actor* element = widget->m_spawnedElements[i].m_UIElementActor;
        if (!element || m_elementArchives.find(key) != m_elementArchives.end())
            continue;
        ArchiveMemory* archive = new (MemoryId::mId_Gameplay) ArchiveMemory(false);
        {
            CSerializerObjectBinary writer;
            writer.Init(archive, 0);
            element->Serialize(&writer, CSerializerObject::Flags_ArchiveCopy);
        }
        archive->rewindForReading();
        m_elementArchives[key] = QK_ElementArchive{archive, element};
        addElementsArchives(element->GetComponent<QK_UIWidgetGroup>());
    }
}

void QK_UICoverWidgetFactory::clear()
{
    for (auto it = m_elementArchives.begin(); it != m_elementArchives.end(); ++it)
        if (it->second.m_archive)
            deleteCategory(it->second.m_archive);
    m_elementArchives.clear();
    m_initialized = 0;
    m_readyCoversCount = 0;
}

} // namespace QAN
