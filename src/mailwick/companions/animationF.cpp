/*
 * A frameless, top-most window that plays a GIF as a stack of labels. LoadAniGif has
 * cutAnimatedGif split the file, decodes each frame into its own FramePicture at the frame's
 * offset, and hands the delays to a FrameCycle. The single-shot timer calls nextFrame, which ticks
 * the cycle and shows elements below visibleCount. Every failure goes through closeForGood, which
 * also stops later setVisible(true) calls from showing the window again.
 */
#include "animationF.h"

#include "GifCutter.h"
#include "records/FileTests.h"
#include "windows/Twips.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

namespace mailwick {

namespace {

// Far larger than any animation meant for a notification; a bigger file is not read at all.
constexpr qint64 kLargestGif = 32 * 1024 * 1024;

// Decodes the first image from the bytes in memory. A frame that cannot be read gives a null
// pixmap, which LoadAniGif skips.
QPixmap decodeFrame(const QByteArray &gif)
{
    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return QPixmap::fromImage(reader.read());
}

} // namespace

FramePicture::FramePicture(QWidget *parent)
    : QLabel(parent)
{
    // Clicks pass through the pictures to the window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FramePicture::moveToTwips(int left, int top)
{
    m_left = left;
    m_top = top;
    // The twip values are stored as given; only the widget's own position is set in pixels. Later
    // frames are placed from these stored twips.
    move(twipsToPixels(left), twipsToPixels(top));
}

int FramePicture::widthTwips() const
{
    return pixelsToTwips(width());
}

int FramePicture::heightTwips() const
{
    return pixelsToTwips(height());
}

animationF::animationF(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("animationF"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto *first = new FramePicture(this);
    first->setObjectName(QStringLiteral("AnimatedGIF"));
    AnimatedGIF.append(first);
    first->show();

    m_AnimationTimer = new QTimer(this);
    m_AnimationTimer->setObjectName(QStringLiteral("AnimationTimer"));
    m_AnimationTimer->setSingleShot(true);
    connect(m_AnimationTimer, &QTimer::timeout, this, &animationF::nextFrame);
    // This runs before any GIF is loaded. If it fires first, the cycle is not running, so tick()
    // does nothing and showCycleState stops the timer.
    m_AnimationTimer->start(1000);
}

void animationF::setVisible(bool visible)
{
    // A window that closed itself while loading stays closed when its dialog shows it.
    if (visible && m_closed)
        return;
    QWidget::setVisible(visible);
}

// The timer is stopped first so that no pending tick restarts it. m_closed makes setVisible(true)
// a no-op from here on.
void animationF::closeForGood()
{
    m_AnimationTimer->stop();
    m_closed = true;
    close();
}

// Element 0 belongs to the window from construction, so it is only emptied; the other elements are
// deleted.
void animationF::removeFrames()
{
    while (AnimatedGIF.size() > 1)
        delete AnimatedGIF.takeLast();
    AnimatedGIF.first()->clear();
    AnimatedGIF.first()->tag.clear();
}

bool animationF::LoadAniGif(const QString &path)
{
    if (path.isEmpty() || !fileExists(path)) {
        closeForGood();
        return false;
    }
    m_AnimationTimer->stop();
    removeFrames();

    QFile file(fileSystemPath(path));
    QByteArray bytes;
    // The size is checked before reading. A file that is too large or will not open leaves bytes
    // empty, which yields no frames, so the window closes below.
    if (file.size() <= kLargestGif && file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    const CutGif cut = cutAnimatedGif(bytes);
    // Frees the file's bytes before the frames are decoded.
    bytes.clear();
    if (cut.refused) {
        closeForGood();
        return false;
    }

    FramePicture *first = AnimatedGIF.first();
    QList<int> delays;
    for (const GifFrame &frame : cut.frames) {
        const QPixmap picture = decodeFrame(frame.gif);
        if (picture.isNull())
            continue; // a damaged frame is left out; the others still play
        // delays is empty until a frame has been placed. The first frame that decodes takes
        // element 0, even when earlier frames were damaged.
        FramePicture *element = first;
        if (!delays.isEmpty()) {
            element = new FramePicture(this);
            element->setObjectName(QStringLiteral("AnimatedGIF"));
            // Each later frame is raised so it draws over the earlier ones.
            element->raise();
            // The offset is taken from element 0's stored twips; element 0 itself is never moved
            // to its frame's offset.
            element->moveToTwips(first->leftTwips() + pixelsToTwips(frame.xOffset),
                                 first->topTwips() + pixelsToTwips(frame.yOffset));
            AnimatedGIF.append(element);
        }
        element->tag = QString::number(frame.delayMs);
        element->setPixmap(picture);
        element->resize(picture.size());
        // Elements and delays are both appended only for decoded frames, so index k of each
        // belongs to the same frame.
        delays.append(frame.delayMs);
    }
    if (delays.isEmpty()) {
        closeForGood();
        return false;
    }
    m_cycle.start(delays, cut.repeatCount);
    showCycleState();
    return true;
}

void animationF::nextFrame()
{
    m_cycle.tick();
    showCycleState();
}

void animationF::showCycleState()
{
    // The loop starts at 1, so element 0 always stays shown.
    for (int k = 1; k < AnimatedGIF.size(); ++k)
        AnimatedGIF.at(k)->setVisible(k < m_cycle.visibleCount());
    if (m_cycle.running())
        m_AnimationTimer->start(m_cycle.interval());
    else
        m_AnimationTimer->stop();
}

} // namespace mailwick
