#pragma once

// Orca, the screen reader, on an X display and session bus of the test's own, speaking
// through speech-dispatcher into a silent module. What it says is read from its debug log,
// one utterance per "SPEECH OUTPUT" line.

#include "ManagedDisplay.h"
#include "PrivateBus.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

namespace mailwick::test {

class ScreenReader {
public:
    static bool available(); // orca, speech-dispatcher, a private bus and display, AT-SPI
    // Starts the display, the bus, the speech server and Orca; true once Orca has said that
    // it is on.
    bool start();
    ~ScreenReader();

    // The environment of a program Orca reads: its display and bus, accessibility on.
    QProcessEnvironment environment() const { return m_programs; }
    // Every utterance so far; an index into it marks where a step begins.
    QStringList said() const;
    // Waits until an utterance after mark contains text; false on time-out.
    bool waitUntilSaid(qsizetype mark, const QString &text, int timeoutMs = 20000) const;

private:
    ManagedDisplay m_display;
    PrivateBus m_bus;
    QProcess m_speech;
    QProcess m_orca;
    QTemporaryDir m_folder;
    QProcessEnvironment m_programs;
};

} // namespace mailwick::test
