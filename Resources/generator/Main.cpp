#include "Fonts.h"
#include "Gallery.h"
#include "rooms/DecayAnalysis.h"
#include "ImpulseResponses.h"
#include "RoomAcoustics.h"
#include "RoomPictures.h"
#include "Skin.h"
#include "WavWriter.h"
#include "files/AtomicWrite.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
using namespace quorl;
using namespace quorl::assets;

std::vector<WavChunk> extraChunksFor (int roomIndex)
{
    const auto flags = irFormats[roomIndex].extraChunks;
    const juce::String name (quorl::roomDisplayNames[roomIndex]);
    juce::StringPairArray tags;
    tags.set ("INAM", name);
    tags.set ("IART", "Olvane");
    tags.set ("ISFT", "Quorl asset generator");

    std::vector<WavChunk> chunks;
    if (flags & bextChunk)
        chunks.push_back (makeBextChunk ("Impulse response: " + name, "Olvane"));
    if (flags & junkChunk)
        chunks.push_back (makeJunkChunk (28));
    if (flags & infoBeforeData)
        chunks.push_back (makeInfoChunk (tags, WavChunk::Place::beforeData));
    if (flags & cueChunk)
        chunks.push_back (makeCueChunk ({ 0, irFormats[roomIndex].frames / 2 }, WavChunk::Place::afterData));
    if (flags & infoAfterData)
        chunks.push_back (makeInfoChunk (tags, WavChunk::Place::afterData));
    return chunks;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;
    return format.writeImageToStream (image, png) &&
           quorl::writeFileAtomically (file, png.getData(), png.getDataSize()).wasOk();
}

bool writeAssets (const juce::File& outputDir, const Fonts& fonts)
{
    if (! outputDir.createDirectory())
        return false;

    if (! writePng (drawSkin (fonts), outputDir.getChildFile ("Quorl Skin.png")))
        return false;

    for (int room = 0; room < quorl::numRooms; ++room)
    {
        const auto& format = irFormats[room];
        const auto wav = encodePcmWav (synthesiseImpulseResponse (room), format.sampleRate, format.bitsPerSample,
                                       extraChunksFor (room));
        const auto wavName = "ir" + juce::String (room).paddedLeft ('0', 2) + ".wav";
        if (quorl::writeFileAtomically (outputDir.getChildFile (wavName), wav.getData(), wav.getSize()).failed())
            return false;

        const auto pictureName = juce::String (quorl::roomDisplayNames[room]) + ".png";
        if (! writePng (drawRoomPicture (room), outputDir.getChildFile (pictureName)))
            return false;
    }
    return true;
}

/** The desktop icon at the sizes menus ask for most, laid out as an icon theme's folders (hicolor). */
bool writeAppIcons (const juce::File& outputDir, const Fonts& fonts)
{
    for (const int size : { 48, 128, 256 })
    {
        const auto folder = outputDir.getChildFile (juce::String (size) + "x" + juce::String (size) + "/apps");
        if (! folder.createDirectory() || ! writePng (drawAppIcon (fonts, size), folder.getChildFile ("quorl.png")))
            return false;
    }
    return true;
}

/** A table for whoever tunes the designs: what each design predicts and what its file measures. */
void printReport()
{
    std::cout << "room                      dur  mix_ms  f_s   modal  T60 design / T30 measured per band (125..8k), broadband\n";
    for (int room = 0; room < quorl::numRooms; ++room)
    {
        const auto& design = roomDesigns[room];
        const auto& format = irFormats[room];
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto ir = synthesiseImpulseResponse (room);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        juce::String line = juce::String (design.name).paddedRight (' ', 25)
                            + juce::String (format.frames / (double) format.sampleRate, 2).paddedLeft (' ', 5)
                            + juce::String (mixingTime (design) * 1000.0, 1).paddedLeft (' ', 7)
                            + juce::String ((int) schroederFrequency (design)).paddedLeft (' ', 6) + "  ";
        for (int b = 0; b < numBands; ++b)
        {
            const auto measured = t30 (energyDecayCurve (leftChannel (ir), format.sampleRate, b));
            line << " " << juce::String (designDecayTime (design, b), 2) << "/" << juce::String (measured, 2);
        }
        line << "  | " << juce::String (midDecayTime (design), 2) << "/"
             << juce::String (t30 (energyDecayCurve (leftChannel (ir), format.sampleRate, -1)), 2);
        line << "  levels";
        for (const auto level : octaveBandLevels (leftChannel (ir), format.sampleRate))
            line << " " << juce::String (level, 0);
        line << "  " << juce::String (elapsed, 0) << " ms";
        std::cout << line << std::endl;
    }
}

int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc == 2 && juce::String (argv[1]) == "--report")
    {
        printReport();
        return 0;
    }

    const auto usage =
        juce::String ("usage: QuorlAssetGenerator [--gallery | --icons] <output folder> <regular font> <bold font>\n"
                      "       QuorlAssetGenerator --report");
    const auto mode = argc == 5 ? juce::String (argv[1]) : juce::String();
    const auto gallery = mode == "--gallery", icons = mode == "--icons";
    if (argc != 4 && ! gallery && ! icons)
        return fail (usage);

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto* const* args = argv + (argc == 5 ? 2 : 1);
    const Fonts fonts (cwd.getChildFile (args[1]), cwd.getChildFile (args[2]));
    if (! fonts.isValid())
        return fail ("cannot load the fonts " + juce::String (args[1]) + " and " + juce::String (args[2]));

    const auto outputDir = cwd.getChildFile (args[0]);
    if (gallery)
    {
        if (! outputDir.createDirectory() || ! writePng (drawDecayGallery (fonts), outputDir.getChildFile ("rooms-decay.png"))
            || ! writePng (drawPictureGallery (fonts), outputDir.getChildFile ("rooms-pictures.png")))
            return fail ("cannot write the gallery to " + outputDir.getFullPathName());
        return 0;
    }

    if (icons)
    {
        if (! writeAppIcons (outputDir, fonts))
            return fail ("cannot write the icons to " + outputDir.getFullPathName());
        return 0;
    }

    if (! writeAssets (outputDir, fonts))
        return fail ("cannot write the assets to " + outputDir.getFullPathName());
    return 0;
}
