#pragma once

#include "FrameCycle.h"

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>

class QTimer;

namespace mailwick {

// One element of the picture array: positioned in twips, its frame's delay (ms) in its tag.
class FramePicture : public QLabel {
    Q_OBJECT
public:
    explicit FramePicture(QWidget *parent);
    void moveToTwips(int left, int top);
    int leftTwips() const { return m_left; }
    int topTwips() const { return m_top; }
    int widthTwips() const;
    int heightTwips() const;

    QString tag;

private:
    int m_left = 0;
    int m_top = 0;
};

// Plays an animated GIF beside a modern dialog: one picture per frame, later frames drawn
// over earlier ones at their offsets, each shown for its own delay.
class animationF : public QWidget {
    Q_OBJECT
public:
    explicit animationF(QWidget *parent = nullptr);

    // The GIF's path, stored by the dialog before it calls LoadAniGif.
    QString DatGIF;
    // Element 0 exists from the start; LoadAniGif adds one element per further frame.
    QList<FramePicture *> AnimatedGIF;

    // Cuts the file into frames and starts the animation. An empty path, a missing file or
    // a file without a single readable frame, or one the cutter refuses (too many frames,
    // frames too large), closes the window; returns false then.
    bool LoadAniGif(const QString &path);

    const FrameCycle &cycle() const { return m_cycle; }

    void setVisible(bool visible) override;

public slots:
    // The frame timer's tick; tests call it directly.
    void nextFrame();

private:
    void removeFrames();
    void showCycleState();
    void closeForGood();

    QTimer *m_AnimationTimer = nullptr;
    FrameCycle m_cycle;
    bool m_closed = false;
};

} // namespace mailwick
