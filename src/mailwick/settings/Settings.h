#pragma once

// Every setting the program reads, in one table: its key path and name, and, where it has
// them, its reading rule (the row's type) and the default a missing or damaged value reads as.

#include "SettingsStore.h"

#include <QString>
#include <QStringList>

namespace mailwick {

// Where a setting lives. A row of this type alone is read by a rule of its own, which its
// comment names.
struct SettingName {
    const char *keyPath;
    const char *name;
};

// Text: a missing, "error" or empty value reads as the fallback.
struct TextSetting : SettingName {
    const char *fallback;
};

// A number behind the allDigits guard: the fallback unless every character is a digit and
// the number fits an int.
struct GuardedSetting : SettingName {
    int fallback;
};

// The whole-number part: the leading number of the text, truncated; 0 when there is none.
struct WholeNumberSetting : SettingName {};

// A width in twips by its whole-number part: the fallback unless it is from 1 to 1,000,000.
struct WidthSetting : WholeNumberSetting {
    int fallback;
};

// Seconds by their whole-number part, none below 1; while there are none, the options window
// offers `offered` seconds.
struct SecondsSetting : WholeNumberSetting {
    int offered;
};

namespace setting {
// Software\Mailwick
inline constexpr GuardedSetting OpacityLevel{{"Software\\Mailwick", "OpacityLevel"}, 100};
inline constexpr SecondsSetting TimeOut{{{"Software\\Mailwick", "TimeOut"}}, 30};
inline constexpr WholeNumberSetting SoundNotification{{"Software\\Mailwick", "SoundNotification"}};
inline constexpr WholeNumberSetting PlayAnimation{{"Software\\Mailwick", "PlayAnimation"}};
inline constexpr TextSetting MessageFileExtension{{"Software\\Mailwick", "MessageFileExtension"}, "MSG"};
// 0 "Flat", 1 "Beveled".
inline constexpr GuardedSetting WindowStyle{{"Software\\Mailwick", "WindowStyle"}, 1};
inline constexpr GuardedSetting WindowBorder{{"Software\\Mailwick", "WindowBorder"}, 0};
// A colour number (ColorNumber.h); none reads as the desktop's colour.
inline constexpr SettingName BackgroundColor{"Software\\Mailwick", "BackgroundColor"};
// "Upper Right Corner" and "Spread Vertically": dialogs line up under each other and never
// hide one another, as notification bubbles do.
inline constexpr GuardedSetting InitialPosition{{"Software\\Mailwick", "InitialPosition"}, 5};
inline constexpr GuardedSetting SubsequentPositions{{"Software\\Mailwick", "SubsequentPositions"}, 2};
inline constexpr GuardedSetting DialogTop{{"Software\\Mailwick", "DialogTop"}, 0};
inline constexpr GuardedSetting DialogLeft{{"Software\\Mailwick", "DialogLeft"}, 0};
// The criterion of the automatic skins; -1: none.
inline constexpr GuardedSetting AutoSkin{{"Software\\Mailwick", "AutoSkin"}, -1};
// Read by the ticker's storedEdge (ticker/HistoryTicker.h); none: the default place.
inline constexpr SettingName HistoryTop{"Software\\Mailwick", "HistoryTop"};
inline constexpr SettingName HistoryLeft{"Software\\Mailwick", "HistoryLeft"};
inline constexpr WholeNumberSetting ReportLeft{{"Software\\Mailwick", "ReportLeft"}};
inline constexpr WholeNumberSetting ReportTop{{"Software\\Mailwick", "ReportTop"}};
inline constexpr WholeNumberSetting ReportWidth{{"Software\\Mailwick", "ReportWidth"}};
inline constexpr WholeNumberSetting ReportHeight{{"Software\\Mailwick", "ReportHeight"}};
inline constexpr WholeNumberSetting ReportState{{"Software\\Mailwick", "ReportState"}};
// "1" (or missing): the pointer on a dialog stops its time-out; "0": it does not.
inline constexpr GuardedSetting PauseOnHover{{"Software\\Mailwick", "PauseOnHover"}, 1};
// "1" (or missing): the resident service shows its status icon in the panel; "0": it does not.
inline constexpr GuardedSetting StatusIcon{{"Software\\Mailwick", "StatusIcon"}, 1};
// What the icon's badge counts: "0" the kept messages; "1" (or missing) the unread mail where
// something counts it (a watched Maildir, a mail account), else the kept messages.
inline constexpr GuardedSetting BadgeShows{{"Software\\Mailwick", "BadgeShows"}, 1};
// A quiet time (QuietState.h): its end as seconds since 1970 (0 until resumed) and its start;
// missing when there is none.
inline constexpr SettingName QuietUntil{"Software\\Mailwick", "QuietUntil"};
inline constexpr SettingName QuietSince{"Software\\Mailwick", "QuietSince"};
// How many messages were kept and reminders came due while quiet; missing (or damaged) when none.
inline constexpr GuardedSetting QuietMessages{{"Software\\Mailwick", "QuietMessages"}, 0};
inline constexpr GuardedSetting QuietReminders{{"Software\\Mailwick", "QuietReminders"}, 0};
// The reminders counted lately, blank-separated marks, so that each is counted once.
inline constexpr SettingName QuietReminderMarks{"Software\\Mailwick", "QuietReminderMarks"};
// The reminders fired lately, blank-separated marks (QuietState.h), so that of the processes
// that scan only one opens a reminder's dialog.
inline constexpr SettingName ReminderFirings{"Software\\Mailwick", "ReminderFirings"};
// "1": the dialogs open on the screen that holds the pointer; else on the primary one.
inline constexpr GuardedSetting DialogScreen{{"Software\\Mailwick", "DialogScreen"}, 0};
// "1": quiet while the active window fills the screen.
inline constexpr GuardedSetting QuietWhenFullScreen{{"Software\\Mailwick", "QuietWhenFullScreen"}, 0};
// Watched mail folders (a list: Maildirs and mbox files); how many messages within two seconds
// in one folder still get a dialog each; "1" (or missing): a dialog closes once its watched
// message is read or removed.
inline constexpr SettingName WatchFolders{"Software\\Mailwick", "WatchFolders"};
inline constexpr GuardedSetting WatchBurst{{"Software\\Mailwick", "WatchBurst"}, 5};
inline constexpr GuardedSetting CloseWhenRead{{"Software\\Mailwick", "CloseWhenRead"}, 1};
// Software\Mailwick\Report: the report list's column widths
inline constexpr WidthSetting CTimeW{{{"Software\\Mailwick\\Report", "CTimeW"}}, 1000};
inline constexpr WidthSetting CAlarmTimeW{{{"Software\\Mailwick\\Report", "CAlarmTimeW"}}, 1000};
inline constexpr WidthSetting CTopicW{{{"Software\\Mailwick\\Report", "CTopicW"}}, 1000};
inline constexpr WidthSetting CSenderW{{{"Software\\Mailwick\\Report", "CSenderW"}}, 1000};
inline constexpr WidthSetting CSentW{{{"Software\\Mailwick\\Report", "CSentW"}}, 1000};
inline constexpr WidthSetting CRecipientsW{{{"Software\\Mailwick\\Report", "CRecipientsW"}}, 1000};
} // namespace setting

QString readSetting(const SettingName &setting);
// The same from a snapshot of the file (SettingsStore.h).
QString readSetting(const SettingsSnapshot &snapshot, const SettingName &setting);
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

// Number read behind the allDigits guard: the default unless every character is a digit.
// Numbers too large for an int also give the default.
int guardedNumber(const QString &text, int fallback);
// Number read by its whole-number part: leading number of the text, truncated; 0 when none.
long long wholeNumberPart(const QString &text);

// A value of the table read by its row's rule, from its text or from the file.
QString settingText(const TextSetting &setting, const QString &text);
int guardedNumber(const GuardedSetting &setting, const QString &text);
QString readText(const TextSetting &setting);
int readGuardedNumber(const GuardedSetting &setting);
long long readWholeNumber(const SettingName &setting);
QString readText(const SettingsSnapshot &snapshot, const TextSetting &setting);
int readGuardedNumber(const SettingsSnapshot &snapshot, const GuardedSetting &setting);
long long readWholeNumber(const SettingsSnapshot &snapshot, const SettingName &setting);
int readWidth(const WidthSetting &setting);

// The message file extension: "MSG" when missing, "error" or empty.
QString messageFileExtension();
QString messageFileExtension(const SettingsSnapshot &snapshot);

// The switches of the options window as the windows read them: the fade waits while the
// pointer is over a dialog (on unless "0"); a full-screen window keeps messages quietly, and
// dialogs open on the pointer's screen (each on only for "1").
bool pauseOnHover();
bool quietWhenFullScreen();
bool dialogOnPointerScreen();
bool pauseOnHover(const SettingsSnapshot &snapshot);
bool dialogOnPointerScreen(const SettingsSnapshot &snapshot);
// The resident service's status icon (on unless "0").
bool statusIconShown();
// Its badge counts the unread mail where that is counted (unless "0").
bool badgeShowsUnread();

// A list setting: its entries, a single text counting as a list of one; empty when missing.
QStringList readList(const SettingName &setting);
[[nodiscard]] bool writeList(const SettingName &setting, const QStringList &entries);

} // namespace mailwick
