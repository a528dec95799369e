/*
 * Gives back the template requests one client recorded, one release per path, so a path recorded
 * twice is released twice; destruction does the same as an explicit free.
 */
#include "engine/TemplateManager/TemplateClientHandler.h"

#include "engine/resources/TemplateDatabase.h"

namespace QAN
{

TemplateClientHandler::~TemplateClientHandler()
{
    freeUsedTemplates();
}

void TemplateClientHandler::addUsedTemplate(const Path& path)
{
    m_usedTemplates.push_back(path);
}

void TemplateClientHandler::freeUsedTemplates()
{
    if (TemplateDatabase* database = TemplateDatabase::getptr())
        for (const Path& path : m_usedTemplates)
            database->releaseTemplate(path, ObjectRef());
    m_usedTemplates.clear();
}

} // namespace QAN
