#pragma once

#include "core/object/ObjectRef.h"
#include "engine/TemplateManager/TemplateClientHandler.h"
#include "engine/resources/PrefetchFactory.h"
#include "engine/resources/TemplateDatabase.h"

namespace QAN
{

// Prefetch of a template file: the template of class T is requested and
// stays referenced, recorded in the client handler of the parameters, until
// that handler releases its templates. Only a template that came back is
// recorded: a release for one that did not would take a use from another
// client of the same path.
template <typename T>
bool PrefetchTemplate(const Path& path, PrefetchFactory::Params& params)
{
    TemplateDatabase* database = TemplateDatabase::getptr();
    if (!database || !database->requestTemplate<T>(path, ObjectRef()))
        return false;
    if (params.hdl)
        params.hdl->addUsedTemplate(path);
    else
        database->releaseTemplate(path, ObjectRef());
    return true;
}

// The prefetch of actor files ("tpl").
bool PrefetchAct(const Path& path, PrefetchFactory::Params& params);

} // namespace QAN
