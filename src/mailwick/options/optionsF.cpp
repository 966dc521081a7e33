/*
 * Builds the borderless, always-on-top options window, fills its controls from readOptions and
 * writes them back on apply before closing. The constructor builds the controls, loads the values,
 * installs the key preview and centres the fixed-size window on the primary screen. The handlers
 * serve both the user's actions and load, so dependent controls follow the loaded values. Apply
 * writes the plain settings first, then only what changed among the watched folders, the session
 * start and the quiet time. Any failure keeps the window open with a warning.
 */
#include "optionsF.h"

#include "AccountsF.h"

#include "OptionsHooks.h"
#include "platform/ServiceLock.h"

#include "settings/ColorNumber.h"
#include "settings/QuietState.h"
#include "records/WatchedMailbox.h"
#include "settings/SessionStart.h"
#include "windows/KeyPreview.h"
#include "windows/ProcessLife.h"
#include "windows/Twips.h"
#include "windows/WindowOpeners.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

namespace mailwick {

namespace {

// The step Alt+arrow moves the window by, handed to altArrowStep.
constexpr int kMoveStep = 40; // twips

} // namespace

optionsF::optionsF(QWidget *owner, Clock clock)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("optionsF"));
    // Closing deletes the window, which also clears the QPointer in showOptions, so the next call
    // makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Options"));
    holdProcess(this);
    build();
    load();
    setKeyPreview(this, [this](QKeyEvent *event) { return windowKey(event); });

    // The size the built layout asks for is fixed before centring, so the centre is computed from
    // the final width and height.
    adjustSize();
    setFixedSize(size());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The centre is found in pixels, e.g. a 1920-wide screen at x 0 and a 400-wide window give
        // left 760, then converted to twips for placeAtTwips.
        placeAtTwips(pixelsToTwips(area.x() + (area.width() - width()) / 2),
                     pixelsToTwips(area.y() + (area.height() - height()) / 2));
    }
}

void optionsF::load()
{
    const OptionsValues v = readOptions(m_clock);
    // Each handler is also called directly: a control already at the loaded value signals
    // nothing, yet its dependants must follow it.

    ListColors->setCurrentRow(v.colorItem);
    // Sets m_colorText and the preview swatch; values() later turns that text back into a row.
    colorChosen(v.colorItem);

    if (v.timeOut) {
        sekundeT->setText(v.seconds);
        sekundeC->setChecked(true);
    }
    // Called with the box's own state, so the seconds box follows the box also when no time-out
    // was stored.
    timeOutClicked(sekundeC->isChecked());

    m_soundLevel = v.soundLevel;
    zvukC->setChecked(v.vocalize);
    animacijaC->setChecked(v.animate);
    if (!v.extension.isEmpty())
        ekstensijaT->setText(v.extension);

    styleC->addItems(windowStyleItems());
    styleC->setCurrentIndex(v.windowStyle);
    styleChosen(v.windowStyle);

    WindowBorderC->setChecked(v.windowBorder);
    hoverC->setChecked(v.pauseOnHover);
    quietC->setChecked(v.quietWhenFullScreen);
    m_quietAtLoad = v.quietNow;
    quietNowC->setChecked(v.quietNow);
    screenC->setChecked(v.pointerScreen);
    panelC->setChecked(v.statusIcon);
    badgeC->addItems(badgeShowsItems());
    badgeC->setCurrentIndex(v.badgeShows);
    // From here on the badge list and its label follow the status-icon box. The two direct calls
    // below cover the loaded state, because loading the box emitted no toggle.
    connect(panelC, &QCheckBox::toggled, badgeC, &QWidget::setEnabled);
    connect(panelC, &QCheckBox::toggled, badgeL, &QWidget::setEnabled);
    badgeC->setEnabled(v.statusIcon);
    badgeL->setEnabled(v.statusIcon);
    m_sessionAtLoad = v.startWithSession;
    sessionC->setChecked(v.startWithSession);

    InitialPositionC->addItems(initialPositionItems());
    // Set before the handler call, so the subsequent-positions list is enabled or disabled for the
    // loaded row.
    InitialPositionC->setCurrentIndex(v.initialPosition);
    initialPositionChosen(v.initialPosition);
    SubsequentPositionsC->addItems(subsequentPositionItems());
    SubsequentPositionsC->setCurrentIndex(v.subsequentPositions);

    opacityS->setValue(v.opacity);
    // Also sets the window's own opacity, so the loaded level shows at once.
    opacityMoved(v.opacity);

    // The list at load is what apply compares against, so an unchanged list is never rewritten.
    m_watchedAtLoad = readList(setting::WatchFolders);
    WatchFoldersList->addItems(m_watchedAtLoad);
    removeFolderD->setEnabled(false);
    refreshServiceNote();

    AutoSkinCombo->addItems(autoSkinItems());
    AutoSkinCheck->setChecked(v.autoSkin);
    // The row is restored even when the skin is off; it then shows disabled.
    AutoSkinCombo->setCurrentIndex(v.autoSkinCriterion);
    autoSkinClicked(v.autoSkin);
}

OptionsValues optionsF::values() const
{
    OptionsValues v;
    // The colour is read back through its stored text, so an unknown text yields row 0.
    v.colorItem = colorItemIndex(m_colorText);
    v.timeOut = sekundeC->isChecked();
    v.seconds = sekundeT->text();
    v.vocalize = zvukC->isChecked();
    v.soundLevel = m_soundLevel;
    v.animate = animacijaC->isChecked();
    v.extension = ekstensijaT->text();
    v.windowStyle = styleC->currentIndex();
    v.windowBorder = WindowBorderC->isChecked();
    v.initialPosition = InitialPositionC->currentIndex();
    v.subsequentPositions = SubsequentPositionsC->currentIndex();
    v.opacity = m_opacity;
    v.autoSkin = AutoSkinCheck->isChecked();
    v.autoSkinCriterion = AutoSkinCombo->currentIndex();
    v.pauseOnHover = hoverC->isChecked();
    v.quietWhenFullScreen = quietC->isChecked();
    v.pointerScreen = screenC->isChecked();
    v.quietNow = quietNowC->isChecked();
    v.statusIcon = panelC->isChecked();
    v.badgeShows = badgeC->currentIndex();
    v.startWithSession = sessionC->isChecked();
    return v;
}

void optionsF::apply()
{
    const OptionsValues v = values();
    // The plain settings go first, in one write; if that write fails, nothing else is written.
    if (!writeOptions(v)) {
        saveFailed(QStringLiteral("The options could not be saved"), settingsWriteProblem());
        return;
    }
    // Only a changed list is written. m_watchedAtLoad is updated so that a second apply, after a
    // later step fails, does not write the list again.
    if (const QStringList folders = watchedFolders(); folders != m_watchedAtLoad) {
        if (!writeList(setting::WatchFolders, folders)) {
            saveFailed(QStringLiteral("The options were saved, but the watched mail folders could not be"),
                       settingsWriteProblem());
            return;
        }
        m_watchedAtLoad = folders;
    }
    // Each later step may fail after earlier ones were written; the warning names what did
    // succeed, and the method returns before close.
    if (v.startWithSession != m_sessionAtLoad) {
        QString problem;
        if (!setStartWithSession(v.startWithSession, QCoreApplication::applicationFilePath(), &problem)) {
            saveFailed(QStringLiteral("The options were saved, but the start with the session could not be changed"),
                       problem);
            return;
        }
        m_sessionAtLoad = v.startWithSession;
    }
    // Only a change from the loaded state starts or ends a quiet time; a quiet time already
    // running is left as it is.
    if (v.quietNow && !m_quietAtLoad) {
        if (!startQuietTime(m_clock().toSecsSinceEpoch(), std::nullopt)) {
            saveFailed(QStringLiteral("The options were saved, but the quiet time could not be started"),
                       settingsWriteProblem());
            return;
        }
    } else if (!v.quietNow && m_quietAtLoad) {
        // The summary window lives above this layer; without it the quiet time still ends,
        // and what arrived stays in the report.
        const bool ended = windowOpeners().resume ? windowOpeners().resume() : endQuietTime().written;
        if (!ended) {
            saveFailed(QStringLiteral("The options were saved, but the quiet time could not be ended"),
                       settingsWriteProblem());
            return;
        }
    }
    close();
}

QStringList optionsF::watchedFolders() const
{
    QStringList folders;
    for (int row = 0; row < WatchFoldersList->count(); ++row)
        folders.append(WatchFoldersList->item(row)->text());
    return folders;
}

void optionsF::chooseWatchedFolder(bool mbox)
{
    // Qt's own chooser: it stays on top with this window and reads the same on every desktop.
    QFileDialog chooser(this, mbox ? QStringLiteral("Watch an mbox file") : QStringLiteral("Watch a Maildir"),
                        QDir::homePath());
    chooser.setObjectName(QStringLiteral("watchChooser"));
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setFileMode(mbox ? QFileDialog::ExistingFile : QFileDialog::Directory);
    if (!mbox)
        chooser.setOption(QFileDialog::ShowDirsOnly);
    // Symlinks stay unresolved, so the stored path is the one the user picked.
    chooser.setOption(QFileDialog::DontResolveSymlinks);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    // cleanPath drops trailing separators and dot segments, so "/home/a/Mail/" and "/home/a/Mail"
    // match as one entry.
    const QString path = QDir::cleanPath(chooser.selectedFiles().first());
    // A path that is already listed is not an error: the refusal note is cleared and the existing
    // row is selected.
    if (watchedFolders().contains(path)) {
        showRefusal({}, {});
        WatchFoldersList->setCurrentRow(int(watchedFolders().indexOf(path)));
        return;
    }
    // Refused here, where the user can choose again, not by the service once the window is gone.
    if (const MailboxCheck check = checkWatchedMailbox(path, watchedFolders()); !check.accepted()) {
        // A path with no file-name part, such as the root, is shown whole.
        const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
        showRefusal(QStringLiteral("Not added, %1: %2.").arg(name, check.refusal), path);
        return;
    }
    showRefusal({}, {});
    // Its watch starts now: mail that lands from here on is told, even before a service runs.
    if (optionsHooks().watchSnapshot)
        optionsHooks().watchSnapshot(path);
    WatchFoldersList->addItem(path);
    WatchFoldersList->setCurrentRow(WatchFoldersList->count() - 1);
}

void optionsF::refreshServiceNote()
{
    const bool runs = residentServiceRuns();
    watchServiceL->setText(runs ? QStringLiteral("Watched by the resident service, which runs.")
                                : QStringLiteral("The resident service watches them; it is not running."));
    watchServiceL->setToolTip(QStringLiteral("mailwick -Schedule: nothing is told while it does not run"));
    // The start button shows only when the service does not run and a start hook is set.
    startServiceD->setVisible(!runs && optionsHooks().startService);
    watchSessionC->setVisible(!runs);
}

void optionsF::showRefusal(const QString &reason, const QString &path)
{
    // The text names the file, and the full path goes into the tooltip.
    watchRefusedL->setText(reason);
    watchRefusedL->setToolTip(path);
    watchRefusedL->setVisible(!reason.isEmpty());
    // The refusal and the service note share one place: exactly one of the two shows.
    watchServiceL->setVisible(reason.isEmpty());
}

void optionsF::startService()
{
    // A missing hook counts as a failed start, and the note then says so.
    if (!optionsHooks().startService || !optionsHooks().startService()) {
        watchServiceL->setText(QStringLiteral("The resident service could not be started."));
        return;
    }
    startServiceD->setEnabled(false); // until the next look tells whether it runs
    // The timer is tied to this window, so it does not fire once the window is gone.
    QTimer::singleShot(kServiceCheckMs, this, [this] {
        startServiceD->setEnabled(true);
        refreshServiceNote();
    });
}

void optionsF::removeWatchedFolder()
{
    const int row = WatchFoldersList->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over, so it is deleted here.
    delete WatchFoldersList->takeItem(row);
    showRefusal({}, {});
    // The button follows whichever row became current after the removal, and is disabled when none
    // did.
    removeFolderD->setEnabled(WatchFoldersList->currentRow() >= 0);
}

void optionsF::saveFailed(const QString &what, const QString &why)
{
    // The window stays with the user's choices in it, to apply again or cancel.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Options"),
                    QStringLiteral("%1: %2.\n\nThe window stays open with your choices.")
                        .arg(what, why),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("saveFailed"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}

void optionsF::cancel()
{
    close();
}

void optionsF::colorChosen(int row)
{
    // A row outside the colour list, such as -1 when nothing is selected, changes nothing.
    if (row < 0 || row >= int(kColorItems.size()))
        return;
    // The stored text, not the row, is what values() reads back.
    m_colorText = colorNumberText(kColorItems[row].number);
    QPalette palette = bojaP->palette();
    palette.setColor(QPalette::Window, colorOfNumber(kColorItems[row].number));
    bojaP->setPalette(palette);
}

void optionsF::opacityMoved(int percent)
{
    m_opacity = percent;
    opacityL->setText(opacityCaption(percent));
    // For example, 50 per cent gives alpha 128, a window opacity of about 0.502.
    setWindowOpacity(opacityAlpha(percent) / 255.0);
}

void optionsF::timeOutClicked(bool checked)
{
    sekundeT->setEnabled(checked);
    sekundeL->setEnabled(checked);
}

void optionsF::initialPositionChosen(int index)
{
    SubsequentPositionsC->setEnabled(subsequentPositionsEnabled(index));
}

void optionsF::autoSkinClicked(bool checked)
{
    AutoSkinCombo->setEnabled(checked);
}

void optionsF::styleChosen(int index)
{
    const bool enabled = colorControlsEnabled(index);
    colorL->setEnabled(enabled);
    bojaP->setEnabled(enabled);
    ListColors->setEnabled(enabled);
}

bool optionsF::windowKey(QKeyEvent *event)
{
    // The keypad flag is dropped, so Enter on the keypad counts as unmodified.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Alt+arrow is handled first, so those keys never reach the Alt check below.
    if (const std::optional<QPoint> step = altArrowStep(event, kMoveStep)) {
        moveByTwips(step->x(), step->y());
        return true;
    }
    // Other Alt keys pass on, which keeps mnemonics such as Alt+O working.
    if (modifiers & Qt::AltModifier)
        return false;
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        cancel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused apply or cancel does what it says; elsewhere Return applies, also on a
        // folder button, which keeps the focus once its chooser has closed.
        if (focusWidget() == cancelD)
            cancel();
        else
            apply();
        return true;
    default:
        return false;
    }
}

bool optionsF::eventFilter(QObject *watched, QEvent *event)
{
    // Both line edits select their text when they gain focus; only the seconds box filters keys.
    if (watched == sekundeT || watched == ekstensijaT) {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor.
            auto *edit = static_cast<QLineEdit *>(watched);
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        } else if (watched == sekundeT && event->type() == QEvent::KeyPress) {
            // Returning true swallows the key, e.g. a typed letter, before the edit sees it.
            if (!secondsKeyKept(static_cast<QKeyEvent *>(event)->text()))
                return true;
        }
    } else if (watched == WatchFoldersList && event->type() == QEvent::KeyPress
               && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
                   || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert)) {
        // Delete removes the current folder and Insert opens the Maildir chooser; both keys are
        // consumed.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
            removeWatchedFolder();
        else
            chooseWatchedFolder(false);
        return true;
    } else if (event->type() == QEvent::Resize && (watched == applyD || watched == cancelD)) {
        // Clipped inside their raised edges.
        auto *button = static_cast<QPushButton *>(watched);
        // The mask leaves a 3-pixel inset on each side: an 80 by 24 button keeps a 74 by 18 region
        // at (3, 3).
        button->setMask(QRegion(3, 3, button->width() - 6, button->height() - 6));
    }
    return QWidget::eventFilter(watched, event);
}

void optionsF::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Without a frame of its own the window needs an edge against the desktop.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // Shrunk by one pixel so the right and bottom lines fall inside the widget: a 400 by 300
    // window draws up to pixels 399 and 299.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void optionsF::placeAtTwips(int left, int top)
{
    m_place.placeAt(left, top);
}

void optionsF::moveByTwips(int dx, int dy)
{
    m_place.moveBy(dx, dy);
}

void optionsF::showAccounts()
{
    // Each change there is written at once: apply and cancel here leave the accounts alone.
    auto *accounts = new AccountsF(this);
    accounts->setAttribute(Qt::WA_DeleteOnClose);
    accounts->open();
}

optionsF *showOptions(QWidget *owner)
{
    // One options window a process: a second one would offer to overwrite the first's choices.
    static QPointer<optionsF> open;
    if (!open || open->isHidden()) // a hidden one is closing
        open = new optionsF(owner);
    optionsF *window = open;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace mailwick
