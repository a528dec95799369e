/*
 * Copying goes through set(), which allocates a Path for the first non-empty value and assigns
 * into it afterwards; a null m_path reads as Path::EmptyPath, also after a failed allocation.
 */
#include "core/file/DynPath.h"

#include "core/Log.h"
#include "core/file/Path.h"
#include "core/memory/Memory.h"

namespace QAN
{

DynPath::DynPath(const DynPath& other) { set(other.get()); }

DynPath& DynPath::operator=(const DynPath& other)
{
    set(other.get());
    return *this;
}

DynPath::~DynPath() { release(); }

void DynPath::release()
{
    if (m_inBlock)
    {
        if (m_path)
            m_path->~Path();
    }
    else
        deleteCategory(m_path);
    m_path = nullptr;
    m_inBlock = false;
}

void DynPath::setInBlock(Path* p)
{
    release();
    m_path = p;
    m_inBlock = p != nullptr;
}

const Path& DynPath::get() const { return m_path ? *m_path : Path::EmptyPath; }

void DynPath::set(const Path& p)
{
    if (p.isEmpty())
    {
        release();
        return;
    }
    if (m_path)
    {
        // On self-assignment p is the held path itself, so nothing is copied. A path in a block is
        // also assigned in place, leaving m_inBlock unchanged.
        if (m_path != &p)
            *m_path = p;
        return;
    }
    m_path = new (MemoryId::mId_FileSystem) Path(p);
    if (!m_path)
        QAN_LOG_ERROR("no memory for a held path");
}

} // namespace QAN
