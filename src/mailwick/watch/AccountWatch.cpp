#include "AccountWatchFolder.h"
#include "WatchSummary.h"
#include "accounts/AccountSettings.h"

#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace mailwick {

Q_LOGGING_CATEGORY(accountLog, "mailwick.accounts", QtWarningMsg)

namespace {

bool sameAccount(const Account &a, const Account &b)
{
    return a.id == b.id && a.name == b.name && a.host == b.host && a.port == b.port && a.security == b.security
           && a.user == b.user && a.folders == b.folders && a.idleConnections == b.idleConnections
           && a.pollMinutes == b.pollMinutes && a.secretSource == b.secretSource && a.passwordCommand == b.passwordCommand
           && a.acceptedCertificate == b.acceptedCertificate;
}

} // namespace

AccountWatch::AccountWatch(QObject *parent) : QObject(parent), m_fetchSecret(fetchSecret)
{
    m_clock.start();
    m_now = [this] { return m_clock.elapsed(); };
}

AccountWatch::~AccountWatch()
{
    stop();
}

void AccountWatch::setTimeouts(int seconds, int idleRenewSeconds)
{
    m_timeoutSeconds = seconds;
    m_idleRenewSeconds = idleRenewSeconds;
}

void AccountWatch::start()
{
    for (const Account &account : readAccounts())
        startAccount(account);
}

void AccountWatch::stop()
{
    for (const auto &running : m_accounts) {
        ++running->generation;
        for (const auto &worker : running->workers)
            worker->requestStop();
    }
    for (const auto &running : m_accounts)
        endWorkers(*running);
    m_accounts.clear();
}

void AccountWatch::settingsChanged()
{
    const QList<Account> accounts = readAccounts();
    QStringList ids;
    for (const Account &account : accounts) {
        ids.append(account.id);
        auto found = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const auto &r) { return r->account.id == account.id; });
        if (found != m_accounts.end() && sameAccount((*found)->account, account) && !(*found)->waiting)
            continue;
        startAccount(account);
    }
    for (const QString &id : accountIds()) {
        if (!ids.contains(id))
            stopAccount(id);
    }
}

void AccountWatch::stopAccount(const QString &accountId)
{
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const auto &r) { return r->account.id == accountId; });
    if (found == m_accounts.end())
        return;
    endWorkers(**found);
    m_accounts.erase(found);
    emit unreadChanged(accountId, -1);
}

void AccountWatch::endWorkers(Running &running)
{
    for (auto &worker : running.workers) {
        worker->requestStop();
        worker->disconnect(this);
    }
    for (auto &worker : running.workers) {
        if (worker->wait(2000))
            continue;
        AccountWorker *late = worker.release();
        connect(late, &QThread::finished, late, &QObject::deleteLater);
        if (late->isFinished()) // it ended before the connection was made
            late->deleteLater();
    }
    running.workers.clear();
}

void AccountWatch::startAccount(const Account &account)
{
    auto found = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const auto &r) { return r->account.id == account.id; });
    if (found == m_accounts.end()) {
        m_accounts.push_back(std::make_unique<Running>());
        found = m_accounts.end() - 1;
    }
    Running &running = **found;
    endWorkers(running);
    running.account = account;
    running.waiting = false;
    running.unseen.clear();
    const int generation = ++running.generation;
    const QString id = account.id;
    m_fetchSecret(account, this, [this, id, generation](const SecretResult &secret) {
        const auto it = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const auto &r) { return r->account.id == id; });
        if (it == m_accounts.end() || (*it)->generation != generation)
            return;
        if (!secret.ok) {
            // The keyring locked or absent, the command failing: the account waits for a change.
            (*it)->waiting = true;
            trouble(**it, QStringLiteral("No password: ") + secret.problem);
            return;
        }
        startWorkers(**it, secret.secret);
    });
}

void AccountWatch::startWorkers(Running &running, const QString &password)
{
    running.password = password;
    const QStringList folders = running.account.folders.isEmpty() ? QStringList{QStringLiteral("INBOX")} : running.account.folders;
    const int idle = qMax(0, running.account.idleConnections);
    QList<QStringList> groups;
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (i < idle)
            groups.append({folders[i]});
        else if (groups.size() == qMin<qsizetype>(idle, folders.size()))
            groups.append({folders[i]}); // the folders beyond the IDLE ones share one polled connection
        else
            groups.last().append(folders[i]);
    }
    for (qsizetype g = 0; g < groups.size(); ++g) {
        AccountWorker::Start start{running.account, password, groups[g], g < idle, {}, m_timeoutSeconds, m_idleRenewSeconds, m_pollMs};
        for (const QString &name : std::as_const(groups[g]))
            start.states.insert(name, folder(running, name).state);
        auto worker = std::make_unique<AccountWorker>(std::move(start));
        // Signals queued by a worker that has gone since reach no account started after it.
        const QString id = running.account.id;
        const int generation = running.generation;
        const auto live = [this, id, generation]() -> Running * {
            for (const auto &r : m_accounts) {
                if (r->account.id == id && r->generation == generation)
                    return r.get();
            }
            return nullptr;
        };
        AccountWorker *w = worker.get();
        connect(w, &AccountWorker::arrived, this,
                [this, live](const QString &f, quint32 validity, quint32 next, const QList<ImapMessage> &messages, bool atStart) {
                    if (Running *r = live())
                        arrived(*r, f, validity, next, messages, atStart);
                });
        connect(w, &AccountWorker::unseenCounted, this, [this, live](const QString &f, quint32 n) {
            if (Running *r = live())
                unseenCounted(*r, f, n);
        });
        connect(w, &AccountWorker::readElsewhere, this, [this, live](const QString &f, const QList<quint32> &uids) {
            if (Running *r = live())
                readElsewhere(*r, f, uids);
        });
        connect(w, &AccountWorker::failed, this, [this, live](const ImapError &error, bool final) {
            if (Running *r = live())
                failed(*r, error, final);
        });
        connect(w, &AccountWorker::recovered, this, [live] {
            if (Running *r = live())
                r->trouble.recovered();
        });
        worker->start();
        running.workers.push_back(std::move(worker));
    }
}

void AccountWatch::failed(Running &running, const ImapError &error, bool final)
{
    qCWarning(accountLog).noquote() << running.account.id << error.message;
    if (final)
        running.waiting = true;
    trouble(running, error.message);
}

void AccountWatch::trouble(Running &running, const QString &reason)
{
    if (!running.trouble.failed(reason))
        return;
    const QString name = running.account.name.isEmpty() ? running.account.host : running.account.name;
    std::fprintf(stderr, "mailwick: the mail account %s: %s\n", qPrintable(name), qPrintable(reason));
    showWatchTrouble(name, reason);
    emit troubleTold(running.account.id, reason);
}

void AccountWatch::unseenCounted(Running &running, const QString &folder, quint32 unseen)
{
    const int before = unreadCount(running.account.id);
    running.unseen.insert(folder, unseen);
    const int now = unreadCount(running.account.id);
    if (now != before)
        emit unreadChanged(running.account.id, now);
}

int AccountWatch::unreadCount(const QString &accountId) const
{
    for (const auto &running : m_accounts) {
        if (running->account.id != accountId || running->unseen.isEmpty())
            continue;
        int sum = 0;
        for (const quint32 n : running->unseen)
            sum += int(n);
        return sum;
    }
    return -1;
}

int AccountWatch::unreadTotal() const
{
    int sum = 0;
    for (const auto &running : m_accounts)
        sum += qMax(0, unreadCount(running->account.id));
    return sum;
}

QStringList AccountWatch::accountIds() const
{
    QStringList ids;
    for (const auto &running : m_accounts)
        ids.append(running->account.id);
    return ids;
}

bool AccountWatch::markRead(const MailOrigin &origin)
{
    if (origin.kind != MailOrigin::Kind::Imap)
        return false;
    for (const auto &running : m_accounts) {
        if (running->account.id != origin.account)
            continue;
        // Under another UIDVALIDITY the UID names another message, or none.
        const auto known = running->folders.value(origin.folder);
        if (known && known->state.uidValidity != origin.uidValidity)
            return false;
        for (const auto &worker : running->workers) {
            if (worker->serves(origin.folder)) {
                worker->markRead(origin.folder, origin.uid);
                return true;
            }
        }
    }
    return false;
}

int AccountWatch::markAllRead(QStringList *problems)
{
    int asked = 0;
    for (const auto &running : m_accounts) {
        for (const QString &folder : running->account.folders) {
            const auto worker = std::find_if(running->workers.begin(), running->workers.end(),
                                             [&](const auto &w) { return w->serves(folder); });
            if (worker != running->workers.end()) {
                (*worker)->markRead(folder, 0);
                ++asked;
            } else if (problems) {
                problems->append(QStringLiteral("%1: %2 is not connected").arg(running->account.name, folder));
            }
        }
    }
    return asked;
}

void AccountWatch::fetchMessage(const MailOrigin &origin, FetchDone done)
{
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(), [&](const auto &r) { return r->account.id == origin.account; });
    if (origin.kind != MailOrigin::Kind::Imap || found == m_accounts.end() || (*found)->workers.empty()) {
        QTimer::singleShot(0, this, [done] { done({}, QStringLiteral("The account is not connected")); });
        return;
    }
    const auto known = (*found)->folders.value(origin.folder);
    if (known && known->state.uidValidity != origin.uidValidity) {
        QTimer::singleShot(0, this, [done] { done({}, QStringLiteral("The folder was renumbered on the server")); });
        return;
    }
    auto result = std::make_shared<std::pair<QByteArray, QString>>();
    QThread *thread = QThread::create([account = (*found)->account, password = (*found)->password, origin, result,
                                       timeout = m_timeoutSeconds] {
        ImapSession imap(timeout);
        std::optional<ImapMessage> message;
        if (imap.open(account, password) && imap.examine(origin.folder))
            message = imap.fetchWhole(origin.uid);
        if (message)
            result->first = message->text;
        else
            result->second = imap.error().message;
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::finished, this, [result, done] { done(result->first, result->second); });
    thread->start();
}

QString AccountWatch::label(const Running &running, const QString &folder) const
{
    const QString name = running.account.name.isEmpty() ? running.account.host : running.account.name;
    return name + QLatin1Char('/') + folder;
}

} // namespace mailwick
