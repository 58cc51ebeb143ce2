// The pitch of a spectrogram row measured from the peaks of its harmonic series.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "analysis/rowPitch.h"
#include "analysis/signalGenerator.h"

namespace {

constexpr uint32_t ROW_BINS = 2048;   // a 44.1 kHz spectrogram row: transforms of 4096 samples
constexpr double ROW_RATE = 44100.0;
constexpr double BIN_WIDTH = ROW_RATE / 2 / ROW_BINS;

// The row of a harmonic tone as the spectrogram holds it: the magnitudes of the Hann-windowed
// transform of 2 x ROW_BINS samples, magnitude i at (i + 1) x BIN_WIDTH, up to 5.5 kHz.
std::vector<uint32_t> toneRow(double frequency, const std::vector<double>& harmonics) {
    const uint32_t length = 2 * ROW_BINS;
    std::vector<double> x = toneSignal(frequency, 10000.0, (length + 1) / ROW_RATE, uint32_t(ROW_RATE), harmonics);
    std::vector<uint32_t> row(ROW_BINS, 0u);
    for (uint32_t i = 0; (i + 1) * BIN_WIDTH <= 5500.0; i++) {
        std::complex<double> sum = 0.0;
        for (uint32_t n = 0; n < length; n++) {
            double window = 0.5 - 0.5 * std::cos(TWO_PI * n / length);
            sum += x[n] * window * std::polar(1.0, -TWO_PI * double(i + 1) * n / length);
        }
        row[i] = uint32_t(std::abs(sum));
    }
    return row;
}

double centsOff(double f, double reference) { return 1200.0 * std::log2(f / reference); }

}  // namespace

TEST(RowPitch, ThePeaksOfTheSeriesTellThePitchWhereTheTablesStrayOrNothingSounds) {
    const std::vector<double> voice{1.0, 0.5, 0.3, 0.2, 0.1};
    const std::vector<double> lowVoice{0.05, 1.0, 0.8, 0.6, 0.4, 0.3};   // a weak first partial
    struct Case {
        const char* what;
        double tone;                    // Hz; 0: a silent row
        std::vector<double> harmonics;
        double tables;                  // the pitch the tables measured, semitones from the tone
        bool found;
    } cases[] = {
        {"on the tables' pitch", 220.0, voice, 0.0, true},
        {"between two bins", 223.7, voice, 0.0, true},
        {"the tables a semitone ahead in a glide", 220.0, voice, 1.2, true},
        {"the tables a semitone behind", 220.0, voice, -1.2, true},
        {"a low voice's missing fundamental", 98.0, lowVoice, 0.4, true},
        {"another note three semitones off", 220.0, voice, 3.0, false},
        {"silence", 0.0, voice, 0.0, false},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> row = c.tone > 0.0 ? toneRow(c.tone, c.harmonics) : std::vector<uint32_t>(ROW_BINS, 0u);
        double given = (c.tone > 0.0 ? c.tone : 220.0) * std::exp2(c.tables / 12.0);
        double pitch = rowSeriesPitch(row.data(), ROW_BINS, BIN_WIDTH, given);
        if (!c.found) {
            EXPECT_EQ(pitch, 0.0) << c.what;
            continue;
        }
        ASSERT_GT(pitch, 0.0) << c.what;
        EXPECT_NEAR(centsOff(pitch, c.tone), 0.0, 2.0) << c.what;
    }
}

TEST(RowPitch, ARowTooShortOrWithoutAFundamentalMeasuresNothing) {
    std::vector<uint32_t> row = toneRow(220.0, {1.0, 0.5});
    EXPECT_EQ(rowSeriesPitch(nullptr, ROW_BINS, BIN_WIDTH, 220.0), 0.0);
    EXPECT_EQ(rowSeriesPitch(row.data(), 2, BIN_WIDTH, 220.0), 0.0);
    EXPECT_EQ(rowSeriesPitch(row.data(), ROW_BINS, 0.0, 220.0), 0.0);
    EXPECT_EQ(rowSeriesPitch(row.data(), ROW_BINS, BIN_WIDTH, 0.0), 0.0);
    EXPECT_EQ(rowSeriesPitch(row.data(), ROW_BINS, BIN_WIDTH, NAN), 0.0);
}
