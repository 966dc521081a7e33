#pragma once

#include "ModernFade.h"
#include "ModernOpening.h"
#include "ModernView.h"
#include "PictureButton.h"
#include "companions/CharacterPlacement.h"
#include "records/CloseReason.h"
#include "windows/TwipsPlace.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScreen;
class QTimer;

namespace mailwick {

class animationF;
class CaptionDrag;

// The skinned notification window for one message with a message file. It shows what it is
// given (ModernView) and says why it went (finished); reading the message, the skins and the
// settings, and what becomes of the message file, are the opener's.
class transparentF : public QWidget {
    Q_OBJECT
public:
    explicit transparentF(QWidget *parent = nullptr);
    ~transparentF() override;

    // Fills the window in before it is placed and shown.
    void present(ModernView view);
    const ModernView &view() const { return m_view; }
    // The message file was taken over into the messages folder: the dialog shows that one.
    void messageMoved(const QString &path);
    // Hide asks this whether the message is kept for the report; false keeps the dialog up
    // with a word of where the file still is.
    void setKeeper(std::function<bool()> keep) { m_keep = std::move(keep); }

    // Closes the dialog for that reason; a close without one is the user's own.
    void finish(CloseReason reason);

    // The companions, once the dialog stands on the screen: an animated picture that follows
    // it, or the character announcing the message.
    void attachAnimation(animationF *window);
    void startCharacter();
    void alignAnimationWindow();
    animationF *animation() const;
    CompanionSide companionSide() const { return m_companionSide; }

    // The position in twips, kept so that 40-twip moves add up exactly.
    int leftTwips() const { return m_place.left(); }
    int topTwips() const { return m_place.top(); }
    void moveToTwips(int left, int top);
    // The work area of the screen it opens on, in twips.
    QRect screenTwips() const;

    const ModernFade &fade() const { return m_view.fade; }
    // The tinted desktop copy drawn as the background, when the colours button made one.
    const QImage &tint() const { return m_tint; }

    void setVisible(bool visible) override;

signals:
    // As it closes, once.
    void finished(CloseReason reason);

public slots:
    // The fade timer's tick (50 ms) and the time-out timer's tick (1 s); tests call them.
    void fadeTick();
    void secondTick();

    // The button actions.
    void closeDialog();
    // The subject link: the message in the desktop's program, or a box that says none opens it.
    void openMessage();
    void hideDialog();
    void showReport(bool restore);
    void showOptions();
    void openAlarmEditor();
    void tintWithRandomColour();
    // Mark as Read, where the view offers it: closes the dialog keeping the message, or says
    // in a box why it could not.
    void markRead();

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLabels();
    void buildButtons();
    void nameForReaders();
    void buildBorderLines();
    // Filling in, step by step (transparentFView.cpp).
    void showFields();
    void showBorderLines();
    void applyStyle();
    void showFace();
    void layoutLabels(const LabelColumn &column);
    void showToolTips();
    void tellNotKept();
    void setButtonsNormal();
    bool handleKey(QKeyEvent *event);

    QLabel *m_senderL = nullptr;
    QLabel *m_subjectL = nullptr;
    QLabel *m_recipientsL = nullptr;
    QLabel *m_slikaI = nullptr;
    QList<PictureButton *> m_buttons;
    PictureButton *m_closeP = nullptr;
    PictureButton *m_hideP = nullptr;
    PictureButton *m_reportP = nullptr;
    PictureButton *m_optionsP = nullptr;
    PictureButton *m_animateP = nullptr;
    PictureButton *m_taskP = nullptr;
    PictureButton *m_colorsP = nullptr;
    QWidget *m_lines[4] = {};
    QTimer *m_fadeTimer = nullptr;
    QTimer *m_timeOutTimer = nullptr;

    ModernView m_view;
    std::function<bool()> m_keep;
    CloseReason m_reason = CloseReason::UserClose;
    QColor m_background;
    QImage m_tint;
    bool m_presented = false;
    bool m_shown = false;
    bool m_closed = false;
    bool m_urlCursor = false;
    bool m_subjectCut = false; // the subject is wider than its line
    // The side the companions take: beside the dialog towards the middle of the screen.
    CompanionSide m_companionSide = CompanionSide::None;
    QPointer<animationF> m_animation;
    TwipsPlace m_place{this};

    // Dragging: where the press was, on the screen, and where the window was then.
    CaptionDrag *m_drag = nullptr;
    QPoint m_dragStartPos; // twips
};

} // namespace mailwick
