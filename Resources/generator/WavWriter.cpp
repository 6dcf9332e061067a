#include "WavWriter.h"

#include "Random.h"

namespace quorl::assets
{
namespace
{
void appendChunk (juce::MemoryOutputStream& out, const juce::String& id, const juce::MemoryBlock& body)
{
    jassert (id.length() == 4);
    out.write (id.toRawUTF8(), 4);
    out.writeInt ((int) body.getSize());
    out.write (body.getData(), body.getSize());
    if (body.getSize() % 2 != 0)
        out.writeByte (0); // RIFF chunks are word aligned
}

juce::MemoryBlock formatChunkBody (int numChannels, int sampleRate, int bitsPerSample)
{
    const auto blockAlign = numChannels * bitsPerSample / 8;
    juce::MemoryOutputStream body;
    body.writeShort (1); // WAVE_FORMAT_PCM
    body.writeShort ((short) numChannels);
    body.writeInt (sampleRate);
    body.writeInt (sampleRate * blockAlign);
    body.writeShort ((short) blockAlign);
    body.writeShort ((short) bitsPerSample);
    return body.getMemoryBlock();
}

juce::MemoryBlock dataChunkBody (const std::vector<std::vector<float>>& channels, int bitsPerSample)
{
    const auto numFrames = channels.front().size();
    const auto fullScale = (double) (1 << (bitsPerSample - 1));
    Random dither (0x5eed0016u);
    juce::MemoryOutputStream body;
    for (size_t frame = 0; frame < numFrames; ++frame)
    {
        for (const auto& channel : channels)
        {
            auto value = (double) channel[frame] * fullScale;
            if (bitsPerSample == 16)
                value += dither.uniform() - dither.uniform();
            const auto sample = (int) juce::jlimit (-fullScale, fullScale - 1.0, std::round (value));
            if (bitsPerSample == 16)
                body.writeShort ((short) sample);
            else
            {
                body.writeByte ((char) (sample & 0xff));
                body.writeByte ((char) ((sample >> 8) & 0xff));
                body.writeByte ((char) ((sample >> 16) & 0xff));
            }
        }
    }
    return body.getMemoryBlock();
}
} // namespace

WavChunk makeJunkChunk (int bodyBytes)
{
    WavChunk chunk { "JUNK", {}, WavChunk::Place::beforeFormat };
    chunk.body.setSize ((size_t) bodyBytes, true);
    return chunk;
}

WavChunk makeInfoChunk (const juce::StringPairArray& tagsById, WavChunk::Place place)
{
    juce::MemoryOutputStream body;
    body.write ("INFO", 4);
    for (const auto& id : tagsById.getAllKeys())
    {
        const auto text = tagsById[id];
        juce::MemoryBlock value (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1); // zero-terminated
        appendChunk (body, id, value);
    }
    return { "LIST", body.getMemoryBlock(), place };
}

WavChunk makeCueChunk (const std::vector<int>& cueFrames, WavChunk::Place place)
{
    juce::MemoryOutputStream body;
    body.writeInt ((int) cueFrames.size());
    int cueId = 1;
    for (const auto frame : cueFrames)
    {
        body.writeInt (cueId++);
        body.writeInt (frame); // play-order position
        body.write ("data", 4);
        body.writeInt (0); // chunk start
        body.writeInt (0); // block start
        body.writeInt (frame);
    }
    return { "cue ", body.getMemoryBlock(), place };
}

WavChunk makeBextChunk (const juce::String& description, const juce::String& originator)
{
    // Broadcast Wave extension: fixed 602-byte header; the date and time fields stay empty so that
    // every build writes the same bytes.
    juce::MemoryBlock body (602, true);
    auto* bytes = static_cast<char*> (body.getData());
    description.copyToUTF8 (bytes, 256);
    originator.copyToUTF8 (bytes + 256, 32);
    bytes[256 + 32 + 32 + 10 + 8 + 8] = 1; // version 1 (after time reference)
    return { "bext", body, WavChunk::Place::beforeFormat };
}

juce::MemoryBlock encodePcmWav (const std::vector<std::vector<float>>& channels, int sampleRate,
                                int bitsPerSample, const std::vector<WavChunk>& extraChunks)
{
    jassert (! channels.empty() && (bitsPerSample == 16 || bitsPerSample == 24));

    juce::MemoryOutputStream riff;
    riff.write ("WAVE", 4);
    const auto appendExtras = [&] (WavChunk::Place place)
    {
        for (const auto& chunk : extraChunks)
            if (chunk.place == place)
                appendChunk (riff, chunk.id, chunk.body);
    };

    appendExtras (WavChunk::Place::beforeFormat);
    appendChunk (riff, "fmt ", formatChunkBody ((int) channels.size(), sampleRate, bitsPerSample));
    appendExtras (WavChunk::Place::beforeData);
    appendChunk (riff, "data", dataChunkBody (channels, bitsPerSample));
    appendExtras (WavChunk::Place::afterData);

    juce::MemoryOutputStream file;
    appendChunk (file, "RIFF", riff.getMemoryBlock());
    return file.getMemoryBlock();
}
} // namespace quorl::assets
