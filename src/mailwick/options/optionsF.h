#pragma once

#include "windows/TwipsPlace.h"

#include "OptionsValues.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace mailwick {

// The options window: every notification setting, written at once on apply. Borderless and
// on top; it loads its settings when it is created.
class optionsF : public QWidget {
    Q_OBJECT
public:
    // The clock tells whether a quiet time runs, and starts one.
    explicit optionsF(QWidget *owner = nullptr, Clock clock = systemClock());

    // The values the controls show now.
    OptionsValues values() const;

    void apply();  // writes the settings, then closes; says so and stays when they cannot be written
    void cancel(); // closes without writing

    // Says whether the resident service runs, which watches the folders; looked at every few
    // seconds while the window is open.
    void refreshServiceNote();

    // Alt+arrow moves the window by 40 twips a press; kept in twips so that moves add up.
    void moveByTwips(int dx, int dy);
    int leftTwips() const { return m_place.left(); }
    int topTwips() const { return m_place.top(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    // The builders of build(), one for each group of controls.
    void buildCaption(QVBoxLayout *outer);
    void buildGeneral(QVBoxLayout *content);
    void buildWatchedFolders(QVBoxLayout *content);
    void connectWatchedFolders();
    void buildLooks(QVBoxLayout *content);
    void buildButtons(QVBoxLayout *content);
    void nameForReaders();
    void connectHandlers();
    void load();
    bool windowKey(QKeyEvent *event);
    void placeAtTwips(int left, int top);
    void saveFailed(const QString &what, const QString &why);

    // Handlers, run by the user's choices and by the load alike.
    void colorChosen(int row);
    void opacityMoved(int percent);
    void timeOutClicked(bool checked);
    void initialPositionChosen(int index);
    void autoSkinClicked(bool checked);
    void styleChosen(int index);
    void chooseWatchedFolder(bool mbox);
    void removeWatchedFolder();
    void startService();
    void showAccounts();
    // Why a chosen path was not added, in the service note's place; empty: the note again.
    void showRefusal(const QString &reason, const QString &path);
    QStringList watchedFolders() const;

    QLabel *barP = nullptr;
    QLabel *optionsL = nullptr;
    QGroupBox *FrameGeneralSettings = nullptr;
    QCheckBox *animacijaC = nullptr;
    QCheckBox *zvukC = nullptr;
    QCheckBox *sekundeC = nullptr;
    QCheckBox *hoverC = nullptr; // the pointer on a dialog stops its time-out
    QCheckBox *quietC = nullptr; // quiet while a window fills the screen
    QCheckBox *quietNowC = nullptr; // a quiet time until unchecked
    QCheckBox *screenC = nullptr; // dialogs on the pointer's screen
    QCheckBox *panelC = nullptr; // the resident service's status icon
    QLabel *badgeL = nullptr;
    QComboBox *badgeC = nullptr; // what its badge counts
    QCheckBox *sessionC = nullptr; // the resident service starts with the desktop session
    QLineEdit *sekundeT = nullptr;
    QLabel *sekundeL = nullptr;
    QLabel *ekstensijaL = nullptr;
    QLineEdit *ekstensijaT = nullptr;
    QGroupBox *FrameWatchFolders = nullptr; // mail folders the resident service watches
    QListWidget *WatchFoldersList = nullptr;
    QPushButton *addFolderD = nullptr;
    QPushButton *addMboxD = nullptr;
    QPushButton *removeFolderD = nullptr;
    QPushButton *accountsD = nullptr; // the "Accounts" dialog: mail accounts on IMAP servers
    QLabel *watchRefusedL = nullptr; // why the last chosen path was not added
    QLabel *watchServiceL = nullptr; // whether the service that watches runs
    QPushButton *startServiceD = nullptr;
    QCheckBox *watchSessionC = nullptr; // sessionC, offered beside the service's note
    QGroupBox *FrameModernDialog = nullptr;
    QLabel *styleL = nullptr;
    QComboBox *styleC = nullptr;
    QCheckBox *WindowBorderC = nullptr;
    QLabel *colorL = nullptr;
    QListWidget *ListColors = nullptr;
    QLabel *bojaP = nullptr;
    QLabel *InitialPositionL = nullptr;
    QComboBox *InitialPositionC = nullptr;
    QLabel *SubsequentPositionsL = nullptr;
    QComboBox *SubsequentPositionsC = nullptr;
    QLabel *opacityL = nullptr;
    QSlider *opacityS = nullptr;
    QCheckBox *AutoSkinCheck = nullptr;
    QComboBox *AutoSkinCombo = nullptr;
    QPushButton *applyD = nullptr;
    QPushButton *cancelD = nullptr;

    // Window state between load and apply.
    QStringList m_watchedAtLoad;
    QString m_colorText;
    int m_opacity = setting::OpacityLevel.fallback;
    long long m_soundLevel = 0;
    bool m_quietAtLoad = false; // apply acts on the quiet time only when the user changed it
    bool m_sessionAtLoad = false; // and on the autostart entry
    QTimer m_serviceCheck;
    static constexpr int kServiceCheckMs = 2000;
    Clock m_clock;

    TwipsPlace m_place{this};
};

// Shows the options window, a new one unless one is open already (that one comes to the
// front); with an owner the new window stays with that window.
optionsF *showOptions(QWidget *owner = nullptr);

} // namespace mailwick
