#pragma once

// Every setting the program reads, with its key path and the reader's default, in one place,
// and the two number conventions the readers use.

#include "SettingsStore.h"

#include <QString>

namespace mailwick {

struct SettingName {
    const char *keyPath;
    const char *name;
};

namespace setting {
// Software\Mailwick
inline constexpr SettingName OpacityLevel{"Software\\Mailwick", "OpacityLevel"};
inline constexpr SettingName TimeOut{"Software\\Mailwick", "TimeOut"};
inline constexpr SettingName SoundNotification{"Software\\Mailwick", "SoundNotification"};
inline constexpr SettingName PlayAnimation{"Software\\Mailwick", "PlayAnimation"};
inline constexpr SettingName MessageFileExtension{"Software\\Mailwick", "MessageFileExtension"};
inline constexpr SettingName WindowStyle{"Software\\Mailwick", "WindowStyle"};
inline constexpr SettingName WindowBorder{"Software\\Mailwick", "WindowBorder"};
inline constexpr SettingName BackgroundColor{"Software\\Mailwick", "BackgroundColor"};
inline constexpr SettingName InitialPosition{"Software\\Mailwick", "InitialPosition"};
inline constexpr SettingName SubsequentPositions{"Software\\Mailwick", "SubsequentPositions"};
inline constexpr SettingName DialogTop{"Software\\Mailwick", "DialogTop"};
inline constexpr SettingName DialogLeft{"Software\\Mailwick", "DialogLeft"};
inline constexpr SettingName AutoSkin{"Software\\Mailwick", "AutoSkin"};
inline constexpr SettingName HistoryTop{"Software\\Mailwick", "HistoryTop"};
inline constexpr SettingName HistoryLeft{"Software\\Mailwick", "HistoryLeft"};
inline constexpr SettingName ReportLeft{"Software\\Mailwick", "ReportLeft"};
inline constexpr SettingName ReportTop{"Software\\Mailwick", "ReportTop"};
inline constexpr SettingName ReportWidth{"Software\\Mailwick", "ReportWidth"};
inline constexpr SettingName ReportHeight{"Software\\Mailwick", "ReportHeight"};
inline constexpr SettingName ReportState{"Software\\Mailwick", "ReportState"};
// "1" (or missing): the pointer on a dialog stops its time-out; "0": it does not.
inline constexpr SettingName PauseOnHover{"Software\\Mailwick", "PauseOnHover"};
// A quiet time: its end as seconds since 1970 (0 until resumed) and its start; missing when
// there is none.
inline constexpr SettingName QuietUntil{"Software\\Mailwick", "QuietUntil"};
inline constexpr SettingName QuietSince{"Software\\Mailwick", "QuietSince"};
// How many messages were kept and reminders came due while quiet; missing when none.
inline constexpr SettingName QuietMessages{"Software\\Mailwick", "QuietMessages"};
inline constexpr SettingName QuietReminders{"Software\\Mailwick", "QuietReminders"};
// The reminders counted lately, blank-separated marks, so that each is counted once.
inline constexpr SettingName QuietReminderMarks{"Software\\Mailwick", "QuietReminderMarks"};
// "1": the dialogs open on the screen that holds the pointer; else on the primary one.
inline constexpr SettingName DialogScreen{"Software\\Mailwick", "DialogScreen"};
// "1": quiet while the active window fills the screen.
inline constexpr SettingName QuietWhenFullScreen{"Software\\Mailwick", "QuietWhenFullScreen"};
// Software\Mailwick\Report: the report list's column widths
inline constexpr SettingName CTimeW{"Software\\Mailwick\\Report", "CTimeW"};
inline constexpr SettingName CAlarmTimeW{"Software\\Mailwick\\Report", "CAlarmTimeW"};
inline constexpr SettingName CTopicW{"Software\\Mailwick\\Report", "CTopicW"};
inline constexpr SettingName CSenderW{"Software\\Mailwick\\Report", "CSenderW"};
inline constexpr SettingName CSentW{"Software\\Mailwick\\Report", "CSentW"};
inline constexpr SettingName CRecipientsW{"Software\\Mailwick\\Report", "CRecipientsW"};
} // namespace setting

// Readers' defaults.
namespace settingDefault {
inline constexpr int OpacityLevel = 100;
inline constexpr int WindowStyle = 1;
inline constexpr int WindowBorder = 0;
// "Upper Right Corner" and "Spread Vertically": dialogs line up under each other and never
// hide one another, as notification bubbles do.
inline constexpr int InitialPosition = 5;
inline constexpr int SubsequentPositions = 2;
inline constexpr int DialogTop = 0;
inline constexpr int DialogLeft = 0;
inline constexpr int PauseOnHover = 1;
inline constexpr int QuietWhenFullScreen = 0;
inline constexpr int DialogScreen = 0;
inline constexpr const char *MessageFileExtension = "MSG";
} // namespace settingDefault

QString readSetting(const SettingName &setting);
// False when the settings file could not be written (settingsWriteProblem() says why).
[[nodiscard]] bool writeSetting(const SettingName &setting, const QString &text);

// A value of the table and its new text.
struct SettingWrite {
    SettingName setting;
    QString text;
};
// Several values in one write of the file (one lock, one flush), as a window that saves its
// place and size on closing does; all of them or none.
[[nodiscard]] bool writeSettings(const QList<SettingWrite> &writes);

// Number read behind the AllDigits guard: the default unless every character is a digit.
// Numbers too large for an int also give the default.
int guardedNumber(const QString &text, int fallback);
// Number read by its whole-number part: leading number of the text, truncated; 0 when none.
long long wholeNumberPart(const QString &text);

int readGuardedNumber(const SettingName &setting, int fallback);
long long readWholeNumber(const SettingName &setting);

// The message file extension: "MSG" when missing, "error" or empty.
QString messageFileExtension();

// The switches of the options window as the windows read them: the fade waits while the
// pointer is over a dialog (on unless "0"); a full-screen window keeps messages quietly, and
// dialogs open on the pointer's screen (each on only for "1").
bool pauseOnHover();
bool quietWhenFullScreen();
bool dialogOnPointerScreen();

} // namespace mailwick
