#pragma once

#include "core/Types.h"
#include "core/container/vector.h"

namespace QAN
{

class ArchiveMemory;
class String8;

// An object kept in the game's save: it writes and reads its own record.
class ISavable
{
public:
    virtual ~ISavable() = default;
    // The record's payload into an empty writing archive; 1 on success.
    virtual int onSaving(ArchiveMemory* archive) = 0;
    // The payload from a reading archive standing at its first byte; 1 on success.
    virtual int onLoading(ArchiveMemory* archive) = 0;
    // Payload bytes the object expects to write (a hint, not a limit).
    virtual u32 getRequiredSpace() const = 0;
};

// The game's save: the objects to keep register under their ids until the
// save system is prepared at start-up, which checks or creates the console's
// save files through the save adapter.
class QK_SaveManager
{
public:
    struct SavableObject
    {
        u32 m_id = 0;
        ISavable* m_instance = nullptr;
    };

    static void create();
    static void destroy();
    static QK_SaveManager* getptr() { return s_instance; }

    virtual ~QK_SaveManager() = default;
    // Start-up and per-frame hooks of the game manager; nothing to do yet.
    virtual void init() {}
    virtual void update(f32) {}

    // False, changing nothing, once the save is prepared, for a null object,
    // or for an id or object already registered.
    bool registerSavableObject(u32 id, ISavable* object);
    const SavableObject* findRegisteredSavableObjectById(u32 id) const;
    // Once, after every savable registered: the save adapter checks or
    // creates the save files for one save of getMaxSaveSize(0) bytes. No
    // registration is taken afterwards.
    void prepareSave();
    bool isSaveAdapterInitPrepared() const { return m_isSaveAdapterInitPrepared != 0; }
    u32 getRequiredSpace() const { return m_requiredSpace; }

    // Slot -1: "QKSave"; another slot: "QKSave_<slot>".
    static void getSaveFileName(String8& name, int slot);
    // 64 KiB for the main save (slots 0 and below), 8 MiB for the others.
    u32 getMaxSaveSize(int slot) const { return slot <= 0 ? 0x10000u : 0x800000u; }

    // The product tag the save adapter gets as the save's display name.
    static constexpr const char* PRODUCT_TAG = "QK5";

private:
    static QK_SaveManager* s_instance;

    s32 m_isSaveAdapterInitPrepared = 0;
    u32 m_requiredSpace = 0;
    vector<SavableObject> m_savableObjectList;
};

} // namespace QAN
