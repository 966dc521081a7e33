#include "QuietState.h"

#include "Settings.h"

#include <limits>

namespace mailwick {

namespace {

std::optional<qint64> storedSeconds(const SettingName &name)
{
    const QString text = readSetting(name);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

QuietTime readQuietTime()
{
    QuietTime quiet;
    const std::optional<qint64> until = storedSeconds(setting::QuietUntil);
    if (!until)
        return quiet;
    quiet.set = true;
    quiet.until = *until;
    quiet.since = storedSeconds(setting::QuietSince).value_or(0);
    // A damaged count or one too large for an int reads as none.
    quiet.reminders = guardedNumber(readSetting(setting::QuietReminders), 0);
    return quiet;
}

bool quietAt(const QuietTime &quiet, qint64 now)
{
    return quiet.set && (quiet.until == 0 || now < quiet.until);
}

bool quietTimeRanOut(const QuietTime &quiet, qint64 now)
{
    return quiet.set && quiet.until != 0 && now >= quiet.until;
}

void startQuietTime(qint64 now, std::optional<qint64> minutes)
{
    const QuietTime running = readQuietTime();
    const bool goesOn = quietAt(running, now);
    const qint64 since = goesOn ? running.since : now;
    const qint64 until = minutes && *minutes > 0 ? now + *minutes * 60 : 0;
    // One write, so no reader sees a start without its end.
    QList<SettingWrite> writes{{setting::QuietSince, QString::number(since)},
                               {setting::QuietUntil, QString::number(until)}};
    if (!goesOn)
        writes.append({setting::QuietReminders, QString()}); // those of an earlier one are summed up
    writeSettings(writes);
}

void startQuietMoment(qint64 now)
{
    writeSettings({{setting::QuietSince, QString::number(now)},
                   {setting::QuietUntil, QString::number(now)},
                   {setting::QuietReminders, QString()}});
}

std::optional<QuietTime> endQuietTime()
{
    const QuietTime quiet = readQuietTime();
    // An empty value reads as missing.
    writeSettings({{setting::QuietUntil, QString()},
                   {setting::QuietSince, QString()},
                   {setting::QuietReminders, QString()}});
    if (!quiet.set)
        return std::nullopt;
    return quiet;
}

void countQuietReminder()
{
    const int count = guardedNumber(readSetting(setting::QuietReminders), 0);
    if (count < std::numeric_limits<int>::max())
        writeSetting(setting::QuietReminders, QString::number(count + 1));
}

} // namespace mailwick
