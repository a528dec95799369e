#include "platform/ec/ec.h"

#include "platform/cnt/cnt.h"
#include "platform/cnt/manifest.h"
#include "platform/http/http.h"
#include "platform/os/work.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace ec
{

namespace
{

namespace fs = std::filesystem;

constexpr u32 MAX_OPERATIONS = 8;
constexpr u32 RECEIVE_CHUNK = 16 * 1024;

enum Kind
{
    Kind_Connect,
    Kind_ListSets,
    Kind_ListContents,
    Kind_Requirement,
    Kind_Purchase,
    Kind_Download,
};

struct Operation
{
    s32 id = 0;
    Kind kind = Kind_Connect;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    std::atomic<u32> total{0};
    std::atomic<u32> downloaded{0};
    // Written by the worker before `done`, read by the poll after it.
    s32 result = 0;
    Reply reply;
    // The caller's records, written by the poll that sees the end.
    std::vector<ECContentCatalogInfo>* outSets = nullptr;
    std::vector<ECContentInfo>* outContents = nullptr;
    ECResourceRequirement* outRequirement = nullptr;
};

// A parameter's value that must not outlive its use: wiped before release.
void wipe(std::string& text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

struct Library
{
    std::mutex m;
    bool up = false;
    std::string baseUrl, user, password;
    std::map<std::string, std::string> parameters;
    std::string parentalCode;
    std::map<s32, std::unique_ptr<Operation>> operations;
    s32 nextId = 1;
    s32 balance = -1;
    bool syncNeeded = false;
    std::map<s32, s32> customerCodes;
    os::WorkLane* lane = os::workLane("ec");
};

Library& lib()
{
    static Library* s_library = new Library;
    return *s_library;
}

std::string hex8(u32 value)
{
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", value);
    return text;
}

std::string hex16(u64 value)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

fs::path contentDir(u64 title, u32 index)
{
    return fs::path(cnt::rootPath()) / "nand" / "title" / hex8(static_cast<u32>(title >> 32)) /
           hex8(static_cast<u32>(title)) / "content" / hex8(index);
}

// ---------------------------------------------------------------- requests

struct Sink
{
    Operation* op = nullptr;
    std::string* text = nullptr; // a reply, bounded
    std::ofstream* file = nullptr;
    u64 limit = REPLY_MAX_BYTES;
    u64 received = 0;
    bool tooLong = false;
};

s32 receive(http::Connection* connection, http::Event event, void* arg)
{
    if (event != http::EVENT_BODY_RECV_FULL && event != http::EVENT_BODY_RECV_DONE)
        return 0;
    Sink* sink = static_cast<Sink*>(http::getUserParam(connection));
    const http::BufferInfo* info = static_cast<const http::BufferInfo*>(arg);
    if (sink->op->cancel.load())
        return -1;
    sink->received += info->received;
    if (sink->received > sink->limit)
    {
        sink->tooLong = true;
        return -1;
    }
    if (sink->text)
        sink->text->append(info->buffer, info->received);
    if (sink->file)
    {
        sink->file->write(info->buffer, info->received);
        sink->op->downloaded += info->received;
    }
    return 0;
}

struct Request
{
    std::string service;
    std::vector<std::pair<std::string, std::string>> fields;
};

// Posts the request and delivers its body to the sink; the library's result.
s32 post(Operation& op, const Request& request, Sink& sink)
{
    std::string url, user, password;
    {
        Library& l = lib();
        std::lock_guard<std::mutex> lock(l.m);
        url = l.baseUrl;
        user = l.user;
        password = l.password;
    }
    if (url.empty())
        return EC_ERROR_NET;
    url += "/shop/" + request.service;
    std::vector<char> buffer(RECEIVE_CHUNK);
    sink.op = &op;
    http::Connection* c =
        http::createConnection(url.c_str(), http::METHOD_POST, buffer.data(), RECEIVE_CHUNK, receive, &sink);
    if (!c)
        return EC_ERROR_NET;
    bool ok = http::setBasicAuthorization(c, user.c_str(), password.c_str()) == 0;
    for (const auto& field : request.fields)
        ok = ok && http::addPostDataAscii(c, field.first.c_str(), field.second.c_str()) == 0;
    if (!ok)
    {
        http::deleteConnection(c);
        return EC_ERROR_INVALID;
    }
    http::startConnection(c);
    const http::Error error = http::waitForConnection(c);
    const s32 status = http::getResultCode(c);
    http::deleteConnection(c);
    if (op.cancel.load())
        return EC_ERROR_CANCELED;
    if (sink.tooLong)
        return EC_ERROR_REPLY;
    if (error != http::ERROR_NONE || status != 200)
        return EC_ERROR_NET;
    return EC_ERROR_OK;
}

// A request whose answer is a reply; the reply's own result when it is one.
s32 ask(Operation& op, const Request& request, u32 maxSets = REPLY_MAX_SETS, u32 maxContents = REPLY_MAX_CONTENTS)
{
    std::string text;
    Sink sink;
    sink.text = &text;
    const s32 sent = post(op, request, sink);
    if (sent != EC_ERROR_OK)
        return sent;
    if (!parseReply(text.data(), text.size(), op.reply, maxSets, maxContents))
        return EC_ERROR_REPLY;
    // The server answers with one of the library's own results.
    if (op.reply.result > 0 || (op.reply.result < 0 && (op.reply.result > -4001 || op.reply.result < -4999)))
        return EC_ERROR_REPLY;
    return op.reply.result;
}

// Downloads one content into a temporary directory beside its place, checks
// it against the server's manifest and only then puts it in place with its
// manifest: a cut or wrong download leaves the content as it was.
s32 downloadContent(Operation& op, u64 title, u32 index)
{
    Request manifestRequest{"manifest", {{"title", hex16(title)}, {"index", std::to_string(index)}}};
    std::string text;
    Sink sink;
    sink.text = &text;
    sink.limit = cnt::MANIFEST_MAX_TEXT;
    s32 r = post(op, manifestRequest, sink);
    if (r != EC_ERROR_OK)
        return r;
    // A refusal comes as a reply; a manifest is anything that is not one.
    if (text.compare(0, 7, "result=") == 0)
    {
        Reply refusal;
        if (!parseReply(text.data(), text.size(), refusal) || refusal.result >= 0)
            return EC_ERROR_REPLY;
        op.reply = refusal;
        return refusal.result;
    }
    std::vector<cnt::ManifestEntry> entries;
    if (cnt::parseManifest(text, entries) != cnt::Manifest_Ok)
        return EC_ERROR_REPLY;
    u64 total = 0;
    for (const cnt::ManifestEntry& e : entries)
        total += e.size;
    op.total += static_cast<u32>(std::min<u64>(total, 0xFFFFFFFFu));

    const fs::path target = contentDir(title, index);
    const fs::path parent = target.parent_path();
    const fs::path tmp = parent / (".tmp-" + target.filename().string());
    std::error_code ec;
    fs::create_directories(parent, ec);
    fs::remove_all(tmp, ec);
    if (!fs::create_directories(tmp, ec))
        return EC_ERROR_CONTENT_LOCAL;
    auto abandon = [&tmp](s32 code) {
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
        return code;
    };
    for (const cnt::ManifestEntry& e : entries)
    {
        const fs::path file = tmp / e.path;
        fs::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        if (!out)
            return abandon(EC_ERROR_CONTENT_LOCAL);
        Sink fileSink;
        fileSink.file = &out;
        fileSink.limit = e.size;
        Request fileRequest{"file", {{"title", hex16(title)}, {"index", std::to_string(index)}, {"path", e.path}}};
        r = post(op, fileRequest, fileSink);
        out.close();
        if (r != EC_ERROR_OK)
            return abandon(r == EC_ERROR_REPLY ? EC_ERROR_NET : r);
        if (!out)
            return abandon(EC_ERROR_CONTENT_LOCAL);
    }
    if (cnt::checkManifest(tmp.string(), entries, true) != cnt::Manifest_Ok)
        return abandon(EC_ERROR_NET);
    switch (cnt::installStaged(
        tmp.string(), target.string(), entries,
        [](void* o) { return !static_cast<Operation*>(o)->cancel.load(); }, &op))
    {
    case cnt::Install_Done:
        return EC_ERROR_OK;
    case cnt::Install_Stopped:
        return abandon(EC_ERROR_CANCELED);
    default:
        return abandon(EC_ERROR_CONTENT_LOCAL);
    }
}

template <typename Work>
s32 start(Kind kind, Work work, Operation** made = nullptr)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    if (!l.up)
        return EC_ERROR_FAIL;
    if (l.operations.size() >= MAX_OPERATIONS)
        return EC_ERROR_BUSY;
    auto op = std::make_unique<Operation>();
    op->id = l.nextId++;
    if (l.nextId <= 0)
        l.nextId = 1;
    op->kind = kind;
    Operation* raw = op.get();
    if (made)
        *made = raw;
    os::workQueued(l.lane);
    raw->thread = std::thread([raw, work]() {
        raw->result = work(*raw);
        raw->done = true;
        os::workDone(lib().lane);
    });
    l.operations[raw->id] = std::move(op);
    return raw->id;
}

void joinAll(std::map<s32, std::unique_ptr<Operation>>& operations)
{
    for (auto& entry : operations)
    {
        entry.second->cancel = true;
        if (entry.second->thread.joinable())
            entry.second->thread.join();
    }
    operations.clear();
}

bool plainValue(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    return true;
}

} // namespace

s32 EC_Init()
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    if (l.up)
        return EC_ERROR_ALREADY;
    http::startup(14);
    l.up = true;
    return EC_ERROR_OK;
}

void EC_Shutdown()
{
    Library& l = lib();
    std::map<s32, std::unique_ptr<Operation>> left;
    {
        std::lock_guard<std::mutex> lock(l.m);
        left.swap(l.operations);
        l.up = false;
        l.parameters.clear();
        wipe(l.parentalCode);
        l.balance = -1;
        l.syncNeeded = false;
        l.customerCodes.clear();
    }
    joinAll(left);
}

s32 EC_Connect()
{
    return start(Kind_Connect, [](Operation& op) { return ask(op, Request{"connect", {}}); });
}

s32 EC_GetIsSyncNeeded()
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    return l.syncNeeded ? EC_ERROR_SYNC_NEEDED : EC_ERROR_OK;
}

s32 EC_SetParameter(const char* name, const char* value)
{
    if (!name || !value || !plainValue(value) || std::strlen(value) > 255)
        return EC_ERROR_INVALID;
    const std::string key = name;
    if (key != "AppId" && key != "TIN" && key != "PCPW" && key != "SPACE_CHECK_POLICY")
        return EC_ERROR_INVALID;
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    if (key == "PCPW")
    {
        wipe(l.parentalCode);
        l.parentalCode = value;
    }
    else
        l.parameters[key] = value;
    return EC_ERROR_OK;
}

s32 EC_ListContentSets(u32 offset, const std::vector<std::string>& attributes, const ECAttributeFilter& filter,
                       u64 titleId, u32 count, std::vector<ECContentCatalogInfo>* out)
{
    if (!out || count == 0 || count > REPLY_MAX_SETS)
        return EC_ERROR_INVALID;
    std::string names;
    for (const std::string& a : attributes)
    {
        if (a.empty() || a.find(',') != std::string::npos || !plainValue(a.c_str()))
            return EC_ERROR_INVALID;
        names += (names.empty() ? "" : ",") + a;
    }
    Request request{"sets",
                    {{"title", hex16(titleId)},
                     {"offset", std::to_string(offset)},
                     {"count", std::to_string(count)},
                     {"attributes", names},
                     {"filter", filter.name + "=" + filter.value}}};
    Operation* op = nullptr;
    const s32 id = start(
        Kind_ListSets, [request, count](Operation& o) { return ask(o, request, count); }, &op);
    if (id > 0)
        op->outSets = out;
    return id;
}

s32 EC_ListTitleContents(u64 titleId, u32 max, std::vector<ECContentInfo>* out)
{
    if (!out)
        return EC_ERROR_INVALID;
    Request request{"titlecontents", {{"title", hex16(titleId)}}};
    Operation* op = nullptr;
    const s32 id = start(
        Kind_ListContents, [request, max](Operation& o) { return ask(o, request, REPLY_MAX_SETS, max); }, &op);
    if (id > 0)
        op->outContents = out;
    return id;
}

namespace
{

s32 requirement(u64 titleId, const std::vector<u16>& indexes, u32 flags, ECResourceRequirement* out)
{
    if (!out || indexes.empty())
        return EC_ERROR_INVALID;
    std::string list;
    for (const u16 i : indexes)
        list += (list.empty() ? "" : ",") + std::to_string(i);
    Request request{"requirement", {{"title", hex16(titleId)}, {"indexes", list}, {"flags", std::to_string(flags)}}};
    Operation* op = nullptr;
    const s32 id = start(
        Kind_Requirement, [request](Operation& o) { return ask(o, request); }, &op);
    if (id > 0)
        op->outRequirement = out;
    return id;
}

} // namespace

s32 EC_GetTitleResourceRequirement(u64 titleId, u32 flags, ECResourceRequirement* out)
{
    return requirement(titleId, {0}, flags, out);
}

s32 EC_GetContentsResourceRequirement(u64 titleId, const u16* indexes, u32 count, u32 flags,
                                      ECResourceRequirement* out)
{
    if (!indexes || count == 0 || count > REPLY_MAX_SET_CONTENTS)
        return EC_ERROR_INVALID;
    return requirement(titleId, std::vector<u16>(indexes, indexes + count), flags, out);
}

s32 EC_PurchaseDataTitle(u64 titleId, s32 itemId, s32 price)
{
    if (itemId < 0 || price < 0)
        return EC_ERROR_INVALID;
    Request request{"purchase",
                    {{"title", hex16(titleId)}, {"item", std::to_string(itemId)}, {"price", std::to_string(price)}}};
    return start(Kind_Purchase, [request](Operation& o) { return ask(o, request); });
}

s32 EC_DownloadTitle(u64 titleId, u32)
{
    return start(Kind_Download, [titleId](Operation& o) { return downloadContent(o, titleId, 0); });
}

s32 EC_DownloadContents(u64 titleId, const u16* indexes, u32 count)
{
    if (!indexes || count == 0 || count > REPLY_MAX_SET_CONTENTS)
        return EC_ERROR_INVALID;
    const std::vector<u16> list(indexes, indexes + count);
    return start(Kind_Download, [titleId, list](Operation& o) {
        for (const u16 index : list)
            if (const s32 r = downloadContent(o, titleId, index))
                return r;
        return static_cast<s32>(EC_ERROR_OK);
    });
}

s32 EC_GetProgress(s32 opId, ECProgress* progress)
{
    Library& l = lib();
    std::unique_ptr<Operation> ended;
    {
        std::lock_guard<std::mutex> lock(l.m);
        const auto it = l.operations.find(opId);
        if (it == l.operations.end())
            return EC_ERROR_NOT_FOUND;
        Operation& op = *it->second;
        if (progress)
        {
            *progress = ECProgress();
            progress->operation = op.kind;
            progress->isCancelRequested = op.cancel.load();
            progress->totalSize = op.total.load();
            progress->downloadedSize = op.downloaded.load();
        }
        if (!op.done.load())
        {
            if (progress)
                progress->errCode = EC_ERROR_NOT_DONE;
            return EC_ERROR_NOT_DONE;
        }
        ended = std::move(it->second);
        l.operations.erase(it);
    }
    ended->thread.join();
    Operation& op = *ended;
    s32 result = op.result;
    if (op.cancel.load() && result != EC_ERROR_OK)
        result = EC_ERROR_CANCELED;
    {
        std::lock_guard<std::mutex> lock(l.m);
        if (op.reply.balance >= 0)
            l.balance = op.reply.balance;
        if (result != EC_ERROR_NET && result != EC_ERROR_CANCELED)
            l.syncNeeded = op.reply.sync;
        if (result < 0 && op.reply.customer > 0)
            l.customerCodes[result] = op.reply.customer;
        else if (result < 0)
            l.customerCodes.erase(result);
        // A purchase spends the code that authorised it.
        if (op.kind == Kind_Purchase)
            wipe(l.parentalCode);
    }
    if (result == EC_ERROR_OK)
    {
        if (op.outSets)
            *op.outSets = std::move(op.reply.sets);
        if (op.outContents)
            *op.outContents = std::move(op.reply.contents);
        if (op.outRequirement)
            *op.outRequirement = op.reply.requirement;
    }
    if (progress)
    {
        progress->errCode = result;
        progress->status = result;
    }
    return result;
}

s32 EC_CancelOperation(s32 opId)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    const auto it = l.operations.find(opId);
    if (it == l.operations.end() || it->second->done.load() || it->second->kind == Kind_Purchase)
        return EC_ERROR_NOT_CANCELLABLE;
    it->second->cancel = true;
    return EC_ERROR_OK;
}

s32 EC_GetCachedBalance(s32* balance)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    if (!balance)
        return EC_ERROR_INVALID;
    if (l.balance < 0)
    {
        *balance = 0;
        return EC_ERROR_FAIL;
    }
    *balance = l.balance;
    return EC_ERROR_OK;
}

s32 EC_GetTitleInfo(u64 titleId, ECTitleInfo* info)
{
    if (!info)
        return EC_ERROR_INVALID;
    if (cnt::rootPath().empty())
        return EC_ERROR_NAND;
    *info = ECTitleInfo();
    info->titleId = titleId;
    std::error_code ec;
    const fs::path base = contentDir(titleId, 0);
    info->isOnDevice = fs::is_directory(fs::symlink_status(base, ec));
    info->isTmdPresent = info->isOnDevice;
    if (!info->isOnDevice)
        return EC_ERROR_OK;
    const fs::path contents = base.parent_path();
    for (fs::recursive_directory_iterator it(contents, ec), end; !ec && it != end; it.increment(ec))
    {
        ++info->occupiedUserInodes;
        if (it->is_regular_file(ec))
            info->occupiedUserBlocks += static_cast<u32>((it->file_size(ec) + 16383) / 16384);
    }
    return EC_ERROR_OK;
}

s32 EC_GetContentInfos(u64 titleId, ECContentInfo* infos, u32* count)
{
    if (!count)
        return EC_ERROR_INVALID;
    if (cnt::rootPath().empty())
        return EC_ERROR_NAND;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(contentDir(titleId, 0), ec)))
        return EC_ERROR_NO_TITLE;
    std::vector<u16> present;
    if (cnt::listContents(titleId, cnt::Location_Nand, present) != cnt::Result_Ok)
        return EC_ERROR_CONTENT_LOCAL;
    if (!infos)
    {
        *count = static_cast<u32>(present.size());
        return EC_ERROR_OK;
    }
    u32 written = 0;
    for (const u16 index : present)
    {
        if (written >= *count)
            break;
        ECContentInfo& info = infos[written++];
        info = ECContentInfo();
        info.index = index;
        info.flags = 3;
        for (fs::recursive_directory_iterator it(contentDir(titleId, index), ec), end; !ec && it != end;
             it.increment(ec))
            if (it->is_regular_file(ec))
                info.size += it->file_size(ec);
        // A content the contents library keeps only in its cache is on the
        // device without being installed for good.
        const fs::path marker = contentDir(titleId, 0).parent_path().parent_path() / "cache" / hex8(index);
        if (fs::exists(marker, ec))
            info.flags = 1;
    }
    *count = written;
    return EC_ERROR_OK;
}

s32 EC_GetCustomerSupportCode(s32 result)
{
    if (result >= 0)
        return 0;
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    const auto it = l.customerCodes.find(result);
    if (it != l.customerCodes.end())
        return it->second;
    // The library's own codes: 20 followed by the result's digits.
    return result >= -9999 ? 200000 - result : 0;
}

void setServer(const std::string& baseUrl, const std::string& user, const std::string& password)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    l.baseUrl = baseUrl;
    while (!l.baseUrl.empty() && l.baseUrl.back() == '/')
        l.baseUrl.pop_back();
    l.user = user;
    wipe(l.password);
    l.password = password;
}

std::string parameter(const char* name)
{
    Library& l = lib();
    std::lock_guard<std::mutex> lock(l.m);
    if (name && std::strcmp(name, "PCPW") == 0)
        return l.parentalCode.empty() ? "" : "*";
    const auto it = name ? l.parameters.find(name) : l.parameters.end();
    return it == l.parameters.end() ? std::string() : it->second;
}

} // namespace ec
