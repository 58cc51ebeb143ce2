#pragma once
// Shared by the desktop program's Qt tests: emptying the engine's state between tests, a song
// with notes built in a line, and answering the next modal box as a user would.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "../shell/frameReset.h"

// Gives the song blocks blocks of 1/128 s and notes notes of 0.25 s, one after another.
inline void makeSong(uint32_t blocks, int notes) {
    song.sampleBlockDuration = 1.0 / 128;
    song.sampleBlockDurations.assign(blocks, 1.0 / 128);
    song.blockCount = blocks;
    song.waveFormat = SongWaveFormat{1, 1, 44100, 88200, 2, 16};
    for (int i = 0; i < notes; i++) {
        Note note{};
        note.midiNote = uint8_t(60 + i % 12);
        note.pitch = 261.63f;
        note.midiStart = note.waveStart = 0.25f * float(i);
        note.midiEnd = note.waveEnd = 0.25f * float(i) + 0.25f;
        note.volumeSum = 1000;
        appendNote(note);
    }
}

// Shows window at the size and waits until it is on screen.
inline bool showExposed(QWidget& window, int width, int height) {
    window.resize(width, height);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// What the user saw in the box answered by answerNextBox.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
};

// Once the next modal message box is up, records it into *seen and presses button.
inline void answerNextBox(SeenBox* seen, QMessageBox::StandardButton button) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, seen, button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->seen = true;
        box->button(button)->click();
    });
    poll->start(10);
}
