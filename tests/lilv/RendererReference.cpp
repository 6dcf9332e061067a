#include "RendererReference.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace quorl::test
{
namespace
{
void put32 (std::string& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back ((char) ((value >> (8 * i)) & 0xff));
}

void put16 (std::string& bytes, uint16_t value)
{
    bytes.push_back ((char) (value & 0xff));
    bytes.push_back ((char) (value >> 8));
}

uint32_t get32 (const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | (uint8_t) bytes[at + (size_t) i];
    return value;
}

uint16_t get16 (const std::string& bytes, size_t at)
{
    return (uint16_t) ((uint8_t) bytes[at] | ((uint8_t) bytes[at + 1] << 8));
}

} // namespace

bool writeFloatWav (const std::string& path, const StereoAudio& audio, double sampleRate)
{
    const auto frames = (uint32_t) audio[0].size();
    const auto frameBytes = (uint32_t) (4 * audio.size());
    std::string bytes = "RIFF";
    put32 (bytes, 36 + frames * frameBytes);
    bytes += "WAVEfmt ";
    put32 (bytes, 16);
    put16 (bytes, 3); // IEEE float
    put16 (bytes, (uint16_t) audio.size());
    put32 (bytes, (uint32_t) sampleRate);
    put32 (bytes, (uint32_t) sampleRate * frameBytes);
    put16 (bytes, (uint16_t) frameBytes);
    put16 (bytes, 32);
    bytes += "data";
    put32 (bytes, frames * frameBytes);
    for (uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : audio)
        {
            uint32_t bits;
            std::memcpy (&bits, &channel[i], sizeof (bits));
            put32 (bytes, bits);
        }
    std::ofstream file (path, std::ios::binary);
    file.write (bytes.data(), (std::streamsize) bytes.size());
    return file.good();
}

namespace
{
// A 32-bit float WAV's samples, plain or extensible, whatever other chunks it holds.
StereoAudio readFloatWav (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        return {};
    uint16_t channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto id = bytes.substr (at, 4);
        const auto size = get32 (bytes, at + 4);
        const auto body = at + 8;
        if (body + size > bytes.size())
            return {};
        if (id == "fmt " && size >= 16)
        {
            channels = get16 (bytes, body + 2);
            bits = get16 (bytes, body + 14);
        }
        else if (id == "data" && channels == 2 && bits == 32)
        {
            StereoAudio audio (2);
            for (size_t i = 0; i + 8 <= size; i += 8)
                for (size_t c = 0; c < 2; ++c)
                {
                    const auto word = get32 (bytes, body + i + 4 * c);
                    float sample;
                    std::memcpy (&sample, &word, sizeof (sample));
                    audio[c].push_back (sample);
                }
            return audio;
        }
        at = body + size + (size & 1);
    }
    return {};
}
} // namespace

StereoAudio renderWithQuorlRender (const StereoAudio& input, double sampleRate, const std::vector<std::string>& options)
{
    char folder[] = "/tmp/quorl-lilv-render-XXXXXX";
    if (mkdtemp (folder) == nullptr)
        return {};
    const std::string in = std::string (folder) + "/in.wav", out = std::string (folder) + "/out.wav";
    StereoAudio rendered;
    if (writeFloatWav (in, input, sampleRate))
    {
        std::vector<std::string> args = { QUORL_RENDER_PATH, in, out };
        args.insert (args.end(), options.begin(), options.end());
        for (const auto* fixed : { "--bits", "32f", "--tail", "0", "--quiet" })
            args.emplace_back (fixed);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back (arg.data());
        argv.push_back (nullptr);

        const auto child = fork();
        if (child == 0)
        {
            execv (argv[0], argv.data());
            _exit (127);
        }
        int status = 0;
        if (child > 0 && waitpid (child, &status, 0) == child && WIFEXITED (status) && WEXITSTATUS (status) == 0)
            rendered = readFloatWav (out);
    }
    std::remove (in.c_str());
    std::remove (out.c_str());
    rmdir (folder);
    return rendered;
}
} // namespace quorl::test
