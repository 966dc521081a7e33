#pragma once

// The status icon's pictures as icons of the hicolor theme in the user's data folder
// ($XDG_DATA_HOME/icons/hicolor/<size>x<size>/apps), one file for every size drawn and every
// badge. A panel that finds the item's IconName in the icon theme (xfce4-panel and other GTK
// panels) takes the file drawn for its size; from the pixmaps sent over D-Bus it would take
// the largest and scale it down, which smudges the badge's digits.
//
// The files are checked and written in small steps from the event loop, so the service starts
// at once; ready() says when all of them hold the current drawing.

#include <QObject>
#include <QString>
#include <QTimer>

namespace mailwick {

class StatusThemeIcons : public QObject {
    Q_OBJECT
public:
    // iconsFolder: the theme folders' parent, $XDG_DATA_HOME/icons by default.
    explicit StatusThemeIcons(QString iconsFolder = defaultIconsFolder());

    static QString defaultIconsFolder();
    // The file of the picture at the size.
    QString filePath(int count, bool quiet, int side) const;

    // Starts checking and writing; finished() follows from the event loop.
    void start();
    // Checks and writes everything now; whether all files hold their picture.
    bool writeAll();
    bool ready() const { return m_ready; }

signals:
    void finished(bool ready);

private:
    bool writeOne(int count, bool quiet);
    void step();
    void finish();

    QString m_folder;
    QTimer m_steps;
    int m_next = 0;
    bool m_failed = false;
    bool m_wrote = false;
    bool m_ready = false;
};

} // namespace mailwick
