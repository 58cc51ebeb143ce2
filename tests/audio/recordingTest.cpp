// Live recording from the wave-file feeder, as fast as the analysis takes it, with the clock
// stopped so that recognition runs after every chunk: the recording's samples and notes against
// an opening of the same file, the finalised working file, the format a recording takes, the
// presses, the refusals, the end of a full disk or a failed input, and what is kept of a
// recording the program did not finish.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "analysis/frequencyAnalysis.h"
#include "analysis/noteRecognition.h"
#include "analysis/recognitionOptions.h"
#include "analysis/signalGenerator.h"
#include "audio/audioActivity.h"
#include "audio/openWaveFile.h"
#include "audio/recording.h"
#include "audio/waveFixtures.h"
#include "playback/playbackFixtures.h"
#include "audio/waveWorkingFile.h"
#include "notes/noteList.h"
#include "platform/capture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/mainloop.h"
#include "platform/ui.h"
#include "playback/pointerInfo.h"
#include "shell/closeSong.h"
#include "shell/paths.h"
#include "shell/recordingView.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "store/song.h"
#include "support/testSupport.h"

namespace {

const uint32_t RATE = 44100;

int speedWarnings = 0;

class Recording : public SharedFolderTest {
protected:
    void SetUp() override {
        SharedFolderTest::SetUp();
        setManualClock(true);
        setCaptureEventHandler([] { handleCaptureNotification(); });
    }
    void TearDown() override {
        SharedFolderTest::TearDown();
        recordingHooks = RecordingHooks{};
        setCaptureEventHandler(nullptr);
        setManualClock(false);
        setFreeDiskSpaceOverride(NO_FREE_SPACE_OVERRIDE);
    }
    void clean() override {
        resetRecordingState();
        resetOpeningState();
        resetMainLoop();
        releaseFrequencyAnalysis();
        closeSong();
        resetNoteRecognition();
        resetSettings();
        resetRecognitionOptions();
        setCaptureBackend(nullptr);
        releaseCaptureObject();
        appState.directSoundAvailable = false;
        recordingHooks = RecordingHooks{nullptr, nullptr, recordingStateChanged, nullptr};
        setFreeDiskSpaceOverride(int64_t(1) << 40);
        audioActivity = AudioActivity{};
        clearUiCalls();
        speedWarnings = 0;
    }
    std::string writeMelody(const std::string& name, double seconds, uint32_t rate = RATE) {
        std::string path = folder.file(name);
        writeFileBytes(path, pcmWave(1, rate, 16, melodyBytes(seconds, rate)));
        return path;
    }
    void useFeeder(const std::string& path) {
        ASSERT_EQ(installCaptureFeeder(path, 0.0), 1);
        appState.directSoundAvailable = createCaptureObject();
    }
    double secondsStored() {
        return double(recordedBytesStored() - recordingState.startBytes) / (song.waveFormat.samplesPerSec * 2.0);
    }
    // Serves the main loop until pred holds (or ten seconds of real time have passed).
    template <class Pred> bool serveUntil(Pred pred) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pred() && std::chrono::steady_clock::now() < end)
            if (serveMainLoopOnce() == 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
        return pred();
    }
    // Records until seconds are stored, stops as the user does, and waits for the end.
    void recordFor(double seconds) {
        ASSERT_EQ(startRecording(), 0) << lastMessageText();
        ASSERT_TRUE(audioActivity.recording);
        ASSERT_TRUE(serveUntil([&] { return secondsStored() >= seconds; }));
        advanceManualClock(1000);   // the stop is no bounce of the start
        ASSERT_EQ(startRecording(), 0);
        ASSERT_TRUE(serveUntil([] { return !audioActivity.recording; }));
    }
};

}  // namespace

TEST_F(Recording, ARecordingHoldsWhatWasCapturedAndTheNotesOfAnOpeningOfIt) {
    std::string melody = writeMelody("melody.wav", 6.0);
    ASSERT_EQ(openWaveFile(melody), 1);
    waitForOpeningToEnd();
    std::vector<Note> opened(noteList.notes, noteList.notes + noteList.count);
    closeSong();
    resetNoteRecognition();
    ASSERT_GE(opened.size(), 12u);

    useFeeder(melody);
    recordFor(6.0);
    EXPECT_EQ(std::tuple(messageCount(), std::string(recordLabel())), std::tuple(0, std::string("&Record Audio..."))) << lastMessageText();
    // Sample for sample what was fed, then the silence that followed it.
    std::vector<int16_t> fed = samples16Of(melodyBytes(6.0));
    std::vector<int16_t> recorded = samples16Of(plainWorkingFile(), WORKING_WAVE_HEADER_BYTES);
    ASSERT_GE(recorded.size(), fed.size());
    EXPECT_TRUE(std::equal(fed.begin(), fed.end(), recorded.begin()));
    EXPECT_TRUE(std::all_of(recorded.begin() + long(fed.size()), recorded.end(), [](int16_t s) { return s == 0; }));
    // The working file is finalised to the song's length, its marker gone and its header masked.
    std::vector<uint8_t> file = plainWorkingFile();
    uint32_t frames = uint32_t(std::llround(songDuration() * RATE));
    EXPECT_EQ(recorded.size(), frames);
    // The data bytes, the samples and the RIFF size.
    EXPECT_EQ(std::tuple(getU32(file, 52), getU32(file, WORKING_WAVE_FACT_OFFSET), getU32(file, 4)),
              std::tuple(frames * 2, frames, file.size() - 8));
    EXPECT_FALSE(fileExists(sharedFilePath(RECORDING_MARKER_FILE)));
    EXPECT_NE(readFileBytes(sharedFilePath("CS.fw"))[0], 'R') << "masked";
    // The notes are the opening's, but for the last, which the silence after it may lengthen.
    ASSERT_GE(size_t(noteList.count), opened.size());
    for (size_t i = 0; i + 1 < opened.size(); i++) {
        EXPECT_EQ(noteList.notes[i].midiNote, opened[i].midiNote) << "note " << i;
        EXPECT_NEAR(noteList.notes[i].waveStart, opened[i].waveStart, 1e-4) << "note " << i;
        EXPECT_NEAR(noteList.notes[i].waveEnd, opened[i].waveEnd, 1e-4) << "note " << i;
    }
}

TEST_F(Recording, TheQualitySettingChoosesTheFormatOfANewSongButTheSongsFormatWinsWhenAppending) {
    useFeeder(writeMelody("melody.wav", 3.0));
    globalSettings.inputWaveQuality = 9;   // "Medium": 22,050 Hz 16-bit
    recordFor(1.0);
    std::vector<uint8_t> file = plainWorkingFile();
    // The channels, the rate and the bits.
    EXPECT_EQ(std::tuple(getU16(file, 22), getU32(file, 24), getU16(file, 34), song.waveFormat.samplesPerSec),
              std::tuple(1, 22050u, 16, 22050u));

    double first = songDuration();
    globalSettings.inputWaveQuality = 5;   // "High" is chosen now, but the song is 22,050 Hz
    recordFor(1.0);
    EXPECT_EQ(std::tuple(recordingState.captureFormat.rate, getU32(plainWorkingFile(), 24)), std::tuple(22050u, 22050u));
    EXPECT_GT(songDuration(), first + 0.9);
}

TEST_F(Recording, APressSoonAfterTheStopIsIgnoredAndALaterOneEndsTheFinishingAtOnce) {
    useFeeder(writeMelody("melody.wav", 10.0));
    ASSERT_EQ(startRecording(), 0);
    ASSERT_TRUE(serveUntil([&] { return secondsStored() >= 4.0; }));
    advanceManualClock(1000);
    // Hold the worker back so that the finishing lasts: it cannot take a chunk.
    std::unique_lock<std::mutex> processing(CSWaveProcessingMutex);
    ASSERT_EQ(startRecording(), 0);   // stop
    EXPECT_EQ(std::tuple(recordingState.stopPending.load(), std::string(recordLabel()), bool(pointerInfo.finishing)),
              std::tuple(1, "Finishing...", true));
    advanceManualClock(50);
    ASSERT_EQ(startRecording(), 0);   // 0.05 s later: its bounce
    processing.unlock();
    ASSERT_TRUE(serveUntil([] { return !audioActivity.recording; }));
    EXPECT_GE(songDuration(), 4.0);   // everything stored was analysed

    closeSong();
    ASSERT_EQ(startRecording(), 0);
    ASSERT_TRUE(serveUntil([&] { return secondsStored() >= 2.0; }));
    processing.lock();   // the worker cannot follow what is stored from now on
    double held = secondsStored();
    ASSERT_TRUE(serveUntil([&] { return secondsStored() >= held + 1.0; }));
    advanceManualClock(1000);
    ASSERT_EQ(startRecording(), 0);   // stop
    advanceManualClock(200);
    ASSERT_EQ(startRecording(), 0);   // 0.2 s later: the finishing ends without analysing the rest
    processing.unlock();
    ASSERT_TRUE(serveUntil([] { return !audioActivity.recording; }));
    EXPECT_LT(songDuration(), held + 0.5);
    std::vector<uint8_t> file = plainWorkingFile();
    EXPECT_EQ(file.size(), WORKING_WAVE_HEADER_BYTES + getU32(file, 52));
}

// Free space below 20 MiB (with its message) or an input that fails ends the recording, which
// keeps what was captured.
TEST_F(Recording, AFullDiskOrAFailedInputEndsTheRecordingKeepingWhatWasRecorded) {
    std::string melody = writeMelody("melody.wav", 10.0);
    for (bool diskFull : {true, false}) {
        SCOPED_TRACE(diskFull ? "disk full" : "input failed");
        clean();
        useFeeder(melody);
        ASSERT_EQ(startRecording(), 0);
        ASSERT_TRUE(serveUntil([&] { return secondsStored() >= 2.0; }));
        if (diskFull) setFreeDiskSpaceOverride(RECORDING_DISK_SPACE_STOP - 1);
        else reportCaptureFailure();
        ASSERT_TRUE(serveUntil([] { return !audioActivity.recording; }));
        if (diskFull) { EXPECT_EQ(lastMessageText(), RECORDING_DISK_VERY_LOW_TEXT); }
        EXPECT_GE(songDuration(), 2.0);
        EXPECT_EQ(getU32(plainWorkingFile(), 52), uint32_t(std::llround(songDuration() * RATE)) * 2);
    }
}

TEST_F(Recording, RefusalsLeaveTheSongAsItWas) {
    struct Case {
        const char* what;
        bool captureObject;
        int64_t freeSpace;
        int quality;
        bool opening;
        const char* message;
    };
    const Case cases[] = {
        {"no capture object", false, int64_t(1) << 40, 5, false, NO_DIRECTSOUND_TEXT},
        {"less than 100 MiB free", true, RECORDING_DISK_SPACE_MINIMUM - 1, 5, false, RECORDING_DISK_LOW_TEXT},
        {"a quality the input cannot give", true, int64_t(1) << 40, 20, false, QUALITY_NOT_AVAILABLE_TEXT},
        {"an opening runs", true, int64_t(1) << 40, 5, true, "Sorry - this cannot be done whilst opening audio."},
    };
    std::string melody = writeMelody("melody.wav", 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clean();
        if (c.captureObject) useFeeder(melody);
        setFreeDiskSpaceOverride(c.freeSpace);
        globalSettings.inputWaveQuality = c.quality;
        audioActivity.opening = c.opening;
        EXPECT_EQ(startRecording(), 1);
        EXPECT_EQ(lastMessageText(), c.message);
        EXPECT_EQ(std::tuple(audioActivity.recording, captureBufferCreated(), fileExists(sharedFilePath("CS.fw"))),
                  std::tuple(false, false, false));
        audioActivity.opening = false;
    }
}

TEST_F(Recording, TheInformationBoxComesOnceWhenTheAnalysisFallsFiveSecondsBehind) {
    recordingHooks.showSpeedWarning = [] { speedWarnings++; };
    song.waveFormat = SongWaveFormat{1, 1, RATE, RATE * 2, 2, 16};
    analysisGeometry.sampleRate = RATE;
    openingState.recordedBytes = 10 * RATE * 2;
    recordingChunkDone(uint32_t(5.5 * RATE));   // 4.5 s behind
    serveMainLoopOnce();
    EXPECT_EQ(speedWarnings, 0);
    recordingChunkDone(4 * RATE);   // 6 s behind
    recordingChunkDone(3 * RATE);
    serveMainLoopOnce();
    EXPECT_EQ(std::tuple(speedWarnings, recordingState.processingLag.load()), std::tuple(1, 7.0));

    recordingState.speedWarningShown = false;
    maximizeRecordingSpeed();   // boost on and "Low" quality: the box is not needed again
    EXPECT_EQ(std::tuple(lastMessageText(), globalSettings.inputWaveQuality), std::tuple(std::string(SPEED_CHANGES_LATER_TEXT), 8));
    recordingChunkDone(0);
    setShowSpeedWarning(false);
    globalSettings.boostSpeed = false;
    recordingChunkDone(0);
    serveMainLoopOnce();
    EXPECT_EQ(speedWarnings, 1);
}

TEST_F(Recording, CompandingBringsEachSecondToOneLevelAndRefusesSilence) {
    const uint32_t rate = 320;   // segments of 10 samples, windows of 32 segments
    std::vector<uint8_t> wave(rate * 2, 128);
    for (uint32_t i = 0; i < rate; i++) wave[i] = uint8_t(i % 2 ? 128 + 8 : 128 - 8);                 // quiet second
    for (uint32_t i = rate; i < 2 * rate; i++) wave[i] = uint8_t(i % 2 ? 128 + 100 : 128 - 100);       // loud second
    ASSERT_EQ(compandWave(wave.data(), uint32_t(wave.size()), rate), 1);
    // The first window only: 8 x 48 / (8 + 8); the second window only: 100 x 48 / (100 + 8),
    // truncated; both: clipped to 127 by the first, then 127 x 48 / 108.
    EXPECT_EQ((std::vector<int>{wave[1], wave[0], wave[rate + 161], wave[rate + 1]}),
              (std::vector<int>{128 + 24, 128 - 24, 128 + 44, 128 + 56}));
    EXPECT_EQ(messageCount(), 0);

    for (std::vector<uint8_t> refused : {std::vector<uint8_t>(rate * 2, 128), std::vector<uint8_t>(5, 200)}) {
        clearUiCalls();
        std::vector<uint8_t> before = refused;
        EXPECT_EQ(compandWave(refused.data(), uint32_t(refused.size()), rate), 0) << refused.size();
        EXPECT_EQ(std::tuple(lastMessageText(), refused), std::tuple(std::string(COMPAND_TOO_LOW_TEXT), before));
    }
}

TEST_F(Recording, ARecordingThatWasNeverFinishedIsKeptAtTheNextStart) {
    std::vector<uint8_t> take = pcmWave(1, RATE, 16, melodyBytes(0.5));
    writeFileBytes(sharedFilePath("CS.fw"), take);
    EXPECT_EQ(recoverUnfinishedRecording(), "");   // no marker: an ordinary working file
    EXPECT_EQ(readFileBytes(sharedFilePath("CS.fw")), take);

    writeFileBytes(sharedFilePath(RECORDING_MARKER_FILE), {});
    std::string kept = recoverUnfinishedRecording();
    ASSERT_NE(kept, "");
    EXPECT_EQ(kept.rfind(sharedFilePath("Recovered recording "), 0), 0u);
    EXPECT_EQ(readFileBytes(kept), take);
    EXPECT_EQ(std::pair(fileExists(sharedFilePath("CS.fw")), fileExists(sharedFilePath(RECORDING_MARKER_FILE))),
              std::pair(false, false));
    EXPECT_NE(lastMessageText().find(kept), std::string::npos);
    fileDelete(kept);
}

TEST_F(Recording, BeforeARecordingTheMeterShowsTheInputWithoutKeepingAnything) {
    useFeeder(writeMelody("melody.wav", 3.0));
    ASSERT_EQ(startLevelMonitor(), 1);
    auto levelsShown = [] {
        std::lock_guard<std::mutex> guard(levelMeter.lock);
        return std::count_if(std::begin(levelMeter.levels), std::end(levelMeter.levels), [](int v) { return v > 0; });
    };
    ASSERT_TRUE(serveUntil([&] { return levelsShown() >= 10; }));
    EXPECT_EQ(std::tuple(song.blockCount, fileExists(sharedFilePath("CS.fw")), audioActivity.recording), std::tuple(0u, false, false));
    // Record takes the input over from the monitor.
    ASSERT_EQ(startRecording(), 0);
    EXPECT_EQ(std::tuple(levelMonitorRunning(), audioActivity.recording), std::tuple(false, true));
    advanceManualClock(1000);
    startRecording();
    ASSERT_TRUE(serveUntil([] { return !audioActivity.recording; }));
}
