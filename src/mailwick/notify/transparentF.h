#pragma once

#include "ModernFade.h"
#include "ModernOpening.h"
#include "PictureButton.h"
#include "SkinLookup.h"
#include "sound/SoundChoice.h"
#include "records/Clock.h"
#include "records/FileIdentity.h"
#include "windows/TwipsPlace.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QScreen;
class QTimer;

namespace mailwick {

class animationF;
class CaptionDrag;

// The skinned notification window for one message with a message file.
class transparentF : public QWidget {
    Q_OBJECT
public:
    explicit transparentF(QWidget *parent = nullptr);
    ~transparentF() override;

    // Set by the request object before the window is shown.
    QString od;
    QString za;
    QString predmet;
    QString datum;
    QString DatPoruka;
    QString CustomSkin;
    QString SadrzajPoruke; // kept, not shown
    // Sender, subject and recipients whole, as the request had them before its 40-character
    // cut (empty: the field above, or the file's header line when that is empty too). The
    // tool tips and screen readers give them; at opening they become the texts as shown whole.
    QString wholeOd;
    QString wholePredmet;
    QString wholeZa;
    bool bTrayPlugin = false;
    // The count of open notification windows when the request was made: 1 marks the first.
    int openWindowCount = 1;
    // "Now" for the arrival time.
    Clock clock = systemClock();

    // The dialog's own state.
    QString faceText;
    QString facePicturePath;
    QString autoSkinName;
    qint16 autoSkinCriterion = -1;
    bool keepMessage = false;
    // The message file this dialog shows, as it was when the dialog took it: closing deletes
    // that file only, never another that has taken its name since.
    std::optional<FileIdentity> messageIdentity;
    qint16 windowStyle = 1;
    qint16 initialPosition = 0;
    qint16 soundNotification = 0;
    SoundChoice soundPlayed; // what the opening played
    qint16 playAnimation = 0;
    qint16 companionSide = 0;
    bool animationShown = false;
    QPointer<animationF> animationWindow;
    QString characterPath;

    void setVisible(bool visible) override;

    // The character beside the dialog, announcing the message.
    void StartCharacter();
    // The animated picture follows the dialog.
    void AlignAnimationWindow();

    // The position in twips, kept so that 40-twip moves add up exactly.
    int leftTwips() const { return m_place.left(); }
    int topTwips() const { return m_place.top(); }
    void moveToTwips(int left, int top);

    const ModernFade &fade() const { return m_fade; }
    // The tinted desktop copy drawn as the background, when the colours button made one.
    const QImage &tint() const { return m_tint; }

public slots:
    // The fade timer's tick (50 ms) and the time-out timer's tick (1 s); tests call them.
    void Timer_Timer();
    void TimerAplikacija_Timer();

    // The button actions.
    void closeDialog();
    // The subject link: the message in the desktop's program, or a box that says none opens it.
    void openMessage();
    void hideDialog();
    void showReport(bool restore);
    void showOptions();
    void openAlarmEditor();
    void tintWithRandomColour();

protected:
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The opening, step by step (transparentFOpening.cpp).
    void openingSequence();
    void identifyWindow();
    void readFadeAndTimeOut();
    void readFieldsFromFile();
    SkinNames chooseSkin();
    void playArrivalSound(const SkinNames &names);
    void showFields();
    void drawBorderLines();
    void applyStyle();
    void applySkinPictures(const SkinNames &names);
    void showFace();
    void placeOnScreen();
    void openingAfterShow();
    // Moves the message file into the messages folder and notes the identity of the file the
    // dialog then holds; whether it lies there now.
    bool takeOverMessage();
    void layoutLabels(const LabelColumn &column);
    void setButtonsNormal();
    bool handleKey(QKeyEvent *event);
    QRect screenTwips() const;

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
    QTimer *m_Timer = nullptr;
    QTimer *m_TimerAplikacija = nullptr;

    ModernFade m_fade{255, 0};
    QColor m_background;
    QPixmap m_backgroundPicture;
    QImage m_tint;
    bool m_loaded = false;
    bool m_closed = false;
    bool m_urlCursor = false;
    bool m_pauseOnHover = true;
    QPointer<QScreen> m_screen; // the screen it opened on
    bool m_subjectCut = false; // the subject is wider than its line
    TwipsPlace m_place{this};

    // Dragging: where the press was, on the screen, and where the window was then.
    CaptionDrag *m_drag = nullptr;
    QPoint m_dragStartPos; // twips
};

} // namespace mailwick
