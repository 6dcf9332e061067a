/*
 * Decodes whole FLAC and Ogg Vorbis streams into float buffers, turning each failure into an
 * outcome with a reason. One decoder object serves one call: it reads the header, puts it to the
 * caller's check, and only then collects audio in a DecodedFrames, whose running count also
 * supplies the position of a fault. libFLAC pushes its blocks through callbacks, which record
 * trouble in members that decode() reads once the library returns. libvorbisfile is instead pulled
 * in a loop, after a separate pass over the Ogg pages on the same input.
 */
#include "rooms/CompressedAudioDecoders.h"

#include "rooms/CodecLibraries.h"
#include <map>
#include <optional>

namespace quorl
{
DecodedAudio failure (DecodedAudio::Outcome outcome, const juce::String& reason)
{
    DecodedAudio result;
    result.outcome = outcome;
    result.reason = reason;
    return result;
}

DecodedAudio unreadable (const juce::String& reason)
{
    return failure (DecodedAudio::Outcome::unreadable, reason);
}

std::optional<DecodedAudio> refusedHeader (const AudioHeaderCheck& check, const AudioFileHeader& header)
{
    // The caller's check goes first, so its reason wins over the length limit; an empty string
    // from it means the header is accepted.
    if (const auto why = check (header); why.isNotEmpty())
        return failure (DecodedAudio::Outcome::refused, why);
    // juce::AudioBuffer counts its samples in an int. An unknown length (-1) passes here and is
    // tested by DecodedFrames::append as the audio grows.
    if (header.frames > std::numeric_limits<int>::max())
        return unreadable ("it is too long");
    return {};
}

juce::String secondsAt (juce::int64 frame, double sampleRate)
{
    // Frame 66150 at 44100 Hz reads "1.50 s".
    return juce::String ((double) frame / sampleRate, 2) + " s";
}

juce::String damagedAt (juce::int64 frame, double sampleRate)
{
    return "the audio is damaged at " + secondsAt (frame, sampleRate);
}

juce::String cutShortAt (juce::int64 frame, double sampleRate)
{
    return "the audio is cut short at " + secondsAt (frame, sampleRate);
}

namespace
{
// The frames as they are decoded, into a buffer that grows with them, so that a few bytes of header
// declaring a long stream allocate nothing for it; a stream of unknown length is shown to the caller's
// check at every step.
class DecodedFrames
{
public:
    // The header is copied but the check is held by reference, so the check must outlive this
    // object.
    DecodedFrames (const AudioFileHeader& declared, const AudioHeaderCheck& headerCheck)
        : header (declared), declaredFrames (declared.frames), check (headerCheck)
    {
    }

    // Appends `count` frames; false when the caller's check refuses a stream this long (`refusal`) or
    // there are more than the header declares.
    bool append (const float* const* channels, int count)
    {
        const auto total = decoded + count;
        // `refusal` stays empty on this path, which is how callers tell an overrun from a refusal.
        if (declaredFrames >= 0 && total > declaredFrames)
            return false;
        if (declaredFrames < 0)
        {
            // The check judges a whole header, so the length so far is put into it before each
            // call.
            header.frames = total;
            if (refusal = check (header); refusal.isNotEmpty())
                return false;
            if (total > std::numeric_limits<int>::max())
            {
                refusal = "it is too long";
                return false;
            }
        }
        if (total > samples.getNumSamples())
        {
            const auto most = declaredFrames >= 0 ? declaredFrames : (juce::int64) std::numeric_limits<int>::max();
            // Doubling keeps the copying down, and the limits keep the size between what is needed
            // now and what can ever be needed. With 100000 frames declared and blocks of 4096, the
            // first append allocates 65536; the seventeenth needs 69632, and the doubled 131072 is
            // held to 100000. The tests above ensure that `total` does not exceed `most`.
            const auto grown = juce::jlimit (total, most, juce::jmax ((juce::int64) 1 << 16, 2 * (juce::int64) samples.getNumSamples()));
            // The first flag keeps the frames already decoded when the buffer is enlarged.
            samples.setSize (header.numChannels, (int) grown, true, false, true);
        }
        for (int c = 0; c < header.numChannels; ++c)
            samples.copyFrom (c, (int) decoded, channels[c], count);
        // Advanced only after the copy, so a failed append leaves frames() at the end of the last
        // good block, the position that error messages give.
        decoded = total;
        return true;
    }

    juce::int64 frames() const { return decoded; }

    // To be called once, at the end: it moves the samples out. The header it returns carries the
    // count really decoded, which replaces an unknown length.
    DecodedAudio result()
    {
        DecodedAudio audio;
        audio.outcome = DecodedAudio::Outcome::decoded;
        audio.header = header;
        audio.header.frames = decoded;
        // Trims the spare room left by doubling, so the buffer's length equals the header's frame
        // count.
        samples.setSize (header.numChannels, (int) decoded, true, false, true);
        audio.samples = std::move (samples);
        return audio;
    }

    AudioFileHeader header;
    // Why the stream was refused for its length; empty when append() failed because of an overrun.
    juce::String refusal;

private:
    // Negative when the length is unknown. Kept apart from `header`, whose frame count append()
    // overwrites in that case.
    const juce::int64 declaredFrames;
    const AudioHeaderCheck& check;
    juce::AudioBuffer<float> samples;
    juce::int64 decoded = 0;
};

//==============================================================================
namespace flac = juce::FlacNamespace;

// libFLAC holds a pointer to this object as its client data, so the object must stay where it is
// while the decoder exists.
class FlacDecoding
{
public:
    FlacDecoding (juce::InputStream& stream, const AudioHeaderCheck& headerCheck) : input (stream), check (headerCheck) {}

    ~FlacDecoding()
    {
        // Deleting also finishes a decoder still in use, so the early returns in decode() need no
        // clean-up of their own.
        if (decoder != nullptr)
            flac::FLAC__stream_decoder_delete (decoder);
    }

    DecodedAudio decode()
    {
        char magic[4] = {};
        input.setPosition (0);
        // This only chooses between two failures below: a stream with the marker but no usable
        // header is a damaged FLAC, and one without it is not audio of this kind. The rewind
        // afterwards lets the decoder see the marker too.
        const bool flacFirst = input.read (magic, 4) == 4 && std::memcmp (magic, "fLaC", 4) == 0;
        input.setPosition (0);

        decoder = flac::FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return unreadable ("not enough memory");
        // Must come before initialisation, after which libFLAC no longer accepts the setting; it
        // is off by default.
        flac::FLAC__stream_decoder_set_md5_checking (decoder, true);
        if (flac::FLAC__stream_decoder_init_stream (decoder, readBytes, nullptr, nullptr, nullptr, atEnd, useFrame,
                                                    useMetadata, noteError, this) !=
            flac::FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return unreadable ("not enough memory");

        // Calls useMetadata and, on trouble, noteError. `frames` is still null here, so a fault in
        // this stage is recorded as frame 0.
        flac::FLAC__stream_decoder_process_until_end_of_metadata (decoder);
        // Bytes that merely start like a FLAC (an ID3 tag) and hold none are another kind of file.
        if (! gotStreamInfo)
            return flacFirst ? unreadable ("its header is damaged") : failure (DecodedAudio::Outcome::notAudio, {});
        if (faultAt >= 0)
            return unreadable ("its header is damaged");

        // A total of 0 in STREAMINFO means the length is unknown, which is passed on as -1.
        AudioFileHeader header{ (int) streamInfo.channels, (double) streamInfo.sample_rate,
                                (int) streamInfo.bits_per_sample,
                                streamInfo.total_samples > 0 ? (juce::int64) streamInfo.total_samples : -1 };
        if (auto refused = refusedHeader (check, header))
            return std::move (*refused);
        // Created only once the header is accepted; until then useFrame aborts.
        frames = std::make_unique<DecodedFrames> (header, check);

        flac::FLAC__stream_decoder_process_until_end_of_stream (decoder);
        const double rate = header.sampleRate;
        // The order of these tests matters. An abort from useFrame also leaves the decoder short
        // of its end state, so the causes recorded by the callbacks are looked at first, and the
        // state is tested afterwards for a stop that none of them explained.
        if (frames->refusal.isNotEmpty())
            return failure (DecodedAudio::Outcome::refused, frames->refusal);
        if (outOfMemory)
            return unreadable ("not enough memory");
        if (faultAt >= 0)
            return unreadable (damagedAt (faultAt, rate));
        if (flac::FLAC__stream_decoder_get_state (decoder) != flac::FLAC__STREAM_DECODER_END_OF_STREAM)
            return unreadable (damagedAt (frames->frames(), rate));
        // Too many frames already failed in append(), so only a shortfall is left to find.
        if (header.frames >= 0 && frames->frames() < header.frames)
            return unreadable (cutShortAt (frames->frames(), rate));
        // Checked where the header has a signature (a stream's may be all zeros).
        if (! flac::FLAC__stream_decoder_finish (decoder))
            return unreadable ("the audio does not match its MD5 signature");
        return frames->result();
    }

private:
    static FlacDecoding& self (void* client) { return *static_cast<FlacDecoding*> (client); }

    static flac::FLAC__StreamDecoderReadStatus readBytes (const flac::FLAC__StreamDecoder*, flac::FLAC__byte buffer[],
                                                          size_t* bytes, void* client)
    {
        // Capped at 1 MiB so that the size fits the int that read() takes; libFLAC asks again for
        // the rest.
        const int wanted = (int) juce::jmin (*bytes, (size_t) 1 << 20);
        const int got = juce::jmax (0, self (client).input.read (buffer, wanted));
        *bytes = (size_t) got;
        // Getting no bytes ends the stream; decode() then compares the frame count with the
        // declared length.
        return got > 0 ? flac::FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : flac::FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static flac::FLAC__bool atEnd (const flac::FLAC__StreamDecoder*, void* client)
    {
        return self (client).input.isExhausted();
    }

    static void useMetadata (const flac::FLAC__StreamDecoder*, const flac::FLAC__StreamMetadata* metadata, void* client)
    {
        if (metadata->type == flac::FLAC__METADATA_TYPE_STREAMINFO)
        {
            // Copied because libFLAC's metadata is valid only during the callback.
            self (client).streamInfo = metadata->data.stream_info;
            self (client).gotStreamInfo = true;
        }
    }

    static void noteError (const flac::FLAC__StreamDecoder*, flac::FLAC__StreamDecoderErrorStatus, void* client)
    {
        auto& decoding = self (client);
        // Only the first fault is kept, placed after the last block stored. libFLAC may go on past
        // an error, so useFrame does the stopping.
        if (decoding.faultAt < 0)
            decoding.faultAt = decoding.frames != nullptr ? decoding.frames->frames() : 0;
    }

    // No exception may pass through libFLAC: running out of memory stops the decoding instead.
    static flac::FLAC__StreamDecoderWriteStatus useFrame (const flac::FLAC__StreamDecoder*, const flac::FLAC__Frame* frame,
                                                          const flac::FLAC__int32* const buffer[], void* client)
    {
        auto& decoding = self (client);
        const auto& header = frame->header;
        const auto& info = decoding.streamInfo;
        // Once a fault is noted no later block is stored, as it would close up over the gap.
        if (decoding.faultAt >= 0 || decoding.frames == nullptr)
            return flac::FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        // The buffer was laid out for the channels in STREAMINFO, and append() reads that many
        // pointers, so a block of another shape must not reach it. It counts as damage.
        if (header.channels != info.channels || header.bits_per_sample != info.bits_per_sample ||
            header.sample_rate != info.sample_rate)
        {
            decoding.faultAt = decoding.frames->frames();
            return flac::FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        try
        {
            const int count = (int) header.blocksize;
            // As JUCE's readers give integer samples: at the top of 32 bits, scaled to floats.
            const auto shift = 32 - header.bits_per_sample;
            decoding.converted.setSize ((int) header.channels, count, false, false, true);
            for (int c = 0; c < (int) header.channels; ++c)
            {
                auto* samples = decoding.converted.getWritePointer (c);
                // The shift is done unsigned, so negative samples are well defined. At 16 bits it
                // is by 16 places: 16384 becomes 1073741824 and then 0.5, and -32768 becomes -1.0.
                for (int i = 0; i < count; ++i)
                    samples[i] = (float) (juce::int32) ((juce::uint32) buffer[c][i] << shift) *
                                 (1.0f / static_cast<float> (0x7fffffff));
            }
            if (! decoding.frames->append (decoding.converted.getArrayOfReadPointers(), count))
            {
                // Without a refusal the stream holds more than it declares, which is reported as
                // damage; a refusal is left for decode() to pass on.
                if (decoding.frames->refusal.isEmpty())
                    decoding.faultAt = decoding.frames->frames();
                return flac::FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
            }
        }
        catch (const std::bad_alloc&)
        {
            decoding.outOfMemory = true;
            return flac::FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        return flac::FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    juce::InputStream& input;
    const AudioHeaderCheck& check;
    flac::FLAC__StreamDecoder* decoder = nullptr;
    flac::FLAC__StreamMetadata_StreamInfo streamInfo{};
    bool gotStreamInfo = false, outOfMemory = false;
    juce::int64 faultAt = -1; // the frame where the first error was reported
    // Null until the header is accepted, which is how the callbacks tell the header stage from the
    // audio.
    std::unique_ptr<DecodedFrames> frames;
    // Scratch space for one block, reused from call to call.
    juce::AudioBuffer<float> converted;
};

//==============================================================================
namespace vorbis = juce::OggVorbisNamespace;

// The Ogg pages themselves: every page's checksum, a page lost between two others, and each logical
// stream's end-of-stream mark, which a file cut short lacks. libvorbisfile passes over all of these. Times
// are those of the logical stream `audioSerial`, which the audio is in.
juce::String checkOggPages (juce::InputStream& input, int audioSerial, double sampleRate)
{
    // What is known of one logical stream: the sequence number its next page must carry, and
    // whether its last page has been seen.
    struct Track
    {
        bool ended = false;
        long nextPage = 0;
    };
    std::map<int, Track> tracks;
    // `granule` is the last known position in the audio, used for the times in messages;
    // `consumed` adds up the bytes of complete pages.
    juce::int64 granule = 0, consumed = 0;
    vorbis::ogg_sync_state sync;
    vorbis::ogg_sync_init (&sync);
    // Each way out goes through this, so the sync state's memory is released.
    const auto finish = [&sync] (const juce::String& fault)
    {
        vorbis::ogg_sync_clear (&sync);
        return fault;
    };

    input.setPosition (0);
    for (;;)
    {
        vorbis::ogg_page page;
        // Gives the size of a complete page, 0 when more data is needed, or a negative count of
        // bytes skipped.
        const long bytes = vorbis::ogg_sync_pageseek (&sync, &page);
        if (bytes < 0) // bytes that are not a page, or a page whose checksum fails
            return finish (damagedAt (granule, sampleRate));
        if (bytes == 0)
        {
            constexpr int chunk = 1 << 16;
            auto* buffer = vorbis::ogg_sync_buffer (&sync, chunk);
            const int got = buffer != nullptr ? input.read (buffer, chunk) : -1;
            // The end of the input and a failed buffer or read all leave the loop here; the byte
            // count below shows whether anything was left over.
            if (got <= 0)
                break;
            vorbis::ogg_sync_wrote (&sync, got);
            continue;
        }
        consumed += bytes;
        const int serial = vorbis::ogg_page_serialno (&page);
        auto track = tracks.find (serial);
        // Replacing the entry restarts the numbering at 0, so a later link may reuse a serial
        // number. Any other page must belong to a stream that is open.
        if (vorbis::ogg_page_bos (&page))
            track = tracks.insert_or_assign (serial, Track{}).first; // a new stream, or a chain's next link
        else if (track == tracks.end() || track->second.ended)
            return finish (damagedAt (granule, sampleRate));
        // Pages numbered 0, 1, 3 fail at the third, where 2 was expected.
        if (vorbis::ogg_page_pageno (&page) != track->second.nextPage)
            return finish (damagedAt (granule, sampleRate));
        track->second.nextPage = vorbis::ogg_page_pageno (&page) + 1;
        track->second.ended = vorbis::ogg_page_eos (&page) != 0;
        // A position of -1 marks a page on which no packet ends, so the earlier position is kept.
        if (serial == audioSerial && vorbis::ogg_page_granulepos (&page) >= 0)
            granule = vorbis::ogg_page_granulepos (&page);
    }
    if (consumed < input.getTotalLength())
        return finish (cutShortAt (granule, sampleRate)); // the last page is incomplete
    // Each logical stream must have ended, not only the one with the audio.
    for (const auto& entry : tracks)
        if (! entry.second.ended)
            return finish (cutShortAt (granule, sampleRate));
    return finish ({});
}

class OggVorbisDecoding
{
public:
    OggVorbisDecoding (juce::InputStream& stream, const AudioHeaderCheck& headerCheck)
        : input (stream), check (headerCheck)
    {
    }

    ~OggVorbisDecoding()
    {
        // A failed open leaves nothing to clear, so this depends on `opened`.
        if (opened)
            vorbis::ov_clear (&file);
    }

    DecodedAudio decode()
    {
        input.setPosition (0);
        // In the order read, seek, close, tell. There is no close callback because the stream
        // belongs to the caller.
        const vorbis::ov_callbacks callbacks{ readBytes, seekTo, nullptr, position };
        const int opening = vorbis::ov_open_callbacks (this, &file, nullptr, 0, callbacks);
        if (opening == OV_ENOTVORBIS)
            return failure (DecodedAudio::Outcome::notAudio, {});
        if (opening != 0)
            return unreadable ("its header is damaged");
        opened = true;

        const auto* info = vorbis::ov_info (&file, 0);
        // The links of a chain all go into one buffer with one rate, so each must match the first.
        for (int link = 1; link < vorbis::ov_streams (&file); ++link)
            if (vorbis::ov_info (&file, link)->channels != info->channels || vorbis::ov_info (&file, link)->rate != info->rate)
                return unreadable ("its chained streams differ in rate or channels");
        // -1 asks for the total over all links; a negative answer is treated as an unknown length.
        // The 0 below stands for bits per sample, which Vorbis does not have.
        const auto declared = vorbis::ov_pcm_total (&file, -1);
        const AudioFileHeader header{ info->channels, (double) info->rate, 0, declared >= 0 ? (juce::int64) declared : -1 };
        if (auto refused = refusedHeader (check, header))
            return std::move (*refused);

        // checkOggPages reads the same input to its end, while libvorbisfile expects to go on from
        // where opening left it, so the position is saved here and put back before decoding.
        const auto resumeAt = input.getPosition();
        if (const auto fault = checkOggPages (input, (int) vorbis::ov_serialnumber (&file, 0), header.sampleRate); fault.isNotEmpty())
            return unreadable (fault);
        input.setPosition (resumeAt);

        try
        {
            DecodedFrames frames (header, check);
            for (;;)
            {
                float** pcm = nullptr;
                int link = 0;
                // Gives at most 4096 frames, in buffers that belong to the library and last only
                // until the next call; append() copies them out.
                const long count = vorbis::ov_read_float (&file, &pcm, 4096, &link);
                if (count == 0)
                    break;
                if (count < 0) // OV_HOLE, a gap in the data, or a damaged link
                    return unreadable (damagedAt (frames.frames(), header.sampleRate));
                // As in FLAC: a refusal is the caller's decision, and an overrun without one is
                // damage.
                if (! frames.append (pcm, (int) count))
                    return frames.refusal.isNotEmpty() ? failure (DecodedAudio::Outcome::refused, frames.refusal)
                                                       : unreadable (damagedAt (frames.frames(), header.sampleRate));
            }
            if (header.frames >= 0 && frames.frames() < header.frames)
                return unreadable (cutShortAt (frames.frames(), header.sampleRate));
            return frames.result();
        }
        catch (const std::bad_alloc&)
        {
            return unreadable ("not enough memory");
        }
    }

private:
    static OggVorbisDecoding& self (void* client) { return *static_cast<OggVorbisDecoding*> (client); }

    static size_t readBytes (void* buffer, size_t size, size_t count, void* client)
    {
        const auto wanted = (int) juce::jmin (size * count, (size_t) 1 << 20);
        // Follows fread: the result counts whole items, not bytes, and a failed read counts as
        // none. The lower bound on `size` avoids dividing by zero.
        return (size_t) juce::jmax (0, self (client).input.read (buffer, wanted)) / juce::jmax ((size_t) 1, size);
    }

    static int seekTo (void* client, vorbis::ogg_int64_t offset, int whence)
    {
        auto& stream = self (client).input;
        // Follows fseek: the offset counts from the current position, the end or, otherwise, the
        // start.
        const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength() : 0;
        return stream.setPosition (base + offset) ? 0 : -1;
    }

    static long position (void* client) { return (long) self (client).input.getPosition(); }

    juce::InputStream& input;
    const AudioHeaderCheck& check;
    vorbis::OggVorbis_File file{};
    bool opened = false;
};
} // namespace

DecodedAudio decodeFlac (juce::InputStream& stream, const AudioHeaderCheck& check)
{
    // The decoder object lasts for this one statement; its destructor frees libFLAC's state after
    // the result has been taken.
    return FlacDecoding (stream, check).decode();
}

DecodedAudio decodeOggVorbis (juce::InputStream& stream, const AudioHeaderCheck& check)
{
    return OggVorbisDecoding (stream, check).decode();
}
} // namespace quorl
