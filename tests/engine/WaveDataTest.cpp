// Wave sounds read for playing: the sample forms an output takes, the conversions, and
// damaged, cut, compressed and oversized files; then sndPlaySound over a recording output.
#include "platform/WaveData.h"
#include "platform/Seam.h"
#include "platform/Sound.h"
#include "tests/fixtures/MediaBuilder.h"
#include "tests/fixtures/TestPrefix.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using fixture::Bytes;
using fixture::riffFile;
using fixture::waveFormat;

std::optional<WavePcm> read(const Bytes& b, WaveProblem* problem = nullptr) {
    return readWavePcm(ByteReader(b.data.data(), b.size()), problem);
}

Bytes bytesOf(std::initializer_list<uint8_t> values) {
    Bytes b;
    for (uint8_t v : values)
        b.u8(v);
    return b;
}

// Expected samples are a QByteArray because that is what WavePcm::samples is compared with; the
// cast keeps the bit pattern of values above 0x7F.
QByteArray raw(std::initializer_list<uint8_t> values) {
    QByteArray out;
    for (uint8_t v : values)
        out.append(char(v));
    return out;
}

// A format chunk with another tag than PCM.
Bytes formatWithTag(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    // The byte rate follows from the other fields: 4-bit mono at 8000 Hz gives 8000 * 1 * 4 / 8 =
    // 4000.
    Bytes f = waveFormat(channels, rate, rate * channels * bits / 8, bits);
    // The tag is the first 16-bit field of the format, so writing at offset 0 replaces the tag and
    // leaves the rest.
    f.putU16le(0, tag);
    return f;
}

// A file that must be readable, with the sample type, channel count and exact bytes expected from
// it. The bytes are those after conversion, low byte first.
struct Good {
    const char* name;
    Bytes file;
    WavePcm::Sample sample;
    uint16_t channels;
    QByteArray samples;
};

TEST(WaveData, samplesInTheFormOutputsTake) {
    // Widening puts a zero byte below the sample: 11 22 33 becomes 00 11 22 33, which is
    // 0x33221100 and keeps the sample's sign and relative loudness. Mu-law 0x00 gives 84 82, that
    // is 0x8284 or -32124, and A-law 0x55 gives F8 FF, that is -8. In the last case a 16-bit
    // stereo frame takes 4 bytes, so of 6 stored bytes one frame is kept and 2 bytes are dropped.
    const std::vector<Good> cases = {
        {"8-bit mono as stored", riffFile("WAVE", {{"fmt ", waveFormat(1, 8000, 8000, 8)}, {"data", bytesOf({0x80, 0x00, 0xFF})}}),
         WavePcm::Sample::UInt8, 1, raw({0x80, 0x00, 0xFF})},
        {"16-bit stereo as stored",
         riffFile("WAVE", {{"fmt ", waveFormat(2, 44100, 176400, 16)}, {"data", bytesOf({1, 2, 3, 4, 5, 6, 7, 8})}}),
         WavePcm::Sample::Int16, 2, raw({1, 2, 3, 4, 5, 6, 7, 8})},
        {"24 bits widened to 32",
         riffFile("WAVE", {{"fmt ", waveFormat(1, 48000, 144000, 24)}, {"data", bytesOf({0x11, 0x22, 0x33, 0x44, 0x55, 0x66})}}),
         WavePcm::Sample::Int32, 1, raw({0, 0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66})},
        {"32-bit float as stored",
         riffFile("WAVE", {{"fmt ", formatWithTag(WAVE_FORMAT_IEEE_FLOAT, 1, 8000, 32)}, {"data", bytesOf({0, 0, 0x80, 0x3F})}}),
         WavePcm::Sample::Float, 1, raw({0, 0, 0x80, 0x3F})},
        // G.711: mu-law 0xFF is 0, 0x00 the most negative value; A-law 0xD5 is +8.
        {"mu-law expanded to 16 bits",
         riffFile("WAVE", {{"fmt ", formatWithTag(WAVE_FORMAT_MULAW, 1, 8000, 8)}, {"data", bytesOf({0xFF, 0x00})}}),
         WavePcm::Sample::Int16, 1, raw({0x00, 0x00, 0x84, 0x82})},
        {"A-law expanded to 16 bits",
         riffFile("WAVE", {{"fmt ", formatWithTag(WAVE_FORMAT_ALAW, 1, 8000, 8)}, {"data", bytesOf({0xD5, 0x55})}}),
         WavePcm::Sample::Int16, 1, raw({0x08, 0x00, 0xF8, 0xFF})},
        {"extensible PCM",
         riffFile("WAVE", {{"fmt ", waveFormat(2, 22050, 88200, 16, 40)}, {"data", bytesOf({1, 0, 2, 0})}}),
         WavePcm::Sample::Int16, 2, raw({1, 0, 2, 0})},
        {"chunks before the format and an odd one padded",
         riffFile("WAVE", {{"LIST", bytesOf({'I', 'N', 'F'})}, {"fmt ", waveFormat(1, 8000, 8000, 8)},
                           {"fact", bytesOf({1, 0, 0, 0})}, {"data", bytesOf({7, 8})}}),
         WavePcm::Sample::UInt8, 1, raw({7, 8})},
        {"half a frame at the end dropped",
         riffFile("WAVE", {{"fmt ", waveFormat(2, 8000, 32000, 16)}, {"data", bytesOf({1, 2, 3, 4, 5, 6})}}),
         WavePcm::Sample::Int16, 2, raw({1, 2, 3, 4})},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a failure value, so a successful read has to set None itself.
        WaveProblem problem = WaveProblem::NotWave;
        const std::optional<WavePcm> pcm = read(c.file, &problem);
        // Must be an assertion that ends the test, since the lines below dereference the result.
        ASSERT_TRUE(pcm.has_value());
        EXPECT_EQ(problem, WaveProblem::None);
        EXPECT_EQ(pcm->sample, c.sample);
        EXPECT_EQ(pcm->nChannels, c.channels);
        EXPECT_EQ(pcm->samples, c.samples);
    }
}

TEST(WaveData, aDataChunkLongerThanTheFileGivesWhatTheFileHolds) {
    Bytes b = fixture::waveFile(1, 11025, 11025, 8, 100);
    // The size field is at 40: 12 bytes of RIFF header, 8 of chunk header, 16 of format and 4 for
    // the "data" name. A value this close to 2^32 would wrap if it were added to the chunk's
    // offset in 32 bits.
    b.putU32le(40, 0xFFFFFFF0); // the data chunk's size
    const std::optional<WavePcm> pcm = read(b);
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->samples.size(), 100);
    // The duration follows the 100 bytes present, not the declared size, and is rounded down:
    // 100000 / 11025 gives 9 ms.
    EXPECT_EQ(pcm->durationMs(), 100u * 1000 / 11025);
}

TEST(WaveData, soundsThatCannotBePlayed) {
    const Bytes pcm8 = waveFormat(1, 8000, 8000, 8);
    // 14 bytes end just before the bits per sample, which stand at offset 14, so the format cannot
    // be read as a PCM one.
    Bytes shortFormat = pcm8.truncated(14);
    Bytes noChannels = pcm8;
    // The channel count is at offset 2 and the sample rate, changed twice below, at offset 4. A
    // zero in either would leave no frame size or no duration to divide by.
    noChannels.putU16le(2, 0);
    Bytes noRate = pcm8;
    noRate.putU32le(4, 0);
    Bytes hugeRate = pcm8;
    hugeRate.putU32le(4, 10'000'000);
    Bytes manyChannels = waveFormat(9, 8000, 72000, 8);
    Bytes bits40 = waveFormat(1, 8000, 40000, 40);
    // The extension's sub-format begins at offset 24 and ends at 40. Cutting at 30 keeps the
    // extensible tag but only 6 of those 16 bytes.
    Bytes extensibleCut = waveFormat(2, 22050, 88200, 16, 40).truncated(30);
    struct Bad {
        const char* name;
        Bytes file;
        WaveProblem problem;
    };
    // A missing or unreadable format is NotWave, a readable format that cannot be played is
    // Unsupported, and a playable one without a whole frame is NoSamples. The 64-bit, nine-channel
    // and 40-bit cases carry exactly one frame of 8, 9 and 5 bytes, so a lack of samples cannot be
    // the reason for their refusal. In the last case 3 bytes fall short of the 4-byte frame.
    const std::vector<Bad> cases = {
        {"empty file", Bytes(), WaveProblem::NotWave},
        {"other RIFF form", riffFile("AVI ", {{"fmt ", pcm8}, {"data", bytesOf({1})}}), WaveProblem::NotWave},
        {"no format chunk", riffFile("WAVE", {{"data", bytesOf({1, 2})}}), WaveProblem::NotWave},
        {"format chunk too short", riffFile("WAVE", {{"fmt ", shortFormat}, {"data", bytesOf({1})}}), WaveProblem::NotWave},
        {"format chunk cut by the end of the file",
         fixture::waveFile(1, 8000, 8000, 8, 0).truncated(20 + 10), WaveProblem::NotWave},
        {"ADPCM", riffFile("WAVE", {{"fmt ", formatWithTag(2, 1, 8000, 4)}, {"data", bytesOf({1, 2})}}),
         WaveProblem::Unsupported},
        {"float of 64 bits", riffFile("WAVE", {{"fmt ", formatWithTag(3, 1, 8000, 64)}, {"data", Bytes().zeros(8)}}),
         WaveProblem::Unsupported},
        {"no channels", riffFile("WAVE", {{"fmt ", noChannels}, {"data", bytesOf({1})}}), WaveProblem::Unsupported},
        {"rate 0", riffFile("WAVE", {{"fmt ", noRate}, {"data", bytesOf({1})}}), WaveProblem::Unsupported},
        {"rate beyond any output", riffFile("WAVE", {{"fmt ", hugeRate}, {"data", bytesOf({1})}}),
         WaveProblem::Unsupported},
        {"nine channels", riffFile("WAVE", {{"fmt ", manyChannels}, {"data", Bytes().zeros(9)}}),
         WaveProblem::Unsupported},
        {"40-bit samples", riffFile("WAVE", {{"fmt ", bits40}, {"data", Bytes().zeros(5)}}), WaveProblem::Unsupported},
        {"extensible without its extension", riffFile("WAVE", {{"fmt ", extensibleCut}, {"data", bytesOf({1, 0, 2, 0})}}),
         WaveProblem::Unsupported},
        {"no data chunk", riffFile("WAVE", {{"fmt ", pcm8}}), WaveProblem::NoSamples},
        {"empty data chunk", riffFile("WAVE", {{"fmt ", pcm8}, {"data", Bytes()}}), WaveProblem::NoSamples},
        {"less than one frame", riffFile("WAVE", {{"fmt ", waveFormat(2, 8000, 32000, 16)}, {"data", bytesOf({1, 2, 3})}}),
         WaveProblem::NoSamples},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with None, so a refusal that leaves the reason unset fails the comparison below.
        WaveProblem problem = WaveProblem::None;
        EXPECT_FALSE(read(c.file, &problem).has_value());
        EXPECT_EQ(problem, c.problem);
    }
}

TEST(WaveData, moreSamplesThanTheCapAreRefusedBeforeAnyAreRead) {
    // 16-bit samples from 8-bit mu-law double in size: the cap counts what is handed out.
    Bytes header;
    // The RIFF size stays 0; the result expected below needs a reader that does not end its walk
    // at that size.
    header.text("RIFF").u32le(0).text("WAVE").text("fmt ").u32le(16);
    header.append(formatWithTag(WAVE_FORMAT_MULAW, 1, 8000, 8));
    // With a cap of 100 this would store 52 bytes, which is under the cap, but they expand to 104,
    // which is over it. A check on the stored size alone would let the sound through.
    header.text("data").u32le(uint32_t(kMaxWaveDataBytes / 2 + 2));
    // A memory reader over a sparse stand-in: only the header is real, the rest zeros.
    std::vector<uint8_t> file(header.size() + kMaxWaveDataBytes / 2 + 2);
    // The vector starts out zeroed, so only the header has to be copied in, and the declared data
    // length is really there. The refusal is therefore not due to a cut file.
    std::copy(header.data.begin(), header.data.end(), file.begin());
    WaveProblem problem = WaveProblem::None;
    EXPECT_FALSE(readWavePcm(ByteReader(file.data(), file.size()), &problem).has_value());
    EXPECT_EQ(problem, WaveProblem::TooLong);
}

// Records what sndPlaySound hands to the output.
class Output : public WaveOutput {
  public:
    // The number of devices reported; 0 stands for a machine without sound.
    unsigned outputs = 1;
    // Whether play() takes the sound. A refused sound is still counted in plays.
    bool accepts = true;
    bool nowPlaying = false;
    int plays = 0, stops = 0;
    bool lastLoop = false;
    // Makes an accepted sound count as over when play() returns. Otherwise playing() stays true
    // until stop() is called, and a caller waiting for the end would wait without end.
    bool endsAtOnce = false;
    unsigned outputCount() override { return outputs; }
    bool play(const WavePcm&, bool loop) override {
        ++plays;
        lastLoop = loop;
        // A refused sound also clears the state, so playing() does not go on reporting an earlier
        // one.
        nowPlaying = accepts && !endsAtOnce;
        return accepts;
    }
    void stop() override {
        // Counted even when nothing plays, so a superfluous stop shows in the tests.
        ++stops;
        nowPlaying = false;
    }
    bool playing() override { return nowPlaying; }
};

// Records the bell and answers the other user interface calls with fixed values, so no dialog
// opens and no process starts.
class Beeps : public Seam {
  public:
    std::vector<unsigned> beeps;
    int messageBox(QWidget*, const QString&, unsigned, const QString&) override { return IDOK; }
    void messageBeep(unsigned type) override { beeps.push_back(type); }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    bool startProcess(const QString&, const QStringList&) override { return false; }
    ProcessEnd terminateProcess(qint64, quint64) override { return {}; }
};

class SndPlaySound : public ::testing::Test {
  protected:
    fixture::TestPrefix prefix;
    Output output;
    Beeps seamOfTest;
    void SetUp() override {
        // The address of a member is handed out here, so the fixture must outlive its use as a
        // hook.
        setWaveOutput(&output);
        setSeam(&seamOfTest);
        prefix.writeC("DING.WAV", fixture::waveFile(1, 8000, 8000, 8, 16));
        prefix.writeC("ADPCM.WAV",
                      riffFile("WAVE", {{"fmt ", formatWithTag(2, 1, 8000, 4)}, {"data", bytesOf({1, 2})}}));
    }
    void TearDown() override {
        // The hooks are cleared before the members they point to are destroyed; otherwise a later
        // call would reach a dead object.
        setWaveOutput(nullptr);
        setSeam(nullptr);
    }
};

TEST_F(SndPlaySound, playsAsynchronouslyAndStopsWithoutAName) {
    EXPECT_TRUE(sndPlaySound(QStringLiteral("C:\\DING.WAV"), SND_ASYNC | SND_NODEFAULT));
    EXPECT_EQ(output.plays, 1);
    EXPECT_FALSE(output.lastLoop);
    // A null name plays nothing: it stops the current sound and counts as success.
    EXPECT_TRUE(sndPlaySound(QString(), SND_ASYNC));
    // Exactly one stop in the whole test, so starting the first sound on an idle output must not
    // have called stop().
    EXPECT_EQ(output.stops, 1);
    EXPECT_FALSE(output.playing());
    EXPECT_TRUE(seamOfTest.beeps.empty());
}

TEST_F(SndPlaySound, loopsOnlyAsynchronouslyAndNoStopKeepsTheSoundThatPlays) {
    EXPECT_TRUE(sndPlaySound(QStringLiteral("C:\\DING.WAV"), SND_ASYNC | SND_LOOP));
    EXPECT_TRUE(output.lastLoop);
    // The looping sound still plays, so SND_NOSTOP makes this call fail and the play count stays
    // at 1.
    EXPECT_FALSE(sndPlaySound(QStringLiteral("C:\\DING.WAV"), SND_ASYNC | SND_NOSTOP));
    EXPECT_EQ(output.plays, 1);
}

TEST_F(SndPlaySound, aSoundThatCannotBePlayedSoundsTheBellUnlessNoDefault) {
    // One call that must fail, with the number of bells it must sound: one for a default sound,
    // none with SND_NODEFAULT.
    struct Row {
        const char* name;
        QString path;
        unsigned flags;
        bool accepts;
        size_t beeps;
    };
    const std::vector<Row> rows = {
        {"compressed, no default", QStringLiteral("C:\\ADPCM.WAV"), SND_ASYNC | SND_NODEFAULT, true, 0},
        {"compressed, default", QStringLiteral("C:\\ADPCM.WAV"), SND_ASYNC, true, 1},
        {"missing, default", QStringLiteral("C:\\GONE.WAV"), SND_ASYNC, true, 1},
        {"drive without mapping", QStringLiteral("Q:\\DING.WAV"), SND_ASYNC | SND_NODEFAULT, true, 0},
        {"output refuses it", QStringLiteral("C:\\DING.WAV"), SND_ASYNC | SND_NODEFAULT, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The rows share one fixture, so the bells of the previous row have to be dropped first.
        seamOfTest.beeps.clear();
        output.accepts = r.accepts;
        EXPECT_FALSE(sndPlaySound(r.path, r.flags));
        EXPECT_EQ(seamOfTest.beeps.size(), r.beeps);
        EXPECT_FALSE(output.playing());
    }
}

TEST_F(SndPlaySound, noOutputMeansNoDevicesAndNothingPlays) {
    output.outputs = 0;
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_FALSE(sndPlaySound(QStringLiteral("C:\\DING.WAV"), SND_ASYNC));
    // The output is not even offered the sound when it reports no devices.
    EXPECT_EQ(output.plays, 0);
    // Having no output object gives the same count as an output without devices.
    setWaveOutput(nullptr);
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
}

TEST_F(SndPlaySound, withoutAsyncTheCallWaitsForTheEnd) {
    // The output ends the sound at once: the call returns after it.
    output.endsAtOnce = true;
    // This returns only because endsAtOnce lets playing() turn false at once.
    EXPECT_TRUE(sndPlaySound(QStringLiteral("C:\\DING.WAV"), SND_SYNC | SND_LOOP));
    EXPECT_EQ(output.plays, 1);
    EXPECT_FALSE(output.lastLoop); // a loop is only played asynchronously
}

} // namespace
