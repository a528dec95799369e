#pragma once

#include "core/container/vector.h"
#include "core/file/Path.h"

namespace QAN
{

// The templates one client requested, released together when it is done.
class TemplateClientHandler
{
public:
    TemplateClientHandler() = default;
    // Releases what is still recorded.
    ~TemplateClientHandler();
    TemplateClientHandler(const TemplateClientHandler&) = delete;
    TemplateClientHandler& operator=(const TemplateClientHandler&) = delete;

    void addUsedTemplate(const Path& path);
    // One release per recorded path (when the database exists), then the
    // list is emptied.
    void freeUsedTemplates();
    const vector<Path>& getUsedTemplates() const { return m_usedTemplates; }

private:
    vector<Path> m_usedTemplates;
};

} // namespace QAN
