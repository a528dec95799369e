#include "CaptureJpeg.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace
{

constexpr size_t kJpegChunkBytes = 4096;

// Standard error manager followed by the jump back into the wrapper.
struct my_error_mgr
{
    jpeg_error_mgr pub;
    jmp_buf setjmp_buffer;
};

void my_error_exit(j_common_ptr cinfo)
{
    my_error_mgr* err = reinterpret_cast<my_error_mgr*>(cinfo->err);
    longjmp(err->setjmp_buffer, 1);
}

// A progressive picture may repeat scans without end, each one a pass over
// the whole image while jpeg_start_decompress absorbs the file. Real encoders
// write about ten; past this many the picture is refused.
constexpr int kMaxJpegScans = 32;

void jpegBoundScans(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
        my_error_exit(cinfo);
}

// Pictures come from the network: libjpeg's warnings are expected noise,
// not something for the program's output.
void jpegSilentOutput(j_common_ptr) {}

// Delivers the memory image in chunks and never reads past its end. Once the
// image is used up the decoder gets an end-of-image marker so it stops, and
// the wrapper learns that the image was cut short.
struct JpegMemorySource
{
    jpeg_source_mgr pub;
    const uint8_t* next;
    uint32_t left;
    bool exhausted;
    JOCTET endMarker[2];
};

void jpegInitSource(j_decompress_ptr) {}

boolean jpegFillInputBuffer(j_decompress_ptr cinfo)
{
    JpegMemorySource* src = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    if (src->left == 0)
    {
        src->exhausted = true;
        src->endMarker[0] = 0xFF;
        src->endMarker[1] = JPEG_EOI;
        src->pub.next_input_byte = src->endMarker;
        src->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    const uint32_t chunk = src->left < kJpegChunkBytes ? src->left : static_cast<uint32_t>(kJpegChunkBytes);
    src->pub.next_input_byte = src->next;
    src->pub.bytes_in_buffer = chunk;
    src->next += chunk;
    src->left -= chunk;
    return TRUE;
}

void jpegSkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    JpegMemorySource* src = reinterpret_cast<JpegMemorySource*>(cinfo->src);
    size_t skip = static_cast<size_t>(count);
    while (skip > src->pub.bytes_in_buffer)
    {
        skip -= src->pub.bytes_in_buffer;
        src->pub.bytes_in_buffer = 0;
        jpegFillInputBuffer(cinfo);
        if (src->exhausted)
            return; // nothing more to skip: the end marker stays for the decoder
    }
    src->pub.next_input_byte += skip;
    src->pub.bytes_in_buffer -= skip;
}

void jpegTermSource(j_decompress_ptr) {}

void attachMemorySource(jpeg_decompress_struct& cinfo, JpegMemorySource& src, const _jpegdata& data)
{
    std::memset(&src, 0, sizeof(src));
    src.pub.init_source = jpegInitSource;
    src.pub.fill_input_buffer = jpegFillInputBuffer;
    src.pub.skip_input_data = jpegSkipInputData;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = jpegTermSource;
    src.next = data.input;
    src.left = data.input ? data.inputLength : 0;
    cinfo.src = &src.pub;
}

// Header read and decompression started towards 3-component RGB, sizes
// checked before libjpeg reserves anything in proportion to them. False when
// the image cannot be decoded that way (the caller's jump point handles
// libjpeg's own errors).
bool jpegStart(jpeg_decompress_struct& cinfo)
{
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return false;
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kCaptureJpegMaxSide ||
        cinfo.image_height > kCaptureJpegMaxSide)
        return false;
    // Grey images are widened to RGB; colour spaces libjpeg cannot turn into
    // RGB (CMYK) fail in jpeg_start_decompress.
    cinfo.out_color_space = JCS_RGB;
    if (!jpeg_start_decompress(&cinfo))
        return false;
    return cinfo.output_components == 3;
}

void setupErrors(jpeg_decompress_struct& cinfo, my_error_mgr& err)
{
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = my_error_exit;
    err.pub.output_message = jpegSilentOutput;
}

// The decoder's work after the jump point is set: the header and start
// (JpegInfo), then with readPixels the rows into data.ptr (JpegRead). Answers
// the status for data.status; the caller destroys the decompressor.
int jpegDecodeSteps(jpeg_decompress_struct& cinfo, const my_error_mgr& err, const JpegMemorySource& src,
                    _jpegdata& data, bool readPixels)
{
    if (!jpegStart(cinfo))
        return 1;
    if (!readPixels)
    {
        data.width = static_cast<int>(cinfo.output_width);
        data.height = static_cast<int>(cinfo.output_height);
        data.components = cinfo.output_components;
        return 0;
    }
    const uint64_t rowBytes = uint64_t(cinfo.output_width) * 3u;
    if (!data.ptr || static_cast<int>(cinfo.output_width) != data.width ||
        static_cast<int>(cinfo.output_height) != data.height || rowBytes * cinfo.output_height > data.outputCapacity)
        return 1;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1)
            break;
        std::memcpy(data.ptr, row[0], rowBytes);
        data.ptr += rowBytes;
    }
    const bool complete = cinfo.output_scanline == cinfo.output_height;
    if (complete)
        jpeg_finish_decompress(&cinfo);
    // Data that ran out, or that libjpeg found corrupt and patched over
    // (it warns and fills in), does not give the picture that was sent.
    return complete && !src.exhausted && err.pub.num_warnings == 0 ? 0 : 1;
}

// One pass of the decoder, with libjpeg's errors caught: they jump back here
// and fail the pass. Only the decompressor's own records (in memory, their
// addresses handed to libjpeg) and a volatile copy of the caller's record are
// used after the jump, so an optimising compiler keeps nothing the jump
// would lose in a register.
void jpegDecode(_jpegdata* data, bool readPixels)
{
    _jpegdata* volatile target = data;
    jpeg_decompress_struct cinfo;
    my_error_mgr err;
    JpegMemorySource src;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = jpegBoundScans;
    setupErrors(cinfo, err);
    if (setjmp(err.setjmp_buffer))
    {
        jpeg_destroy_decompress(&cinfo);
        target->status = 1;
        return;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &progress;
    attachMemorySource(cinfo, src, *target);
    const int status = jpegDecodeSteps(cinfo, err, src, *target, readPixels);
    jpeg_destroy_decompress(&cinfo);
    target->status = status;
}

} // namespace

void JpegInfo(_jpegdata* data)
{
    if (data)
        jpegDecode(data, false);
}

void JpegRead(_jpegdata* data)
{
    if (data)
        jpegDecode(data, true);
}
