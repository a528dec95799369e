#pragma once

#include "core/Types.h"
#include "core/container/vector.h"
#include "core/file/Path.h"
#include "core/strings/String8.h"

namespace QAN
{

// The engine configuration: created with these defaults by the service
// locator, then changed by the command-line options and the boot data.
//
// The online and account credentials are held only as long as the record:
// the destructor wipes their bytes before releasing them, and nothing ever
// logs or dumps the record.
class XMLConfig
{
public:
    // A folder that actor files are loaded from.
    struct ActorLoadPath
    {
        Path m_path;
    };
    // Another name under which an actor file is known.
    struct ActorAlias
    {
        String8 m_alias;
        Path m_path;
    };

    XMLConfig() = default;
    ~XMLConfig();
    XMLConfig(const XMLConfig&) = delete;
    XMLConfig& operator=(const XMLConfig&) = delete;

    // Overwrites the credential strings' bytes with zeros, then empties them.
    void wipeSecrets();

    u32 m_screenWidth = 1072;
    u32 m_screenHeight = 603;
    u32 m_fullScreen = 0;
    s32 m_X = 0;
    s32 m_Y = 0;
    f32 m_BGColor[3] = {0.1f, 0.2f, 0.4f};
    String8 m_FriezeConfigLib;
    s32 m_showMouseCursor = 0;
    f32 m_editorZoomFactor = 0.0f;
    f32 m_editorMoveDepthFactor = 0.0f;
    f32 m_editorIconMinSize = 10.0f;
    s32 m_editorUseBigFont = 1;
    Path m_officialToolsConfigFileDataPath;
    String8 m_projectID;
    String8 m_appTitle;
    s32 m_allowDebug = 0;
    s32 m_startWithCheatsOn = 0;
    s32 m_pressStartToJoin = 1;
    u32 m_minimalEngineVersion = 0;
    s32 m_noWarnings = 0;
    s32 m_debugVideoCapture = 0;
    s32 m_audioVideoCapture = 0;
    s32 m_waitVBL = 1;
    s32 m_disableRendering = 0;
    // Nothing reads these two; they start at 0 rather than undefined.
    s32 m_disableRendering2d = 0;
    s32 m_enableTRC = 1;
    s32 m_skipSignin = 0;
    s32 m_fakeSpaceEnable = 0;
    s32 m_enableSave = 1;
    s32 m_enableRewards = 1;
    s32 m_enableBootLogos = 1;
    s32 m_noSafeFrame = 0;
    s32 m_noCrashReporter = 0;
    s32 m_loadGame = 1;
    u32 m_assertFlag = 0xFFFFFFFFu;
    s32 m_hasGraphicAdapter = 0;
    s32 m_overrideEnable = 0;
    s32 m_isRemoteMode = 0;
    s32 m_lipEnable = 0;
    s32 m_isSilent = 0;
    String8 m_root;
    String8 m_mapName;
    s32 m_language = -1;
    s32 m_reopenLastOpenedScene = 0;
    s32 m_simulateCrash = 0;
    u16 m_defaultPort = 1001;
    s32 m_disableUndo = 0;
    s32 m_disableAutofocus = 0;
    s32 m_disableScheduler = 0;
    s32 m_disableStats = 0;
    String8 m_shadersFolder;
    // 0 means: use the display's refresh rate.
    f32 m_FPS = 0.0f;
    s32 m_schedulerOff = 0;
    s32 m_noSound = 0;
    s32 m_hasCameraMaxDezoom = 0;
    s32 m_playerNoDamage = 0;
    s32 m_enableEpilepsyScreen = 1;
    bool m_enableonlineTracking = true;
    s32 m_hiddenAtBoot = 0;
    s32 m_doFreesounds = 1;
    s32 m_enableInputFocus = 0;
    s32 m_conferenceMode = 0;
    s32 m_presentationMode = 0;
    String8 m_onlineLogin;
    String8 m_onlinePassword;
    String8 m_onlineKey;
    s32 m_onlineCreateAccount = 0;
    String8 m_onlineSessionName;
    s32 m_onlineMode = 0;
    u32 m_onlineDebug = 0;
    s32 m_onlineNo = 0;
    s32 m_onlineStats = 0;
    String8 m_playerAlias;
    String8 m_sandboxType;
    u32 m_waitingTimeBeforeConnection = 0;
    String8 m_calderLogin;
    String8 m_calderPassword;
    s32 m_calderDisplayLogAsWarnings = 0;
    // Empty: nothing in the boot data or on the command line fills them yet.
    vector<ActorLoadPath> m_actorLoadPaths;
    vector<ActorAlias> m_actorAliases;
    Path m_HResDirectory;
};

} // namespace QAN
