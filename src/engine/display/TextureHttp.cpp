/*
 * Loads a jpg or png picture from a local path or an allowed address and turns it into a drawable
 * texture. tryLoadFile reads the whole encoded file into memory through readLocal or fetchRemote,
 * checks the picture's dimensions, decodes it, and uploads the pixels into a placeholder texture
 * kept in m_texImpl. Cancelling, or losing the last physical client, stops the work during the
 * download wait and again before decoding. flushPhysicalData gives the placeholder back.
 */
#include "engine/display/TextureHttp.h"

#include "core/Log.h"
#include "core/file/File.h"
#include "core/file/URL.h"
#include "core/strings/String8.h"
#include "engine/AdaptersInterfaces/GFXAdapter.h"
#include "engine/display/Texture.h"
#include "engine/file/ContentAccessPolicy.h"
#include "engine/file/FileManager.h"
#include "engine/file/HttpFile/HTTPFileRequest.h"
#include "engine/file/HttpFile/HttpFile.h"
#include "engine/imageprocessing/ImageProcessing.h"
#include "engine/resources/ResourceManager.h"
#include "platform/os/os.h"

namespace QAN
{

std::atomic<u32> TextureHttp::s_fetchTimeoutMs{TextureHttp::DefaultFetchTimeoutMs};

TextureHttp::TextureHttp(const URI& uri) : Resource(uri) {}

// The placeholder belongs to the resource manager, so it must be handed back rather than deleted.
TextureHttp::~TextureHttp() { TextureHttp::flushPhysicalData(); }

bool TextureHttp::shouldStop() const { return m_cancelled.load() != 0 || getPhysicClients() == 0; }

bool TextureHttp::readLocal(vector<u8>& out) const
{
    const Path& path = getPath();
    if (!ContentAccessPolicy::isLocalPathAllowed(path))
    {
        QAN_LOG_ERROR("TextureHttp: '%s' lies outside the data and downloaded-content roots",
                      path.toString8().cStr());
        return false;
    }
    FileManager* files = FileManager::getptr();
    File* file = files ? files->openFile(path, FILE_ACCESS_READ) : nullptr;
    if (!file)
        return false;
    const u64 length = file->getLength();
    // The 64-bit length is tested before it is narrowed to u32 below, and an empty file counts as
    // a failure.
    bool ok = length != 0 && length <= MaxDownloadBytes;
    if (ok)
    {
        out.resize(u32(length));
        u32 count = 0;
        // A short read is a failure too, so the decoder never gets a buffer with an unfilled tail.
        ok = file->read(out.data(), u32(length), &count) && count == length;
    }
    files->closeFile(file);
    return ok;
}

bool TextureHttp::fetchRemote(vector<u8>& out) const
{
    char text[Path::BufferSize];
    getPath().toBuffer(text);
    if (!ContentAccessPolicy::isUrlAllowed(text))
    {
        QAN_LOG_ERROR("TextureHttp: '%s' is not an address of an allowed host", text);
        return false;
    }
    // Read once, so a change made during this download affects only later ones. The same value
    // limits the request and the wait loop.
    const u32 timeoutMs = s_fetchTimeoutMs.load();
    HttpFile file;
    // The announced length is checked against the cap before the download's
    // memory is taken.
    file.setMaxLength(MaxDownloadBytes);
    file.setTimeoutInMs(f64(timeoutMs));
    if (!file.open(URL(text), FILE_ACCESS_READ, 0))
        return false;
    const u64 length = file.getLength();
    if (length == 0 || length > MaxDownloadBytes)
        return false;
    // The clock starts after open has returned, so time spent opening is not counted in the loop's
    // limit.
    const f64 start = HTTPFileRequest::now();
    while (file.downloading())
    {
        if (shouldStop())
            return false;
        // now() counts in seconds, hence the factor 1000: with a limit of 5000 ms, 5.001 s elapsed
        // gives 5001 and ends the wait.
        if (1000.0 * (HTTPFileRequest::now() - start) > f64(timeoutMs))
        {
            QAN_LOG_ERROR("TextureHttp: '%s' did not arrive within %u ms", text, timeoutMs);
            return false;
        }
        os::sleepMilliseconds(10);
    }
    if (file.failed())
        return false;
    out.resize(u32(length));
    u32 count = 0;
    return file.read(out.data(), u32(length), &count) && count == length;
}

bool TextureHttp::tryLoadFile()
{
    // With no physical client there is nobody to load for, and this is reported as success, not as
    // an error.
    if (isPhysicallyLoaded() || getPhysicClients() == 0)
        return true;
    if (m_cancelled.load())
        return false;
    // The extension alone picks the decoder, and only these two spellings pass: a name ending in
    // jpeg is refused.
    const String8 extension = getPath().getExtension();
    const bool jpeg = extension == String8("jpg");
    const bool png = extension == String8("png");
    if (!jpeg && !png)
        return false;

    vector<u8> bytes;
    const bool read = getURI().isLocal() ? readLocal(bytes) : fetchRemote(bytes);
    // Reading can take long, so the stop condition is tested again before the costly decoding.
    if (!read || bytes.empty() || shouldStop())
        return false;

    u32 width = 0;
    u32 height = 0;
    const bool sized = jpeg ? ImageProcessing::JPEGSize(bytes.data(), bytes.size(), width, height)
                            : ImageProcessing::PNGSize(bytes.data(), bytes.size(), width, height);
    // The size is checked before decoding so that a small file cannot demand a huge pixel buffer.
    // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass.
    if (!sized || u64(width) * u64(height) > MaxPixels)
    {
        QAN_LOG_ERROR("TextureHttp: the picture '%s' is not a readable picture of at most %llu pixels",
                      getPath().toString8().cStr(), static_cast<unsigned long long>(MaxPixels));
        return false;
    }
    ImageProcessing::ImageInfo* image = jpeg ? ImageProcessing::JPEGtoRGB(bytes.data(), bytes.size())
                                             : ImageProcessing::PNGtoRGBA(bytes.data(), bytes.size());
    // The encoded bytes are no longer needed once decoding has ended, so they are dropped before
    // the upload takes more memory.
    bytes.free();
    if (!image)
        return false;

    bool loaded = false;
    ResourceManager* resources = ResourceManager::getptr();
    GFXAdapter* adapter = GFXAdapter::getptr();
    Resource* placeholder = resources ? resources->newEmptyResource(ResourceType_Texture, URI(Path(), 1)) : nullptr;
    auto* texture = dynamic_cast<Texture*>(placeholder);
    // A placeholder that is not a Texture, or that cannot be filled without an adapter, is
    // returned at once so that it does not stay held.
    if (placeholder && (!texture || !adapter))
        resources->releaseEmptyResource(placeholder);
    else if (texture)
    {
        // A new picture replaces the one of an earlier load.
        if (m_texImpl)
            resources->releaseEmptyResource(m_texImpl);
        // The earlier picture is replaced only at this point, so a load that fails on the way
        // leaves it in place.
        m_texImpl = texture;
        const Size size{image->width, image->height};
        adapter->setTextureSize(texture, size);
        // The pixel format must match the decoder used above: JPEGtoRGB gives three channels,
        // PNGtoRGBA four.
        adapter->loadFromMemory(image->buffer, size, texture, jpeg ? Texture::PF_RGB : Texture::PF_RGBA, 0, 0, 0);
        loaded = true;
    }
    // Reached with or without an upload, so the decoded image is released in both cases.
    ImageProcessing::freeImageInfo(image);
    return loaded;
}

void TextureHttp::flushPhysicalData()
{
    if (!m_texImpl)
        return;
    if (ResourceManager* resources = ResourceManager::getptr())
        resources->releaseEmptyResource(m_texImpl);
    // Cleared so that a later flush, such as the one from the destructor, does not release the
    // same placeholder twice.
    m_texImpl = nullptr;
}

} // namespace QAN
