#pragma once

// Host stand-in for the console's shop library: the song shop of the game's
// data title, over HTTPS to the shop service of the project's online server
// (tools/onlineserver/qk_shop.py documents its requests and replies). The
// server keeps the catalogue, each console's points balance and licences;
// this library keeps the cached balance and the parameters, and installs
// downloaded contents in internal memory through the contents stand-in's
// layout (cnt.h), whole and checked against the server's manifest.
//
// Network operations return an operation id at once and run on a worker
// thread of their own, counted on the work lane "ec" so fixed-step runs
// settle them; EC_GetProgress polls them and, on the first poll that sees an
// operation done, writes its results into the caller's records. Local calls
// answer at once.
//
// The parental-control code ("PCPW") lives in this library's memory only:
// it is never logged, written to a file or sent anywhere but the purchase
// it authorises, and it is wiped when replaced.

#include "core/Types.h"

#include <string>
#include <vector>

namespace ec
{

// The library's results: 0 or an operation id for success, else one of these.
enum Result : s32
{
    EC_ERROR_OK = 0,
    EC_ERROR_FAIL = -4001,           // an unexpected failure of the host
    EC_ERROR_NOT_SUPPORTED = -4002,
    EC_ERROR_INVALID = -4004,        // bad arguments, or a parameter the library does not know
    EC_ERROR_NOMEM = -4005,
    EC_ERROR_NOT_FOUND = -4006,      // no such operation
    EC_ERROR_BUSY = -4008,           // too many operations at once
    EC_ERROR_NOT_DONE = -4009,       // the operation still runs
    EC_ERROR_NET = -4011,            // the server could not be reached or its reply broke off
    EC_ERROR_SERVER = -4012,         // the server refused the request (its customer code says why)
    EC_ERROR_REPLY = -4013,          // a reply the library does not accept
    EC_ERROR_CONTENT_LOCAL = -4018,  // an installed content could not be read or written
    EC_ERROR_NOT_NEEDED = -4036,     // nothing to download
    EC_ERROR_CANCELED = -4038,
    EC_ERROR_ALREADY = -4039,        // the library is started already
    EC_ERROR_NAND = -4041,           // internal memory failed
    EC_ERROR_NOT_CANCELLABLE = -4044, // the operation is over or cannot be cancelled
    EC_ERROR_NO_TITLE = -4050,       // the data title is not on the console
    EC_ERROR_NO_TMD = -4070,         // the data title's metadata is missing
    EC_ERROR_NO_LICENCE = -4079,     // the console owns no licence for the contents
    EC_ERROR_ACCOUNT_UNKNOWN = -4083,
    EC_ERROR_ACCOUNT_DELETED = -4084,
    EC_ERROR_SYNC_NEEDED = -4085,    // the console must synchronise with the shop first
    EC_ERROR_ACCOUNT_LOCKED = -4086,
};

// One operation's progress; the sizes count the bytes of a download.
struct ECProgress
{
    s32 status = 0;
    s32 operation = 0;
    s32 phase = 0;
    bool isCancelRequested = false;
    u32 totalSize = 0;
    u32 downloadedSize = 0;
    s32 errCode = 0;
    char errInfo[128] = {};
};

struct ECNameValuePair
{
    std::string name;
    std::string value;
};

struct ECMoney
{
    std::string amount;
    std::string currency;
};

struct ECLicensePricing
{
    s32 itemId = 0;
    ECMoney price;
    s32 licenseKind = 0;
};

struct ECContentCatalogInfo
{
    u64 titleId = 0;
    std::vector<ECLicensePricing> licensePricings;
    std::vector<ECNameValuePair> attributes;
    bool titleIncluded = false;
    std::vector<u16> contentIndexes;
};

struct ECContentInfo
{
    u32 flags = 0; // bit 0: on the device, bit 1: installed for good
    u16 index = 0;
    u16 type = 0;
    u64 size = 0;
};

// File-system blocks and inodes an installation needs; -1 until measured.
struct ECResourceRequirement
{
    s32 userBlocks = -1;
    s32 userInodes = -1;
    s32 sysBlocks = -1;
    s32 sysInodes = -1;
};

struct ECTitleInfo
{
    u64 titleId = 0;
    bool isTmdPresent = false;
    bool isOnDevice = false;
    s32 type = 0;
    u16 version = 0;
    u32 occupiedUserBlocks = 0;
    u32 occupiedUserInodes = 0;
    u32 occupiedSysBlocks = 0;
    u32 occupiedSysInodes = 0;
};

// The catalogue filter: attribute `name` must equal `value`.
struct ECAttributeFilter
{
    std::string name;
    std::string value;
};

// Starts the library (the contents stand-in must be up: downloads go under
// its save root). EC_ERROR_ALREADY when started already.
s32 EC_Init();
// Cancels and joins every operation, forgets the balance and the parameters.
void EC_Shutdown();
// Asks the server to recognise this console; an operation id. Once done the
// cached balance is the server's.
s32 EC_Connect();
// 0, or EC_ERROR_SYNC_NEEDED when the last reply of the server asked for a
// synchronisation.
s32 EC_GetIsSyncNeeded();
// "AppId", "TIN", "PCPW", "SPACE_CHECK_POLICY"; EC_ERROR_INVALID for others
// or for values holding control bytes.
s32 EC_SetParameter(const char* name, const char* value);
// A batch of at most `count` content sets of the title from `offset`, with
// the named attributes, filtered; an operation id. `out` receives the sets.
s32 EC_ListContentSets(u32 offset, const std::vector<std::string>& attributes, const ECAttributeFilter& filter,
                       u64 titleId, u32 count, std::vector<ECContentCatalogInfo>* out);
// The title's contents as the server sells them (at most `max`).
s32 EC_ListTitleContents(u64 titleId, u32 max, std::vector<ECContentInfo>* out);
// What installing the title's base content needs (flags 4: with its
// metadata); an operation id.
s32 EC_GetTitleResourceRequirement(u64 titleId, u32 flags, ECResourceRequirement* out);
s32 EC_GetContentsResourceRequirement(u64 titleId, const u16* indexes, u32 count, u32 flags,
                                      ECResourceRequirement* out);
// Buys the item at this price in points (the server checks both and the
// balance); an operation id. Once done the cached balance is lowered.
s32 EC_PurchaseDataTitle(u64 titleId, s32 itemId, s32 price);
// Downloads and installs the title's base content (index 0); an operation id.
s32 EC_DownloadTitle(u64 titleId, u32 flags);
// Downloads and installs the contents (each needs a licence); an operation id.
s32 EC_DownloadContents(u64 titleId, const u16* indexes, u32 count);
// 0 when the operation is done (its results written), EC_ERROR_NOT_DONE while
// it runs, EC_ERROR_CANCELED once cancelled, else its failure. The record is
// filled in every case; a finished operation is forgotten after the poll that
// reports its end.
s32 EC_GetProgress(s32 opId, ECProgress* progress);
// Asks the operation to stop; EC_ERROR_NOT_CANCELLABLE when it is over,
// unknown, or a purchase.
s32 EC_CancelOperation(s32 opId);
s32 EC_GetCachedBalance(s32* balance);
// Local: the data title as installed in internal memory.
s32 EC_GetTitleInfo(u64 titleId, ECTitleInfo* info);
// Local: the title's content records (count only with `infos` null);
// EC_ERROR_NO_TITLE when the title's base content is not installed.
s32 EC_GetContentInfos(u64 titleId, ECContentInfo* infos, u32* count);
// The customer support code of a result: the one the server gave with it
// last, else the library's own for the result.
s32 EC_GetCustomerSupportCode(s32 result);

// ------------------------------------------------------------- host, tests
// The shop service's address ("https://host:port", requests go to
// "/shop/...") and the console's account. Empty address: every network
// operation fails with EC_ERROR_NET.
void setServer(const std::string& baseUrl, const std::string& user, const std::string& password);
// The value of a parameter set, except "PCPW", which only says whether one is set ("*" or "").
std::string parameter(const char* name);

// ------------------------------------------------------------- replies
// The server's reply to a request, as read by the library.
struct Reply
{
    s32 result = 0;
    s32 customer = 0;
    s32 balance = -1;
    bool sync = false;
    u32 total = 0;
    std::vector<ECContentCatalogInfo> sets;
    std::vector<ECContentInfo> contents;
    ECResourceRequirement requirement;
};

inline constexpr u32 REPLY_MAX_BYTES = 1024 * 1024;
inline constexpr u32 REPLY_MAX_SETS = 100;
inline constexpr u32 REPLY_MAX_ATTRIBUTES = 64;
inline constexpr u32 REPLY_MAX_NAME = 256;
inline constexpr u32 REPLY_MAX_VALUE = 4096;
inline constexpr u32 REPLY_MAX_PRICINGS = 8;
inline constexpr u32 REPLY_MAX_SET_CONTENTS = 16;
inline constexpr u32 REPLY_MAX_CONTENTS = 510;

// False, with `out` emptied, for anything but a well-formed reply within
// the limits above (`maxSets` and `maxContents` may lower them).
bool parseReply(const char* data, size_t size, Reply& out, u32 maxSets = REPLY_MAX_SETS,
                u32 maxContents = REPLY_MAX_CONTENTS);

} // namespace ec
