#include "optionsF.h"

#include "OptionsHooks.h"
#include "platform/ServiceLock.h"

#include "settings/ColorNumber.h"
#include "settings/QuietState.h"
#include "records/WatchedMailbox.h"
#include "settings/SessionStart.h"
#include "windows/Accessibility.h"
#include "windows/CaptionDrag.h"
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
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace mailwick {

namespace {

constexpr int kMoveStep = 40; // twips

template <typename T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

optionsF::optionsF(QWidget *owner, Clock clock)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("optionsF"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Options"));
    holdProcess(this);
    build();
    load();
    setKeyPreview(this, [this](QKeyEvent *event) { return windowKey(event); });

    adjustSize();
    setFixedSize(size());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        placeAtTwips(pixelsToTwips(area.x() + (area.width() - width()) / 2),
                     pixelsToTwips(area.y() + (area.height() - height()) / 2));
    }
}

void optionsF::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1); // inside the drawn border
    outer->setSpacing(0);

    barP = named(new QLabel(this), "barP");
    barP->setAutoFillBackground(true);
    QPalette barPalette = barP->palette();
    barPalette.setColor(QPalette::Window, QColor(0x1F, 0x3A, 0x68));
    barPalette.setColor(QPalette::WindowText, Qt::white);
    barP->setPalette(barPalette);
    barP->setFixedHeight(20);
    barP->setCursor(Qt::SizeAllCursor);
    optionsL = named(new QLabel(QStringLiteral("o p t i o n s"), barP), "optionsL");
    optionsL->setPalette(barPalette);
    QFont captionFont = optionsL->font();
    captionFont.setBold(true);
    optionsL->setFont(captionFont);
    optionsL->setAlignment(Qt::AlignCenter);
    auto *barLayout = new QHBoxLayout(barP);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(optionsL);
    outer->addWidget(barP);
    auto *drag = new CaptionDrag(this, CaptionDrag::Press::LeftButton, {},
                                 [this] { m_place.placeAt(pixelsToTwips(x()), pixelsToTwips(y())); });
    drag->addHandle(barP);
    drag->addHandle(optionsL);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(10, 8, 10, 10);
    content->setSpacing(8);
    outer->addLayout(content);

    // General settings.
    FrameGeneralSettings = named(new QGroupBox(QStringLiteral("General Settings"), this),
                                 "FrameGeneralSettings");
    auto *general = new QGridLayout(FrameGeneralSettings);
    animacijaC = named(new QCheckBox(QStringLiteral("A&nimate"), FrameGeneralSettings), "animacijaC");
    zvukC = named(new QCheckBox(QStringLiteral("&Vocalize"), FrameGeneralSettings), "zvukC");
    sekundeC = named(new QCheckBox(QStringLiteral("&Time-out after"), FrameGeneralSettings), "sekundeC");
    sekundeT = named(new QLineEdit(OptionsValues().seconds, FrameGeneralSettings), "sekundeT");
    sekundeT->setFixedWidth(48);
    // Typed keys are filtered below; this keeps pasted or dropped text to digits as well.
    sekundeT->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), sekundeT));
    sekundeL = named(new QLabel(QStringLiteral("seconds"), FrameGeneralSettings), "sekundeL");
    ekstensijaL = named(new QLabel(QStringLiteral("&Message file extension"), FrameGeneralSettings),
                        "ekstensijaL");
    ekstensijaT = named(new QLineEdit(OptionsValues().extension, FrameGeneralSettings), "ekstensijaT");
    ekstensijaT->setFixedWidth(64);
    ekstensijaL->setBuddy(ekstensijaT);
    general->addWidget(animacijaC, 0, 0);
    general->addWidget(zvukC, 0, 1, 1, 2);
    general->addWidget(sekundeC, 1, 0);
    general->addWidget(sekundeT, 1, 1);
    general->addWidget(sekundeL, 1, 2);
    general->addWidget(ekstensijaL, 2, 0);
    general->addWidget(ekstensijaT, 2, 1);
    hoverC = named(new QCheckBox(QStringLiteral("&Pause while pointed at"), FrameGeneralSettings),
                   "hoverC");
    hoverC->setToolTip(QStringLiteral("A notification under the pointer does not time out"));
    quietC = named(new QCheckBox(QStringLiteral("&Quiet while a window is full screen"),
                                 FrameGeneralSettings), "quietC");
    quietC->setToolTip(QStringLiteral("Messages are kept for the report, without a window"));
    quietNowC = named(new QCheckBox(QStringLiteral("Quiet now, &until unchecked"),
                                    FrameGeneralSettings), "quietNowC");
    quietNowC->setToolTip(QStringLiteral("No window pops up; unchecking sums up what arrived"));
    quietNowC->setAccessibleName(QStringLiteral("Quiet now, until unchecked"));
    general->addWidget(hoverC, 3, 0, 1, 3);
    general->addWidget(quietC, 4, 0, 1, 3);
    general->addWidget(quietNowC, 5, 0, 1, 3);
    panelC = named(new QCheckBox(QStringLiteral("Show an icon in the pane&l"), FrameGeneralSettings),
                   "panelC");
    panelC->setToolTip(QStringLiteral("The resident service shows how many messages are kept"));
    sessionC = named(new QCheckBox(QStringLiteral("Start with the d&esktop session"), FrameGeneralSettings),
                     "sessionC");
    sessionC->setToolTip(QStringLiteral("The resident service (mailwick -Schedule) starts at log-in"));
    general->addWidget(panelC, 6, 0, 1, 3);
    general->addWidget(sessionC, 7, 0, 1, 3);
    general->setColumnStretch(2, 1);
    content->addWidget(FrameGeneralSettings);

    // Mail folders the resident service watches: Maildirs and mbox files.
    FrameWatchFolders = named(new QGroupBox(QStringLiteral("Watched Mail Folders"), this), "FrameWatchFolders");
    FrameWatchFolders->setToolTip(QStringLiteral("New mail in these Maildirs and mbox files is announced; "
                                                 "in the list, Insert adds a folder and Delete removes one"));
    auto *watched = new QGridLayout(FrameWatchFolders);
    WatchFoldersList = named(new QListWidget(FrameWatchFolders), "WatchFoldersList");
    WatchFoldersList->setAccessibleName(QStringLiteral("Watched mail folders"));
    WatchFoldersList->setMaximumHeight(4 * WatchFoldersList->fontMetrics().height() + 8);
    addFolderD = named(new QPushButton(QStringLiteral("Add Folder..."), FrameWatchFolders), "addFolderD");
    addMboxD = named(new QPushButton(QStringLiteral("Add mbo&x..."), FrameWatchFolders), "addMboxD");
    removeFolderD = named(new QPushButton(QStringLiteral("Remove"), FrameWatchFolders), "removeFolderD");
    // Why a chosen path was not added: shown in the service note's place until the next
    // choice, so that the window keeps its height (it has to fit a 768-pixel screen).
    watchRefusedL = named(new QLabel(FrameWatchFolders), "watchRefusedL");
    watchRefusedL->setWordWrap(true);
    watchRefusedL->setMinimumHeight(2 * watchRefusedL->fontMetrics().lineSpacing());
    watchRefusedL->hide();
    watchRefusedL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette refusedPalette = watchRefusedL->palette();
    refusedPalette.setColor(QPalette::WindowText, QColor(0xA0, 0x10, 0x10));
    watchRefusedL->setPalette(refusedPalette);
    watched->addWidget(WatchFoldersList, 0, 0, 3, 1);
    watched->addWidget(addFolderD, 0, 1);
    watched->addWidget(addMboxD, 1, 1);
    watched->addWidget(removeFolderD, 2, 1);
    // Who does the watching, and whether it runs: nothing is told while it does not.
    watchServiceL = named(new QLabel(FrameWatchFolders), "watchServiceL");
    watchServiceL->setWordWrap(true);
    watchServiceL->setMinimumHeight(2 * watchServiceL->fontMetrics().lineSpacing());
    startServiceD = named(new QPushButton(QStringLiteral("Start Service"), FrameWatchFolders), "startServiceD");
    startServiceD->setToolTip(QStringLiteral("Starts mailwick -Schedule now"));
    startServiceD->setAccessibleName(QStringLiteral("Start the resident service"));
    watchSessionC = named(new QCheckBox(QStringLiteral("and at log-in"), FrameWatchFolders),
                          "watchSessionC");
    watchSessionC->setToolTip(QStringLiteral("The same as \"Start with the desktop session\""));
    watchSessionC->setAccessibleName(QStringLiteral("Start the resident service with the desktop session"));
    // One row, so that the window keeps its height.
    auto *serviceRow = new QHBoxLayout;
    serviceRow->addWidget(watchServiceL, 1);
    serviceRow->addWidget(watchRefusedL, 1);
    serviceRow->addWidget(startServiceD);
    serviceRow->addWidget(watchSessionC);
    watched->addLayout(serviceRow, 3, 0, 1, 2);
    watched->setColumnStretch(0, 1);
    content->addWidget(FrameWatchFolders);
    // The same choice as "Start with the desktop session", offered where it matters.
    connect(watchSessionC, &QCheckBox::toggled, sessionC, &QCheckBox::setChecked);
    connect(sessionC, &QCheckBox::toggled, watchSessionC, &QCheckBox::setChecked);
    connect(startServiceD, &QPushButton::clicked, this, &optionsF::startService);
    m_serviceCheck.setInterval(kServiceCheckMs);
    connect(&m_serviceCheck, &QTimer::timeout, this, &optionsF::refreshServiceNote);
    m_serviceCheck.start();
    connect(addFolderD, &QPushButton::clicked, this, [this] { chooseWatchedFolder(false); });
    connect(addMboxD, &QPushButton::clicked, this, [this] { chooseWatchedFolder(true); });
    connect(removeFolderD, &QPushButton::clicked, this, &optionsF::removeWatchedFolder);
    // The letters of "Add Folder" and "Remove" are other controls' keys: in the list, Insert
    // adds a folder and Delete removes one.
    WatchFoldersList->installEventFilter(this);
    connect(WatchFoldersList, &QListWidget::currentRowChanged, this,
            [this](int row) { removeFolderD->setEnabled(row >= 0); });

    // Looks of the notification window.
    FrameModernDialog = named(new QGroupBox(QStringLiteral("Looks"), this), "FrameModernDialog");
    FrameModernDialog->setToolTip(QStringLiteral("Window Appearances"));
    auto *looks = new QGridLayout(FrameModernDialog);
    styleL = named(new QLabel(QStringLiteral("&Dialog Style"), FrameModernDialog), "styleL");
    styleC = named(new QComboBox(FrameModernDialog), "styleC");
    styleL->setBuddy(styleC);
    WindowBorderC = named(new QCheckBox(QStringLiteral("Draw &Window Border"), FrameModernDialog),
                          "WindowBorderC");
    colorL = named(new QLabel(QStringLiteral("Colo&r"), FrameModernDialog), "colorL");
    ListColors = named(new QListWidget(FrameModernDialog), "ListColors");
    for (const ColorItem &item : kColorItems)
        ListColors->addItem(QLatin1String(item.caption));
    ListColors->setFixedHeight(ListColors->sizeHintForRow(0) * int(kColorItems.size())
                               + 2 * ListColors->frameWidth());
    colorL->setBuddy(ListColors);
    bojaP = named(new QLabel(FrameModernDialog), "bojaP");
    bojaP->setFixedSize(32, 32);
    bojaP->setFrameShape(QFrame::Box);
    bojaP->setAutoFillBackground(true);
    InitialPositionL = named(new QLabel(QStringLiteral("&Initial Position"), FrameModernDialog),
                             "InitialPositionL");
    InitialPositionC = named(new QComboBox(FrameModernDialog), "InitialPositionC");
    InitialPositionL->setBuddy(InitialPositionC);
    SubsequentPositionsL = named(new QLabel(QStringLiteral("&Subsequent Positions"), FrameModernDialog),
                                 "SubsequentPositionsL");
    SubsequentPositionsC = named(new QComboBox(FrameModernDialog), "SubsequentPositionsC");
    SubsequentPositionsL->setBuddy(SubsequentPositionsC);
    opacityL = named(new QLabel(QStringLiteral("&Opacity"), FrameModernDialog), "opacityL");
    opacityS = named(new QSlider(Qt::Horizontal, FrameModernDialog), "opacityS");
    opacityS->setRange(0, 100);
    opacityS->setSingleStep(1);
    opacityS->setPageStep(10);
    opacityS->setTickPosition(QSlider::TicksBelow);
    opacityS->setTickInterval(10);
    opacityL->setBuddy(opacityS);
    AutoSkinCheck = named(new QCheckBox(QStringLiteral("Auto Skin. Match"), FrameModernDialog),
                          "AutoSkinCheck");
    AutoSkinCombo = named(new QComboBox(FrameModernDialog), "AutoSkinCombo");

    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(ListColors, 1);
    colorRow->addWidget(bojaP, 0, Qt::AlignTop);
    looks->addWidget(styleL, 0, 0);
    looks->addWidget(styleC, 0, 1);
    looks->addWidget(WindowBorderC, 1, 1);
    looks->addWidget(colorL, 2, 0, Qt::AlignTop);
    looks->addLayout(colorRow, 2, 1);
    looks->addWidget(InitialPositionL, 3, 0);
    looks->addWidget(InitialPositionC, 3, 1);
    looks->addWidget(SubsequentPositionsL, 4, 0);
    looks->addWidget(SubsequentPositionsC, 4, 1);
    screenC = named(new QCheckBox(QStringLiteral("&Follow the pointer's screen"), FrameModernDialog),
                    "screenC");
    screenC->setToolTip(QStringLiteral("Dialogs open on the screen that holds the pointer, not the primary one"));
    looks->addWidget(screenC, 7, 1);
    looks->addWidget(opacityL, 5, 0);
    looks->addWidget(opacityS, 5, 1);
    looks->addWidget(AutoSkinCheck, 6, 0);
    looks->addWidget(AutoSkinCombo, 6, 1);
    looks->setColumnStretch(1, 1);
    content->addWidget(FrameModernDialog);

    applyD = named(new QPushButton(QStringLiteral("&a p p l y"), this), "applyD");
    cancelD = named(new QPushButton(QStringLiteral("&c a n c e l"), this), "cancelD");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(applyD);
    buttons->addWidget(cancelD);
    content->addLayout(buttons);
    for (QPushButton *button : {applyD, cancelD}) {
        button->setAutoDefault(false); // Return is the window's key
        button->installEventFilter(this);
    }

    sekundeT->installEventFilter(this);
    ekstensijaT->installEventFilter(this);

    // Alt+A belongs to apply, Alt+O to the opacity: the animation and the colour take other
    // letters. Controls that no label names get names of their own.
    sekundeT->setAccessibleName(QStringLiteral("Time-out seconds"));
    // A combo box is named by its item here; what it is for comes from a label or this.
    AutoSkinCombo->setAccessibleDescription(QStringLiteral("Auto skin match"));
    bojaP->setAccessibleName(QStringLiteral("Chosen color"));
    nameControls(this);
    exposeCurrentItems(this);
    setAccessibleRole(this, QAccessible::Window); // a plain widget would read as a filler

    connect(ListColors, &QListWidget::currentRowChanged, this, &optionsF::colorChosen);
    connect(opacityS, &QSlider::valueChanged, this, &optionsF::opacityMoved);
    connect(sekundeC, &QCheckBox::toggled, this, &optionsF::timeOutClicked);
    connect(InitialPositionC, &QComboBox::currentIndexChanged, this, &optionsF::initialPositionChosen);
    connect(AutoSkinCheck, &QCheckBox::toggled, this, &optionsF::autoSkinClicked);
    connect(styleC, &QComboBox::currentIndexChanged, this, &optionsF::styleChosen);
    connect(applyD, &QPushButton::clicked, this, &optionsF::apply);
    connect(cancelD, &QPushButton::clicked, this, &optionsF::cancel);
}

void optionsF::load()
{
    const OptionsValues v = readOptions(m_clock);
    // Each handler is also called directly: a control already at the loaded value signals
    // nothing, yet its dependants must follow it.

    ListColors->setCurrentRow(v.colorItem);
    colorChosen(v.colorItem);

    if (v.timeOut) {
        sekundeT->setText(v.seconds);
        sekundeC->setChecked(true);
    }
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
    m_sessionAtLoad = v.startWithSession;
    sessionC->setChecked(v.startWithSession);

    InitialPositionC->addItems(initialPositionItems());
    InitialPositionC->setCurrentIndex(v.initialPosition);
    initialPositionChosen(v.initialPosition);
    SubsequentPositionsC->addItems(subsequentPositionItems());
    SubsequentPositionsC->setCurrentIndex(v.subsequentPositions);

    opacityS->setValue(v.opacity);
    opacityMoved(v.opacity);

    m_watchedAtLoad = readList(setting::WatchFolders);
    WatchFoldersList->addItems(m_watchedAtLoad);
    removeFolderD->setEnabled(false);
    refreshServiceNote();

    AutoSkinCombo->addItems(autoSkinItems());
    AutoSkinCheck->setChecked(v.autoSkin);
    AutoSkinCombo->setCurrentIndex(v.autoSkinCriterion);
    autoSkinClicked(v.autoSkin);
}

OptionsValues optionsF::values() const
{
    OptionsValues v;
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
    v.startWithSession = sessionC->isChecked();
    return v;
}

void optionsF::apply()
{
    const OptionsValues v = values();
    if (!writeOptions(v)) {
        saveFailed(QStringLiteral("The options could not be saved"), settingsWriteProblem());
        return;
    }
    if (const QStringList folders = watchedFolders(); folders != m_watchedAtLoad) {
        if (!writeList(setting::WatchFolders, folders)) {
            saveFailed(QStringLiteral("The options were saved, but the watched mail folders could not be"),
                       settingsWriteProblem());
            return;
        }
        m_watchedAtLoad = folders;
    }
    if (v.startWithSession != m_sessionAtLoad) {
        QString problem;
        if (!setStartWithSession(v.startWithSession, QCoreApplication::applicationFilePath(), &problem)) {
            saveFailed(QStringLiteral("The options were saved, but the start with the session could not be changed"),
                       problem);
            return;
        }
        m_sessionAtLoad = v.startWithSession;
    }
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
    chooser.setOption(QFileDialog::DontResolveSymlinks);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty())
        return;
    const QString path = QDir::cleanPath(chooser.selectedFiles().first());
    if (watchedFolders().contains(path)) {
        showRefusal({}, {});
        WatchFoldersList->setCurrentRow(int(watchedFolders().indexOf(path)));
        return;
    }
    // Refused here, where the user can choose again, not by the service once the window is gone.
    if (const MailboxCheck check = checkWatchedMailbox(path, watchedFolders()); !check.accepted()) {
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
    startServiceD->setVisible(!runs && optionsHooks().startService);
    watchSessionC->setVisible(!runs);
}

void optionsF::showRefusal(const QString &reason, const QString &path)
{
    watchRefusedL->setText(reason);
    watchRefusedL->setToolTip(path);
    watchRefusedL->setVisible(!reason.isEmpty());
    watchServiceL->setVisible(reason.isEmpty());
}

void optionsF::startService()
{
    if (!optionsHooks().startService || !optionsHooks().startService()) {
        watchServiceL->setText(QStringLiteral("The resident service could not be started."));
        return;
    }
    startServiceD->setEnabled(false); // until the next look tells whether it runs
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
    delete WatchFoldersList->takeItem(row);
    showRefusal({}, {});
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
    if (row < 0 || row >= int(kColorItems.size()))
        return;
    m_colorText = colorNumberText(kColorItems[row].number);
    QPalette palette = bojaP->palette();
    palette.setColor(QPalette::Window, colorOfNumber(kColorItems[row].number));
    bojaP->setPalette(palette);
}

void optionsF::opacityMoved(int percent)
{
    m_opacity = percent;
    opacityL->setText(opacityCaption(percent));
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
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (const std::optional<QPoint> step = altArrowStep(event, kMoveStep)) {
        moveByTwips(step->x(), step->y());
        return true;
    }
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
    if (watched == sekundeT || watched == ekstensijaT) {
        if (event->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor.
            auto *edit = static_cast<QLineEdit *>(watched);
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        } else if (watched == sekundeT && event->type() == QEvent::KeyPress) {
            if (!secondsKeyKept(static_cast<QKeyEvent *>(event)->text()))
                return true;
        }
    } else if (watched == WatchFoldersList && event->type() == QEvent::KeyPress
               && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete
                   || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert)) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
            removeWatchedFolder();
        else
            chooseWatchedFolder(false);
        return true;
    } else if (event->type() == QEvent::Resize && (watched == applyD || watched == cancelD)) {
        // Clipped inside their raised edges.
        auto *button = static_cast<QPushButton *>(watched);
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
