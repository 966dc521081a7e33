#pragma once

#include "AlarmEditing.h"
#include "records/Clock.h"

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace mailwick {

// The entry of the alarm editor: digits, ":" and Backspace only, its whole text selected when
// it takes the focus.
class AlarmEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit AlarmEntry(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

// The alarm editor: sets a reminder on one kept message by writing the alarm fields into the
// message file's header block.
class scheduleF : public QWidget {
    Q_OBJECT
public:
    // The editor reads and writes the message file at this path; it loads when first shown.
    explicit scheduleF(const QString &messagePath, QWidget *parent = nullptr);

    QString messagePath() const { return m_messagePath; }
    // Called with the message path each time an editor has written an alarm.
    static void setAlarmWrittenHandler(std::function<void(const QString &path)> handler);
    qint16 mode() const { return m_mode; }

    void setClock(Clock clock);
    // The clock timer's work: show the current time.
    void tick();

    void setVisible(bool visible) override;

    // The button actions.
    void cycleMode();
    void set();
    void discard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    bool handleKey(QKeyEvent *event);
    void showMode(const QString &timeText, const QString &intervalText);
    void inform(int icon, const QString &text);

    QString m_messagePath;
    Clock m_clock;
    qint16 m_mode = AlarmNone;
    bool m_loaded = false;

    QLabel *m_barP = nullptr;
    QLabel *m_captionL = nullptr;
    QLabel *m_vremeL = nullptr;
    QLabel *m_modeL = nullptr;
    AlarmEntry *m_alarmT = nullptr;
    QLabel *m_am_pmL = nullptr;
    QLabel *m_setL = nullptr;
    QLabel *m_slikaP = nullptr;
    QPushButton *m_modeD = nullptr;
    QPushButton *m_setD = nullptr;
    QPushButton *m_discardD = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace mailwick
