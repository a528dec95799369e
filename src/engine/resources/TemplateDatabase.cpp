#include "engine/resources/TemplateDatabase.h"

#include "core/Log.h"
#include "core/archive/ArchiveMemory.h"
#include "core/file/File.h"
#include "core/file/FileServer.h"
#include "core/file/Path.h"
#include "core/serializer/CSerializerLoadInPlace.h"
#include "core/serializer/CSerializerObjectBinary.h"
#include "core/system/csAutoLock.h"
#include "engine/TemplateManager/TemplateObj.h"
#include "engine/file/FileManager.h"

#include <cstring>
#include <utility>

namespace QAN
{

namespace TemplateDatabaseReaders
{

Path cookedPathOf(const Path& path)
{
    // Without a file server (tools, tests) the data path is read as it is.
    const FileServer* server = FileServer::getptr();
    return server ? server->getCookedName(path, 1) : path;
}

// Reads the stream's class id, then the template's fields.
bool readFields(CSerializerObjectBinary& reader, TemplateObj& t)
{
    StringID classId;
    reader.Serialize(nullptr, classId);
    if (reader.hasError())
        return false;
    t.Serialize(&reader, CSerializerObject::Flags_Template);
    return !reader.hasError();
}

void writeFields(CSerializerObjectBinary& writer, TemplateObj& t)
{
    StringID classId(t.GetObjectClassCRC());
    writer.Serialize(nullptr, classId);
    t.Serialize(&writer, CSerializerObject::Flags_Template);
}

// Bytes of the load-in-place block the template needs on this host: the
// writer counts host sizes, while a file's own block word may hold the
// smaller sizes of 32-bit pointers.
bool hostBlockSize(TemplateObj& t, u32& size)
{
    ArchiveMemory out;
    CSerializerLoadInPlace counter;
    counter.Init(&out, 0);
    writeFields(counter, t);
    counter.close();
    size = counter.getBlockSize();
    return !counter.hasError();
}

// Places the template at the start of the block of a load-in-place stream
// and reads it there.
TemplateObj* readInPlace(const u8* data, u32 size, const TemplateDatabase::ClassInfo& info)
{
    ArchiveMemory in(data, size);
    CSerializerLoadInPlace reader;
    reader.Init(&in, 0);
    if (reader.hasError())
        return nullptr;
    void* memory = reader.m_allocator.m_memIndex == 0 ? reader.m_allocator.carve(info.size, info.alignment) : nullptr;
    if (!memory)
    {
        QAN_LOG_ERROR("TemplateDatabase: load-in-place block too small for the template");
        return nullptr;
    }
    TemplateObj* t = info.constructAt(memory);
    const bool ok = readFields(reader, *t);
    t->setLoadedInPlace();
    reader.close();
    if (!ok)
    {
        // The block is the template's own memory.
        t->~TemplateObj();
        CSerializerLoadInPlace::freeBlock(memory);
        return nullptr;
    }
    return t;
}

} // namespace TemplateDatabaseReaders

TemplateDatabase::TemplateDatabase() : m_modeBinary(0), m_modeLIP(0) {}

TemplateDatabase::~TemplateDatabase()
{
    cleanUnusedTemplates(1);
    clear();
}

bool TemplateDatabase::hasTemplateFile(const Path& path)
{
    constexpr u32 outside = Path::FLAG_NO_DATA_ROOT | Path::FLAG_RELATIVE_INVALID | Path::FLAG_TEXT_TOO_LONG |
                            Path::FLAG_BASENAME_TOO_LONG | Path::FLAG_KEEP_SLASHES;
    if (path.isEmpty() || (path.getFlags() & outside) != 0)
        return false;
    char text[Path::BufferSize];
    path.toBuffer(text);
    // A rooted or drive-qualified text would leave the data roots.
    if (text[0] == '/' || std::strchr(text, ':') != nullptr)
        return false;
    FileManager* files = FileManager::getptr();
    return files && files->fileExists(TemplateDatabaseReaders::cookedPathOf(path));
}

bool TemplateDatabase::readCookedFile(const Path& cookedPath, vector<u8>& out)
{
    out.clear();
    FileManager* files = FileManager::getptr();
    File* file = files ? files->openFile(cookedPath, 2) : nullptr;
    if (!file)
        return false;
    const u64 length = file->getLength();
    bool ok = length > 0 && length <= 0xFFFFFFFFull;
    if (ok)
    {
        out.resize(u32(length));
        u32 count = 0;
        ok = file->read(out.data(), u32(length), &count) && count == length;
    }
    files->closeFile(file);
    if (!ok)
    {
        QAN_LOG_ERROR("TemplateDatabase: template file '%s' could not be read whole", cookedPath.toString8().cStr());
        out.clear();
    }
    return ok;
}

void TemplateDatabase::destroyTemplate(TemplateObj* t)
{
    if (!t)
        return;
    if (t->isLoadedInPlace())
    {
        // The template heads its block; its members in the block are not
        // freed one by one.
        void* block = dynamic_cast<void*>(t);
        t->~TemplateObj();
        CSerializerLoadInPlace::freeBlock(block);
        return;
    }
    deleteCategory(t);
}

TemplateObj* TemplateDatabase::readTemplateLoadInPlace(const u8* data, u32 size, const ClassInfo& info)
{
    // First read member by member (size words skipped) to learn what the
    // block must hold here, then read the file's bytes in place.
    TemplateObj* probe = info.createOnHeap();
    if (!probe)
        return nullptr;
    u32 blockSize = 0;
    bool ok;
    {
        ArchiveMemory in(data, size);
        CSerializerObjectBinary reader;
        reader.m_properties |= CSerializerObject::Property_ObjectSizeWord;
        reader.Init(&in, 0);
        u32 fileBlockSize = 0;
        reader.Serialize(nullptr, fileBlockSize);
        ok = !reader.hasError() && TemplateDatabaseReaders::readFields(reader, *probe) &&
             TemplateDatabaseReaders::hostBlockSize(*probe, blockSize);
    }
    deleteCategory(probe);
    if (!ok || size < 8)
        return nullptr;
    vector<u8> bytes;
    bytes.resize(size);
    std::memcpy(bytes.data(), data, size);
    // The block word follows the data version.
    bytes[4] = u8(blockSize >> 24);
    bytes[5] = u8(blockSize >> 16);
    bytes[6] = u8(blockSize >> 8);
    bytes[7] = u8(blockSize);
    return TemplateDatabaseReaders::readInPlace(bytes.data(), bytes.size(), info);
}

namespace
{

// The member-by-member form, with or without the binary property (without
// it the editable sections travel and the computed ones do not).
bool writeMemberByMember(TemplateObj& t, bool editable, vector<u8>& out)
{
    out.clear();
    ArchiveMemory archive;
    CSerializerObjectBinary writer;
    if (editable)
        writer.m_properties &= ~CSerializerObject::Property_Binary;
    writer.Init(&archive, 0);
    TemplateDatabaseReaders::writeFields(writer, t);
    if (writer.hasError())
        return false;
    out.resize(archive.getSize());
    if (archive.getSize() > 0)
        std::memcpy(out.data(), archive.getData(), archive.getSize());
    return true;
}

TemplateObj* readMemberByMember(const u8* data, u32 size, const TemplateDatabase::ClassInfo& info, bool editable)
{
    TemplateObj* t = info.createOnHeap();
    if (!t)
        return nullptr;
    ArchiveMemory in(data, size);
    CSerializerObjectBinary reader;
    if (editable)
        reader.m_properties &= ~CSerializerObject::Property_Binary;
    reader.Init(&in, 0);
    if (!TemplateDatabaseReaders::readFields(reader, *t))
    {
        deleteCategory(t);
        return nullptr;
    }
    return t;
}

} // namespace

bool TemplateDatabase::writeTemplate(TemplateObj& t, bool loadInPlace, vector<u8>& out)
{
    if (!loadInPlace)
        return writeMemberByMember(t, false, out);
    out.clear();
    ArchiveMemory archive;
    CSerializerLoadInPlace writer;
    writer.Init(&archive, 0);
    TemplateDatabaseReaders::writeFields(writer, t);
    writer.close();
    if (writer.hasError())
        return false;
    out.resize(archive.getSize());
    if (archive.getSize() > 0)
        std::memcpy(out.data(), archive.getData(), archive.getSize());
    return true;
}

bool TemplateDatabase::writeTemplateEditable(TemplateObj& t, vector<u8>& out)
{
    return writeMemberByMember(t, true, out);
}

TemplateObj* TemplateDatabase::readTemplateEditable(const u8* data, u32 size, const ClassInfo& info)
{
    return readMemberByMember(data, size, info, true);
}

TemplateObj* TemplateDatabase::readTemplateBinary(const u8* data, u32 size, const ClassInfo& info)
{
    return readMemberByMember(data, size, info, false);
}

TemplateObj* TemplateDatabase::loadTemplateFile(const Path& path, const ClassInfo& info, Reader reader)
{
    vector<u8> bytes;
    if (!readCookedFile(TemplateDatabaseReaders::cookedPathOf(path), bytes))
        return nullptr;
    TemplateObj* t = reader(bytes.data(), bytes.size(), info);
    if (!t)
        QAN_LOG_ERROR("TemplateDatabase: template '%s' is damaged", path.toString8().cStr());
    return t;
}

TemplateObj* TemplateDatabase::loadTemplateBinaryLoadInPlace(const Path& path, const ClassInfo& info)
{
    return loadTemplateFile(path, info, &readTemplateLoadInPlace);
}

TemplateObj* TemplateDatabase::loadTemplateBinaryNoLoadInPlace(const Path& path, const ClassInfo& info)
{
    return loadTemplateFile(path, info, &readTemplateBinary);
}

TemplateObj* TemplateDatabase::loadTemplateNoBinaryLoadInPlace(const ClassInfo& info)
{
    TemplateObj* source = info.createOnHeap();
    if (!source)
        return nullptr;
    ArchiveMemory out;
    {
        CSerializerLoadInPlace writer;
        writer.Init(&out, 0);
        TemplateDatabaseReaders::writeFields(writer, *source);
        writer.close();
    }
    deleteCategory(source);
    return TemplateDatabaseReaders::readInPlace(out.getData(), out.getSize(), info);
}

TemplateObj* TemplateDatabase::loadTemplate(const Path& path, const ClassInfo& info)
{
    TemplateObj* t = nullptr;
    if (m_modeBinary && m_modeLIP)
        t = loadTemplateBinaryLoadInPlace(path, info);
    else if (m_modeBinary)
        t = loadTemplateBinaryNoLoadInPlace(path, info);
    else if (m_modeLIP)
        t = loadTemplateNoBinaryLoadInPlace(info);
    if (!t)
        return nullptr;
    t->setFile(path);
    csAutoLock lock(m_templatesCs);
    TemplateObj*& slot = m_templates[path.getStringID()];
    // Only a caller outside requestTemplate can meet an entry here.
    if (slot && slot != t)
    {
        slot->onTemplateDelete(0);
        destroyTemplate(slot);
    }
    slot = t;
    return t;
}

void TemplateDatabase::postLoadTemplate(TemplateObj* t)
{
    if (!t)
        return;
    t->m_prefetched = false;
    if (!t->onTemplateLoaded(0))
    {
        // A broken template is never handed out; it stays in the map so the
        // file is not read again on every request.
        t->setHasError(true);
        QAN_LOG_ERROR("Errors in template:\n%s", t->getFile().toString8().cStr());
    }
}

TemplateObj* TemplateDatabase::requestTemplate(const Path& path, const ClassInfo& info, ObjectRef)
{
    csAutoLock lock(m_templatesCs);
    TemplateObj* t = nullptr;
    auto found = m_templates.find(path.getStringID());
    if (found != m_templates.end())
    {
        t = found->second;
    }
    else
    {
        t = loadTemplate(path, info);
        if (t && !t->hasError())
            postLoadTemplate(t);
    }
    // Only a template that is handed out counts a use: one of an unrelated
    // class, or of a base of the class asked for, is refused untouched.
    if (!t || t->hasError() || !t->IsClassCRC(info.crc))
        return nullptr;
    ++t->m_refCount;
    return t;
}

void TemplateDatabase::releaseTemplate(const Path& path, ObjectRef)
{
    csAutoLock lock(m_templatesCs);
    auto found = m_templates.find(path.getStringID());
    if (found == m_templates.end())
        return;
    TemplateObj* t = found->second;
    if (t->m_refCount > 1)
    {
        --t->m_refCount;
        return;
    }
    if (m_delayDelete)
    {
        m_unusedTemplates.push_back(found->first);
        t->m_refCount = 0;
        m_unusedTemplatesCleanDelay = CLEAN_DELAY_FRAMES;
        return;
    }
    t->onTemplateDelete(0);
    destroyTemplate(t);
    m_templates.erase(found);
}

u32 TemplateDatabase::cleanUnusedTemplates(int force)
{
    csAutoLock lock(m_templatesCs);
    if (force)
    {
        m_unusedTemplatesCleanDelay = 0;
    }
    else if (m_unusedTemplatesCleanDelay != 0)
    {
        --m_unusedTemplatesCleanDelay;
        return 0;
    }
    u32 deleted = 0;
    // A template may release the templates it holds while it is deleted
    // (a frieze configuration its game materials): those join a fresh list
    // and wait for a later clean.
    vector<StringID> unused;
    unused.swap(m_unusedTemplates);
    for (const StringID& id : unused)
    {
        auto found = m_templates.find(id);
        // A template requested again meanwhile has users and stays.
        if (found == m_templates.end() || found->second->m_refCount != 0)
            continue;
        found->second->onTemplateDelete(0);
        destroyTemplate(found->second);
        m_templates.erase(found);
        ++deleted;
    }
    return deleted;
}

void TemplateDatabase::clear()
{
    csAutoLock lock(m_templatesCs);
    // Taken out of the map first: a template that releases the templates it
    // holds while it is deleted finds none left to release. All are told
    // before any is destroyed, so the ones it holds are still there to be
    // named.
    auto templates = std::move(m_templates);
    m_templates.clear();
    m_unusedTemplates.clear();
    // Releases each template's resource container too, which would otherwise
    // outlive it.
    for (auto& entry : templates)
        entry.second->onTemplateDelete(0);
    for (auto& entry : templates)
        destroyTemplate(entry.second);
}

TemplateObj* TemplateDatabase::findTemplate(const Path& path)
{
    csAutoLock lock(m_templatesCs);
    auto found = m_templates.find(path.getStringID());
    return found == m_templates.end() ? nullptr : found->second;
}

u32 TemplateDatabase::getTemplateCount()
{
    csAutoLock lock(m_templatesCs);
    return m_templates.size();
}

u32 TemplateDatabase::getUnusedCount()
{
    csAutoLock lock(m_templatesCs);
    return m_unusedTemplates.size();
}

} // namespace QAN
