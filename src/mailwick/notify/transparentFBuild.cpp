#include "transparentF.h"

// The modern dialog's widgets: its three lines and picture, the seven picture buttons, the
// names a screen reader says and the border lines.

#include "ModernLayout.h"
#include "windows/Accessibility.h"
#include "windows/CaptionDrag.h"
#include "windows/Twips.h"

namespace mailwick {

namespace {

const QColor kBorderColour(0x40, 0x40, 0x40);

} // namespace

void transparentF::buildLabels()
{
    QFont labelFont(QStringLiteral("Sans Serif"));
    labelFont.setStyleHint(QFont::SansSerif);
    labelFont.setPointSize(8);

    auto makeLabel = [&](const char *name, int top) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText); // mail text is never markup
        label->setFont(labelFont);
        label->setGeometry(pixels({720, top, 3855, kLabelHeight}));
        label->setMouseTracking(true);
        label->installEventFilter(this);
        return label;
    };
    m_senderL = makeLabel("senderL", kLabelTops[0]);
    m_subjectL = makeLabel("subjectL", kLabelTops[1]);
    m_recipientsL = makeLabel("recipientsL", kLabelTops[2]);

    m_slikaI = new QLabel(this);
    m_slikaI->setObjectName(QStringLiteral("slikaI"));
    m_slikaI->setGeometry(pixels(kSlikaI));
    m_slikaI->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_slikaI->setMouseTracking(true);
    m_slikaI->installEventFilter(this);

    // Dragged from anywhere but its buttons; the place is kept in twips, and a release that
    // ends a drag is no click on the subject.
    m_drag = new CaptionDrag(
        this, CaptionDrag::Press::LeftButton,
        [this](bool pressed) {
            if (pressed)
                m_dragStartPos = QPoint(leftTwips(), topTwips());
        },
        {});
    m_drag->setMoveBy([this](QPoint offset) {
        moveToTwips(m_dragStartPos.x() + pixelsToTwips(offset.x()), m_dragStartPos.y() + pixelsToTwips(offset.y()));
    });
    m_drag->passReleases(true);
    for (QWidget *handle : {static_cast<QWidget *>(this), static_cast<QWidget *>(m_senderL), static_cast<QWidget *>(m_subjectL),
                            static_cast<QWidget *>(m_recipientsL), static_cast<QWidget *>(m_slikaI)})
        m_drag->addHandle(handle);
}

void transparentF::buildButtons()
{
    auto makeButton = [&](const char *name, const char *word, int left, int top) {
        auto *button = new PictureButton(QLatin1String(word), this);
        button->setObjectName(QLatin1String(name));
        button->placePicture(pixels({left, top, 105, 105}));
        m_buttons.append(button);
        return button;
    };
    m_closeP = makeButton("closeP", "CLOSE", 4680, 120);
    m_hideP = makeButton("hideP", "HIDE", 4680, 360);
    m_reportP = makeButton("reportP", "REPORT", 4680, 600);
    m_optionsP = makeButton("optionsP", "OPTIONS", 4680, 840);
    m_animateP = makeButton("animateP", "ANIMATE", 4440, 120);
    m_taskP = makeButton("taskP", "TASKS", 360, 120);
    m_colorsP = makeButton("colorsP", "COLORS", 120, 120);
    // A target never reaches into the sender's line: above it, it gives way upwards.
    const QRect firstLine = m_senderL->geometry();
    for (PictureButton *button : m_buttons) {
        QRect target = button->geometry();
        if (target.intersects(firstLine) && button->pictureRect().bottom() < firstLine.top()) {
            target.moveBottom(firstLine.top() - 1);
            button->setGeometry(target);
        }
    }
    connect(m_closeP, &PictureButton::released, this, &transparentF::closeDialog);
    connect(m_hideP, &PictureButton::released, this, &transparentF::hideDialog);
    connect(m_reportP, &PictureButton::released, this, [this] { showReport(true); });
    connect(m_optionsP, &PictureButton::released, this, &transparentF::showOptions);
    connect(m_animateP, &PictureButton::released, this, &transparentF::startCharacter);
    connect(m_taskP, &PictureButton::released, this, &transparentF::openAlarmEditor);
    connect(m_colorsP, &PictureButton::released, this, &transparentF::tintWithRandomColour);
    // The tasks and colours buttons stay hidden; their actions remain reachable.
    m_taskP->hide();
    m_colorsP->hide();
}

void transparentF::nameForReaders()
{
    // A screen reader presses the buttons as the pointer does.
    for (PictureButton *button : m_buttons)
        makePressable(button, [button] { emit button->released(); });
    setAccessibleRole(this, QAccessible::Notification);
    // The tool tips keep their playful texts; a reader is told what each does.
    const std::pair<PictureButton *, const char *> spoken[] = {
        {m_closeP, "Close"}, {m_hideP, "Hide, keep in the report"}, {m_reportP, "View report"},
        {m_optionsP, "Options"}, {m_animateP, "Animate"}, {m_taskP, "Set a reminder"},
        {m_colorsP, "Colours"}};
    for (const auto &[button, name] : spoken)
        button->setAccessibleName(QLatin1String(name));
    setAccessibleRole(m_slikaI, QAccessible::Graphic);
    m_slikaI->setAccessibleName(QStringLiteral("Sender's picture"));
    // The window's name and description say sender, subject and recipients: a reader that
    // also read these labels would say each twice.
    for (QLabel *label : {m_senderL, m_subjectL, m_recipientsL})
        leaveUnread(label);
}

void transparentF::buildBorderLines()
{
    const char *lineNames[4] = {"LinijaLevo", "LinijaDesno", "LinijaGore", "LinijaDole"};
    for (int i = 0; i < 4; ++i) {
        auto *line = new QWidget(this);
        line->setObjectName(QLatin1String(lineNames[i]));
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, kBorderColour);
        line->setPalette(palette);
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_lines[i] = line;
    }
}

} // namespace mailwick
