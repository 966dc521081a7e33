/*
 * Plays a queue of character requests over time, turning each into changes to one shared pose.
 * Callers enqueue requests and then call advance with the elapsed milliseconds. Advance starts the
 * current request with begin, tweens it through show for a fraction from 0 to 1, and settles it
 * with finish before moving on. Each request therefore starts from wherever the previous one left
 * the pose. hideNow jumps ahead to a Hide, and finishing a Hide calls onHidden and ends that
 * advance.
 */
#include "CharacterPlayer.h"

#include <QLineF>

#include <cmath>

namespace mailwick::agent {

namespace {

using Kind = CharacterRequest::Kind;

// Fixed lengths in milliseconds; MoveTo and Speak work theirs out in durationOf.
constexpr int kShowMs = 600;
constexpr int kHideMs = 700;
constexpr int kGestureMs = 1600;
constexpr int kWaveMs = 1800;
constexpr int kEmptySpeechMs = 300;
// How far from its place the character appears before it glides there.
constexpr int kApproach = 160;

// Smoothstep, so moves start and stop gently: t=0.25 gives 0.15625, and t=0.5 gives 0.5.
qreal easeInOut(qreal t)
{
    return t * t * (3 - 2 * t);
}

} // namespace

// Only trailing line breaks go, so "Hi\r\n" becomes "Hi" while inner breaks and trailing spaces
// stay; timing and display both use it so they agree.
QString balloonText(const QString &words)
{
    QString text = words;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

void CharacterPlayer::enqueue(const QList<CharacterRequest> &requests)
{
    // The current index is not reset, so new requests run after any still pending.
    m_queue.append(requests);
}

int CharacterPlayer::durationOf(const CharacterRequest &request) const
{
    switch (request.kind) {
    case Kind::Show:
        return kShowMs;
    case Kind::Hide:
        return kHideMs;
    case Kind::MoveTo: {
        // A hidden character takes no time to move; finish then simply places it at the target.
        if (!m_pose.visible)
            return 0;
        const qreal distance = QLineF(m_pose.topLeft, request.point).length();
        // 100 px gives 400, raised to 600 ms; 300 px gives 1200 ms; 600 px gives 2400, capped at
        // 2000 ms.
        return distance < 1 ? 0 : qBound(600, int(distance * 4), 2000); // 250 pixels a second
    }
    case Kind::GestureAt:
        return kGestureMs;
    case Kind::Play:
        return kWaveMs;
    case Kind::Speak: {
        // Long enough to read: a second and a half, and a little more for each character.
        const QString text = balloonText(request.text);
        if (text.trimmed().isEmpty())
            return kEmptySpeechMs;
        // 10 characters give 2100 ms; 5 give 1800, raised to 2000; 100 give 7500, capped at 7000.
        return qBound(2000, 1500 + 60 * int(text.size()), 7000);
    }
    }
    return 0;
}

void CharacterPlayer::advance(int milliseconds)
{
    int left = qMax(0, milliseconds);
    while (m_current < m_queue.size()) {
        if (!m_begun)
            begin();
        // A zero-length request is never larger than left, so it finishes at once even on
        // advance(0), and show never divides by zero.
        const int remaining = m_duration - m_elapsed;
        if (remaining > left) {
            m_elapsed += left;
            show(qreal(m_elapsed) / m_duration);
            return;
        }
        // Leftover time carries on, so one large step can play several requests.
        left -= remaining;
        const bool hides = m_queue.at(m_current).kind == Kind::Hide;
        finish();
        ++m_current;
        m_begun = false;
        if (hides && onHidden) {
            const auto hidden = onHidden; // the call may drop the owner's hold on this player
            hidden();
            return;
        }
    }
}

void CharacterPlayer::hideNow()
{
    // Nothing to do once the queue is played out or a Hide is already running.
    if (finished() || (m_begun && m_queue.at(m_current).kind == Kind::Hide))
        return;
    int hide = m_current;
    // Requests before the first pending Hide are skipped, and those after it stay queued.
    while (hide < m_queue.size() && m_queue.at(hide).kind != Kind::Hide)
        ++hide;
    if (hide == m_queue.size())
        m_queue.append({Kind::Hide, {}, {}});
    m_current = hide;
    // The Hide restarts through begin, so its fade starts from the current opacity.
    m_begun = false;
    // Skipped requests never reach finish, so their gesture and balloon are cleared here.
    m_pose.gesture = CharacterPose::Gesture::None;
    m_pose.balloon.clear();
}

QPoint CharacterPlayer::appearPoint() const
{
    QPoint target = m_pose.topLeft;
    int shift = 0;
    // Only the first pending MoveTo counts; without one, the character appears where it stands.
    for (int i = m_current; i < m_queue.size(); ++i) {
        const CharacterRequest &r = m_queue.at(i);
        if (r.kind == Kind::MoveTo) {
            target = r.point;
            // Appear on the far side from the dialog it is going to point at, or nearer the
            // middle of the screen when it only waves.
            shift = target.x() + m_size.width() / 2 < m_screen.center().x() ? kApproach : -kApproach;
            for (int j = i + 1; j < m_queue.size(); ++j) {
                if (m_queue.at(j).kind == Kind::GestureAt) {
                    shift = m_queue.at(j).point.x() < target.x() + m_size.width() / 2 ? kApproach
                                                                                        : -kApproach;
                    break;
                }
                // A later move ends the search, so only a gesture made from this target decides
                // the side.
                if (m_queue.at(j).kind == Kind::MoveTo)
                    break;
            }
            break;
        }
    }
    QPoint start(target.x() + shift, target.y());
    if (m_screen.isValid()) {
        // Keeps the whole character on screen, and qMax keeps the upper bound from falling below
        // the edge when the character is larger than the screen. On a 0–1919 screen with a 100 px
        // character and a target x of 1800, the centre lies right of the middle, so it appears at
        // 1640.
        start.setX(qBound(m_screen.left(), start.x(), qMax(m_screen.left(), m_screen.right() + 1 - m_size.width())));
        start.setY(qBound(m_screen.top(), start.y(), qMax(m_screen.top(), m_screen.bottom() + 1 - m_size.height())));
    }
    return start;
}

void CharacterPlayer::begin()
{
    const CharacterRequest &r = m_queue.at(m_current);
    // Only the first appearance uses appearPoint; after that the character reappears where it was.
    if (r.kind == Kind::Show && !m_placed) {
        m_pose.topLeft = appearPoint();
        m_placed = true;
    }
    m_from = m_pose.topLeft;
    m_fromOpacity = m_pose.opacity;
    m_duration = durationOf(r);
    m_elapsed = 0;
    m_begun = true;
    // Applies the opening state at once, for example making the character visible or putting up
    // the balloon.
    show(0);
}

void CharacterPlayer::show(qreal t)
{
    const CharacterRequest &r = m_queue.at(m_current);
    switch (r.kind) {
    case Kind::Show:
        m_pose.visible = true;
        m_pose.opacity = qMax(m_fromOpacity, t); // already shown: stays shown
        break;
    case Kind::MoveTo: {
        const qreal e = easeInOut(t);
        m_pose.topLeft = QPoint(qRound(m_from.x() + (r.point.x() - m_from.x()) * e),
                                qRound(m_from.y() + (r.point.y() - m_from.y()) * e));
        m_placed = true;
        break;
    }
    case Kind::GestureAt:
        // The side is taken from the character's current centre.
        m_pose.gesture = r.point.x() < m_pose.topLeft.x() + m_size.width() / 2
                             ? CharacterPose::Gesture::PointLeft
                             : CharacterPose::Gesture::PointRight;
        m_pose.phase = t;
        break;
    case Kind::Play:
        m_pose.gesture = CharacterPose::Gesture::Wave;
        m_pose.phase = t;
        break;
    case Kind::Speak:
        m_pose.balloon = balloonText(r.text);
        break;
    case Kind::Hide:
        // Fades linearly from the opacity held when the Hide began.
        m_pose.opacity = m_fromOpacity * (1 - t);
        break;
    }
}

void CharacterPlayer::finish()
{
    const CharacterRequest &r = m_queue.at(m_current);
    // Sets exact end values whatever the last tween left, and clears gestures and balloons so they
    // last only for their own request.
    switch (r.kind) {
    case Kind::Show:
        m_pose.visible = true;
        m_pose.opacity = 1;
        break;
    case Kind::MoveTo:
        m_pose.topLeft = r.point;
        m_placed = true;
        break;
    case Kind::GestureAt:
    case Kind::Play:
        m_pose.gesture = CharacterPose::Gesture::None;
        m_pose.phase = 0;
        break;
    case Kind::Speak:
        m_pose.balloon.clear();
        break;
    case Kind::Hide:
        // m_placed stays true, so a later Show brings the character back where it hid.
        m_pose.visible = false;
        m_pose.opacity = 0;
        m_pose.gesture = CharacterPose::Gesture::None;
        m_pose.balloon.clear();
        break;
    }
}

} // namespace mailwick::agent
