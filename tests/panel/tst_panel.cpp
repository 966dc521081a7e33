// The resident service's status icon with real panels: a StatusNotifierWatcher on a private
// bus (sni_watcher, as KDE, waybar or the AppIndicator extension bring one) reads the item's
// properties, activates it and clicks its menu over D-Bus; trayer, an XEmbed tray, embeds it
// on a private display, where its pixels are read; xfce4-panel's notification area shows the
// picture drawn for its 16-pixel icons. The count follows the messages folder, the quiet time
// changes the icon, and panels that come after the service, or come back, still get it.
#include "ManagedDisplay.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "panel/StatusPicture.h"
#include "panel/StatusThemeIcons.h"
#include "records/Folders.h"
#include "settings/Settings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <algorithm>
#include <optional>

using namespace mailwick;
using namespace mailwick::test;

namespace {

const QColor kBadgeRed(0xc6, 0x28, 0x28);
const QColor kBadgeGrey(0x5b, 0x65, 0x6e);

struct ToolTip {
    QString iconName;
    QString title;
    QString text;
};

struct MenuItem {
    int id = 0;
    QVariantMap properties;
    QList<MenuItem> children;
};

const QDBusArgument &operator>>(const QDBusArgument &argument, MenuItem &item)
{
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        MenuItem childItem;
        child.variant().value<QDBusArgument>() >> childItem;
        item.children.append(childItem);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

// The pictures of an a(iiay), ARGB32 in network byte order, as images.
QList<QImage> readPixmaps(const QDBusArgument &argument)
{
    QList<QImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        QImage image(width, height, QImage::Format_ARGB32);
        for (int i = 0; i + 3 < bytes.size() && i / 4 < width * height; i += 4) {
            const auto *p = reinterpret_cast<const uchar *>(bytes.constData() + i);
            image.setPixel((i / 4) % width, (i / 4) / width, qRgba(p[1], p[2], p[3], p[0]));
        }
        images.append(image);
    }
    argument.endArray();
    return images;
}

int pixelsOf(const QImage &image, const QColor &color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == color.rgb();
    return count;
}

// The settings daemon of Xfce, as its bus activation file names it.
QString xfconfdPath()
{
    QFile service(QStringLiteral("/usr/share/dbus-1/services/org.xfce.Xfconf.service"));
    if (!service.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : service.readAll().split('\n'))
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5).trimmed());
    return {};
}

// Where the picture stands unresampled in the capture: its opaque pixels are all there, as
// drawn (the translucent ones mix with the panel's background).
std::optional<QPoint> whereShown(const QImage &capture, const QImage &drawn)
{
    struct Pixel {
        int x, y;
        QRgb rgb;
    };
    const QImage picture = drawn.convertToFormat(QImage::Format_ARGB32);
    QList<Pixel> opaque;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (const QRgb pixel = picture.pixel(x, y); qAlpha(pixel) == 255)
                opaque.append({x, y, pixel & 0xffffff});
    const QImage screen = capture.convertToFormat(QImage::Format_RGB32);
    for (int top = 0; top + picture.height() <= screen.height(); ++top)
        for (int left = 0; left + picture.width() <= screen.width(); ++left) {
            const auto shown = [&](const Pixel &p) {
                return (reinterpret_cast<const QRgb *>(screen.constScanLine(top + p.y))[left + p.x] & 0xffffff) == p.rgb;
            };
            if (!opaque.isEmpty() && std::all_of(opaque.cbegin(), opaque.cend(), shown))
                return QPoint(left, top);
        }
    return std::nullopt;
}

// Something stands on the tray's strip besides its own background (read at its right end).
bool iconOn(const QImage &strip)
{
    return !strip.isNull() && pixelsOf(strip, strip.pixelColor(strip.width() - 1, strip.height() / 2)) < strip.width() * strip.height() - 40;
}

QByteArray message(const QString &sender, const QString &subject)
{
    return QStringLiteral("From: %1\nSubject: %2\nTo: bob@example.org\n\nHello.\n").arg(sender, subject).toUtf8();
}

// The service's process with a display, a bus and a runtime folder of its own, and the panels
// the test starts beside it.
struct Desk {
    ManagedDisplay display;
    PrivateBus bus;
    QProcessEnvironment environment;
    QProcess service;
    QProcess watcher;
    QProcess tray;
    QProcess settingsDaemon; // xfconfd, which xfce4-panel reads its settings from
    QProcess xfcePanel;
    QString busName;

    bool start()
    {
        if (!display.start() || !bus.start(temporaryRoot() + QStringLiteral("/nothing")))
            return false;
        environment = display.environment;
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        const QString runtime = temporaryRoot() + QStringLiteral("/runtime-%1").arg(++s_desks);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        busName = QStringLiteral("panel-test-%1").arg(s_desks);
        return connection().isConnected();
    }

    QDBusConnection connection() const { return QDBusConnection::connectToBus(bus.address(), busName); }

    bool startService()
    {
        service.setProcessEnvironment(environment);
        service.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        service.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Schedule")});
        // Serving once it listens for hand-overs.
        const QString socket = environment.value(QStringLiteral("XDG_RUNTIME_DIR")) + QStringLiteral("/mailwick-handover");
        return service.waitForStarted()
            && QTest::qWaitFor([&] { return socketListenerPid(socket) == service.processId(); }, 20000);
    }

    bool startWatcher()
    {
        watcher.setProcessEnvironment(environment);
        watcher.start(QStringLiteral(SNI_WATCHER), {});
        return watcher.waitForStarted() && waitForLine(QByteArrayLiteral("watching"));
    }

    // Waits for a line of the watcher's that starts with the text (taking the lines before it).
    bool waitForLine(const QByteArray &start, int ms = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            while (watcher.canReadLine()) {
                if (watcher.readLine().startsWith(start))
                    return true;
            }
            watcher.waitForReadyRead(100);
        }
        return false;
    }

    bool startTray()
    {
        tray.setProcessEnvironment(environment);
        tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                               QStringLiteral("left"), QStringLiteral("--height"), QStringLiteral("32"),
                                               QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                                               QStringLiteral("96"), QStringLiteral("--SetDockType"), QStringLiteral("true")});
        return tray.waitForStarted();
    }

    // xfce4-panel across the top of the screen, 24 pixels high, with its notification area (the
    // systray plugin, the host of StatusNotifierItems in 4.18) showing 16-pixel icons; its
    // settings come from a settings file of its own through xfconfd on the test's bus.
    bool startXfcePanel()
    {
        const QString config = temporaryRoot() + QStringLiteral("/xfce-config-%1").arg(s_desks);
        writeTestFile(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"), QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="24"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray">
      <property name="icon-size" type="int" value="16"/>
    </property>
  </property>
</channel>
)"));
        QProcessEnvironment panelEnvironment = environment;
        panelEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        settingsDaemon.setProcessEnvironment(panelEnvironment);
        settingsDaemon.start(xfconfdPath(), {});
        if (!settingsDaemon.waitForStarted())
            return false;
        xfcePanel.setProcessEnvironment(panelEnvironment);
        xfcePanel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        xfcePanel.start(QStringLiteral("xfce4-panel"), {});
        return xfcePanel.waitForStarted();
    }

    // The top strip of the screen, where xfce4-panel stands.
    QImage topStrip() const
    {
        const QImage screen = screenshot(QStringLiteral("root"), environment);
        return screen.isNull() ? screen : screen.copy(0, 0, screen.width(), 24).convertToFormat(QImage::Format_RGB32);
    }

    // What the tray's strip across the top of the screen shows.
    QImage trayStrip() const
    {
        const QImage screen = screenshot(QStringLiteral("root"), environment);
        return screen.isNull() ? screen : screen.copy(0, 0, 96, 32).convertToFormat(QImage::Format_RGB32);
    }

    // The item's bus name and path, as the watcher lists it.
    QStringList item() const
    {
        const QVariant items = watcherProperty(QStringLiteral("RegisteredStatusNotifierItems"));
        const QStringList listed = items.toStringList();
        if (listed.isEmpty())
            return {};
        const qsizetype slash = listed.first().indexOf(QLatin1Char('/'));
        return {listed.first().left(slash), listed.first().mid(slash)};
    }

    QVariant watcherProperty(const QString &name) const
    {
        return property(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                        QStringLiteral("org.kde.StatusNotifierWatcher"), name);
    }

    QVariant itemProperty(const QString &name) const
    {
        const QStringList at = item();
        return at.isEmpty() ? QVariant()
                            : property(at[0], at[1], QStringLiteral("org.kde.StatusNotifierItem"), name);
    }

    QVariant property(const QString &service, const QString &path, const QString &interface,
                      const QString &name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << interface << name;
        const QDBusMessage reply = connection().call(get, QDBus::Block, 10000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    ToolTip toolTip() const
    {
        ToolTip tip;
        const QVariant value = itemProperty(QStringLiteral("ToolTip"));
        if (!value.canConvert<QDBusArgument>())
            return tip;
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument.beginStructure();
        argument >> tip.iconName;
        readPixmaps(argument);
        argument >> tip.title >> tip.text;
        argument.endStructure();
        return tip;
    }

    // The item's pictures, as the panel receives them.
    QList<QImage> iconPixmaps() const
    {
        const QVariant value = itemProperty(QStringLiteral("IconPixmap"));
        return value.canConvert<QDBusArgument>() ? readPixmaps(value.value<QDBusArgument>()) : QList<QImage>();
    }

    // The item's picture at the size.
    QImage iconPixmap(int side) const
    {
        for (const QImage &image : iconPixmaps())
            if (image.width() == side)
                return image;
        return {};
    }

    MenuItem menu() const
    {
        MenuItem root;
        const QStringList at = item();
        const QVariant path = itemProperty(QStringLiteral("Menu"));
        if (at.isEmpty() || !path.canConvert<QDBusObjectPath>())
            return root;
        QDBusMessage layout = QDBusMessage::createMethodCall(at[0], path.value<QDBusObjectPath>().path(),
                                                             QStringLiteral("com.canonical.dbusmenu"),
                                                             QStringLiteral("GetLayout"));
        layout << 0 << -1 << QStringList();
        const QDBusMessage reply = connection().call(layout, QDBus::Block, 10000);
        if (reply.arguments().size() == 2)
            reply.arguments().at(1).value<QDBusArgument>() >> root;
        return root;
    }

    // The menu's entries as a panel shows them, separators left out.
    QStringList menuLabels() const
    {
        QStringList labels;
        for (const MenuItem &entry : menu().children) {
            if (entry.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
                continue;
            labels << entry.properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_'));
        }
        return labels;
    }

    // Whether the entry can be clicked, as a panel shows it.
    bool menuEnabled(const QString &label) const
    {
        for (const MenuItem &entry : menu().children) {
            if (entry.properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_')) == label)
                return entry.properties.value(QStringLiteral("enabled"), true).toBool();
        }
        return false;
    }

    // A click on the entry, as a panel sends it.
    bool clickMenu(const QString &label) const
    {
        const QStringList at = item();
        const QVariant path = itemProperty(QStringLiteral("Menu"));
        for (const MenuItem &entry : menu().children) {
            if (entry.properties.value(QStringLiteral("label")).toString().remove(QLatin1Char('_')) != label)
                continue;
            QDBusMessage event = QDBusMessage::createMethodCall(at[0], path.value<QDBusObjectPath>().path(),
                                                                QStringLiteral("com.canonical.dbusmenu"),
                                                                QStringLiteral("Event"));
            event << entry.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(QString()))
                  << uint(QDateTime::currentSecsSinceEpoch());
            return connection().call(event, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
        }
        return false;
    }

    bool activate() const
    {
        const QStringList at = item();
        if (at.isEmpty())
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(at[0], at[1], QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << 10 << 10;
        return connection().call(call, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    }

    bool reportShown() const
    {
        return !windowsTitled(QStringLiteral("Bulletin Board"), service.processId(), environment).isEmpty();
    }

    // Waits until the tool tip's title says the text; how long it took, or -1.
    qint64 untilToolTip(const QString &part, int ms = 10000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (toolTip().title.contains(part))
                return clock.elapsed();
            QTest::qWait(20);
        }
        return -1;
    }

    ~Desk()
    {
        // The panel first, so that it takes its plugins' processes with it.
        for (QProcess *process : {&xfcePanel, &settingsDaemon}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000))
                    process->kill();
                process->waitForFinished();
            }
        }
        for (QProcess *process : {&service, &watcher, &tray}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
        QDBusConnection::disconnectFromBus(busName);
    }

    static inline int s_desks = 0;
};

} // namespace

class PanelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!ManagedDisplay::available() || !PrivateBus::available())
            MAILWICK_SKIP_MISSING("needs Xvfb, openbox, xprop, dbus-daemon and gdbus");
        for (const char *tool : {"xdotool", "import"})
            if (!haveTool(QLatin1String(tool)))
                MAILWICK_SKIP_MISSING("needs xdotool and ImageMagick");
    }
    void init() { clearSettingsAndData(); }

    // Started before any panel: no icon and no word about it. A watcher that comes later gets
    // the item; it reads the program's name, an active status, the count in the tool tip and
    // the picture, and the menu lists the commands.
    void itemComesToALateWatcher()
    {
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"),
                      message(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Lunch")));
        Desk desk;
        QVERIFY(desk.start());
        desk.service.setProcessChannelMode(QProcess::SeparateChannels);
        QVERIFY(desk.startService());
        QTest::qWait(500);
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.waitForLine("registered "));
        // Nothing was said about the missing panel.
        const QByteArray said = desk.service.readAllStandardError().toLower();
        for (const char *word : {"tray", "statusnotifier", "icon", "panel"})
            QVERIFY2(!said.contains(word), said.constData());

        QCOMPARE(desk.watcherProperty(QStringLiteral("RegisteredStatusNotifierItems")).toStringList().size(), 1);
        QCOMPARE(desk.itemProperty(QStringLiteral("Title")).toString(), QStringLiteral("Mailwick"));
        QCOMPARE(desk.itemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
        QCOMPARE(desk.itemProperty(QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
        QCOMPARE(desk.toolTip().title,
                 QStringLiteral("Mailwick: 1 kept message\nNewest: Ann <ann@example.org>: Lunch"));
        for (int side : {16, 22, 32, 64})
            QCOMPARE(desk.iconPixmap(side), statusImage(1, false, side).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(desk.menuLabels(), QStringList({"Show Report", "History", "Mark All as Read", "Quiet for an Hour",
                                                 "Quiet until Resumed", "Options", "About", "Quit"}));
        // Nothing counts unread mail here: nothing to mark.
        QVERIFY(!desk.menuEnabled(QStringLiteral("Mark All as Read")));
    }

    // The item offers its picture drawn for each common panel size, the badge on whole pixels
    // in every one, and names it in the icon theme, where the same pictures are written: a
    // panel that looks the name up takes the size drawn for it.
    void itemOffersEveryDrawnSize()
    {
        for (int n = 1; n <= 3; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Note %1").arg(n)));
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));
        QVERIFY(desk.untilToolTip(QStringLiteral("3 kept messages")) >= 0);

        const QList<QImage> offered = desk.iconPixmaps();
        QList<int> sides;
        for (const QImage &image : offered)
            sides << image.width();
        QCOMPARE(sides, statusIconSizes());
        for (const QImage &image : offered) {
            QCOMPARE(image.height(), image.width());
            QCOMPARE(image, statusImage(3, false, image.width()).convertToFormat(QImage::Format_ARGB32));
            // The badge is there, its digits pure white on it.
            QVERIFY2(pixelsOf(image, kBadgeRed) > image.width(), qPrintable(QString::number(image.width())));
            QVERIFY2(pixelsOf(image, Qt::white) >= 5, qPrintable(QString::number(image.width())));
        }

        QTRY_COMPARE_WITH_TIMEOUT(desk.itemProperty(QStringLiteral("IconName")).toString(), statusIconName(3, false), 20000);
        const StatusThemeIcons theme(desk.environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/icons"));
        for (const int side : statusIconSizes())
            for (const auto &[count, quiet] : {std::pair{3, false}, std::pair{0, true}, std::pair{250, false}}) {
                const QString path = theme.filePath(count, quiet, side);
                QVERIFY2(QImage(path) == statusImage(count, quiet, side).convertToFormat(QImage::Format_ARGB32), qPrintable(path));
            }

        for (int n = 4; n <= 5; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Note %1").arg(n)));
        QTRY_COMPARE(desk.itemProperty(QStringLiteral("IconName")).toString(), statusIconName(5, false));
    }

    // xfce4-panel shows the 16-pixel picture as drawn, not the largest one scaled down (a red
    // smudge): it looks the item's IconName up in the icon theme. It follows a new count too.
    void xfcePanelShowsTheSixteenPixelDrawing()
    {
        if (!haveTool(QStringLiteral("xfce4-panel")) || xfconfdPath().isEmpty())
            MAILWICK_SKIP_MISSING("needs xfce4-panel and xfconf");
        for (int n = 1; n <= 3; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Note %1").arg(n)));
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startService());
        // The panel reads the icon theme once the service has written its pictures there (the
        // last one written is the quiet "99+"); what the panel shows is the test.
        const StatusThemeIcons theme(desk.environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/icons"));
        (void)QTest::qWaitFor([&] { return QFile::exists(theme.filePath(100, true, 64)); }, 30000);
        QVERIFY(desk.startXfcePanel());

        // A failure keeps the last capture for a look.
        QImage strip;
        const auto keep = qScopeGuard([&] {
            const QString path = QDir::tempPath() + QStringLiteral("/xfce-panel-16.png");
            if (QTest::currentTestFailed() && strip.save(path))
                qWarning("the panel's strip: %s", qPrintable(path));
        });
        // (A capture takes a while: the wait is counted in real time.)
        QVERIFY(QTest::qWaitFor([&] { return (strip = desk.topStrip(), whereShown(strip, statusImage(3, false, 16))).has_value(); }, 20000));
        const QPoint at = *whereShown(strip, statusImage(3, false, 16));
        qInfo("the 16-pixel picture stands at %d,%d of the panel", at.x(), at.y());
        // Its digit stands in pure white on the badge's red.
        const QImage shown = strip.copy(at.x(), at.y(), 16, 16);
        QVERIFY(pixelsOf(shown, Qt::white) >= 7);
        QVERIFY(pixelsOf(shown, kBadgeRed) >= 8);

        for (int n = 4; n <= 5; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Note %1").arg(n)));
        QVERIFY(QTest::qWaitFor([&] { return (strip = desk.topStrip(), whereShown(strip, statusImage(5, false, 16))) == at; }, 20000));
    }

    // The count follows the folder within a second: files written into it, a message handed
    // to the running service (its dialog takes the file over) and deletes.
    void countFollowsArrivalsAndDeletes()
    {
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));
        QVERIFY(desk.untilToolTip(QStringLiteral("no kept messages")) >= 0);
        QCOMPARE(desk.iconPixmap(22), statusImage(0, false, 22).convertToFormat(QImage::Format_ARGB32));

        for (int n = 1; n <= 3; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Note %1").arg(n)));
        const qint64 arrived = desk.untilToolTip(QStringLiteral("3 kept messages"));
        QVERIFY2(arrived >= 0 && arrived < 1000, qPrintable(QString::number(arrived)));
        qInfo("three arrivals counted after %lld ms", arrived);
        QCOMPARE(desk.iconPixmap(22), statusImage(3, false, 22).convertToFormat(QImage::Format_ARGB32));

        // A mail filter's start hands its message to the service.
        const QString saved = writeTestFile(temporaryRoot() + QStringLiteral("/filter/late.eml"),
                                            message(QStringLiteral("Zoe <zoe@example.net>"), QStringLiteral("Tickets")));
        QProcess filter;
        filter.setProcessEnvironment(desk.environment);
        filter.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + saved});
        QVERIFY(filter.waitForFinished(20000));
        QVERIFY(desk.untilToolTip(QStringLiteral("4 kept messages")) >= 0);
        QCOMPARE(desk.toolTip().title, QStringLiteral("Mailwick: 4 kept messages\nNewest: Zoe <zoe@example.net>: Tickets"));

        QVERIFY(QFile::remove(messagesFolder() + QStringLiteral("message_2.MSG")));
        const qint64 deleted = desk.untilToolTip(QStringLiteral("3 kept messages"));
        QVERIFY2(deleted >= 0 && deleted < 1000, qPrintable(QString::number(deleted)));
        qInfo("a delete counted after %lld ms", deleted);

        for (int n = 10; n < 127; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Bob <bob@example.org>"), QStringLiteral("Many")));
        QVERIFY(desk.untilToolTip(QStringLiteral("120 kept messages")) >= 0);
        QCOMPARE(desk.iconPixmap(22), statusImage(120, false, 22).convertToFormat(QImage::Format_ARGB32));
    }

    // Activate shows the report and hides it again; the quiet commands of the menu change the
    // picture and the tool tip, and Resume takes the quiet look away.
    void activateAndTheQuietCommands()
    {
        for (int n = 1; n <= 3; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Note %1").arg(n)));
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));
        QVERIFY(desk.untilToolTip(QStringLiteral("3 kept messages")) >= 0);

        QVERIFY(!desk.reportShown());
        QVERIFY(desk.activate());
        QTRY_VERIFY_WITH_TIMEOUT(desk.reportShown(), 10000);
        QVERIFY(desk.activate());
        QTRY_VERIFY_WITH_TIMEOUT(!desk.reportShown(), 10000);

        QVERIFY(desk.clickMenu(QStringLiteral("Quiet for an Hour")));
        QVERIFY(desk.untilToolTip(QStringLiteral("\nQuiet until ")) >= 0);
        QVERIFY(!desk.toolTip().title.contains(QStringLiteral("resumed")));
        QVERIFY(readSetting(setting::QuietUntil).toLongLong() > QDateTime::currentSecsSinceEpoch() + 3500);
        QTRY_COMPARE(desk.iconPixmap(22), statusImage(3, true, 22).convertToFormat(QImage::Format_ARGB32));
        QTRY_VERIFY(desk.menuLabels().contains(QStringLiteral("Resume")));

        QVERIFY(desk.clickMenu(QStringLiteral("Resume")));
        QTRY_COMPARE(desk.toolTip().title, QStringLiteral("Mailwick: 3 kept messages\nNewest: Ann <ann@example.org>: Note 3"));
        QTRY_COMPARE(desk.iconPixmap(22), statusImage(3, false, 22).convertToFormat(QImage::Format_ARGB32));

        QVERIFY(desk.clickMenu(QStringLiteral("Quiet until Resumed")));
        QVERIFY(desk.untilToolTip(QStringLiteral("\nQuiet until resumed")) >= 0);
        QCOMPARE(readSetting(setting::QuietUntil), QStringLiteral("0"));
        // Another process ends it: the icon hears of it through the settings file.
        QProcess resume;
        resume.setProcessEnvironment(desk.environment);
        resume.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Resume")});
        QVERIFY(resume.waitForFinished(20000));
        QTRY_VERIFY(!desk.toolTip().title.contains(QStringLiteral("Quiet")));
    }

    // Quit ends the service: the item leaves the watcher, the process ends by itself, and the
    // next start is a first start with an icon of its own. A second start beside a running
    // service leaves at once.
    void quitEndsTheService()
    {
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));

        QProcess second;
        second.setProcessEnvironment(desk.environment);
        second.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Schedule")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("runs already"));

        QVERIFY(desk.clickMenu(QStringLiteral("Quit")));
        QVERIFY(desk.service.waitForFinished(20000));
        QCOMPARE(desk.service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(desk.service.exitCode(), 0);
        QVERIFY(desk.waitForLine("unregistered "));

        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));
        QCOMPARE(desk.menuLabels().size(), 8);
    }

    // Quit stops the watch at once, also while a notification still keeps the process: what
    // lands after it is not told by that process, and the next service takes the watch up and
    // tells it.
    void quitStopsTheWatch()
    {
        const QString maildir = temporaryRoot() + QStringLiteral("/quit-Maildir");
        for (const char *part : {"/new", "/cur", "/tmp"})
            QVERIFY(QDir().mkpath(maildir + QLatin1String(part)));
        const auto deliver = [&](const QString &name, const QString &subject) {
            writeTestFile(maildir + QStringLiteral("/tmp/") + name, message(QStringLiteral("ann@example.org"), subject));
            return QFile::rename(maildir + QStringLiteral("/tmp/") + name, maildir + QStringLiteral("/new/") + name);
        };
        QVERIFY(writeList(setting::WatchFolders, {maildir}));
        QVERIFY(writeSetting(setting::TimeOut, QStringLiteral("600")));
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));
        QTRY_VERIFY_WITH_TIMEOUT(QDir(dataFolder() + QStringLiteral("/watched")).entryList({QStringLiteral("*.state")}).size() == 1, 20000);
        QVERIFY(deliver(QStringLiteral("1.M1P1.test"), QStringLiteral("Before quitting")));
        QVERIFY(!waitForWindows(QStringLiteral("E-Mailwick"), 1, desk.service.processId(), desk.environment).isEmpty());

        QVERIFY(desk.clickMenu(QStringLiteral("Quit")));
        QVERIFY(desk.waitForLine("unregistered "));
        QCOMPARE(desk.service.state(), QProcess::Running); // its notification keeps it
        QVERIFY(deliver(QStringLiteral("2.M2P2.test"), QStringLiteral("After quitting")));

        QProcess next;
        const auto stop = qScopeGuard([&] {
            next.kill();
            next.waitForFinished();
        });
        next.setProcessEnvironment(desk.environment);
        next.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Schedule")});
        QVERIFY(next.waitForStarted());
        // The message that came meanwhile is the next service's: its start tells it.
        QVERIFY(!waitForWindows(QStringLiteral("Mailwick"), 1, next.processId(), desk.environment).isEmpty());
        QCOMPARE(windowsTitled(QStringLiteral("E-Mailwick"), 0, desk.environment).size(), 1);
        QVERIFY(deliver(QStringLiteral("3.M3P3.test"), QStringLiteral("Told by the next")));
        QVERIFY(!waitForWindows(QStringLiteral("E-Mailwick"), 1, next.processId(), desk.environment).isEmpty());
        QCOMPARE(windowsTitled(QStringLiteral("E-Mailwick"), desk.service.processId(), desk.environment).size(), 1);
    }

    // The unread mail of a watched Maildir (new/, and cur/ without the seen flag) on the badge
    // beside the kept messages in the tool tip; Mark All as Read renames those files alone and
    // the badge follows; BadgeShows 0 puts the kept messages back on the badge.
    void unreadMailOnTheBadgeAndMarkAllRead()
    {
        const QString maildir = temporaryRoot() + QStringLiteral("/unread-Maildir");
        for (const char *part : {"/new", "/cur", "/tmp", "/.Lists/new", "/.Lists/cur", "/.Lists/tmp"})
            QVERIFY(QDir().mkpath(maildir + QLatin1String(part)));
        const QByteArray mail = message(QStringLiteral("ann@example.org"), QStringLiteral("Old news"));
        for (const char *name : {"/new/1.M1P1.test", "/new/2.M2P2.test", "/cur/3.M3P3.test:2,S", "/cur/4.M4P4.test:2,F",
                                 "/.Lists/new/5.M5P5.test", "/tmp/6.M6P6.test"})
            writeTestFile(maildir + QLatin1String(name), mail);
        writeTestFile(messagesFolder() + QStringLiteral("message_1.MSG"), message(QStringLiteral("Bob"), QStringLiteral("Kept")));
        QVERIFY(writeList(setting::WatchFolders, {maildir}));
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));
        QVERIFY(desk.untilToolTip(QStringLiteral("Mailwick: 4 unread, 1 kept message")) >= 0);
        QTRY_COMPARE(desk.iconPixmap(22), statusImage(4, false, 22).convertToFormat(QImage::Format_ARGB32));
        QTRY_VERIFY(desk.menuEnabled(QStringLiteral("Mark All as Read")));

        // The reader's flags stay; tmp/ and the seen message are not touched.
        QVERIFY(desk.clickMenu(QStringLiteral("Mark All as Read")));
        QVERIFY(desk.untilToolTip(QStringLiteral("Mailwick: no unread, 1 kept message")) >= 0);
        QCOMPARE(filesIn(maildir + QStringLiteral("/new")), QStringList());
        QCOMPARE(filesIn(maildir + QStringLiteral("/cur")),
                 QStringList({"1.M1P1.test:2,S", "2.M2P2.test:2,S", "3.M3P3.test:2,S", "4.M4P4.test:2,FS"}));
        QCOMPARE(filesIn(maildir + QStringLiteral("/.Lists/cur")), QStringList({"5.M5P5.test:2,S"}));
        QCOMPARE(filesIn(maildir + QStringLiteral("/tmp")), QStringList({"6.M6P6.test"}));
        QCOMPARE(contentOf(maildir + QStringLiteral("/cur/4.M4P4.test:2,FS")), mail);
        // Nothing unread: no badge, though a message is kept.
        QTRY_COMPARE(desk.iconPixmap(22), statusImage(0, false, 22).convertToFormat(QImage::Format_ARGB32));
        QTRY_VERIFY(!desk.menuEnabled(QStringLiteral("Mark All as Read")));

        // New mail counts again; the kept messages' choice shows them on the badge instead.
        writeTestFile(maildir + QStringLiteral("/tmp/7.M7P7.test"), mail);
        QVERIFY(QFile::rename(maildir + QStringLiteral("/tmp/7.M7P7.test"), maildir + QStringLiteral("/new/7.M7P7.test")));
        QVERIFY(desk.untilToolTip(QStringLiteral("Mailwick: 1 unread, ")) >= 0);
        QVERIFY(writeSetting(setting::BadgeShows, QStringLiteral("0")));
        QVERIFY(desk.untilToolTip(QStringLiteral("kept messages")) >= 0); // the new one's copy is kept too
        QTRY_COMPARE(desk.iconPixmap(22), statusImage(2, false, 22).convertToFormat(QImage::Format_ARGB32));
    }

    // A service with no panel to show its icon says so on standard error, once; one that
    // finds a panel says nothing.
    void withoutAPanelItSaysSo()
    {
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startService());
        const QByteArray said = "runs without its icon";
        QByteArray told;
        QVERIFY(QTest::qWaitFor([&] {
            told += desk.service.readAllStandardError();
            return told.contains(said);
        }, 20000));
        // Still once after a while of running, with panels coming and going.
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.waitForLine("registered "));
        desk.service.kill();
        desk.service.waitForFinished();
        told += desk.service.readAllStandardError();
        QCOMPARE(told.count(said), 1);

        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));
        QVERIFY(desk.clickMenu(QStringLiteral("Quit")));
        QVERIFY(desk.service.waitForFinished(20000));
        QVERIFY(!desk.service.readAllStandardError().contains(said));
    }

    // A panel restarted: the watcher goes and comes back, and the item registers again. The
    // options' switch takes the icon away and brings it back while the service runs.
    void watcherRestartAndTheSwitch()
    {
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.startService());
        QVERIFY(desk.waitForLine("registered "));
        desk.watcher.kill();
        desk.watcher.waitForFinished();
        QVERIFY(desk.startWatcher());
        QVERIFY(desk.waitForLine("registered "));

        QVERIFY(writeSetting(setting::StatusIcon, QStringLiteral("0")));
        QVERIFY(desk.waitForLine("unregistered "));
        QVERIFY(writeSetting(setting::StatusIcon, QStringLiteral("1")));
        QVERIFY(desk.waitForLine("registered "));
    }

    // trayer, started after the service, embeds the icon: its pixels show the count (a red
    // badge, wider for "99+"), change as messages come and go, and turn grey with a quiet
    // time another process starts. A click shows the report; a restarted tray gets it back.
    void xembedTrayShowsTheCount()
    {
        if (!haveTool(QStringLiteral("trayer")))
            MAILWICK_SKIP_MISSING("needs trayer");
        Desk desk;
        QVERIFY(desk.start());
        QVERIFY(desk.startService());
        QTest::qWait(300);
        QVERIFY(desk.startTray());
        // The icon is in: something of the program's picture stands on the strip.
        QImage none;
        QTRY_VERIFY_WITH_TIMEOUT((none = desk.trayStrip(), iconOn(none)), 20000);
        QCOMPARE(pixelsOf(none, kBadgeRed), 0);

        for (int n = 1; n <= 3; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Note %1").arg(n)));
        QImage three;
        QTRY_VERIFY_WITH_TIMEOUT((three = desk.trayStrip(), pixelsOf(three, kBadgeRed) > 10), 10000);
        QVERIFY(three != none);

        for (int n = 4; n <= 120; ++n)
            writeTestFile(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n),
                          message(QStringLiteral("Bob <bob@example.org>"), QStringLiteral("Many")));
        QImage many;
        QTRY_VERIFY_WITH_TIMEOUT((many = desk.trayStrip(), pixelsOf(many, kBadgeRed) > pixelsOf(three, kBadgeRed)), 10000);
        QVERIFY(many != three);

        QProcess quiet;
        quiet.setProcessEnvironment(desk.environment);
        quiet.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("-Quiet"), QStringLiteral("30")});
        QVERIFY(quiet.waitForFinished(20000));
        QImage grey;
        QTRY_VERIFY_WITH_TIMEOUT((grey = desk.trayStrip(), pixelsOf(grey, kBadgeRed) == 0 && pixelsOf(grey, kBadgeGrey) > 10), 10000);

        for (int n = 1; n <= 120; ++n)
            QFile::remove(messagesFolder() + QStringLiteral("message_%1.MSG").arg(n));
        QTRY_VERIFY_WITH_TIMEOUT(pixelsOf(desk.trayStrip(), kBadgeGrey) == 0, 10000);

        // The icon stands at the strip's left end; a click there is the icon's.
        QVERIFY(!desk.reportShown());
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("8"),
                                            QStringLiteral("16"), QStringLiteral("click"), QStringLiteral("1")},
                desk.environment);
        QTRY_VERIFY_WITH_TIMEOUT(desk.reportShown(), 10000);

        desk.tray.kill();
        desk.tray.waitForFinished();
        QVERIFY(desk.startTray());
        QTRY_VERIFY_WITH_TIMEOUT(iconOn(desk.trayStrip()), 20000);
    }
};

MAILWICK_TEST_MAIN(PanelTest)
#include "tst_panel.moc"
