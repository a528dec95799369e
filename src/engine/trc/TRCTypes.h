/*
 * Numbers the system messages and the values used with them: the answers, the button positions,
 * the button sets and two kinds of priority. The enums are unscoped, so plain enumerators such as
 * Low, High and OneButton are names of the whole QAN namespace and cannot be declared there again.
 * Each enum has s32 as its fixed underlying type, which lets a field hold numbers that have no
 * enumerator here.
 */
#pragma once

#include "core/Types.h"

namespace QAN
{

// Every system message the engine can raise. The game's own contexts
// continue from Gam_enum upwards and are stored in the same field.
enum ErrorContext : s32
{
    GenericContexte = 0,
    RangeContexte = 100,
    Gen_NoEnoughSpaceToPlay = 101,
    Gen_CustomText1Button = 102,
    Gen_CustomText2Button = 103,
    Gen_RatingEurope = 104,
    Gen_RatingAmerica = 105,
    Test_0Button = 400,
    Test_1Button = 401,
    Test_2Button = 402,
    Pad_enum = 500,
    Pad_DisconnectingDuringTitleScreen = 501,
    Pad_DisconnectingDuringGameplay = 502,
    Pad_DisconnectingDuringMenu = 503,
    Pad_ExtensionNunchukDetected = 504,
    Pad_NoExtensionDetected = 505,
    Pad_ExtensionClassicDetected = 506,
    Pad_LowBattery = 507,
    Pad_NoDRCDetected = 508,
    Pad_DRCDisconnected = 509,
    Pad_URCCDisconnected = 510,
    Sav_enum = 600,
    Sav_CheckSpace = 601,
    Sav_CheckSpaceBoot = 602,
    Sav_NoEnoughSpaceBoot = 603,
    Sav_NoEnoughSpace = 604,
    Sav_NoEnoughInode = 605,
    Sav_OperationRunning = 606,
    Sav_ReadFiles = 607,
    Sav_InitCreatingFiles = 608,
    Sav_InitCreatingBanner = 609,
    Sav_NoAvailableStorage = 610,
    Sav_NewGameAskForOverwrite = 611,
    Sav_SaveAskForOverwrite = 612,
    Sav_AskForDelete = 613,
    Sav_UserNotSignedIn = 614,
    Sav_SaveAndExit = 615,
    Sav_DeviceNoMoreAvailableForSave = 616,
    Sav_DeviceNoMoreAvailableForLoad = 617,
    Sav_FileNotAvailable = 618,
    Sav_ErrorDuringSave = 619,
    Sav_ErrorDuringLoad = 620,
    Sav_CorruptedFile = 621,
    Sav_NotOwnerOfTheSave = 622,
    Sav_WarningBoot = 623,
    Sav_WarningBootNotFirstTime = 624,
    Sav_AskToAllowTracking = 625,
    Sav_ErrorDuringDelete = 626,
    Sav_DeviceNoMoreAvailableForDelete = 627,
    // An _Optional context is a value of its own, not a flag on the plain one, and the distance
    // between the two varies: 617 pairs with 628, 620 with 632, 621 with 635. Code that handles
    // both has to name both.
    Sav_DeviceNoMoreAvailableForLoad_Optional = 628,
    Sav_DeviceNoMoreAvailableForSave_Optional = 629,
    Sav_DeviceNoMoreAvailableForDelete_Optional = 630,
    Sav_DeviceNoMoreAvailable = 631,
    Sav_ErrorDuringLoad_Optional = 632,
    Sav_ErrorDuringSave_Optional = 633,
    Sav_ErrorDuringDelete_Optional = 634,
    Sav_CorruptedFile_Optional = 635,
    Sav_UGCSaveManager_NoFreeBlocks = 636,
    IO_enum = 700,
    IO_UnexpectedError = 701,
    IO_Corrupted = 702,
    IO_OpeningFile = 703,
    IO_ReadingFile = 704,
    IO_SeekingFile = 705,
    IO_WritingFile = 706,
    IO_DescriptingFile = 707,
    IO_DeletingFile = 708,
    IO_RenamingFile = 709,
    // Falls between IO_enum and Rwd_enum, so a range test on 700 to 799 takes it in with the IO_
    // contexts.
    GVX_RVLDWC_MESSAGE_0003 = 750,
    Rwd_enum = 800,
    Rwd_CheckSpaceBoot = 801,
    Rwd_NoEnoughSpace = 802,
    // The SHO_ and MIC_ values share 800 to 899 with the Rwd_ ones: a test from Rwd_enum up to
    // Net_enum matches all three groups.
    SHO_ArchiveWaitNoButton = 808,
    SHO_EnterErrorOneButton = 809,
    SHO_RVLEC_MESSAGE_0004 = 810,
    SHO_RVLEC_MESSAGE_0005 = 811,
    SHO_RVLEC_MESSAGE_0006 = 812,
    SHO_ArchiveConfirmDeleteNAND = 813,
    SHO_ArchiveConfirmDeleteSD = 814,
    SHO_ArchiveConfirmCancel = 815,
    SHO_ArchiveRemovedSDCard = 816,
    SHO_ArchiveSDCardReadonly = 817,
    SHO_ArchiveNotEnoughSpaceOnNAND = 818,
    SHO_ArchiveNotEnoughSpaceOnSD = 819,
    SHO_RVLCNTSD_MESSAGE_0010 = 820,
    SHO_RVLCNTSD_MESSAGE_0013 = 821,
    SHO_RVLCNTSD_MESSAGE_0004 = 822,
    SHO_RVLCNTSD_MESSAGE_0012 = 823,
    SHO_RVLCNTSD_MESSAGE_0003 = 824,
    SHO_DownloadConfirmCancel = 825,
    SHO_DownloadAfterCancel = 826,
    SHO_RVLCNTSD_MESSAGE_0006 = 827,
    SHO_ArchivesCardWasRemoved = 828,
    SHO_OverwriteNAND2SD = 829,
    SHO_OverwriteSD2NAND = 830,
    SHO_RVLCNTSD_MESSAGE_0010_Custom = 831,
    SHO_RVLCNTSD_MESSAGE_0004_Custom = 832,
    SHO_RVLCNTSD_MESSAGE_0011_Custom = 833,
    MIC_FatalError = 890,
    MIC_TimeoutError = 891,
    Net_enum = 900,
    Net_PlatformConnectionRequired = 901,
    Net_WoxServerConnectionError = 902,
    Net_ConnectionInProgress = 903,
    Net_NoNetworkAccount = 904,
    Net_NoErrorFound = 905,
    Net_NoConnectedFakeOnly = 906,
    Net_SystemError = 907,
    Net_ConnectionTimeOut = 908,
    Net_ParentalControlRestriction = 909,
    Net_UserSignOut = 910,
    Vorta_WarningUnder13 = 950,
    Vorta_IncorrectInformationSignin = 951,
    Vorta_AlreadyLinked = 952,
    Vorta_LinkSucced = 953,
    // Engine contexts have to stay below this value, or they would collide with the game's own in
    // the shared field.
    Gam_enum = 1000,
};

// Answer_None is zero, but Answer_InvalidButton is not: a plain non-zero test would take -1 for an
// answer.
enum Trc_Answer : s32
{
    Answer_InvalidButton = -1,
    Answer_None = 0,
    Answer_NoButton = 1,
    Answer_LeftButton = 2,
    Answer_RightButton = 3,
    Answer_MidButton = 4,
    Answer_Back = 5,
};

// Not interchangeable with Trc_Answer: TwoButtons_Left is 1 while Answer_LeftButton is 2, so a
// cast would turn left into Answer_NoButton.
enum ButtonType : s32
{
    NoneButton = -1,
    OneButton = 0,
    TwoButtons_Left = 1,
    TwoButtons_Right = 2,
    ThreeButtons_Mid = 3,
};

// The smaller value is the more urgent here, the reverse of DisplayPriority, where High is the
// largest. Only the middle value, 1, means the same in both.
enum SystemPriority : s32
{
    HighPriority = 0,
    NormalPriority = 1,
};

enum DisplayPriority : s32
{
    Low = 0,
    Normal = 1,
    High = 2,
};

enum UISystemButtons : s32
{
    UI_NoButton = 0,
    UI_YesNoButton = 1,
    UI_OkButton = 2,
};

} // namespace QAN
