#pragma once

// Shop failures as reasons for the player: every shop-library result,
// downloaded-content store result and shop condition ends as one reason
// (SHOMessageEnum) with the customer support code and up to three
// arguments; the first reason of a sequence is kept until it is shown.

#include "core/AdaptersInterfaces/QAN_LANGUAGE.h"
#include "core/Types.h"

#include <string>
#include <vector>

namespace QAN
{

enum SHOMessageEnum : s32
{
    SHO_C_NoError = 0,
    SHO_C_AutoDetectReason = 1,
    SHO_C_BugNotEnoughMemory = 2,
    SHO_C_BugInternalError = 3,
    SHO_C_FailTLTConnection = 4,
    SHO_C_UnknownReason = 5,
    SHO_C_InsufficientFreeBlocks = 6,
    SHO_C_StartWiiShopChannel = 7,
    SHO_C_InsufficientWiiPoints = 8,
    SHO_C_CondStorageMediaFullSpaceForDLC = 9,
    SHO_C_CondStorageMediaFullInodesForDLC = 10,
    SHO_C_ParentControl = 11,
    SHO_C_AddonContentCorrupted = 12,
    SHO_C_ECommerceServerSyncNeed = 13,
    SHO_C_ErrorCfgUserSpace = 14,
    SHO_C_ErrorCfgUserInode = 15,
    SHO_C_RequestTimedOut = 16,
    SHO_C_ParentControlPasswordError = 17,
    SHO_C_NotAvailableInYourRegion = 18,
    SHO_C_TransfertNeededServerRepaired = 19,
    SHO_C_UpdateAvailable = 20,
    SHO_C_SDCard_AlreadyPresentOnSDCard = 21,
    SHO_C_TokenError = 22,
    SHO_C_NoAocAvailable = 23,
    SHO_C_NoAocAnymore = 24,
    SHO_C_CondNavigationAborted = 25,
    SHO_C_CondGameExit = 26,
    SHO_C_UnableConnectWFC = 27,
    SHO_C_WFCDown = 28,
    SHO_C_UnableToConnectToInternet = 29,
    SHO_C_ServiceDiscontinued = 30,
    SHO_C_WiiNotEnoughSpace = 31,
    SHO_C_WiiMemoryDamaged = 32,
    SHO_C_ErrorTokenValidation = 33,
    SHO_C_WFCErrorOccured = 34,
    SHO_C_WFCCommunicationError = 35,
    SHO_C_SDPrepareDownloadContentTooMany = 36,
    SHO_C_SDPrepareDownloadContent = 37,
    SHO_C_SDCard_Internal = 38,
    SHO_C_SDCard_Unknown = 39,
    SHO_C_SDCard_NotFound = 40,
    SHO_C_SDCard_CopyToNand = 41,
    SHO_C_SDCard_ContentCorrupted = 42,
    SHO_C_SDCard_BannerCorrupted = 43,
    SHO_C_SDCard_CatalogCorrupted = 44,
    SHO_C_SDCard_RestoreFailed = 45,
    SHO_C_SDCard_CardRestoreFailed = 46,
    SHO_C_SDCard_CardBackupFailed = 47,
    SHO_C_SDCard_NoEnoughtSpaceOnNand = 48,
    SHO_C_SDCard_NoEnoughtInodesOnNand = 49,
    SHO_C_SDCard_MovingContent = 50,
    SHO_C_SDCard_NoEnoughtSpace = 51,
    SHO_C_SDCard_WriteProtected = 52,
    SHO_C_SDCard_SDCorrupted = 53,
    SHO_C_SDCard_SDCorrupted_NoSave = 54,
    SHO_C_SDCard_InvalidContent = 55,
    SHO_C_SDCard_CatalogInvalidContent = 56,
    SHO_C_SDCard_Incompatible = 59,
    SHO_C_SDCard_RemovedSDDuringCopy = 60,
    SHO_C_SDCard_RemovedSDDuringMove = 61,
    SHO_C_MustAcceptAgreementNOE = 62,
    SHO_C_MustAcceptAgreementNOA = 63,
    SHO_C_SDCard_NandCorrupted = 64,
    SHO_C_NonApplicable = 65,
    SHO_C_Silent = 66,
    SHO_C_NbMessages = 67,
};

// Rows of the message table: the reasons' names, then the languages.
enum SHOMessageRow : u32
{
    SHO_Row_Names = 0,
    SHO_Row_English = 1,
    SHO_Row_French = 2,
    SHO_Row_German = 3,
    SHO_Row_Spanish = 4,
    SHO_Row_Italian = 5,
    SHO_Row_Dutch = 6,
    SHO_Row_Count = 7,
};

extern const char* const SHO_Messages[u32(SHO_Row_Count) * u32(SHO_C_NbMessages)];
extern const s32 SHO_MessageModes[SHO_C_NbMessages];

struct WiiErrorRange
{
    s32 lowest;
    s32 highest;
    s32 reason;
};
// Searched in order; the first range holding a customer code gives its
// reason. Ends with a range of reason SHO_C_NbMessages.
extern const WiiErrorRange g_wiiErrorToReason[];

class ErrorReason
{
public:
    ErrorReason() = default;
    explicit ErrorReason(s32 code);
    ErrorReason(s32 code, s32 customerCode, bool silent);
    ErrorReason(const ErrorReason& other) { *this = other; }
    ErrorReason& operator=(const ErrorReason& other);
    bool operator!=(const ErrorReason& other) const { return mi_CustomerErrorCode != other.mi_CustomerErrorCode; }

    bool isValid() const { return mi_Code <= 66; }
    void addArg(s64 number);
    void addArg(const std::string& text);
    void followRedirection();
    const char* msgTxt(u32 row) const;
    // The row's text of the reason (after one redirection) with its
    // arguments and customer code in place; the reason is shown after this.
    void buildMessageWithArgs(u32 row, std::string& out);

    s32 mi_Code = 0;
    s32 mi_CustomerErrorCode = 0;
    bool mb_PendingNotification = false;
    bool mb_Silent = false;
    std::vector<std::string> mv_Args;
};

// What the error layer asks of the shop catalogue to name a song.
class ErrorCatalogue
{
public:
    virtual ~ErrorCatalogue() = default;
    virtual s32 itemCount() const = 0;
    virtual std::string itemName(s32 index) const = 0;
    virtual s32 GetOnlineIndexFromContentId(s32 contentId) const = 0;
    virtual s32 processingIndex() const = 0;
};

class ErrorManager
{
public:
    ErrorManager() { Clear(); }

    void setContents(const ErrorCatalogue* contents) { _contents = contents; }
    // The reason of a shop-library result from the customer support code
    // the library gives with it.
    void Set(s32 code);
    // The reason of a shop-library result from its customer support code.
    void Set(s32 code, s32 customerCode);
    void Set(s32 code, s32 customerCode, s32 reason);
    // A downloaded-content store code (DLC_Code) as a reason with its
    // arguments; `argument` null when none is given.
    void SetDLC(s32 result, const char* argument, s32 catalogueIndex);
    void AddArg(s64 value);
    void Clear();
    ErrorReason errorReason() const { return _lasterror; }

    static s32 reasonOfCustomerCode(s32 customerCode);
    static s32 reasonOfStoreResult(s32 result);

private:
    ErrorReason _lasterror;
    s32 _lastErrorCode = -1;
    s32 _lastCustomerErrorCode = -1;
    const ErrorCatalogue* _contents = nullptr;
};

// The message row of a game language: French, German, Spanish, Italian and
// Dutch have their own, every other language reads English.
u32 getLanguageIndex(QAN_LANGUAGE language);

} // namespace QAN
