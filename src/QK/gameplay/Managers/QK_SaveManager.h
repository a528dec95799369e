#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "engine/events/EventBroadcaster.h"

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
// save files through the save adapter. A save is one buffer of records
// {u32 id, u32 length, payload}, big-endian, in registration order, with
// nothing around them; its check value travels in the adapter's header.
class QK_SaveManager : public EventBroadcaster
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

    // Results of save and load; any other value is the adapter's own code.
    enum Result : int
    {
        Result_Ok = 0,
        Result_SaveSystemUnavailable = 1,
        Result_Damaged = 2,
        Result_NoSaveData = 4,
    };

    QK_SaveManager();
    ~QK_SaveManager() override = default;
    // Start-up and per-frame hooks of the game manager; nothing to do yet.
    virtual void init() {}
    virtual void update(f32) {}
    // Builds every registered object's record and starts writing the save.
    // 1: no save system; 2: an object could not write its record, or the
    // save outgrew getMaxSaveSize(0) (the previous save is kept, nothing is
    // written); another non-zero value: the adapter refused to start.
    virtual int save();
    // Hands the save the adapter has read to the registered objects. 1: no
    // save system; 4: no save data; 2: damaged (another product's save, a
    // wrong check value, a record running past the data, or an object that
    // refused its record; the records before it stay loaded); another value:
    // the adapter's load error.
    virtual int load();

    // The records of a save buffer given to their objects, each reading an
    // archive of exactly its payload: 0, or 2 when an object refuses its
    // record (the others still load) or a record does not fit in the data
    // (the load stops there, the records before it stay loaded). Records
    // under ids nobody registered are skipped.
    int loadRecords(const u8* data, u32 size);
    // The buffer save hands over; allSaved is 0 when an object failed its
    // record. False when the buffer itself could not be built.
    bool buildSaveData(ArchiveMemory& out, int& allSaved) const;
    static u32 computeSaveDataCRC(const ArchiveMemory* archive);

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
