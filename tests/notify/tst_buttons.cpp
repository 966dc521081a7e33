// The modern dialog's picture buttons as a user meets them: the tool tip comes to the pointer
// although the dialog never becomes the active window, and a button that does nothing is drawn
// greyed.
#include "ManagedDisplay.h"
#include "TestEnvironment.h"
#include "X11Tools.h"
#include "notify/PictureButton.h"
#include "settings/Settings.h"

#include <QProcess>
#include <QScopeGuard>

using namespace mailwick;
using namespace mailwick::test;

namespace {

// The darkest grey of the picture, and how far from grey its most coloured pixel is.
struct Shades {
    int darkest = 255;
    int colour = 0;
};

Shades shadesOf(const QImage &picture)
{
    Shades shades;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            shades.darkest = qMin(shades.darkest, qGray(c.rgb()));
            shades.colour = qMax(shades.colour, qMax(c.red(), qMax(c.green(), c.blue()))
                                                     - qMin(c.red(), qMin(c.green(), c.blue())));
        }
    }
    return shades;
}

// The program's visible tool tip windows.
int toolTipsShown(qint64 pid, const QProcessEnvironment &environment)
{
    int shown = 0;
    const QString windows = runTool(QStringLiteral("xdotool"),
                                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                     QString::number(pid), QStringLiteral("--name"), QStringLiteral("")},
                                    environment);
    for (const QString &window : windows.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        shown += runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")},
                         environment)
                     .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP"));
    return shown;
}

} // namespace

class ButtonsTest : public QObject {
    Q_OBJECT
private slots:
    // Drawn the way the dialog draws it, enabled and then disabled.
    void disabledButtonIsGreyed_data()
    {
        QTest::addColumn<int>("style");
        QTest::addRow("beveled") << 1;
        QTest::addRow("flat") << 0;
    }
    void disabledButtonIsGreyed()
    {
        QFETCH(int, style);
        QWidget dialog;
        dialog.resize(40, 40);
        auto *button = new PictureButton(QStringLiteral("ANIMATE"), &dialog);
        button->setWindowStyle(style == 1 ? ModernStyle::Beveled : ModernStyle::Flat);
        button->showPicture(ButtonState::Normal);
        button->placePicture(QRect(10, 10, 7, 7));
        const QRect picture = button->pictureRect().translated(-button->pos());
        const QImage enabled = button->grab().toImage().copy(picture);
        button->setEnabled(false);
        const QImage disabled = button->grab().toImage().copy(picture);

        QVERIFY(disabled != enabled);
        const Shades on = shadesOf(enabled);
        const Shades off = shadesOf(disabled);
        // The glyph stays readable, lighter than the working one and without its colour.
        QVERIFY2(off.darkest > on.darkest + 40, qPrintable(QStringLiteral("darkest %1 beside %2").arg(off.darkest).arg(on.darkest)));
        QVERIFY2(off.darkest < 200, qPrintable(QString::number(off.darkest)));
        QVERIFY2(off.colour <= 12, qPrintable(QString::number(off.colour)));
    }

    // A real pointer rests on a button of a dialog that is not the active window: its tool tip
    // shows, for the disabled "Animate!" too, which says what it would do.
    void toolTipShowsWithoutFocus_data()
    {
        QTest::addColumn<QPoint>("at"); // in the dialog
        QTest::addRow("Hide, enabled") << QPoint(315, 27);
        QTest::addRow("Animate!, disabled") << QPoint(299, 11);
    }
    void toolTipShowsWithoutFocus()
    {
        QFETCH(QPoint, at);
        if (!ManagedDisplay::available() || !haveTool(QStringLiteral("xdotool")))
            MAILWICK_SKIP_MISSING("needs Xvfb, openbox, xprop and xdotool");
        clearSettingsAndData();
        QVERIFY(writeSetting(setting::InitialPosition, QStringLiteral("1")));
        ManagedDisplay display;
        QVERIFY(display.start());
        QProcessEnvironment environment = display.environment;

        const QString message = writeTestFile(temporaryRoot() + QStringLiteral("/filter/tip.eml"),
                                              "From: Ann <ann@example.org>\nSubject: Tips\n\n");
        QProcess mailwick;
        mailwick.setProcessEnvironment(environment);
        mailwick.start(QStringLiteral(MAILWICK_EXECUTABLE), {QStringLiteral("/m=") + message});
        QVERIFY(mailwick.waitForStarted());
        const auto stop = qScopeGuard([&] {
            mailwick.kill();
            mailwick.waitForFinished();
        });
        const QStringList windows = waitForWindows(QStringLiteral("E-Mailwick"), 1, mailwick.processId(), environment);
        QVERIFY(!windows.isEmpty());
        QVERIFY(!runTool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}, environment)
                     .contains(QString::number(windows.first().toULong(), 16)));
        QCOMPARE(toolTipsShown(mailwick.processId(), environment), 0);

        // Two moves: the pointer arrives and rests, as a hand on a mouse does.
        for (const QPoint &point : {at + QPoint(-1, 0), at})
            runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), windows.first(),
                                                QString::number(point.x()), QString::number(point.y())},
                    environment);
        QTRY_COMPARE_WITH_TIMEOUT(toolTipsShown(mailwick.processId(), environment), 1, 10000);
    }
};

MAILWICK_TEST_MAIN(ButtonsTest)
#include "tst_buttons.moc"
