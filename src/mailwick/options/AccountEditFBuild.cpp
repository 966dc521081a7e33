/*
 * Builds the editor's controls. build lays out an outer column holding a grid of labelled fields,
 * the test row with its hidden certificate offer, and the OK and Cancel buttons; nameForReaders
 * then names the controls and sets the focus order once every control exists. The grid rows are
 * fixed: 0 to 2 for the server, 3 to 5 for the login, and 6 to 7 for the folders. The signals
 * connected here drive securityChosen, commandClicked, test, trustCertificate and accept.
 */
#include "AccountEditF.h"
#include "NamedWidget.h"

#include "windows/Accessibility.h"
#include "windows/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

// The editor's controls, in the order they stand, which is also the order the focus takes.

namespace mailwick {

namespace {

// The buddy makes the & key in the label's text move the focus to its control, for example Alt+H
// to the host field.
QLabel *buddyLabel(const QString &text, QWidget *buddy, const char *name, QWidget *parent)
{
    auto *label = named(new QLabel(text, parent), name);
    label->setBuddy(buddy);
    return label;
}

} // namespace

void AccountEditF::build()
{
    setMinimumWidth(twipsToPixels(6600));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    buildServer(grid);
    buildLogin(grid);
    buildWatch(grid);
    // Only the field column widens with the dialog.
    grid->setColumnStretch(1, 1);
    buildTest(outer);
    okD = named(new QPushButton(QStringLiteral("OK"), this), "okD");
    cancelD = named(new QPushButton(QStringLiteral("Cancel"), this), "cancelD");
    // OK takes Enter; Test and Trust are kept from taking it even when they have the focus.
    okD->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okD);
    buttons->addWidget(cancelD);
    outer->addLayout(buttons);
    connect(okD, &QPushButton::clicked, this, &AccountEditF::accept);
    connect(cancelD, &QPushButton::clicked, this, &AccountEditF::reject);
    // Called last, because it names and orders every control built above.
    nameForReaders();
}

void AccountEditF::buildServer(QGridLayout *grid)
{
    nameT = named(new QLineEdit(this), "nameT");
    nameL = buddyLabel(QStringLiteral("&Name"), nameT, "nameL", this);
    hostT = named(new QLineEdit(this), "hostT");
    hostL = buddyLabel(QStringLiteral("&Host"), hostT, "hostL", this);
    securityC = named(new QComboBox(this), "securityC");
    securityC->addItem(QStringLiteral("TLS"), int(AccountSecurity::Tls));
    securityC->addItem(QStringLiteral("STARTTLS"), int(AccountSecurity::StartTls));
    securityC->addItem(QStringLiteral("Plain text (this computer only)"), int(AccountSecurity::Plain));
    securityL = buddyLabel(QStringLiteral("&Security"), securityC, "securityL", this);
    portT = named(new QLineEdit(this), "portT");
    // Allows zero to five digits, so the field may be left empty; a value such as 70000 is refused
    // later by fromFields.
    portT->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), portT));
    portT->setFixedWidth(twipsToPixels(900));
    portL = buddyLabel(QStringLiteral("&Port"), portT, "portL", this);
    grid->addWidget(nameL, 0, 0);
    grid->addWidget(nameT, 0, 1, 1, 3);
    grid->addWidget(hostL, 1, 0);
    grid->addWidget(hostT, 1, 1, 1, 3);
    grid->addWidget(securityL, 2, 0);
    grid->addWidget(securityC, 2, 1);
    grid->addWidget(portL, 2, 2, Qt::AlignRight);
    grid->addWidget(portT, 2, 3);
    connect(securityC, &QComboBox::currentIndexChanged, this, &AccountEditF::securityChosen);
    // textEdited fires only for the user's edits, not for setText in load or securityChosen. So
    // only typing marks the port as typed, and clearing the field hands it back to the security's
    // default.
    connect(portT, &QLineEdit::textEdited, this, [this](const QString &text) { m_portTyped = !text.isEmpty(); });
}

void AccountEditF::buildLogin(QGridLayout *grid)
{
    userT = named(new QLineEdit(this), "userT");
    userL = buddyLabel(QStringLiteral("&User"), userT, "userL", this);
    passwordT = named(new QLineEdit(this), "passwordT");
    // Masked entry; the placeholder that load sets tells the user whether a password is already
    // kept.
    passwordT->setEchoMode(QLineEdit::Password);
    passwordT->setToolTip(QStringLiteral("Kept in the desktop's keyring, never in the settings file"));
    passwordL = buddyLabel(QStringLiteral("Pass&word"), passwordT, "passwordL", this);
    commandC = named(new QCheckBox(QStringLiteral("Password co&mmand"), this), "commandC");
    commandC->setToolTip(QStringLiteral("A command whose first line of output is the password, as mbsync's PassCmd"));
    commandT = named(new QLineEdit(this), "commandT");
    // No buddy label names this field, so it gets an accessible name of its own.
    commandT->setAccessibleName(QStringLiteral("Password command"));
    commandT->setPlaceholderText(QStringLiteral("pass show mail/work"));
    grid->addWidget(userL, 3, 0);
    grid->addWidget(userT, 3, 1, 1, 3);
    grid->addWidget(passwordL, 4, 0);
    grid->addWidget(passwordT, 4, 1, 1, 3);
    grid->addWidget(commandC, 5, 0);
    grid->addWidget(commandT, 5, 1, 1, 3);
    connect(commandC, &QCheckBox::toggled, this, &AccountEditF::commandClicked);
}

void AccountEditF::buildWatch(QGridLayout *grid)
{
    foldersT = named(new QPlainTextEdit(this), "foldersT");
    // Tab leaves the box instead of inserting a tab character, so the box keeps its place in the
    // focus order.
    foldersT->setTabChangesFocus(true);
    // Three lines of text plus 12 pixels of margin.
    foldersT->setFixedHeight(3 * foldersT->fontMetrics().lineSpacing() + 12);
    foldersT->setToolTip(QStringLiteral("One folder a line, or separated by commas"));
    foldersL = buddyLabel(QStringLiteral("&Folders to watch"), foldersT, "foldersL", this);
    idleT = named(new QSpinBox(this), "idleT");
    // Zero IDLE connections is allowed; the poll interval below runs from 1 minute to a day, 1440
    // minutes.
    idleT->setRange(0, 100);
    idleT->setToolTip(QStringLiteral("Folders held open to hear of new mail at once; the rest are asked "
                                     "every few minutes"));
    idleL = buddyLabel(QStringLiteral("&IDLE connections"), idleT, "idleL", this);
    pollT = named(new QSpinBox(this), "pollT");
    pollT->setRange(1, 24 * 60);
    pollT->setSuffix(QStringLiteral(" min"));
    pollL = buddyLabel(QStringLiteral("P&oll every"), pollT, "pollL", this);
    grid->addWidget(foldersL, 6, 0, Qt::AlignTop);
    grid->addWidget(foldersT, 6, 1, 1, 3);
    grid->addWidget(idleL, 7, 0);
    grid->addWidget(idleT, 7, 1, Qt::AlignLeft);
    grid->addWidget(pollL, 7, 2, Qt::AlignRight);
    grid->addWidget(pollT, 7, 3);
}

void AccountEditF::buildTest(QVBoxLayout *outer)
{
    testD = named(new QPushButton(QStringLiteral("&Test"), this), "testD");
    testD->setToolTip(QStringLiteral("Connects to the server with these settings"));
    // Not auto-default, so Enter with the focus on Test still goes to OK instead of starting a
    // test.
    testD->setAutoDefault(false);
    outcomeL = named(new QLabel(this), "outcomeL");
    outcomeL->setWordWrap(true);
    // The label is at least two lines tall, so a one-line message and a two-line one take the same
    // space.
    outcomeL->setMinimumHeight(2 * outcomeL->fontMetrics().lineSpacing());
    outcomeL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    certificateL = named(new QLabel(this), "certificateL");
    certificateL->setWordWrap(true);
    certificateL->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The certificate label and the Trust button stay hidden until showOutcome offers a refused
    // certificate.
    certificateL->hide();
    trustD = named(new QPushButton(QStringLiteral("Trust This &Certificate"), this), "trustD");
    trustD->setAutoDefault(false);
    trustD->hide();
    auto *row = new QHBoxLayout;
    row->addWidget(testD, 0, Qt::AlignTop);
    row->addWidget(outcomeL, 1);
    outer->addLayout(row);
    outer->addWidget(certificateL);
    outer->addWidget(trustD, 0, Qt::AlignLeft);
    connect(testD, &QPushButton::clicked, this, &AccountEditF::test);
    connect(trustD, &QPushButton::clicked, this, &AccountEditF::trustCertificate);
}

void AccountEditF::nameForReaders()
{
    // The outcome and certificate labels are read by their text, as they change.
    nameControls(this);
    // The focus goes down the form, the test and its certificate, then OK and Cancel.
    const QList<QWidget *> order{nameT, hostT, securityC, portT, userT, passwordT, commandC, commandT,
                                 foldersT, idleT, pollT, testD, trustD, okD, cancelD};
    // Each call puts one control after the one before it: 15 controls, 14 links. The focus passes
    // over the Trust button while it is hidden.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace mailwick
