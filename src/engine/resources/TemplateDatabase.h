#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/container/map.h"
#include "core/container/vector.h"
#include "core/object/ObjectRef.h"
#include "core/strings/StringID.h"
#include "core/memory/Memory.h"
#include "core/system/OSMutex.h"

#include <new>

namespace QAN
{

class Path;
class TemplateObj;

// The shared data templates, one per template file, keyed by the id of the
// file's path. Users are counted; a template whose last user let go waits
// ten frames on the unused list before it is deleted, so a template that a
// scene change releases and requests again is not reloaded.
//
// Requests come from the main thread and the loading threads: one recursive
// lock covers a whole request, the file read and onTemplateLoaded included
// (which may take the resource manager's locks: this lock comes first).
class TemplateDatabase : public TemplateSingleton<TemplateDatabase>
{
public:
    // Calls of cleanUnusedTemplates(0) a released template survives.
    static constexpr u32 CLEAN_DELAY_FRAMES = 10;

    // What the readers need of a template class without seeing it: its
    // identity, a heap instance and an instance placed in a block.
    struct ClassInfo
    {
        u32 crc;
        bool (*isClassCRCStatic)(u32 crc);
        u32 size;
        u32 alignment;
        TemplateObj* (*createOnHeap)();
        TemplateObj* (*constructAt)(void* memory);
    };
    template <typename T>
    static const ClassInfo& classInfoOf()
    {
        static const ClassInfo s_info = {
            T::GetClassCRCStatic(), &T::IsClassCRCStatic, u32(sizeof(T)), u32(alignof(T)),
            []() -> TemplateObj* { return new (MemoryId::mId_GameplayTemplate) T(); },
            [](void* memory) -> TemplateObj* { return ::new (memory) T(); }};
        return s_info;
    }

    TemplateDatabase();
    // Deletes the released templates, then every other one.
    ~TemplateDatabase() override;

    void enableModeBinary() { m_modeBinary = 1; }
    void enableModeLIP() { m_modeLIP = 1; }
    bool isModeBinary() const { return m_modeBinary != 0; }
    bool isModeLIP() const { return m_modeLIP != 0; }

    // The shared template of class T for the path, loaded on first request,
    // with one more user; null when it cannot be had (no file, damaged,
    // unusable, or not a T). The requester is not used.
    template <typename T>
    const T* requestTemplate(const Path& path, ObjectRef requester = ObjectRef())
    {
        return static_cast<const T*>(requestTemplate(path, classInfoOf<T>(), requester));
    }
    TemplateObj* requestTemplate(const Path& path, const ClassInfo& info, ObjectRef requester = ObjectRef());

    // A new template of the class read from the path's cooked file by the
    // reader the modes pick, and stored in the map; null when none is read.
    template <typename T>
    T* loadTemplate(const Path& path)
    {
        return static_cast<T*>(loadTemplate(path, classInfoOf<T>()));
    }
    TemplateObj* loadTemplate(const Path& path, const ClassInfo& info);
    // Whole cooked file in load-in-place form, placed in one block.
    TemplateObj* loadTemplateBinaryLoadInPlace(const Path& path, const ClassInfo& info);
    // Whole cooked file in member-by-member form.
    TemplateObj* loadTemplateBinaryNoLoadInPlace(const Path& path, const ClassInfo& info);
    // No file: a default template laid out in place.
    TemplateObj* loadTemplateNoBinaryLoadInPlace(const ClassInfo& info);

    // The readers of a whole cooked file, for the loaders and the fuzz
    // entry point: a new template of the class, or null when the bytes are
    // damaged. Free it with destroyTemplate.
    static TemplateObj* readTemplateBinary(const u8* data, u32 size, const ClassInfo& info);
    // Sizes the block for this host whatever the file's block word says.
    static TemplateObj* readTemplateLoadInPlace(const u8* data, u32 size, const ClassInfo& info);
    // The writer of a whole cooked file (class CRC, then the fields) in the
    // binary or the load-in-place form, for the cooking tools and tests;
    // false when the serializer refuses the template.
    static bool writeTemplate(TemplateObj& t, bool loadInPlace, vector<u8>& out);
    // The editable form the tools keep beside the cooked one: member by
    // member, with the sections a person edits (0x200) and without the
    // computed ones (0x400). The game never loads it.
    static bool writeTemplateEditable(TemplateObj& t, vector<u8>& out);
    static TemplateObj* readTemplateEditable(const u8* data, u32 size, const ClassInfo& info);
    // The cooked file whole, or false (logged) when it does not open or
    // gives fewer bytes than its length. Other whole-file readers of cooked
    // data share it.
    static bool readCookedFile(const Path& cookedPath, vector<u8>& out);
    // True when the path names a data file inside the data roots (relative,
    // not climbing above them, not cut short) whose cooked file exists.
    // Paths that come from text are checked here before anything loads.
    static bool hasTemplateFile(const Path& path);
    // Destroys a template: the block it heads, or its heap object.
    static void destroyTemplate(TemplateObj* t);

    // Ends the prefetch state and prepares the template; a template that
    // reports errors is marked unusable and logged.
    void postLoadTemplate(TemplateObj* t);
    // One user fewer for the path's template.
    void releaseTemplate(const Path& path, ObjectRef requester = ObjectRef());
    // Once per frame with 0: deletes the released templates when the delay
    // has run out; with `force` at once. Answers how many were deleted.
    u32 cleanUnusedTemplates(int force);
    // Destroys every template and empties the map.
    void clear();

    // The template stored for the path, whatever its state; null when none.
    TemplateObj* findTemplate(const Path& path);
    u32 getTemplateCount();
    u32 getUnusedCount();

    // Deletions wait for the delay; teardown clears it after its forced clean.
    bbool m_delayDelete = 1;

private:
    using Reader = TemplateObj* (*)(const u8* data, u32 size, const ClassInfo& info);
    // Reads the path's cooked file whole and hands it to the reader.
    static TemplateObj* loadTemplateFile(const Path& path, const ClassInfo& info, Reader reader);

    OSMutex m_templatesCs;
    u32 m_modeBinary : 1;
    u32 m_modeLIP : 1;
    map<StringID, TemplateObj*> m_templates;
    vector<StringID> m_unusedTemplates;
    u32 m_unusedTemplatesCleanDelay = 0;
};

} // namespace QAN
