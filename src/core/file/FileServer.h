#pragma once

#include "core/TemplateSingleton.h"
#include "core/Types.h"
#include "core/file/Path.h"
#include "core/misc/Platform.h"
#include "core/strings/String8.h"

namespace QAN
{

// Turns engine paths into the texts of the platform's file system (the data
// root in front) and back, and names cooked files: a cooked file lives under
// "cache/qan_cooked/<platform>/", in its source's directory, with "ckd" added
// after the full source name. Created at start-up; its fields are set before
// other threads start and only read afterwards.
class FileServer : public TemplateSingleton<FileServer>
{
public:
    // Makes the new object the instance.
    FileServer();
    ~FileServer() override;

    // Put verbatim in front of every engine path's text, so it ends with a
    // separator ("/" on the console).
    void setDataRoot(const String8& root) { m_dataRoot = root; }
    const String8& getDataRoot() const { return m_dataRoot; }
    int isBinaryMode() const { return m_bBinaryMode; }
    int isModeFinal() const { return m_bModeFinal; }
    void setModeFinal(int modeFinal) { m_bModeFinal = modeFinal; }
    // A hook that would add a data-version extension to file names; null,
    // and nothing calls it in this build.
    using AddVersionExtensionFunction = void (*)(Path& name);
    AddVersionExtensionFunction getAddVersionExtension() const { return m_func_addVersionExtension; }
    void setAddVersionExtension(AddVersionExtensionFunction function) { m_func_addVersionExtension = function; }

    // Cook folder of the platform: the directory "cache/qan_cooked/<name>/".
    void rebuildCookDepot(const Platform& platform);
    const Path& getCookPath() const { return m_cookPath; }
    const Platform& getCurrentCookPlatform() const { return m_currentCookPlatform; }
    static Path buildCookPath(const Platform& platform);

    // False (out untouched) when the source already lies in the cook folder;
    // else out = the cook folder with the source's directory appended.
    bool getDirectoryFromCookedFolder(Path& out, const Path& source) const;
    bool getDirectoryFromCookedFolderPlatform(Path& out, const Path& source, const Platform& platform) const;
    // "<base name>.<extension>" (the int and the platform are not used).
    static String8 getBaseName(const Path& source, int, const Platform&, const String8& extension);
    // The cooked file of a source ('world/maps/Town.isc' gives
    // 'cache/qan_cooked/wii/world/maps/town.isc.ckd'); a path already in the
    // cook folder comes back unchanged. The int is not used.
    Path getCookedName(const Path& source, int = 0) const;
    Path getCookedNamePlatform(const Path& source, const Platform& platform, int = 0) const;

    // The text given to the platform's file system: the data root and the
    // path's text, normalised again as one path, unless the path carries
    // FLAG_NO_DATA_ROOT or there is no root; '\' becomes '/'.
    String8 platformString8FromPath(const Path& path) const;
    // Back from such a text: the rest after the data root (compared without
    // regard to case or separator kind), or the whole text marked
    // FLAG_NO_DATA_ROOT when it does not begin with the root.
    Path pathFromPlatformString8(const String8& text) const;

private:
    static Path cookedName(const Path& source, const Path& cookPath);

    AddVersionExtensionFunction m_func_addVersionExtension = nullptr;
    String8 m_dataRoot;
    Path m_cookPath;
    // Not used yet: the cache folder of tools builds.
    Path m_cachePath;
    Platform m_currentCookPlatform;
    int m_bModeFinal = 0;
    int m_bBinaryMode = 1;
};

} // namespace QAN
