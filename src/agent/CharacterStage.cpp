/*
 * Shows the player's poses in a frameless, top-most window masked to the character's outline.
 * play() queues the requests and starts a 30 ms timer. Each tick passes the real elapsed time to
 * the player through advance(). showPose() then renders the pose with a margin for the pointer and
 * the sway, dithers it by opacity, sizes and masks the window, and places or hides the speech
 * balloon. Frame changes of an animated picture also redraw the pose. A left click asks the player
 * to hide and restarts the timer if it had stopped.
 */
#include "CharacterStage.h"

#include "SpeechBalloon.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace mailwick::agent {

namespace {

// Room around the character for its pointer and its swaying.
constexpr int kMargin = 48;
// A larger picture is shown scaled down to this.
constexpr int kLargestSide = 200;
// The interval of the play timer, about 33 frames a second.
constexpr int kFrameMs = 30;

using Gesture = CharacterPose::Gesture;

// Example: 400x300 becomes 200x150, and 100x50 stays as it is. expandedTo keeps both sides at
// least 1.
QSize shownSize(QSize size)
{
    if (size.width() > kLargestSide || size.height() > kLargestSide)
        size.scale(kLargestSide, kLargestSide, Qt::KeepAspectRatio);
    return size.expandedTo(QSize(1, 1));
}

// Ordered dither: a pixel stays while the opacity is above its threshold, so the character
// dissolves in and out on any X server, with or without a compositor.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// How far into a gesture the character leans: in quickly, held, back at the end.
qreal lean(qreal phase)
{
    // Example: phase 0.1 gives 0.5, 0.5 gives 1 (after clamping 2.5), and 0.95 gives 0.25.
    return qBound<qreal>(0, qMin(phase / 0.2, (1 - phase) / 0.2), 1);
}

void drawPointer(QPainter &p, const QRect &character, bool towardsLeft, qreal phase)
{
    // The reach swings 10 ± 8 pixels three times over the gesture, scaled by lean() so it is still
    // at both ends.
    const qreal reach = 10 + 8 * std::sin(phase * 6 * M_PI) * lean(phase);
    const int y = character.top() + character.height() / 3;
    const qreal base = towardsLeft ? character.left() + 6 : character.right() - 6;
    const qreal dir = towardsLeft ? -1 : 1;
    // With a reach of 10 the tip lies 32 pixels out from the base. The head is 14 long and 26
    // tall; the shaft is 10 tall.
    const qreal tip = base + dir * (kMargin - 8 + reach - 18);
    QPainterPath arrow;
    arrow.moveTo(base, y - 5);
    arrow.lineTo(tip - dir * 14, y - 5);
    arrow.lineTo(tip - dir * 14, y - 13);
    arrow.lineTo(tip, y);
    arrow.lineTo(tip - dir * 14, y + 13);
    arrow.lineTo(tip - dir * 14, y + 5);
    arrow.lineTo(base, y + 5);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(60, 40, 0), 2));
    p.setBrush(QColor(255, 200, 30));
    p.drawPath(arrow);
}

} // namespace

CharacterStage::CharacterStage()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("Agent"));
    setWindowTitle(QStringLiteral("Mailwick character"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The character plays on after its dialog has closed; when it goes as the program's last
    // window, the program may end (a tool window would not count otherwise).
    setAttribute(Qt::WA_QuitOnClose, true);
    setCursor(Qt::PointingHandCursor);

    m_timer = new QTimer(this);
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, &CharacterStage::tick);

    // The player calls this once a hide request has played, so the stage's signal reports it.
    m_player.onHidden = [this] { emit hidden(); };
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_player.setScreen(screen->availableGeometry());
}

CharacterStage::~CharacterStage()
{
    // The balloon is a top-level window with no parent, so the stage deletes it itself. The
    // QPointer is null if the balloon is already gone.
    delete m_balloon;
}

bool CharacterStage::loadCharacter(const QString &path)
{
    if (path.isEmpty())
        return false;
    QImageReader reader(path);
    // The format comes from the file's bytes, not its extension.
    reader.setDecideFormatFromContent(true);
    const QImage first = reader.read();
    if (first.isNull())
        return false;
    m_still = first;
    m_size = shownSize(first.size());
    // A QMovie is tried only when the format can animate and reports a frame count other than
    // exactly one.
    if (reader.supportsAnimation() && reader.imageCount() != 1) {
        m_movie = new QMovie(path, QByteArray(), this);
        if (m_movie->isValid()) {
            // Each new frame is kept in m_frame and redrawn only while the stage is visible.
            connect(m_movie, &QMovie::frameChanged, this, [this] {
                m_frame = m_movie->currentImage();
                if (isVisible())
                    showPose();
            });
        } else {
            // An invalid movie leaves the first frame in m_still as the picture.
            delete m_movie;
            m_movie = nullptr;
        }
    }
    // The player works with the shown (scaled) size, so its positions match the drawn picture.
    m_player.setCharacterSize(m_size);
    return true;
}

void CharacterStage::play(const QList<CharacterRequest> &requests)
{
    m_player.enqueue(requests);
    if (m_movie)
        m_movie->start();
    m_clock.start();
    m_timer->start();
}

void CharacterStage::tick()
{
    // restart() gives the time since the last tick. The cap of 1000 means a long stall skips at
    // most one second of play.
    const int elapsed = int(qMin<qint64>(m_clock.restart(), 1000));
    advance(elapsed);
}

void CharacterStage::advance(int milliseconds)
{
    // advance() can emit hidden() through onHidden. If a receiver deletes the stage, alive becomes
    // null and no member is touched afterwards.
    QPointer<CharacterStage> alive(this);
    m_player.advance(milliseconds);
    if (!alive)
        return;
    // Once the queue has played, the timer and movie stop. play() or a click starts them again.
    if (m_player.finished()) {
        m_timer->stop();
        if (m_movie)
            m_movie->stop();
    }
    showPose();
}

QImage CharacterStage::characterPicture() const
{
    // m_frame stays null until the movie's first frameChanged, so the still is used until then.
    const QImage &source = m_movie && !m_frame.isNull() ? m_frame : m_still;
    if (source.size() == m_size)
        return source;
    // Ignoring the aspect ratio is harmless because m_size already keeps it.
    return source.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage CharacterStage::renderPose() const
{
    const CharacterPose &pose = m_player.pose();
    // Example: a 200x150 character gives a 296x246 image, with the character drawn at (48, 48).
    const QSize whole = m_size + QSize(2 * kMargin, 2 * kMargin);
    QImage image(whole, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRect character(QPoint(kMargin, kMargin), m_size);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        // The picture rotates about its bottom centre, so it sways from the feet. Pointing leans
        // up to 10 degrees; a wave swings ±14 degrees three times.
        const QPointF feet(character.center().x(), character.bottom());
        qreal angle = 0;
        if (pose.gesture == Gesture::PointLeft)
            angle = -10 * lean(pose.phase);
        else if (pose.gesture == Gesture::PointRight)
            angle = 10 * lean(pose.phase);
        else if (pose.gesture == Gesture::Wave)
            angle = 14 * std::sin(pose.phase * 6 * M_PI) * lean(pose.phase);
        p.translate(feet);
        p.rotate(angle);
        p.translate(-feet);
        p.drawImage(character, characterPicture());
        if (pose.gesture == Gesture::PointLeft || pose.gesture == Gesture::PointRight) {
            // The pointer is drawn without the rotation, so it stays level.
            p.resetTransform();
            drawPointer(p, character, pose.gesture == Gesture::PointLeft, pose.phase);
        }
    }
    // Half-transparent edges become solid or go; the rest dissolves with the opacity.
    const int keep = qRound(pose.opacity * 16);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha < 128 || kBayer[y & 3][x & 3] >= keep) {
                line[x] = 0;
            } else if (alpha < 255) {
                const int a = alpha;
                // Dividing the premultiplied colour by alpha restores it at full alpha. Example:
                // alpha 200 with red 100 becomes red 127.
                line[x] = qRgb(qRed(line[x]) * 255 / a, qGreen(line[x]) * 255 / a, qBlue(line[x]) * 255 / a);
            }
        }
    }
    return image;
}

void CharacterStage::showPose()
{
    const CharacterPose &pose = m_player.pose();
    QImage image;
    if (pose.visible && pose.opacity > 0)
        image = renderPose();
    const QImage shape = image.isNull() ? QImage() : image.createAlphaMask();
    // An empty mask would show the whole window, so a character with nothing left to show
    // hides its window instead.
    if (image.isNull() || QRegion(QBitmap::fromImage(shape)).isEmpty()) {
        hide();
    } else {
        // The window starts a margin up and left of pose.topLeft, so the character's own corner
        // lands there.
        setGeometry(QRect(pose.topLeft - QPoint(kMargin, kMargin), image.size()));
        setMask(QBitmap::fromImage(shape));
        m_rendered = image;
        update();
        if (!isVisible())
            show();
    }

    if (!pose.balloon.isEmpty() && isVisible()) {
        if (!m_balloon)
            m_balloon = new SpeechBalloon;
        const QRect character(pose.topLeft, m_size);
        QRect screen;
        // The balloon stays on the screen under the character's centre, or on the primary screen
        // if no screen is there.
        if (const QScreen *s = QGuiApplication::screenAt(character.center()))
            screen = s->availableGeometry();
        else if (const QScreen *s = QGuiApplication::primaryScreen())
            screen = s->availableGeometry();
        // The balloon is laid out again only when its words, visibility or anchor change, not on
        // every 30 ms tick.
        if (m_balloon->words() != pose.balloon || !m_balloon->isVisible()
            || m_balloonAnchor != character.topLeft()) {
            m_balloonAnchor = character.topLeft();
            m_balloon->say(pose.balloon, character, screen);
        }
    } else if (m_balloon && m_balloon->isVisible()) {
        m_balloon->hide();
    }
}

void CharacterStage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The mask set in showPose() shapes the window; this only copies the last rendered image.
    p.drawImage(0, 0, m_rendered);
}

void CharacterStage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // After the queue has finished the timer is stopped, so it is started again with a fresh
        // clock. Otherwise the fade would not play, and the idle time would count as played.
        m_player.hideNow();
        if (!m_timer->isActive()) {
            m_clock.start();
            m_timer->start();
        }
    }
}

} // namespace mailwick::agent
