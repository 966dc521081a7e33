#include "StatusThemeIcons.h"

#include "StatusPicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>

namespace mailwick {

namespace {

// Every badge there is: none, 1 to 99 and "99+", each plain and quiet.
constexpr int kCounts = 101;
constexpr int kPictures = 2 * kCounts;

} // namespace

StatusThemeIcons::StatusThemeIcons(QString iconsFolder) : m_folder(std::move(iconsFolder))
{
    m_steps.setInterval(0);
    connect(&m_steps, &QTimer::timeout, this, &StatusThemeIcons::step);
}

QString StatusThemeIcons::defaultIconsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/icons");
}

QString StatusThemeIcons::filePath(int count, bool quiet, int side) const
{
    return QStringLiteral("%1/hicolor/%2x%2/apps/%3.png").arg(m_folder).arg(side).arg(statusIconName(count, quiet));
}

void StatusThemeIcons::start()
{
    m_next = 0;
    m_failed = m_wrote = false;
    m_steps.start();
}

bool StatusThemeIcons::writeAll()
{
    m_steps.stop();
    m_failed = m_wrote = false;
    for (int i = 0; i < kPictures && !m_failed; ++i)
        m_failed = !writeOne(i % kCounts, i >= kCounts);
    finish();
    return m_ready;
}

void StatusThemeIcons::step()
{
    // One picture at all its sizes a step: a few milliseconds. A folder that takes no file
    // takes none of the others either.
    m_failed = !writeOne(m_next % kCounts, m_next >= kCounts);
    if (++m_next < kPictures && !m_failed)
        return;
    m_steps.stop();
    finish();
}

void StatusThemeIcons::finish()
{
    // GTK reads a theme's folders again only when the theme's own folder changed.
    if (m_wrote)
        ::utimensat(AT_FDCWD, QFile::encodeName(m_folder + QStringLiteral("/hicolor")).constData(), nullptr, 0);
    m_ready = !m_failed;
    emit finished(m_ready);
}

bool StatusThemeIcons::writeOne(int count, bool quiet)
{
    for (const int side : statusIconSizes()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!statusImage(count, quiet, side).save(&buffer, "PNG"))
            return false;
        const QString path = filePath(count, quiet, side);
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.size() == png.size() && existing.readAll() == png)
            continue;
        // Whole or not at all: a panel may read the file at any moment.
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return false;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
            return false;
        m_wrote = true;
    }
    return true;
}

} // namespace mailwick
