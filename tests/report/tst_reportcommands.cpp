// The report's keys and column widths as plain rules: each case one row.
#include "report/ReportCommands.h"
#include "report/ReportModel.h"

#include <QTest>

using namespace mailwick;

namespace {

// "none" for a key the report leaves to the list; else the command and its argument.
QString described(const std::optional<ReportKey> &key)
{
    if (!key)
        return QStringLiteral("none");
    return QStringLiteral("%1:%2").arg(int(key->command)).arg(key->argument);
}

QString action(ReportCommand command, int argument = 0)
{
    return described(ReportKey{command, argument});
}

} // namespace

class ReportCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("expected");
        using C = ReportCommand;
        const int shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        QTest::addRow("F6 stretches") << int(Qt::Key_F6) << 0 << false << action(C::StretchVertically);
        QTest::addRow("F1 without rows") << int(Qt::Key_F1) << 0 << false << action(C::About);
        QTest::addRow("Shift+F11 minimizes") << int(Qt::Key_F11) << shift << false << action(C::Minimize);
        QTest::addRow("F11 alone is not the window's") << int(Qt::Key_F11) << 0 << true << "none";
        QTest::addRow("Ctrl+W closes") << int(Qt::Key_W) << ctrl << false << action(C::Close);
        QTest::addRow("Ctrl+3 sorts the third column") << int(Qt::Key_3) << ctrl << false << action(C::Sort, 3);
        QTest::addRow("Ctrl+6 sorts the alarm column") << int(Qt::Key_6) << ctrl << false << action(C::Sort, 6);
        QTest::addRow("Ctrl+7 is no column") << int(Qt::Key_7) << ctrl << true << "none";
        QTest::addRow("Delete dismisses") << int(Qt::Key_Delete) << 0 << true << action(C::Dismiss);
        QTest::addRow("Delete in an empty list") << int(Qt::Key_Delete) << 0 << false << "none";
        QTest::addRow("Ctrl+D dismisses") << int(Qt::Key_D) << ctrl << true << action(C::Dismiss);
        QTest::addRow("Ctrl+Shift+D does not") << int(Qt::Key_D) << (ctrl | shift) << true << "none";
        QTest::addRow("Return notifies again") << int(Qt::Key_Return) << 0 << true << action(C::ReNotify);
        QTest::addRow("Shift+Enter opens") << int(Qt::Key_Enter) << shift << true << action(C::OpenMessages);
        QTest::addRow("Ctrl+Return is left alone") << int(Qt::Key_Return) << ctrl << true << "none";
        QTest::addRow("F5 with Shift still scans") << int(Qt::Key_F5) << shift << true << action(C::Synchronize);
        QTest::addRow("Alt+F5 does not") << int(Qt::Key_F5) << alt << true << "none";
        QTest::addRow("Ctrl+A selects all") << int(Qt::Key_A) << ctrl << true << action(C::SelectAll);
        QTest::addRow("Home selects the first") << int(Qt::Key_Home) << 0 << true
                                                << action(C::SelectRow, int(RowTarget::First));
        QTest::addRow("Shift+Up is the list's") << int(Qt::Key_Up) << shift << true << "none";
        QTest::addRow("Alt+Left moves") << int(Qt::Key_Left) << alt << true << action(C::Step, int(WindowStep::MoveLeft));
        QTest::addRow("Alt+Shift+Down grows") << int(Qt::Key_Down) << (alt | shift) << true
                                              << action(C::Step, int(WindowStep::GrowSouth));
        QTest::addRow("Alt+Ctrl+Right shrinks") << int(Qt::Key_Right) << (alt | ctrl) << true
                                                << action(C::Step, int(WindowStep::ShrinkWestEast));
        QTest::addRow("Alt+Shift+Ctrl grows: Shift first") << int(Qt::Key_Up) << (alt | shift | ctrl) << true
                                                           << action(C::Step, int(WindowStep::GrowNorth));
        QTest::addRow("Alt+arrows need rows") << int(Qt::Key_Left) << alt << false << "none";
        QTest::addRow("the keypad flag is ignored") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true
                                                    << action(C::ReNotify);
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, rows);
        QTEST(described(reportKey(key, Qt::KeyboardModifiers(modifiers), rows)), "expected");
    }

    void rows_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("row");
        QTest::addRow("up from nothing: the first") << int(RowTarget::Previous) << -1 << 5 << 0;
        QTest::addRow("down from nothing: the first") << int(RowTarget::Next) << -1 << 5 << 0;
        QTest::addRow("up at the top stays") << int(RowTarget::Previous) << 0 << 5 << 0;
        QTest::addRow("down at the foot stays") << int(RowTarget::Next) << 4 << 5 << 4;
        QTest::addRow("end") << int(RowTarget::Last) << 1 << 5 << 4;
        QTest::addRow("empty list") << int(RowTarget::First) << -1 << 0 << -1;
    }
    void rows()
    {
        QFETCH(int, target);
        QFETCH(int, current);
        QFETCH(int, count);
        QTEST(targetRow(RowTarget(target), current, count), "row");
    }

    void widths_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("fitted");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("width");
        QTest::addRow("a narrow time column widens to 1000") << int(ReportModel::TimeColumn) << 600 << 9600 << 1000;
        QTest::addRow("a long subject stops at 6000") << int(ReportModel::SubjectColumn) << 20000 << 9600 << 6000;
        QTest::addRow("a long sender stops at a quarter") << int(ReportModel::SenderColumn) << 20000 << 9600 << 2400;
        QTest::addRow("recipients in a wide window: 6000") << int(ReportModel::RecipientsColumn) << 20000 << 40000 << 6000;
        QTest::addRow("a narrow window still gives 1000") << int(ReportModel::SenderColumn) << 3000 << 2000 << 1000;
        QTest::addRow("a fitting width is kept") << int(ReportModel::SentColumn) << 2200 << 9600 << 2200;
    }
    void widths()
    {
        QFETCH(int, column);
        QFETCH(int, fitted);
        QFETCH(int, window);
        QTEST(firstOpenWidth(column, fitted, window), "width");
    }

    void subjectGivesWay_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("width");
        QTest::addRow("room enough: as wanted") << 200 << 300 << 200;
        QTest::addRow("too little room: the room") << 200 << 120 << 120;
        QTest::addRow("no room: the header's minimum") << 200 << -40 << 20;
    }
    void subjectGivesWay()
    {
        QFETCH(int, wanted);
        QFETCH(int, room);
        QTEST(fittedSubjectPixels(wanted, room, 20), "width");
    }
};

QTEST_APPLESS_MAIN(ReportCommandsTest)
#include "tst_reportcommands.moc"
