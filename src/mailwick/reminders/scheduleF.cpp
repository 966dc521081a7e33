/*
 * Implements the alarm editor window for one message file: a frameless, always-on-top widget with
 * a clock bar, a mode label, an entry that takes digits and colons, and mode, set and discard
 * buttons. The first show runs load, which reads the alarm fields from the file's header block and
 * displays them through showMode. The mode button cycles m_mode and keeps the typed entry. Set
 * hands the entry to evaluateSet, reads the header block again, writes the alarm fields back and
 * closes. Discard and Escape close without writing. One handler, stored for the whole process, is
 * told the path after each successful write.
 */
#include "scheduleF.h"

#include "AlarmTime.h"
#include "Resources.h"
#include "records/HeaderBlock.h"
#include "windows/Accessibility.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace mailwick {

namespace {

constexpr int kWidth = 248;
constexpr int kHeight = 118;
constexpr int kBarHeight = 20;

const QString kTitle = QStringLiteral("Mailwick");

// This function-local static is shared by every editor in the process and stays empty until
// setAlarmWrittenHandler is called; set calls it only when it is non-empty.
std::function<void(const QString &)> &alarmWrittenHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

QLabel *namedLabel(QWidget *parent, const char *name, const QString &text = {})
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *flatButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    // Return is routed through handleKey instead of a default button, so it either presses the
    // focused button or runs set.
    button->setAutoDefault(false);
    return button;
}

// Copies the given role's colour from the top-level window's palette into the label's text colour;
// eventFilter swaps between two roles on mouse press and release.
void setTextColour(QLabel *label, QPalette::ColorRole role)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, label->window()->palette().color(role));
    label->setPalette(palette);
}

} // namespace

AlarmEntry::AlarmEntry(QWidget *parent)
    : QLineEdit(parent)
{
    // Keys are filtered one by one below; the validator keeps pasted text to the same
    // characters.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9:]*")), this));
}

void AlarmEntry::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    // Keys without a single printable character, such as arrows, Delete or Tab, pass through to
    // QLineEdit unfiltered.
    const bool character = text.size() == 1 && text.at(0).isPrint();
    if (event->key() != Qt::Key_Backspace && character && !isEntryCharacter(text.at(0))) {
        event->accept(); // dropped
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void AlarmEntry::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // After the click that gave the focus has placed the cursor.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

scheduleF::scheduleF(const QString &messagePath, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_messagePath(messagePath)
    , m_clock(systemClock())
{
    initMailwickResources();
    setObjectName(QStringLiteral("scheduleF"));
    // Both set and discard end in close(), which therefore destroys the editor and its timer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("s c h e d u l e r"));
    setFixedSize(kWidth, kHeight);
    holdProcess(this);

    m_barP = namedLabel(this, "barP");
    m_barP->setGeometry(0, 0, kWidth, kBarHeight);
    m_barP->setAutoFillBackground(true);
    QPalette bar = m_barP->palette();
    bar.setColor(QPalette::Window, QColor(0x33, 0x44, 0x66));
    m_barP->setPalette(bar);

    m_captionL = namedLabel(this, "captionL", QStringLiteral("s c h e d u l e r"));
    m_captionL->setGeometry(20, 0, 130, kBarHeight);
    m_vremeL = namedLabel(this, "vremeL");
    m_vremeL->setGeometry(140, 0, kWidth - 160, kBarHeight);
    m_vremeL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Presses and releases on the bar go to eventFilter, which consumes them.
    for (QLabel *label : {m_barP, m_captionL, m_vremeL})
        label->installEventFilter(this);

    m_modeL = namedLabel(this, "modeL");
    m_modeL->setGeometry(8, 32, 92, 22);
    m_modeL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_alarmT = new AlarmEntry(this);
    m_alarmT->setObjectName(QStringLiteral("alarmT"));
    m_alarmT->setGeometry(106, 32, 64, 22);
    m_am_pmL = namedLabel(this, "am_pmL");
    m_am_pmL->setGeometry(176, 32, 62, 22);
    m_setL = namedLabel(this, "setL");
    m_setL->setGeometry(12, 56, kWidth - 24, 18);
    m_setL->setAlignment(Qt::AlignCenter);
    m_slikaP = namedLabel(this, "slikaP");
    m_slikaP->setGeometry(0, 0, 32, 32);

    m_modeD = flatButton(this, "modeD", QStringLiteral("<   &m o d e"), QRect(8, 78, 86, 26));
    m_setD = flatButton(this, "setD", QStringLiteral("&s e t"), QRect(98, 78, 62, 26));
    m_discardD = flatButton(this, "discardD", QStringLiteral("&d i s c a r d"), QRect(164, 78, 76, 26));
    connect(m_modeD, &QPushButton::clicked, this, &scheduleF::cycleMode);
    connect(m_setD, &QPushButton::clicked, this, &scheduleF::set);
    connect(m_discardD, &QPushButton::clicked, this, &scheduleF::discard);

    // The arrows that point back at the dialog the editor opened beside; its opener shows one.
    const struct {
        const char *name;
        const char *picture;
        bool right;
        bool bottom;
    } arrows[] = {{"nwI", ":/pictures/schedule/nw.png", false, false},
                  {"neI", ":/pictures/schedule/ne.png", true, false},
                  {"swI", ":/pictures/schedule/sw.png", false, true},
                  {"seI", ":/pictures/schedule/se.png", true, true}};
    // A picture that fails to load still gets a 16×16 place in its corner. All four arrows start
    // hidden.
    for (const auto &arrow : arrows) {
        QLabel *image = namedLabel(this, arrow.name);
        const QPixmap picture(QLatin1String(arrow.picture));
        image->setPixmap(picture);
        const QSize size = picture.isNull() ? QSize(16, 16) : picture.size();
        image->setGeometry(arrow.right ? kWidth - size.width() : 0,
                           arrow.bottom ? kHeight - size.height() : 0, size.width(), size.height());
        image->hide();
    }

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer"));
    // Half a second keeps the clock label at most about half a second behind the displayed time.
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &scheduleF::tick);

    setKeyPreview(this, [this](QKeyEvent *event) { return handleKey(event); });
    setAccessibleName(spokenCaption(windowTitle()));
    m_alarmT->setAccessibleName(QStringLiteral("Alarm time or minutes"));
    nameControls(this);
}

void scheduleF::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Refreshes the label at once, so a clock set before or after showing is visible before the
    // next timer tick.
    tick();
}

void scheduleF::tick()
{
    m_vremeL->setText(defaultTimeText(m_clock().time()));
}

void scheduleF::setVisible(bool visible)
{
    // m_loaded makes load run only on the first show, so later shows neither reread the file nor
    // overwrite what was typed.
    const bool loading = visible && !m_loaded;
    if (loading)
        load();
    QWidget::setVisible(visible);
    // Opened by a key or a click to be typed into at once; its dialog does not take the focus.
    if (loading)
        activateWindow();
}

void scheduleF::load()
{
    m_loaded = true;
    m_slikaP->hide();
    m_timer->start();
    tick();

    // Flat buttons: their outer frame is cut away.
    for (QPushButton *button : {m_modeD, m_setD, m_discardD})
        button->setMask(QRect(3, 3, button->width() - 6, button->height() - 6));
    setTextColour(m_captionL, QPalette::ToolTipBase);
    setTextColour(m_vremeL, QPalette::ToolTipBase);

    const AlarmFields fields = readAlarmFields(readHeaderBlock(m_messagePath));
    m_mode = fields.mode;
    // "o f f" reflects the stored mode, even though showMode then moves an off alarm to mode 1 for
    // editing.
    m_setL->setText(m_mode != AlarmNone ? QStringLiteral("s e t") : QStringLiteral("o f f"));
    m_setL->setAccessibleName(spokenCaption(m_setL->text()));
    showMode(fields.time, fields.interval);
    m_alarmT->setFocus();
}

void scheduleF::showMode(const QString &timeText, const QString &intervalText)
{
    const ModeDisplay display = modeDisplay(m_mode, timeText, intervalText);
    // Adopting display.mode turns any mode outside 1 to 4 into 1, so the rest of the editor only
    // ever sees 1 to 4.
    m_mode = display.mode;
    m_modeL->setText(display.modeText);
    m_am_pmL->setText(display.amPmText);
    m_alarmT->setText(display.entryText);
    // What is typed next replaces the carried-over entry, as after a click into it.
    if (m_alarmT->hasFocus())
        m_alarmT->selectAll();
}

void scheduleF::cycleMode()
{
    m_mode = nextMode(m_mode);
    const QString entry = m_alarmT->text();
    // The current entry is passed as both time and interval, so whatever was typed carries over
    // into the new mode.
    showMode(entry, entry);
}

void scheduleF::set()
{
    const SetOutcome outcome = evaluateSet(m_mode, m_alarmT->text(), m_clock().time());
    if (outcome.kind != SetOutcome::Accepted) {
        inform(outcome.kind == SetOutcome::ColonInDelay ? QMessageBox::Warning : QMessageBox::Information,
               setMessage(outcome.kind));
        m_alarmT->setFocus();
        return;
    }
    // The entry shows the normalised time, so "14:30" typed in the morning mode becomes "2:30".
    if (m_mode == AlarmMorning || m_mode == AlarmAfternoon)
        m_alarmT->setText(outcome.entryText);

    // The block is read again now: the file may have changed since the editor opened.
    const QByteArray block = readHeaderBlock(m_messagePath);
    // An empty path is refused before any write is tried.
    if (m_messagePath.isEmpty()
        || !replaceHeaderBlock(m_messagePath, withAlarmFields(block, m_mode, outcome))) {
        // Not reported as set: the user keeps the entry and may try again or discard.
        inform(QMessageBox::Warning,
               QStringLiteral("The alarm could not be saved: the message file is missing or "
                              "cannot be written."));
        return;
    }
    // The handler runs only after the file has been rewritten, and before the editor closes.
    if (alarmWrittenHandler())
        alarmWrittenHandler()(m_messagePath);
    // Only the once-in-N-minutes mode tells the user the resulting clock time.
    if (m_mode == AlarmOnce)
        inform(QMessageBox::Information, alarmSetNotice(outcome.alarmTime));
    m_setL->setText(QStringLiteral("s e t"));
    m_setL->setAccessibleName(spokenCaption(m_setL->text()));
    close();
}

void scheduleF::setAlarmWrittenHandler(std::function<void(const QString &path)> handler)
{
    alarmWrittenHandler() = std::move(handler);
}

void scheduleF::discard()
{
    // Nothing is written: the file keeps whatever alarm fields it had.
    m_mode = AlarmNone;
    close();
}

void scheduleF::inform(int icon, const QString &text)
{
    // The box is modal and parented to the editor, so it blocks the editor until dismissed.
    QMessageBox box(QMessageBox::Icon(icon), kTitle, text, QMessageBox::Ok, this);
    box.exec();
    // Not every desktop hands the focus back when the box goes.
    activateWindow();
}

bool scheduleF::handleKey(QKeyEvent *event)
{
    // Alt and Ctrl combinations are left unhandled, so the buttons' & mnemonics still work.
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return false; // the buttons' own Alt keys
    switch (event->key()) {
    case Qt::Key_Escape:
        discard();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // set runs only when pressFocusedButton reports that it pressed nothing.
        if (!pressFocusedButton(this))
            set();
        return true;
    default:
        return false;
    }
}

bool scheduleF::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        // Any watched label other than the time label, including the bar itself, recolours the
        // caption.
        QLabel *text = watched == m_vremeL ? m_vremeL : m_captionL;
        setTextColour(text, event->type() == QEvent::MouseButtonPress ? QPalette::WindowText
                                                                      : QPalette::ToolTipBase);
        return true; // the editor does not move with the mouse
    }
    return QWidget::eventFilter(watched, event);
}

void scheduleF::paintEvent(QPaintEvent *)
{
    // Without a frame of its own the window needs an edge against the desktop.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // The -1 adjustment keeps the right and bottom edges inside the widget: for a width of 248,
    // the last column drawn is 247.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace mailwick
