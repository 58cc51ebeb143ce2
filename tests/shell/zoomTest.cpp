// The zoom commands: the fixed zooms, Zoom In and Zoom Out and the limits they keep.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "frameFixtures.h"
#include "shell/commandTable.h"

class CommandTableZoom : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The zoom commands act only while a song window is open (see the last test).
        openSong(128, 1);
    }
};

TEST_F(CommandTableZoom, TheFixedZoomsSetTheirFactors) {
    // A factor of 4.0 is 100 per cent, so the percentage is factor × 25: for example 2.0 gives 50
    // and 8.0 gives 200.
    EXPECT_EQ(zoomState.zoomFactor, 4.0);
    for (auto [command, factor, percent] : {std::tuple(CMD_ZOOM_50, 2.0, 50), std::tuple(CMD_ZOOM_200, 8.0, 200),
                                            std::tuple(CMD_ZOOM_100, 4.0, 100)}) {
        dispatchCommand(command);
        EXPECT_EQ(std::pair(zoomState.zoomFactor, zoomPercent()), std::pair(factor, percent)) << command;
    }
}

TEST_F(CommandTableZoom, ZoomInFrom26Point67Gives40AndAFurtherZoomInIsIgnored) {
    // This is 26.67. One Zoom In multiplies it by 1.5 to exactly 40, which is still allowed. A
    // second step would go past the upper limit, so that command returns 0 and the factor stays.
    zoomState.zoomFactor = 40.0 / 1.5;
    EXPECT_EQ(zoomCommand(CMD_ZOOM_IN), 1);
    EXPECT_EQ(zoomState.zoomFactor, 40.0);
    EXPECT_EQ(zoomCommand(CMD_ZOOM_IN), 0);
    EXPECT_EQ(zoomState.zoomFactor, 40.0);
}

// From 2 Zoom Out is ignored, as 1.333 is below the limit; the limit itself may be reached.
TEST_F(CommandTableZoom, ZoomOutMayLandExactlyOnTheLowerLimitButNotBelowIt) {
    dispatchCommand(CMD_ZOOM_50);
    dispatchCommand(CMD_ZOOM_OUT);
    EXPECT_EQ(zoomState.zoomFactor, 2.0);
    // One Zoom Out step from this factor lands on ZOOM_MINIMUM to within double rounding, so the
    // step is accepted. The next step would go below the limit.
    zoomState.zoomFactor = 2.60869575;
    EXPECT_EQ(zoomCommand(CMD_ZOOM_OUT), 1);
    EXPECT_DOUBLE_EQ(zoomState.zoomFactor, ZOOM_MINIMUM);
    EXPECT_EQ(zoomCommand(CMD_ZOOM_OUT), 0);
}

TEST_F(CommandTableZoom, RepeatedZoomInFrom100PercentStopsAt30Point375) {
    std::vector<double> factors;
    for (int i = 0; i < 7; i++) {
        dispatchCommand(CMD_ZOOM_IN);
        factors.push_back(zoomState.zoomFactor);
    }
    // From 4: 6, 9, 13.5, 20.25, 30.375. The next step, 45.5625, is over the limit, so the factor
    // stays at 30.375.
    EXPECT_EQ(factors, std::vector<double>({6.0, 9.0, 13.5, 20.25, 30.375, 30.375, 30.375}));
    // Nine steps are more than the climb took, so the factor ends at the lowest value the step
    // reaches. That value is at or above the minimum, and one more step would fall below it.
    for (int i = 0; i < 9; i++) dispatchCommand(CMD_ZOOM_OUT);
    EXPECT_GE(zoomState.zoomFactor, ZOOM_MINIMUM);
    EXPECT_LT(zoomState.zoomFactor * ZOOM_OUT_STEP, ZOOM_MINIMUM);
}

TEST_F(CommandTableZoom, WithoutTheSongWindowTheZoomCommandsDoNothing) {
    songWindowClosed();
    dispatchCommand(CMD_ZOOM_IN);
    dispatchCommand(CMD_ZOOM_200);
    EXPECT_EQ(zoomState.zoomFactor, 4.0);
}
