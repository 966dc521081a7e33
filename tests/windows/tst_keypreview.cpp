// The window's key handler sees every key press of the window first, whichever child has the
// focus, and exactly once.
#include "TestEnvironment.h"
#include "windows/KeyPreview.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace mailwick;

namespace {

// A window with the children that take keys themselves.
struct Window {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QPushButton *button = new QPushButton(QStringLiteral("OK"), widget.get());
    QLineEdit *edit = new QLineEdit(widget.get());
    QListWidget *list = new QListWidget(widget.get());
    QList<int> seen; // keys the handler saw
    int used = Qt::Key_Escape; // the key the handler uses

    Window()
    {
        auto *layout = new QVBoxLayout(widget.get());
        layout->addWidget(button);
        layout->addWidget(edit);
        layout->addWidget(list);
        list->addItems({QStringLiteral("one"), QStringLiteral("two")});
        setKeyPreview(widget.get(), [this](QKeyEvent *event) {
            seen.append(event->key());
            return event->key() == used;
        });
    }
};

} // namespace

class KeyPreviewTest : public QObject {
    Q_OBJECT
private slots:
    void seenFirstWhicheverChildHasTheFocus_data()
    {
        QTest::addColumn<int>("child");
        QTest::addRow("push button") << 0;
        QTest::addRow("text box") << 1;
        QTest::addRow("list") << 2;
    }
    void seenFirstWhicheverChildHasTheFocus()
    {
        QFETCH(int, child);
        Window w;
        w.widget->show();
        QWidget *focus = QList<QWidget *>{w.button, w.edit, w.list}.at(child);
        focus->setFocus();
        QCOMPARE(w.widget->focusWidget(), focus);
        // Used: the child never sees it.
        w.used = Qt::Key_Down;
        w.list->setCurrentRow(0);
        QTest::keyClick(focus, Qt::Key_Down);
        QCOMPARE(w.seen, QList<int>{Qt::Key_Down});
        QCOMPARE(w.list->currentRow(), 0);
        // Not used: the child gets it, and the handler does not see it again on its way up.
        w.seen.clear();
        QTest::keyClick(focus, Qt::Key_Escape);
        QTest::keyClick(focus, Qt::Key_A);
        QCOMPARE(w.seen, (QList<int>{Qt::Key_Escape, Qt::Key_A}));
        if (focus == w.edit)
            QCOMPARE(w.edit->text(), QStringLiteral("a"));
    }

    void windowThatIsNotTheActiveOne()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            MAILWICK_SKIP_MISSING("needs an X server");
        Window a;
        a.used = Qt::Key_Up;
        a.widget->show();
        a.button->setFocus();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // A key the window system gives this window reaches its focus widget first.
        QTest::keyClick(a.button, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(a.seen.count(Qt::Key_Up), 1);
    }

    void otherWindowsAndGoneWindows()
    {
        auto a = std::make_unique<Window>();
        QWidget plain;
        auto *edit = new QLineEdit(&plain);
        plain.show();
        QTest::keyClick(edit, Qt::Key_Escape);
        QVERIFY(a->seen.isEmpty());
        QPointer<QWidget> gone = a->widget.get();
        a.reset();
        QVERIFY(!gone);
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->text(), QStringLiteral("b"));
        // A window without a focus child sees keys sent to itself.
        Window bare;
        delete bare.button;
        delete bare.edit;
        delete bare.list;
        QTest::keyClick(bare.widget.get(), Qt::Key_Escape);
        QCOMPARE(bare.seen, QList<int>{Qt::Key_Escape});
        clearKeyPreview(bare.widget.get());
        QTest::keyClick(bare.widget.get(), Qt::Key_Escape);
        QCOMPARE(bare.seen.size(), 1);
    }
};

MAILWICK_TEST_MAIN(KeyPreviewTest)
#include "tst_keypreview.moc"
