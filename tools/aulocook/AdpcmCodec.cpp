/*
 * Converts 16-bit PCM to DSP-ADPCM wave containers and back. Cooking separates the channels, fits
 * eight predictor pairs to each, and encodes frame by frame, trying pairs and scales against the
 * platform decoder. Frames depend on the decoded history left by the one before, so they must be
 * encoded and decoded in order. The header writer and the channel decoder share one byte layout,
 * and the cooker and container decoder share the chunk names and the interleaving; a change on one
 * side needs the same change on the other.
 */
#include "AdpcmCodec.h"

#include "AuloEngine/Data/BinWaveData.h"
#include "platform/ax/AxDsp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace aulocook
{

namespace adpcm_detail
{

// Prediction weights: c1 applies to the previous sample, c2 to the one before it.
struct Pair
{
    double c1, c2;
};

// The least-squares second-order predictor of one frame.
Pair framePredictor(const int16_t* x, const int16_t* history, size_t count)
{
    // Sums of the 2x2 normal equations: r holds products of the two history samples with each
    // other, p their products with the sample being predicted.
    double r11 = 0, r12 = 0, r22 = 0, p1 = 0, p2 = 0;
    // The history array runs oldest first, so index 1 is the sample just before the frame.
    double h1 = history[1], h2 = history[0];
    for (size_t i = 0; i < count; ++i)
    {
        const double v = x[i];
        r11 += h1 * h1;
        r12 += h1 * h2;
        r22 += h2 * h2;
        p1 += v * h1;
        p2 += v * h2;
        h2 = h1;
        h1 = v;
    }
    const double det = r11 * r22 - r12 * r12;
    // When both history samples carry the same information the system has no stable solution, so
    // one weight is fitted alone. A steady 100 with a history of 100 makes r11, r12 and r22 equal
    // and det 0, giving c1 = 1 and c2 = 0; pure silence gives two zeros.
    if (std::fabs(det) < 1e-6 * (r11 * r22 + 1))
        return r11 > 0 ? Pair{p1 / r11, 0} : Pair{0, 0};
    return {(p1 * r22 - p2 * r12) / det, (p2 * r11 - p1 * r12) / det};
}

// Fixed point with 11 fractional bits: 1.0 becomes 2048 and -0.95 becomes -1946.
int16_t toFixed(double c)
{
    return int16_t(std::clamp(std::lround(c * 2048.0), -32768L, 32767L));
}

// Encodes one frame with one pair and scale; answers the squared error and
// writes the frame and the history it leaves.
double encodeFrame(const int16_t* x, size_t count, const int16_t* coefs, unsigned pair, unsigned shift, int16_t& h1,
                   int16_t& h2, uint8_t frame[8])
{
    // The pair sits in the high four bits and the shift in the low four: pair 3 with shift 5 gives
    // 0x35.
    const uint8_t ps = uint8_t((pair << 4) | shift);
    std::memset(frame, 0, 8);
    frame[0] = ps;
    const int64_t scale = int64_t(1) << shift;
    double error = 0;
    // Runs over 14 samples even when count is smaller; the missing ones are encoded as zeros and
    // their error counts too.
    for (size_t i = 0; i < 14; ++i)
    {
        const int64_t target = i < count ? x[i] : 0;
        const int64_t base = 1024 + int64_t(coefs[pair * 2]) * h1 + int64_t(coefs[pair * 2 + 1]) * h2;
        // Adding half a step before the division rounds to the nearest code. With no history,
        // target 100 and shift 4, the numerator is 204800 - 1024 + 16384 = 220160; divided by
        // 32768 that gives 6, which stands for 6 * 16 = 96.
        const int64_t numerator = (target << 11) - base + scale * 1024;
        // C++ division truncates toward zero, so the negative branch rounds down by hand: at scale
        // 1 a numerator of -1 gives -1, not 0.
        int64_t nibble = numerator >= 0 ? numerator / (scale * 2048) : -((-numerator + scale * 2048 - 1) / (scale * 2048));
        // A scale too small for the signal is clipped here, and the loss shows up in the returned
        // error.
        nibble = std::clamp<int64_t>(nibble, -8, 7);
        // The decoder advances h1 and h2, so the next prediction starts from decoded samples, as
        // in playback, and quantization errors are taken into account as they arise.
        const int16_t y = ax::dsp::decodeAdpcmSample(int32_t(nibble), ps, coefs, h1, h2);
        const double d = double(target - y);
        error += d * d;
        const uint8_t code = uint8_t(nibble & 0xF);
        // Even samples fill the high half of a byte and odd ones the low half, after the header
        // byte: sample 5 goes into the low half of byte 3.
        frame[1 + i / 2] |= (i % 2 == 0) ? uint8_t(code << 4) : code;
    }
    return error;
}

} // namespace adpcm_detail

AdpcmChannel encodeAdpcm(const std::vector<int16_t>& samples, uint32_t sampleRate)
{
    using namespace adpcm_detail;
    AdpcmChannel out;
    out.numSamples = uint32_t(samples.size());
    out.sampleRate = sampleRate;
    // Rounds up, so 15 samples take two frames.
    const size_t nbFrames = (samples.size() + 13) / 14;

    // One predictor per frame, weighted by the frame's energy, then eight
    // pairs by k-means over them.
    std::vector<Pair> predictors(nbFrames);
    std::vector<double> weights(nbFrames);
    for (size_t f = 0; f < nbFrames; ++f)
    {
        const size_t start = f * 14;
        const size_t count = std::min<size_t>(14, samples.size() - start);
        // Fitting uses the original samples as history, with zeros before the start, because no
        // decoded ones exist yet.
        const int16_t history[2] = {start >= 2 ? samples[start - 2] : int16_t(0), start >= 1 ? samples[start - 1] : int16_t(0)};
        predictors[f] = framePredictor(samples.data() + start, history, count);
        // Keeps the weights inside the range of about -16 to 16 that toFixed can represent.
        predictors[f].c1 = std::clamp(predictors[f].c1, -15.9, 15.9);
        predictors[f].c2 = std::clamp(predictors[f].c2, -15.9, 15.9);
        // Starting at 1 gives a silent frame a small positive weight.
        double energy = 1;
        for (size_t i = 0; i < count; ++i)
            energy += double(samples[start + i]) * samples[start + i];
        weights[f] = energy;
    }
    // Fixed starting centres make the result repeatable; {1, 0} repeats the last sample and {2,
    // -1} continues a straight line.
    Pair centres[8] = {{0, 0}, {1, 0}, {2, -1}, {1.5, -0.75}, {1.9, -0.95}, {0.5, 0}, {1.75, -0.9}, {1.2, -0.4}};
    for (int iteration = 0; iteration < 16; ++iteration)
    {
        double sum1[8] = {}, sum2[8] = {}, weight[8] = {};
        for (size_t f = 0; f < nbFrames; ++f)
        {
            unsigned best = 0;
            double bestDistance = std::numeric_limits<double>::max();
            for (unsigned k = 0; k < 8; ++k)
            {
                const double d1 = predictors[f].c1 - centres[k].c1, d2 = predictors[f].c2 - centres[k].c2;
                if (d1 * d1 + d2 * d2 < bestDistance)
                    bestDistance = d1 * d1 + d2 * d2, best = k;
            }
            sum1[best] += predictors[f].c1 * weights[f];
            sum2[best] += predictors[f].c2 * weights[f];
            weight[best] += weights[f];
        }
        // A centre that attracted no frame stays where it is, which avoids dividing by zero.
        for (unsigned k = 0; k < 8; ++k)
            if (weight[k] > 0)
                centres[k] = {sum1[k] / weight[k], sum2[k] / weight[k]};
    }
    for (unsigned k = 0; k < 8; ++k)
    {
        out.coefs[2 * k] = toFixed(centres[k].c1);
        out.coefs[2 * k + 1] = toFixed(centres[k].c2);
    }

    // Each frame takes the pair and scale with the least error.
    out.frames.resize(nbFrames * 8);
    // Zero history here must agree with the yn1 and yn2 zeros in the header.
    int16_t h1 = 0, h2 = 0;
    for (size_t f = 0; f < nbFrames; ++f)
    {
        const size_t start = f * 14;
        const size_t count = std::min<size_t>(14, samples.size() - start);
        double bestError = std::numeric_limits<double>::max();
        uint8_t bestFrame[8] = {};
        int16_t bestH1 = 0, bestH2 = 0;
        for (unsigned pair = 0; pair < 8; ++pair)
            for (unsigned shift = 0; shift <= 12; ++shift)
            {
                // Trials run on copies of the history, so a losing one leaves nothing behind.
                int16_t t1 = h1, t2 = h2;
                uint8_t frame[8];
                const double error = encodeFrame(samples.data() + start, count, out.coefs, pair, shift, t1, t2, frame);
                // The strict comparison settles ties for the lower pair, then the lower shift.
                if (error < bestError)
                {
                    bestError = error;
                    std::memcpy(bestFrame, frame, 8);
                    bestH1 = t1, bestH2 = t2;
                }
            }
        std::memcpy(out.frames.data() + f * 8, bestFrame, 8);
        // The next frame must start from the history of the frame actually stored, not of the last
        // trial.
        h1 = bestH1, h2 = bestH2;
    }
    return out;
}

std::vector<uint8_t> adpcmHeader(const AdpcmChannel& channel)
{
    std::vector<uint8_t> h;
    // Counts the header byte's two nibbles as well: 16 per frame.
    const uint32_t nibbles = uint32_t(channel.frames.size() * 2);
    const uint32_t last = channel.numSamples ? channel.numSamples - 1 : 0;
    AuloWriter::putBigEndian32(h, channel.numSamples);
    AuloWriter::putBigEndian32(h, nibbles);
    AuloWriter::putBigEndian32(h, channel.sampleRate);
    AuloWriter::putBigEndian16(h, 0); // loop_flag
    AuloWriter::putBigEndian16(h, 0); // format: ADPCM
    AuloWriter::putBigEndian32(h, 2); // sa: first sample nibble
    // Nibble address of the last sample, past the two header nibbles of its frame: 15 samples give
    // last = 14 and 16 + 2 + 0 = 18.
    AuloWriter::putBigEndian32(h, (last / 14) * 16 + 2 + last % 14); // ea
    AuloWriter::putBigEndian32(h, 2); // ca
    // The coefficients start at byte 28, where decodeChannel reads them.
    for (int16_t c : channel.coefs)
        AuloWriter::putBigEndian16(h, uint16_t(c));
    AuloWriter::putBigEndian16(h, 0); // gain
    AuloWriter::putBigEndian16(h, channel.frames.empty() ? 0 : channel.frames[0]); // ps
    AuloWriter::putBigEndian16(h, 0); // yn1
    AuloWriter::putBigEndian16(h, 0); // yn2
    // The loop context of a loop from the first sample: its frame's header
    // and no history, so a voice looping the whole sound repeats it exactly.
    AuloWriter::putBigEndian16(h, channel.frames.empty() ? 0 : channel.frames[0]); // lps
    AuloWriter::putBigEndian16(h, 0); // lyn1
    AuloWriter::putBigEndian16(h, 0); // lyn2
    // The fields end at byte 74; zeros fill the rest up to the size decodeAdpcmContainer requires.
    h.resize(96, 0);
    return h;
}

std::vector<uint8_t> cookAdpcm(const PcmWave& wave, bool streamed, const std::vector<Marker>& markers,
                               uint32_t binFlags, std::string* error)
{
    const unsigned channels = wave.channels;
    // Ruling out zero channels also matters to the split below, whose step is the channel count.
    if (channels < 1 || channels > 2)
    {
        if (error)
            *error = "ADPCM containers hold one or two channels";
        return {};
    }
    std::vector<AdpcmChannel> encoded;
    for (unsigned c = 0; c < channels; ++c)
    {
        std::vector<int16_t> one;
        for (size_t i = c; i < wave.samples.size(); i += channels)
            one.push_back(wave.samples[i]);
        encoded.push_back(encodeAdpcm(one, wave.sampleRate));
    }
    AuloWriter writer;
    writer.m_binFlags = binFlags;
    writer.addFormat(2, uint16_t(channels), wave.sampleRate, uint16_t(8 * channels), 4);
    if (!markers.empty())
        writer.addMarkers(markers);
    writer.addChunk("dspL", adpcmHeader(encoded[0]), false);
    if (channels == 2)
        writer.addChunk("dspR", adpcmHeader(encoded[1]), false);
    // Streamed mono has nothing to interleave and takes the in-memory layout.
    if (streamed && channels == 2)
    {
        std::vector<uint8_t> interleaved;
        // The order is left frame 0, right frame 0, left frame 1 and so on, so one channel's
        // frames lie 16 bytes apart.
        for (size_t at = 0; at < encoded[0].frames.size(); at += 8)
            for (unsigned c = 0; c < 2; ++c)
                interleaved.insert(interleaved.end(), encoded[c].frames.begin() + long(at), encoded[c].frames.begin() + long(at + 8));
        writer.addChunk("datS", std::move(interleaved), true);
    }
    else
    {
        writer.addChunk("datL", encoded[0].frames, true);
        if (channels == 2)
            writer.addChunk("datR", encoded[1].frames, true);
    }
    std::vector<uint8_t> out = writer.build();
    if (error)
        *error = writer.getError();
    return out;
}

namespace adpcm_detail
{
// `stride` is the distance between the starts of this channel's frames, 8 when alone and 16 when
// interleaved. The caller must have checked that the header is complete.
bool decodeChannel(const uint8_t* header, const uint8_t* data, size_t dataSize, size_t stride, std::vector<int16_t>& out)
{
    auto load16 = [](const uint8_t* p) { return int16_t(uint16_t((p[0] << 8) | p[1])); };
    const uint32_t numSamples = uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
    int16_t coefs[16];
    for (int i = 0; i < 16; ++i)
        coefs[i] = load16(header + 28 + 2 * i);
    int16_t h1 = load16(header + 64), h2 = load16(header + 66);
    const size_t nbFrames = (size_t(numSamples) + 13) / 14;
    // The last frame needs its 8 bytes, not a full stride: two interleaved frames need 16 + 8 = 24
    // bytes from the channel's start.
    if (nbFrames && (nbFrames - 1) * stride + 8 > dataSize)
        return false;
    out.clear();
    for (size_t f = 0; f < nbFrames; ++f)
    {
        int16_t pcm[14];
        ax::dsp::decodeAdpcmFrame(data + f * stride, coefs, h1, h2, pcm);
        // The sample count cuts off the zeros that padded the last frame.
        for (int i = 0; i < 14 && out.size() < numSamples; ++i)
            out.push_back(pcm[i]);
    }
    return true;
}
} // namespace adpcm_detail

bool decodeAdpcmContainer(const aulo::BinWaveData& wave, PcmWave& out, std::string& error)
{
    aulo::BinWaveData::WaveFormat format{};
    if (!wave.getFormat(format) || format.wFormatTag != aulo::BinWaveData::formatDspAdpcm)
        return error = "not an ADPCM container", false;
    const unsigned channels = format.nChannels;
    if (channels > 2)
        return error = "more than two channels", false;
    const char* headers[2] = {"dspL", "dspR"};
    const char* memoryData[2] = {"datL", "datR"};
    std::vector<int16_t> decoded[2];
    for (unsigned c = 0; c < channels; ++c)
    {
        const uint8_t* header = wave.getChunkData(headers[c]);
        if (!header || wave.getChunkSize(headers[c]) < 96)
            return error = std::string("missing ") + headers[c], false;
        const uint8_t* streamedData = wave.getChunkData("datS");
        bool ok = false;
        if (streamedData && channels == 2)
        {
            // A stream of no samples has no frame of either channel.
            const size_t size = wave.getChunkSize("datS");
            // The right channel starts one frame in; the limit keeps `size - skip` from wrapping
            // when the chunk is empty.
            const size_t skip = std::min<size_t>(8 * c, size);
            ok = adpcm_detail::decodeChannel(header, streamedData + skip, size - skip, 16, decoded[c]);
        }
        else if (const uint8_t* data = wave.getChunkData(memoryData[c]))
            ok = adpcm_detail::decodeChannel(header, data, wave.getChunkSize(memoryData[c]), 8, decoded[c]);
        if (!ok)
            return error = "sample data missing or shorter than its header says", false;
    }
    // Assigned after the channels have decoded, so a failure leaves the caller's wave unchanged.
    out = PcmWave{};
    out.channels = uint16_t(channels);
    out.sampleRate = format.nSamplesPerSec;
    // Taking the shorter channel keeps the interleaving within both arrays if the headers
    // disagree.
    const size_t n = channels == 2 ? std::min(decoded[0].size(), decoded[1].size()) : decoded[0].size();
    for (size_t i = 0; i < n; ++i)
        for (unsigned c = 0; c < channels; ++c)
            out.samples.push_back(decoded[c][i]);
    return true;
}

} // namespace aulocook
