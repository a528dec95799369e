/*
 * Owns the table that maps a full path text to its open read-write file, shared by the whole
 * program and guarded by one mutex. getFile adds entries and hands out pointers the table still
 * owns; deleteFile, closeFile and the table's destruction at exit end them. The storage root feeds
 * both the host files and the run's private folder, so it has to be set before either is asked
 * for.
 */
#include "core/file/PersistentFileMemory.h"

#include "core/container/map.h"
#include "core/file/File.h"
#include "core/file/HostFile.h"
#include "core/file/Path.h"
#include "core/file/RWFileImpl.h"
#include "core/memory/Memory.h"
#include "core/strings/String8.h"
#include "core/system/OSMutex.h"
#include "core/system/csAutoLock.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include <filesystem>
#include <string>
#include <system_error>

namespace QAN
{

namespace
{
using PersistentFile = RWFileImpl<HostFile>;

// The table of open files: built on first use, and at exit it deletes what
// its users left open.
struct PersistentFileTable
{
    OSMutex lock;
    map<String8, RWFile*> files;
    String8 root;
    // This run's private folder under the root ("run-XXXXXX/"), empty until asked for.
    String8 privateFolder;

    ~PersistentFileTable()
    {
        for (auto it = files.begin(); it != files.end(); ++it)
            deleteCategory(it->second);
        files.clear();
        removePrivateFolder();
    }

    // The run's temporaries go with it.
    void removePrivateFolder()
    {
        // Without this test the path below would be the root itself, and remove_all would wipe
        // everything stored there.
        if (privateFolder.isEmpty())
            return;
        // With an error code, remove_all reports a file system failure here instead of throwing,
        // which matters in the destructor; the result is ignored.
        std::error_code error;
        std::filesystem::remove_all(std::string(root.cStr()) + "/" + privateFolder.cStr(), error);
        privateFolder = String8();
    }
};

PersistentFileTable& table()
{
    static PersistentFileTable s_table;
    return s_table;
}

// The caller holds t.lock. Pointers to this file that getFile handed out dangle afterwards.
void eraseEntry(PersistentFileTable& t, const String8& key)
{
    auto it = t.files.find(key);
    if (it == t.files.end())
        return;
    deleteCategory(it->second);
    it->second = nullptr;
    t.files.erase(it);
}
} // namespace

RWFile* PersistentFileMemory::getFile(const Path& path, u32 mode, u32)
{
    PersistentFileTable& t = table();
    csAutoLock lock(t.lock);
    const String8 key = path.toString8();
    RWFile* file = nullptr;
    auto it = t.files.find(key);
    if (it != t.files.end())
        file = it->second;
    else
    {
        HostFile* host = new (MemoryId::mId_FileSystem) HostFile(t.root);
        if (!host)
            return nullptr;
        PersistentFile* created = new (MemoryId::mId_UserGeneratedContent) PersistentFile(host);
        if (!created)
        {
            deleteCategory(host);
            return nullptr;
        }
        if (!created->open(path, mode))
        {
            // created owns host by now, so deleting it frees both.
            deleteCategory(created);
            return nullptr;
        }
        t.files.insert(key, created);
        file = created;
    }
    // For a file already open, mode has no other effect than this rewind: the file keeps the mode
    // of its first open, and its data stays.
    if (mode & FILE_ACCESS_CREATE)
    {
        file->read_seek(0, SEEKMODE_BEGIN);
        file->write_seek(0, SEEKMODE_BEGIN);
    }
    return file;
}

void PersistentFileMemory::deleteFile(const Path& path)
{
    PersistentFileTable& t = table();
    csAutoLock lock(t.lock);
    eraseEntry(t, path.toString8());
    HostFile::remove(t.root, path);
}

String8 PersistentFileMemory::getPrivateFolder()
{
    PersistentFileTable& t = table();
    csAutoLock lock(t.lock);
    if (!t.privateFolder.isEmpty() || t.root.isEmpty())
        return t.privateFolder;
    // Paths are lower case, so the name is too: mkdir makes it 0700 and
    // fails on any name already there, so nothing prepared is ever used.
    std::random_device random;
    // Only a name already taken leads to another try, at most 32 in all; a random value of 0x1a2b
    // gives "run-00001a2b".
    for (int attempt = 0; attempt < 32; ++attempt)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "run-%08x", unsigned(random()));
        const std::string folder = std::string(t.root.cStr()) + "/" + name;
        if (::mkdir(folder.c_str(), 0700) == 0)
        {
            t.privateFolder = String8((std::string(name) + "/").c_str());
            break;
        }
        if (errno != EEXIST)
            break;
    }
    return t.privateFolder;
}

void PersistentFileMemory::closeFile(const RWFile* file)
{
    if (!file)
        return;
    PersistentFileTable& t = table();
    csAutoLock lock(t.lock);
    // Searched by address, without dereferencing file, so an unknown pointer matches nothing.
    for (auto it = t.files.begin(); it != t.files.end(); ++it)
    {
        if (it->second == file)
        {
            it->second->close();
            // Copied because eraseEntry destroys the map node that holds it->first.
            const String8 key = it->first;
            eraseEntry(t, key);
            return;
        }
    }
}

u32 PersistentFileMemory::getFileCount()
{
    PersistentFileTable& t = table();
    csAutoLock lock(t.lock);
    return t.files.size();
}

void PersistentFileMemory::setStorageRoot(const String8& root)
{
    PersistentFileTable& t = table();
    csAutoLock lock(t.lock);
    // Comes before the new root is stored, as the folder's path is built from the old one.
    t.removePrivateFolder();
    t.root = root;
}

String8 PersistentFileMemory::getStorageRoot()
{
    PersistentFileTable& t = table();
    csAutoLock lock(t.lock);
    return t.root;
}

} // namespace QAN
