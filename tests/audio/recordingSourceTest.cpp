// The recording page through the fake mixer: choosing the source and the microphone, the level
// slider, no mixer, failing mixer calls, cancelling; the quality list; the recording time; the
// quick preferences; confirming; and the level meter's caption.
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "audio/recording.h"
#include "audio/recordingSource.h"
#include "platform/capture.h"
#include "platform/files.h"
#include "platform/mixer.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "shell/paths.h"
#include "shell/settings.h"
#include "store/song.h"
#include "support/testSupport.h"

namespace {

const int64_t MiB = 1048576;

// Each test starts with reset settings, preferences and recording state, and a fake mixer with
// three sources at levels 20,000, 30,000 and 40,000. Line In is selected and Rear Mic is off. Free
// disk space is fixed at 1,024 MiB, so recording times do not depend on the machine.
class RecordingSource : public ::testing::Test {
protected:
    void SetUp() override {
        resetSettings();
        resetPreferences();
        resetRecordingState();
        clearUiCalls();
        fakeMixer = FakeMixer{};
        fakeMixer.sources = {{"Line In", false}, {"Front Microphone", true}, {"Rear Mic", true}};
        fakeMixer.levels = {20000, 30000, 40000};
        fakeMixer.on = {true, true, false};
        fakeMixer.selected = 0;
        installFakeMixer();
        setFreeDiskSpaceOverride(1024 * MiB);
    }
    // Undoes every global the fixture or a test changes. That covers the mixer backend, the dialog
    // hook, the free-space override, and the 100 blocks the confirming test gives the song.
    void TearDown() override {
        resetPreferences();
        setMixerBackend(nullptr);
        preferencesDialog = nullptr;
        setFreeDiskSpaceOverride(NO_FREE_SPACE_OVERRIDE);
        resetSettings();
        song.blockCount = 0;
    }
    // recordingTimeText works a quality the input cannot give as 22,050 Hz 8-bit. Marking every
    // format available keeps the chosen quality in the sums.
    static void offerEveryQuality() {
        for (bool& available : recordingState.formatAvailable) available = true;
    }
};

}  // namespace

TEST_F(RecordingSource, TheMicrophoneButtonChoosesTheLastMicrophoneAtThreeQuartersOfItsRange) {
    ASSERT_EQ(beginPreferences(PAGE_SET_SOURCE), 1);
    const RecordingPage& p = recordingPage;
    EXPECT_EQ(p.groupTitle, "Source and level - Fake mixer");
    EXPECT_EQ(p.sources, (std::vector<std::string>{"Line In", "Front Microphone", "Rear Mic"}));
    EXPECT_EQ(std::pair(p.selectedSource, p.sourcesEnabled), std::pair(0, true));
    // 65,535 × 3 / 4 is 49,151.25, which is truncated to the expected 49,151.
    setUpMicrophone();
    // Rear Mic, three quarters of 65535, switched on as it was off.
    EXPECT_EQ(std::tuple(fakeMixer.selected, fakeMixer.levels[2], bool(fakeMixer.on[2]), p.selectedSource), std::tuple(2, 49151, true, 2));
}

TEST_F(RecordingSource, TheSliderHasTheLoudestAtItsTop) {
    fakeMixer.levels[0] = 0;
    beginPreferences(PAGE_SET_SOURCE);
    EXPECT_EQ(std::pair(recordingPage.sliderPosition, recordingPage.sliderMinimum), std::pair(255, 0));
    // The slider runs the other way from the level: its top, position 0, sets the loudest level,
    // 65,535.
    setRecordingLevelFromSlider(0);
    EXPECT_EQ(std::pair(fakeMixer.levels[0], recordingPage.sliderPosition), std::pair(65535, 0));
    setRecordingSource(1, -1, false);   // another source, its own level
    // The expected 139 fits 255 − 30,000 × 255 / 65,535 with truncation: 255 − 116. Level 0
    // likewise gives 255.
    EXPECT_EQ(std::pair(recordingPage.level, recordingPage.sliderPosition), std::pair(30000, 139));
}

TEST_F(RecordingSource, WithoutMixerOrSourcesTheListSaysSoAndIsGreyed) {
    for (bool noMixer : {true, false}) {
        SCOPED_TRACE(noMixer ? "no mixer" : "a mixer without sources");
        // Starts each pass from fresh preferences, so the page is filled again for the case of
        // that pass.
        resetPreferences();
        if (noMixer) setMixerBackend(nullptr);
        else {
            fakeMixer.sources.clear();
            fakeMixer.selected = -1;
        }
        beginPreferences(PAGE_SET_SOURCE);
        EXPECT_EQ(recordingPage.sources, std::vector<std::string>{"No sources available"});
        EXPECT_FALSE(recordingPage.sourcesEnabled);
        EXPECT_EQ(meterLevelText(), "No sources available");
    }
}

TEST_F(RecordingSource, AFailingMixerLeavesThePageAsItWasAndCancellingPutsTheSourceBack) {
    beginPreferences(PAGE_SET_SOURCE);
    setRecordingSource(1, 12345, false);
    EXPECT_EQ(fakeMixer.selected, 1);
    fakeMixer.failing = true;
    // While the mixer fails, choosing source 2 at level 100 changes neither the page nor the
    // message count.
    setRecordingSource(2, 100, false);
    EXPECT_EQ(std::tuple(recordingPage.selectedSource, recordingPage.level, messageCount()), std::tuple(1, 12345, 0));
    fakeMixer.failing = false;
    // Cancelling puts back what the mixer had when the page began: source 0 at 20,000. It closes
    // the mixer and hides the preferences.
    cancelPreferences();
    EXPECT_EQ(std::tuple(fakeMixer.selected, fakeMixer.levels[0], fakeMixer.isOpen, preferencesState.shown),
              std::tuple(0, 20000, false, false));
}

TEST_F(RecordingSource, TheQualityListOffersWhatTheInputCanRecord) {
    // available lists the indices set in formatAvailable, stored is the quality before filling,
    // and quality is what the preferences hold after it.
    struct Case {
        std::vector<int> available;
        int stored;
        std::vector<std::string> labels;
        int quality;   // after filling
        bool enabled;
    };
    const Case cases[] = {
        {{8, 9, 5}, 9, {"Low (22050Hz, 8-bit)", "Medium (22050Hz, 16-bit)", "High (44100Hz, 16-bit)"}, 9, true},
        {{9, 5}, 8, {"Medium (22050Hz, 16-bit)", "High (44100Hz, 16-bit)"}, 9, true},
        {{}, 5, {"No options available - is DirectX 8.1 installed?"}, 5, false},
    };
    for (const Case& c : cases) {
        // formatAvailable keeps its values from case to case, so every entry is cleared before the
        // case sets its own.
        for (bool& available : recordingState.formatAvailable) available = false;
        for (int i : c.available) recordingState.formatAvailable[i] = true;
        preferencesState.global.inputWaveQuality = c.stored;
        fillQualityList();
        EXPECT_EQ(recordingPage.qualityLabels, c.labels);
        EXPECT_EQ(preferencesState.global.inputWaveQuality, c.quality);
        EXPECT_EQ(recordingPage.qualityEnabled, c.enabled);
    }
}

TEST_F(RecordingSource, TheRecordingTimeFollowsTheFreeSpaceQualityAndOptions) {
    offerEveryQuality();
    GeneralSettings general;
    GlobalSettings global, boosted;
    boosted.boostSpeed = true;
    GeneralSettings enhanced;
    enhanced.enhancedPitchAccuracy = true;
    // 44,100 Hz 16-bit: 88,200 bytes a second of wave; 86 blocks a second of 512 samples, 100
    // bytes each; 300,000 of Hires blocks (210,000 with boost at the default pitch range, with
    // 43 blocks; half as much again with enhanced accuracy).
    EXPECT_EQ(recordingTimeText(1024 * MiB, 5, general, global), "Recording time: 0h 44m");
    // Boost gives 88,200 + 4,300 + 210,000 = 302,500 bytes a second. Over the 1,004 MiB left above
    // 20 MiB, that is 3,480 s, or 58 minutes. The plain settings give 396,800 a second: 2,653 s,
    // or 44 minutes.
    EXPECT_EQ(recordingTimeText(1024 * MiB, 5, general, boosted), "Recording time: 0h 58m");
    // Enhanced accuracy gives 450,000 Hires bytes, so 546,800 a second: 1,925 s, or 32 minutes.
    EXPECT_EQ(recordingTimeText(1024 * MiB, 5, enhanced, global), "Recording time: 0h 32m");
    // 20 MiB leaves nothing above the 20 MiB the sums hold back, so the time is zero.
    EXPECT_EQ(recordingTimeText(20 * MiB, 5, general, global), "Recording time: 0h 0m");
    // 2^47 bytes would last far beyond 100 hours. The text caps it as ">100h 0m".
    EXPECT_EQ(recordingTimeText(int64_t(1) << 47, 5, general, global), "Recording time: >100h 0m");
    // A quality the input cannot give is worked out as 22,050 Hz 8-bit.
    recordingState.formatAvailable[5] = false;
    EXPECT_EQ(recordingTimeText(1024 * MiB, 5, general, global), recordingTimeText(1024 * MiB, 8, general, global));

    general.pitchRange = 0;
    GeneralSettings veryLow;
    veryLow.pitchRange = 2;
    // Pitch range 2 must need more latency than range 0. The text only checks its shape: a whole
    // part of 0 and a " secs" ending.
    EXPECT_LT(minimumLatency(general, global), minimumLatency(veryLow, global));
    std::string text = minimumLatencyText(general, global);
    EXPECT_EQ(text.rfind("Minimum latency for these settings: 0.", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 5), " secs");
}

TEST_F(RecordingSource, AFolderOnADriveWithLittleSpaceIsAdvisedAgainstButKept) {
    beginPreferences(PAGE_SET_ALL);
    setFreeDiskSpaceOverride(200 * MiB);
    // With 200 MiB free the folder draws the low-space advice, yet it is still chosen. The
    // recording time is then worked from the new free space.
    chooseSharedFolder("/somewhere/else");
    EXPECT_EQ(lastMessageText(), FOLDER_SPACE_LOW_TEXT);
    EXPECT_EQ(preferencesState.sharedFolder, "/somewhere/else");
    // The input offers nothing here, so the time is worked out for 22,050 Hz 8-bit: 180 MiB at
    // 22,050 + 8,600 + 300,000 bytes a second.
    EXPECT_EQ(recordingPage.recordingTime, "Recording time: 0h 9m");
}

TEST_F(RecordingSource, ConfirmingSavesThePagesAndSaysWhatWaitsForARestartOrTheNextSong) {
    // Settings of this test's own, so that the shared folder it saves reaches no other test.
    TempFolder folder;
    // Keeps the caller's config folder, empty when none was set, so that it can be put back at the
    // end.
    std::string savedConfig = std::getenv("MELODRIFT_CONFIG_DIR") ? std::getenv("MELODRIFT_CONFIG_DIR") : "";
    setenv("MELODRIFT_CONFIG_DIR", folder.file("config").c_str(), 1);
    // The settings store is reset after the folder moves, so saving and loading go to this test's
    // folder.
    resetRegistry();
    struct Case {
        bool folderChosen;
        bool songHoldsAudio;
        std::vector<std::string> messages;
    };
    // The restart message comes only when a folder was chosen, and the next-song message only when
    // the song holds blocks. When both come, the restart message comes first.
    const Case cases[] = {
        {false, false, {}},
        {true, false, {SHARED_FOLDER_RESTART_TEXT}},
        {false, true, {PREFERENCES_AFTER_CLOSE_TEXT}},
        {true, true, {SHARED_FOLDER_RESTART_TEXT, PREFERENCES_AFTER_CLOSE_TEXT}},
    };
    for (const Case& c : cases) {
        resetSettings();
        clearUiCalls();
        song.blockCount = c.songHoldsAudio ? 100 : 0;
        beginPreferences(PAGE_SET_ALL);
        preferencesState.general.pitchRange = 2;
        preferencesState.global.inputWaveQuality = 9;
        if (c.folderChosen) chooseSharedFolder(folder.path() + "elsewhere");
        confirmPreferences();
        std::vector<std::string> messages;
        for (const UiCall& call : uiCalls())
            if (call.call == UI_MESSAGE_BOX) messages.push_back(call.text);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(generalSettings.pitchRange, 2);
        EXPECT_EQ(globalSettings.inputWaveQuality, 9);
        EXPECT_FALSE(preferencesState.shown);
    }
    // Clearing the settings and loading them again shows that confirming wrote the pitch range to
    // the store, not just to memory.
    resetSettings();
    loadAudioGeneralSettings();
    EXPECT_EQ(generalSettings.pitchRange, 2);   // saved
    resetSettings();
    setenv("MELODRIFT_CONFIG_DIR", savedConfig.c_str(), 1);
    resetRegistry();
}

TEST_F(RecordingSource, QuickPreferencesComeOnlyWhenAskedForAndOnceAtATime) {
    // Static, so that the dialog lambda can use them without capturing anything.
    static std::vector<int> shown;
    static int answer = 1;
    shown.clear();
    // The dialog stands for the desktop program's: it begins the pages and ends them.
    preferencesDialog = [](int pageSet) {
        shown.push_back(pageSet);
        beginPreferences(pageSet);
        EXPECT_EQ(showQuickPreferences(PAGE_SET_SOURCE), 0);   // a second request while it is up
        if (answer) confirmPreferences();
        else cancelPreferences();
        return answer;
    };
    // showQuickPreferences returns 0 when the dialog is confirmed or not shown, and 1 when it is
    // cancelled. The second request made inside the dialog returns 0 and never reaches the dialog,
    // so each pass adds one page set to shown.
    EXPECT_EQ(showQuickPreferences(PAGE_SET_RECORDING), 0);   // confirmed
    answer = 0;
    EXPECT_EQ(showQuickPreferences(PAGE_SET_OPENING), 1);     // cancelled
    // With quick preferences off, only the source page set is still shown.
    generalSettings.quickPrefs = false;
    EXPECT_EQ(showQuickPreferences(PAGE_SET_RECORDING), 0);   // not shown
    EXPECT_EQ(showQuickPreferences(PAGE_SET_SOURCE), 1);      // Select Recording Source is always shown
    EXPECT_EQ(shown, (std::vector<int>{PAGE_SET_RECORDING, PAGE_SET_OPENING, PAGE_SET_SOURCE}));
    // Preferences begun outside the dialog stay up, so the next request returns 0 without calling
    // the dialog.
    beginPreferences(PAGE_SET_ALL);
    EXPECT_EQ(showQuickPreferences(PAGE_SET_SOURCE), 0);      // the dialog is up already
    EXPECT_EQ(shown.size(), 3u);
}

TEST_F(RecordingSource, TheMeterCaptionNamesTheSourceAndItsLevelAndSwitchesItOn) {
    fakeMixer.selected = 2;
    // 40,000 of 65,535 is 61.04%, shown as 61%. Rear Mic was off in SetUp, so the caption switches
    // it on.
    EXPECT_EQ(meterLevelText(), "Sound level on Rear Mic (at 61%)");
    EXPECT_TRUE(fakeMixer.on[2]);
    EXPECT_FALSE(fakeMixer.isOpen);   // opened for the caption only
}
