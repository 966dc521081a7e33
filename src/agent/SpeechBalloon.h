#pragma once

#include <QWidget>

namespace mailwick::agent {

// The character's speech balloon: a rounded box of words with a tail towards the character,
// in a frameless window of its own above (or, near the top of the screen, below) it.
class SpeechBalloon : public QWidget {
    Q_OBJECT
public:
    SpeechBalloon();

    // Shows the words beside the character's rectangle (screen pixels), kept on the screen.
    void say(const QString &words, const QRect &character, const QRect &screen);
    QString words() const { return m_words; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPainterPath outline() const;

    QString m_words;
    QRect m_box;        // the box, in the window's own coordinates
    bool m_tailDown = true;
    int m_tailX = 0;
};

} // namespace mailwick::agent
