/*
 * Builds the options window's controls in one pass that build() starts: a caption bar that drags
 * the window, then the general, watched-folder and looks group boxes and the apply/cancel row.
 * Each builder adds its group to the content layout that build() hands it. Every control is made
 * through named() with its member's name. The members these builders fill are the ones
 * nameForReaders() and connectHandlers() use, so build() calls those two last. The window is also
 * the event filter of the two edits, the folder list and both buttons, and the folder group starts
 * the periodic service check.
 */
#include "optionsF.h"
#include "NamedWidget.h"

#include "windows/Accessibility.h"
#include "windows/CaptionDrag.h"
#include "windows/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

// The options window's controls: one builder for each group, in the order they stand, which
// is also the order the focus takes them.

namespace mailwick {

// The order of the calls matters. buildWatchedFolders links its box to sessionC, which
// buildGeneral makes, and nameForReaders and connectHandlers reach into controls that only the
// builders create.
void optionsF::build()
{
    // Zero spacing keeps the caption bar flush against the content below it; the content's margins
    // and 8-pixel gaps come from the inner layout instead.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1); // inside the drawn border
    outer->setSpacing(0);

    // Added before the content layout, so the caption takes the top row of the window.
    buildCaption(outer);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(10, 8, 10, 10);
    content->setSpacing(8);
    outer->addLayout(content);
    buildGeneral(content);
    buildWatchedFolders(content);
    buildLooks(content);
    buildButtons(content);
    nameForReaders();
    connectHandlers();
}

// The caption is a filled label with a centred bold label inside it, and both are registered as
// drag handles because the inner label lies over the bar.
void optionsF::buildCaption(QVBoxLayout *outer)
{
    barP = named(new QLabel(this), "barP");
    // A QLabel paints no background of its own; without autoFillBackground the palette's Window
    // colour set below would not show.
    barP->setAutoFillBackground(true);
    QPalette barPalette = barP->palette();
    barPalette.setColor(QPalette::Window, QColor(0x1F, 0x3A, 0x68));
    barPalette.setColor(QPalette::WindowText, Qt::white);
    barP->setPalette(barPalette);
    barP->setFixedHeight(20);
    barP->setCursor(Qt::SizeAllCursor);
    // The inner label takes the same palette, so its text is white on the bar's colour.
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
    // The callback records the window's current position in m_place, converted from pixels to
    // twips.
    auto *drag = new CaptionDrag(this, CaptionDrag::Press::LeftButton, {},
                                 [this] { m_place.placeAt(pixelsToTwips(x()), pixelsToTwips(y())); });
    drag->addHandle(barP);
    drag->addHandle(optionsL);
}

void optionsF::buildGeneral(QVBoxLayout *content)
{
    FrameGeneralSettings = named(new QGroupBox(QStringLiteral("General Settings"), this),
                                 "FrameGeneralSettings");
    auto *general = new QGridLayout(FrameGeneralSettings);
    animacijaC = named(new QCheckBox(QStringLiteral("A&nimate"), FrameGeneralSettings), "animacijaC");
    zvukC = named(new QCheckBox(QStringLiteral("&Vocalize"), FrameGeneralSettings), "zvukC");
    sekundeC = named(new QCheckBox(QStringLiteral("&Time-out after"), FrameGeneralSettings), "sekundeC");
    // The field starts with the seconds of a default-constructed OptionsValues.
    sekundeT = named(new QLineEdit(OptionsValues().seconds, FrameGeneralSettings), "sekundeT");
    sekundeT->setFixedWidth(48);
    // Typed keys are filtered below; this keeps pasted or dropped text to digits as well.
    sekundeT->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*")), sekundeT));
    // The validator's pattern also matches zero digits, so the seconds field can be left empty.
    sekundeL = named(new QLabel(QStringLiteral("seconds"), FrameGeneralSettings), "sekundeL");
    ekstensijaL = named(new QLabel(QStringLiteral("&Message file extension"), FrameGeneralSettings),
                        "ekstensijaL");
    ekstensijaT = named(new QLineEdit(OptionsValues().extension, FrameGeneralSettings), "ekstensijaT");
    ekstensijaT->setFixedWidth(64);
    // The buddy makes the label's mnemonic work for the edit: Alt+M moves the focus to
    // ekstensijaT.
    ekstensijaL->setBuddy(ekstensijaT);
    // Column 0 holds the boxes and labels, column 1 the edits and column 2 the "seconds" label, so
    // row 1 reads "Time-out after [nn] seconds"; zvukC spans columns 1 and 2.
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
    // Two to a row, so that the badge's choice below leaves the window's height as it was (it
    // has to fit a 768-pixel screen).
    general->addWidget(hoverC, 3, 0);
    general->addWidget(quietC, 3, 1, 1, 2);
    // quietNowC spans all three columns of row 4 because its caption is the longest of the three.
    general->addWidget(quietNowC, 4, 0, 1, 3);
    panelC = named(new QCheckBox(QStringLiteral("Show an icon in the pane&l"), FrameGeneralSettings),
                   "panelC");
    panelC->setToolTip(QStringLiteral("The resident service shows how many messages are kept"));
    sessionC = named(new QCheckBox(QStringLiteral("Start with the d&esktop session"), FrameGeneralSettings),
                     "sessionC");
    sessionC->setToolTip(QStringLiteral("The resident service (mailwick -Schedule) starts at log-in"));
    badgeL = named(new QLabel(QStringLiteral("&Badge shows"), FrameGeneralSettings), "badgeL");
    badgeC = named(new QComboBox(FrameGeneralSettings), "badgeC");
    badgeC->setToolTip(QStringLiteral("Unread mail is counted in watched Maildirs and mail accounts; "
                                      "without them the badge counts the kept messages"));
    badgeC->setAccessibleName(QStringLiteral("Badge shows"));
    badgeL->setBuddy(badgeC);
    // Beside the icon's switch, on its row.
    auto *panelRow = new QHBoxLayout;
    panelRow->addWidget(panelC);
    panelRow->addSpacing(12);
    panelRow->addWidget(badgeL);
    panelRow->addWidget(badgeC);
    panelRow->addStretch(1);
    // The icon row spans all three columns; its stretch at the end keeps the box and combo packed
    // to the left.
    general->addLayout(panelRow, 5, 0, 1, 3);
    // sessionC and watchSessionC are linked in connectWatchedFolders, so this box and the one in
    // the service row change together.
    general->addWidget(sessionC, 6, 0, 1, 3);
    // Only column 2 stretches, so columns 0 and 1 keep their hint widths and each edit stays
    // beside its label.
    general->setColumnStretch(2, 1);
    content->addWidget(FrameGeneralSettings);
}

// Mail folders the resident service watches: Maildirs and mbox files.
void optionsF::buildWatchedFolders(QVBoxLayout *content)
{
    FrameWatchFolders = named(new QGroupBox(QStringLiteral("Watched Mail Folders"), this), "FrameWatchFolders");
    FrameWatchFolders->setToolTip(QStringLiteral("New mail in these Maildirs and mbox files is announced; "
                                                 "in the list, Insert adds a folder and Delete removes one"));
    auto *watched = new QGridLayout(FrameWatchFolders);
    WatchFoldersList = named(new QListWidget(FrameWatchFolders), "WatchFoldersList");
    WatchFoldersList->setAccessibleName(QStringLiteral("Watched mail folders"));
    // The list is capped at four text lines plus 8 pixels for its frame; for example, a 15-pixel
    // font gives 4 × 15 + 8 = 68 pixels.
    WatchFoldersList->setMaximumHeight(4 * WatchFoldersList->fontMetrics().height() + 8);
    addFolderD = named(new QPushButton(QStringLiteral("Add Folder..."), FrameWatchFolders), "addFolderD");
    addMboxD = named(new QPushButton(QStringLiteral("Add mbo&x..."), FrameWatchFolders), "addMboxD");
    removeFolderD = named(new QPushButton(QStringLiteral("Remove"), FrameWatchFolders), "removeFolderD");
    // Every letter of its caption is another control's key already.
    accountsD = named(new QPushButton(QStringLiteral("Accounts..."), FrameWatchFolders), "accountsD");
    accountsD->setToolTip(QStringLiteral("Mail accounts on IMAP servers, watched as these folders are"));
    // Why a chosen path was not added: shown in the service note's place until the next
    // choice, so that the window keeps its height (it has to fit a 768-pixel screen).
    watchRefusedL = named(new QLabel(FrameWatchFolders), "watchRefusedL");
    watchRefusedL->setWordWrap(true);
    // Room for two wrapped lines is reserved up front, so a refusal that wraps does not grow the
    // row.
    watchRefusedL->setMinimumHeight(2 * watchRefusedL->fontMetrics().lineSpacing());
    // It starts hidden; while it is hidden, watchServiceL takes the row's stretching space alone.
    watchRefusedL->hide();
    watchRefusedL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette refusedPalette = watchRefusedL->palette();
    refusedPalette.setColor(QPalette::WindowText, QColor(0xA0, 0x10, 0x10));
    watchRefusedL->setPalette(refusedPalette);
    // Two buttons a row: the accounts' button takes no height of its own.
    watched->addWidget(WatchFoldersList, 0, 0, 3, 1);
    watched->addWidget(addFolderD, 0, 1);
    watched->addWidget(addMboxD, 0, 2);
    watched->addWidget(removeFolderD, 1, 1);
    watched->addWidget(accountsD, 1, 2);
    watched->setRowStretch(2, 1);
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
    // Both labels have stretch 1, so when both are visible they share the width equally and the
    // button and box keep their hint widths.
    serviceRow->addWidget(watchServiceL, 1);
    serviceRow->addWidget(watchRefusedL, 1);
    serviceRow->addWidget(startServiceD);
    serviceRow->addWidget(watchSessionC);
    watched->addLayout(serviceRow, 3, 0, 1, 3);
    // Column 0 stretches, so the list takes every spare pixel of width and the buttons keep
    // theirs.
    watched->setColumnStretch(0, 1);
    content->addWidget(FrameWatchFolders);
    // It connects this group's controls and also sessionC, which buildGeneral has already made.
    connectWatchedFolders();
}

void optionsF::connectWatchedFolders()
{
    // The same choice as "Start with the desktop session", offered where it matters.
    connect(watchSessionC, &QCheckBox::toggled, sessionC, &QCheckBox::setChecked);
    // The two connections do not loop, because setChecked with the state a box already has emits
    // no toggled. Only changes are mirrored: nothing here copies sessionC's current state into
    // watchSessionC.
    connect(sessionC, &QCheckBox::toggled, watchSessionC, &QCheckBox::setChecked);
    connect(startServiceD, &QPushButton::clicked, this, &optionsF::startService);
    // The timer is not made single-shot here, so it calls refreshServiceNote every kServiceCheckMs
    // from the time the window is built.
    m_serviceCheck.setInterval(kServiceCheckMs);
    connect(&m_serviceCheck, &QTimer::timeout, this, &optionsF::refreshServiceNote);
    m_serviceCheck.start();
    // Both add buttons go to chooseWatchedFolder and differ only in its bool: false from Add
    // Folder, true from Add mbox.
    connect(addFolderD, &QPushButton::clicked, this, [this] { chooseWatchedFolder(false); });
    connect(addMboxD, &QPushButton::clicked, this, [this] { chooseWatchedFolder(true); });
    connect(removeFolderD, &QPushButton::clicked, this, &optionsF::removeWatchedFolder);
    connect(accountsD, &QPushButton::clicked, this, &optionsF::showAccounts);
    // The letters of "Add Folder" and "Remove" are other controls' keys: in the list, Insert
    // adds a folder and Delete removes one.
    WatchFoldersList->installEventFilter(this);
    // The current row is -1 when the list is empty or has no current item, which disables Remove.
    connect(WatchFoldersList, &QListWidget::currentRowChanged, this,
            [this](int row) { removeFolderD->setEnabled(row >= 0); });
}

// Looks of the notification window.
void optionsF::buildLooks(QVBoxLayout *content)
{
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
    // The list's height is one row's hint times the number of colours plus both frame edges, so
    // every colour shows without a scroll bar. For example, 18-pixel rows, 8 items and a 1-pixel
    // frame give 18 × 8 + 2 = 146.
    ListColors->setFixedHeight(ListColors->sizeHintForRow(0) * int(kColorItems.size())
                               + 2 * ListColors->frameWidth());
    colorL->setBuddy(ListColors);
    // The swatch is a boxed 32 × 32 label that fills its background, so its palette's Window
    // colour is what it shows.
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
    // The opacity runs from 0 to 100 in steps of 1, Page Up/Down moves by 10, and a tick every 10
    // gives 11 marks.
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
    // The list stretches and the swatch keeps its 32 pixels, held against the list's top edge.
    colorRow->addWidget(bojaP, 0, Qt::AlignTop);
    looks->addWidget(styleL, 0, 0);
    looks->addWidget(styleC, 0, 1);
    looks->addWidget(WindowBorderC, 1, 1);
    // Top alignment puts the label level with the list's first row rather than the middle of a
    // tall list.
    looks->addWidget(colorL, 2, 0, Qt::AlignTop);
    looks->addLayout(colorRow, 2, 1);
    looks->addWidget(InitialPositionL, 3, 0);
    looks->addWidget(InitialPositionC, 3, 1);
    looks->addWidget(SubsequentPositionsL, 4, 0);
    looks->addWidget(SubsequentPositionsC, 4, 1);
    screenC = named(new QCheckBox(QStringLiteral("&Follow the pointer's screen"), FrameModernDialog),
                    "screenC");
    screenC->setToolTip(QStringLiteral("Dialogs open on the screen that holds the pointer, not the primary one"));
    // The grid places by row number, not by call order: row 7 puts screenC below the auto-skin
    // row, which is added later.
    looks->addWidget(screenC, 7, 1);
    looks->addWidget(opacityL, 5, 0);
    looks->addWidget(opacityS, 5, 1);
    looks->addWidget(AutoSkinCheck, 6, 0);
    looks->addWidget(AutoSkinCombo, 6, 1);
    looks->setColumnStretch(1, 1);
    content->addWidget(FrameModernDialog);
}

void optionsF::buildButtons(QVBoxLayout *content)
{
    applyD = named(new QPushButton(QStringLiteral("&a p p l y"), this), "applyD");
    cancelD = named(new QPushButton(QStringLiteral("&c a n c e l"), this), "cancelD");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(applyD);
    buttons->addWidget(cancelD);
    content->addLayout(buttons);
    // Both buttons get the window as their event filter, as the two edits do just below.
    for (QPushButton *button : {applyD, cancelD}) {
        button->setAutoDefault(false); // Return is the window's key
        button->installEventFilter(this);
    }

    sekundeT->installEventFilter(this);
    ekstensijaT->installEventFilter(this);
}

// Runs after every builder, since it names sekundeT, AutoSkinCombo and bojaP and then hands the
// whole window to nameControls and exposeCurrentItems.
void optionsF::nameForReaders()
{
    // Alt+A belongs to apply, Alt+O to the opacity: the animation and the colour take other
    // letters. Controls that no label names get names of their own.
    sekundeT->setAccessibleName(QStringLiteral("Time-out seconds"));
    // A combo box is named by its item here; what it is for comes from a label or this.
    AutoSkinCombo->setAccessibleDescription(QStringLiteral("Auto skin match"));
    bojaP->setAccessibleName(QStringLiteral("Chosen color"));
    nameControls(this);
    exposeCurrentItems(this);
    setAccessibleRole(this, QAccessible::Window); // a plain widget would read as a filler
}

// The handlers are connected only after every control is built and filled, so signals emitted
// while building (items added, ranges set) reach no handler.
void optionsF::connectHandlers()
{
    connect(ListColors, &QListWidget::currentRowChanged, this, &optionsF::colorChosen);
    connect(opacityS, &QSlider::valueChanged, this, &optionsF::opacityMoved);
    connect(sekundeC, &QCheckBox::toggled, this, &optionsF::timeOutClicked);
    connect(InitialPositionC, &QComboBox::currentIndexChanged, this, &optionsF::initialPositionChosen);
    connect(AutoSkinCheck, &QCheckBox::toggled, this, &optionsF::autoSkinClicked);
    connect(styleC, &QComboBox::currentIndexChanged, this, &optionsF::styleChosen);
    connect(applyD, &QPushButton::clicked, this, &optionsF::apply);
    connect(cancelD, &QPushButton::clicked, this, &optionsF::cancel);
}

} // namespace mailwick
