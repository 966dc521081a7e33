// The report's keys and column widths as plain rules: each case one row.
#include "report/ReportCommands.h"
#include "report/ReportModel.h"

#include <QTest>

using namespace mailwick;

namespace {

// "none" for a key the report leaves to the list; else the command and its argument.
QString described(const std::optional<ReportKey> &key)
{
    // An empty optional prints "none", so rows expecting no key compare as plain text against the
    // same strings action() builds.
    if (!key)
        return QStringLiteral("none");
    // The command prints as its enumerator's integer value, then the argument, so Sort with
    // argument 3 becomes that value followed by ":3".
    return QStringLiteral("%1:%2").arg(int(key->command)).arg(key->argument);
}

// Expected values go through the same described() as actual results, so both sides share one
// format; the argument defaults to 0 for commands that take none.
QString action(ReportCommand command, int argument = 0)
{
    return described(ReportKey{command, argument});
}

} // namespace

// Data-driven Qt test: each _data slot adds named rows, and the slot with the same name without
// the suffix runs once per row, reading the columns with QFETCH and comparing with QTEST.
class ReportCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Whether the list holds rows; several keys expect a command only when it does.
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("expected");
        using C = ReportCommand;
        // Modifiers are kept as int so they can be ORed into combinations such as ctrl | shift;
        // keys() wraps them back into Qt::KeyboardModifiers.
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        QTest::addRow("F6 stretches") << int(Qt::Key_F6) << 0 << false << action(C::StretchVertically);
        QTest::addRow("F1 without rows") << int(Qt::Key_F1) << 0 << false << action(C::About);
        QTest::addRow("Shift+F11 minimizes") << int(Qt::Key_F11) << shift << false << action(C::Minimize);
        QTest::addRow("F11 alone is not the window's") << int(Qt::Key_F11) << 0 << true << "none";
        QTest::addRow("Ctrl+W closes") << int(Qt::Key_W) << ctrl << false << action(C::Close);
        // Ctrl with a digit expects Sort with that digit as the argument; 6 is the last digit that
        // sorts, and 7 expects no key.
        QTest::addRow("Ctrl+3 sorts the third column") << int(Qt::Key_3) << ctrl << false << action(C::Sort, 3);
        QTest::addRow("Ctrl+6 sorts the alarm column") << int(Qt::Key_6) << ctrl << false << action(C::Sort, 6);
        QTest::addRow("Ctrl+7 is no column") << int(Qt::Key_7) << ctrl << true << "none";
        QTest::addRow("Delete dismisses") << int(Qt::Key_Delete) << 0 << true << action(C::Dismiss);
        // Delete expects Dismiss only with rows; with none it is left to the list.
        QTest::addRow("Delete in an empty list") << int(Qt::Key_Delete) << 0 << false << "none";
        QTest::addRow("Ctrl+D dismisses") << int(Qt::Key_D) << ctrl << true << action(C::Dismiss);
        // An extra Shift on Ctrl+D cancels the command, while Shift on F5 below still expects
        // Synchronize.
        QTest::addRow("Ctrl+Shift+D does not") << int(Qt::Key_D) << (ctrl | shift) << true << "none";
        QTest::addRow("Return notifies again") << int(Qt::Key_Return) << 0 << true << action(C::ReNotify);
        QTest::addRow("Shift+Enter opens") << int(Qt::Key_Enter) << shift << true << action(C::OpenMessages);
        QTest::addRow("Ctrl+Return is left alone") << int(Qt::Key_Return) << ctrl << true << "none";
        QTest::addRow("F5 with Shift still scans") << int(Qt::Key_F5) << shift << true << action(C::Synchronize);
        QTest::addRow("Alt+F5 does not") << int(Qt::Key_F5) << alt << true << "none";
        QTest::addRow("Ctrl+A selects all") << int(Qt::Key_A) << ctrl << true << action(C::SelectAll);
        // Row and step arguments are enum values cast to int, so expected strings carry the
        // enumerator's number.
        QTest::addRow("Home selects the first") << int(Qt::Key_Home) << 0 << true
                                                << action(C::SelectRow, int(RowTarget::First));
        QTest::addRow("Shift+Up is the list's") << int(Qt::Key_Up) << shift << true << "none";
        QTest::addRow("Alt+Left moves") << int(Qt::Key_Left) << alt << true << action(C::Step, int(WindowStep::MoveLeft));
        QTest::addRow("Alt+Shift+Down grows") << int(Qt::Key_Down) << (alt | shift) << true
                                              << action(C::Step, int(WindowStep::GrowSouth));
        QTest::addRow("Alt+Ctrl+Right shrinks") << int(Qt::Key_Right) << (alt | ctrl) << true
                                                << action(C::Step, int(WindowStep::ShrinkWestEast));
        // With Alt, Shift and Ctrl all held, the expected step is Shift's GrowNorth, not Ctrl's
        // shrinking.
        QTest::addRow("Alt+Shift+Ctrl grows: Shift first") << int(Qt::Key_Up) << (alt | shift | ctrl) << true
                                                           << action(C::Step, int(WindowStep::GrowNorth));
        QTest::addRow("Alt+arrows need rows") << int(Qt::Key_Left) << alt << false << "none";
        // KeypadModifier alone with Enter expects the same ReNotify that plain Return gives.
        QTest::addRow("the keypad flag is ignored") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true
                                                    << action(C::ReNotify);
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, rows);
        // The result is turned into text before comparing, so a failure shows the readable
        // command:argument pair.
        QTEST(described(reportKey(key, Qt::KeyboardModifiers(modifiers), rows)), "expected");
    }

    void rows_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("row");
        // A current row of -1 means nothing is selected; Previous and Next both expect row 0.
        QTest::addRow("up from nothing: the first") << int(RowTarget::Previous) << -1 << 5 << 0;
        QTest::addRow("down from nothing: the first") << int(RowTarget::Next) << -1 << 5 << 0;
        QTest::addRow("up at the top stays") << int(RowTarget::Previous) << 0 << 5 << 0;
        QTest::addRow("down at the foot stays") << int(RowTarget::Next) << 4 << 5 << 4;
        // Last expects count - 1: with 5 rows, row 4.
        QTest::addRow("end") << int(RowTarget::Last) << 1 << 5 << 4;
        // With no rows the expected row is -1.
        QTest::addRow("empty list") << int(RowTarget::First) << -1 << 0 << -1;
    }
    void rows()
    {
        QFETCH(int, target);
        QFETCH(int, current);
        QFETCH(int, count);
        QTEST(targetRow(RowTarget(target), current, count), "row");
    }

    // Columns in order: time, subject, sender, sent, recipients, alarm; captions need
    // 90, 50, 55, 40, 80 and 45 pixels.
    void openingWidths_data()
    {
        using L = QList<int>;
        QTest::addColumn<L>("contents");
        // Stored widths of 0 count as not stored; the other rows show a nonzero stored width kept
        // as it is.
        QTest::addColumn<L>("stored");
        QTest::addColumn<int>("room");
        QTest::addColumn<L>("widths");
        const L none{0, 0, 0, 0, 0, 0};
        const L longAddresses{130, 400, 300, 120, 300, 60};
        // The subject expects 640 / 3 = 213, rounded down.
        QTest::addRow("long addresses give way to the subject's third")
            << longAddresses << none << 640 << L{130, 213, 58, 120, 80, 60};
        QTest::addRow("short addresses keep their widths, the subject the rest")
            << L{130, 400, 30, 120, 40, 60} << none << 1000 << L{130, 555, 55, 120, 80, 60};
        QTest::addRow("the subject a third, though the others leave less")
            << L{130, 400, 30, 120, 40, 60} << none << 640 << L{130, 213, 55, 120, 80, 60};
        QTest::addRow("an empty list: captions, times and the subject the rest")
            << L{130, 0, 0, 120, 0, 0} << none << 700 << L{130, 270, 55, 120, 80, 45};
        QTest::addRow("stored widths are kept as they are")
            << longAddresses << L{100, 300, 200, 90, 150, 70} << 640 << L{100, 300, 200, 90, 150, 70};
        QTest::addRow("a stored subject is kept, the others fit")
            << longAddresses << L{0, 300, 0, 0, 0, 0} << 640 << L{130, 300, 58, 120, 80, 60};
        // At room 300 the subject expects 100, a third, while the captions stay whole even though
        // the sum exceeds the room.
        QTest::addRow("too little room: captions whole, the subject a third")
            << longAddresses << none << 300 << L{130, 100, 55, 120, 80, 60};
        // Addresses whole at 300 each leave 1600 - 910 = 690 for the subject.
        QTest::addRow("a wide window: whole addresses")
            << longAddresses << none << 1600 << L{130, 690, 300, 120, 300, 60};
    }
    void openingWidths()
    {
        QFETCH(QList<int>, contents);
        QFETCH(QList<int>, stored);
        QFETCH(int, room);
        const int headers[] = {90, 50, 55, 40, 80, 45};
        std::array<ColumnNeed, 6> needs{};
        std::array<int, 6> kept{};
        for (size_t c = 0; c < 6; ++c) {
            // Each ColumnNeed is filled caption width first, content width second.
            needs[c] = {headers[c], contents[qsizetype(c)]};
            kept[c] = stored[qsizetype(c)];
        }
        const std::array<int, 6> widths = mailwick::openingWidths(kept, needs, room);
        QTEST(QList<int>(widths.begin(), widths.end()), "widths");
    }

    // Same columns and captions; the room a window never sized by its user opens with.
    void roomForSubject_data()
    {
        using L = QList<int>;
        QTest::addColumn<L>("contents");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("comfortable");
        QTest::addColumn<int>("room");
        QTest::addRow("widens until every column fits beside a third")
            << L{130, 150, 30, 120, 40, 60} << 1200 << 900 << 668;
        QTest::addRow("widens until the subject is whole")
            << L{130, 250, 300, 120, 300, 60} << 1200 << 900 << 748;
        QTest::addRow("whole only within the comfortable width")
            << L{130, 900, 300, 120, 300, 60} << 1200 << 760 << 760;
        QTest::addRow("widest even beyond the comfortable width, within the screen")
            << L{300, 900, 55, 290, 80, 60} << 1200 << 640 << 1180;
        QTest::addRow("the screen is the limit")
            << L{300, 900, 55, 290, 80, 60} << 680 << 640 << 680;
    }
    void roomForSubject()
    {
        QFETCH(QList<int>, contents);
        QFETCH(int, maximum);
        QFETCH(int, comfortable);
        const int headers[] = {90, 50, 55, 40, 80, 45};
        std::array<ColumnNeed, 6> needs{};
        for (size_t c = 0; c < 6; ++c)
            needs[c] = {headers[c], contents[qsizetype(c)]};
        // No stored widths are given, and 640 is passed as the third argument.
        const int room = mailwick::roomForSubject({}, needs, 640, maximum, comfortable);
        QTEST(room, "room");
        // The room found is fed back into openingWidths() to check its layout, not only the
        // number.
        const std::array<int, 6> widths = mailwick::openingWidths({}, needs, room);
        for (size_t c = 0; c < 6; ++c)
            if (c != ReportModel::SubjectColumn && room < maximum)
                QVERIFY2(widths[ReportModel::SubjectColumn] > widths[c], qPrintable(QString::number(c)));
    }

    // The widths shown for the widths wanted, with a minimum of 20 pixels.
    void shownWidths_data()
    {
        using L = QList<int>;
        QTest::addColumn<L>("wanted");
        QTest::addColumn<int>("room");
        QTest::addColumn<L>("widths");
        // The wanted widths sum to 550, within 600, so they are kept.
        QTest::addRow("room enough: as wanted") << L{100, 200, 60, 80, 60, 50} << 600 << L{100, 200, 60, 80, 60, 50};
        QTest::addRow("the subject gives way to the room left")
            << L{100, 400, 60, 80, 60, 50} << 600 << L{100, 250, 60, 80, 60, 50};
        QTest::addRow("the addresses give way first")
            << L{100, 300, 82, 120, 82, 60} << 450 << L{92, 150, 20, 111, 20, 57};
        QTest::addRow("narrow: the subject keeps a third, the times give way too")
            << L{130, 300, 82, 120, 82, 60} << 300 << L{64, 100, 20, 60, 20, 36};
        QTest::addRow("a subject wanted narrower than a third stays so")
            << L{100, 50, 60, 80, 60, 50} << 600 << L{100, 50, 60, 80, 60, 50};
        // With no room every column expects the minimum of 20.
        QTest::addRow("no room: the minimum") << L{100, 200, 60, 80, 60, 50} << 0 << L{20, 20, 20, 20, 20, 20};
    }
    void shownWidths()
    {
        QFETCH(QList<int>, wanted);
        QFETCH(int, room);
        std::array<int, 6> asked{};
        // Exactly six values are expected; std::copy does no bounds check on the array.
        std::copy(wanted.begin(), wanted.end(), asked.begin());
        // 20 is the minimum width each column is held to.
        const std::array<int, 6> widths = mailwick::shownWidths(asked, room, 20);
        QTEST(QList<int>(widths.begin(), widths.end()), "widths");
    }
};

// Builds main() without creating an application object, enough for these pure functions.
QTEST_APPLESS_MAIN(ReportCommandsTest)
#include "tst_reportcommands.moc"
