// The floor of the resident service's memory: a bare Qt process with an icon in the panel and
// nothing else. A hidden window with a title of its own tells the benchmark it is up.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap picture(32, 32);
    picture.fill(Qt::darkBlue);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setToolTip(QStringLiteral("floor"));
    icon.show();
    QWidget marker;
    marker.setWindowTitle(QStringLiteral("bench tray floor"));
    marker.winId();
    return app.exec();
}
