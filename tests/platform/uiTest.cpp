// The headless user interface: what tests and the command-line tool rely on.
#include <gtest/gtest.h>

#include <tuple>

#include "platform/ui.h"

// Each test starts and ends with an empty call record, so the counts and indices below start at
// zero and nothing leaks into the next test.
class HeadlessUi : public ::testing::Test {
protected:
    void SetUp() override { clearUiCalls(); }
    void TearDown() override { clearUiCalls(); }
};

// A plain message gets the fixed program title and only an OK button, and keeps the kind it was
// given.
TEST_F(HeadlessUi, MessagesCarryTheProgramTitleAndTheirKind) {
    showMessage(MESSAGE_ERROR, "File could not be closed");
    ASSERT_EQ(uiCalls().size(), 1u);
    EXPECT_EQ(std::tuple(uiCalls()[0].title, uiCalls()[0].kind, uiCalls()[0].buttons),
              std::tuple("Message from Torvellan Melodrift", MESSAGE_ERROR, BUTTONS_OK));
    EXPECT_EQ(lastMessageText(), "File could not be closed");
}

// Answers are used in order: NO gives askYesNo 0, YES gives 1, and the third question finds none
// left and gets yes. messageBox returns the answer constant itself, not 0 or 1.
TEST_F(HeadlessUi, QuestionsAreAnsweredFromThePresetThenYes) {
    presetAnswers({ANSWER_NO, ANSWER_YES});
    EXPECT_EQ((std::vector<int>{askYesNo("first?"), askYesNo("second?"),
                                messageBox("wioFileOpen", "third?", MESSAGE_WARNING, BUTTONS_YES_NO)}),
              (std::vector<int>{0, 1, ANSWER_YES}));
    // All three boxes are counted. messageBox keeps the title it was given, and each record's
    // value holds the answer that was returned.
    EXPECT_EQ(std::tuple(messageCount(), uiCalls()[2].title, uiCalls()[0].value), std::tuple(3, "wioFileOpen", ANSWER_NO));
}

// Each call adds one record in call order. beginProgress stores its total in value, here 3.
TEST_F(HeadlessUi, StatusCursorProgressAndBeepAreRecordedInOrder) {
    setWaitCursor(true);
    setStatusText("Deleting...");
    beginProgress("Quantize", 3);
    stepProgress(1);
    endProgress();
    setStatusText("");
    setWaitCursor(false);
    beep();
    std::vector<int> kinds;
    for (const UiCall& call : uiCalls()) kinds.push_back(call.call);
    EXPECT_EQ(kinds, (std::vector<int>{UI_WAIT_CURSOR, UI_STATUS_TEXT, UI_PROGRESS_BEGIN, UI_PROGRESS_STEP,
                                       UI_PROGRESS_END, UI_STATUS_TEXT, UI_WAIT_CURSOR, UI_BEEP}));
    EXPECT_EQ(std::tuple(uiCalls()[1].text, uiCalls()[2].value), std::tuple("Deleting...", 3));
    // None of these calls is a message box, so the last message text stays empty.
    EXPECT_EQ(lastMessageText(), "") << "no box was shown";
}

static std::string backendTitle;
// Records the title and answers no, which askYesNo turns into 0.
static int backendBox(const std::string& title, const std::string&, int, int) {
    backendTitle = title;
    return ANSWER_NO;
}

TEST_F(HeadlessUi, AnInstalledBackendReceivesTheCallsInstead) {
    // Only the box slot is filled, and askYesNo uses only that one.
    UiBackend backend{backendBox, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    setUiBackend(&backend);
    EXPECT_EQ(askYesNo("Replace?"), 0);
    // Removing the backend gives the headless record back to the later tests.
    setUiBackend(nullptr);
    EXPECT_EQ(backendTitle, "Message from Torvellan Melodrift");
    EXPECT_EQ(messageCount(), 0) << "the headless record must not see calls meant for the backend";
}
