#pragma once

// What makes a file the one a list showed: a file named in a list can be replaced behind the
// list's back (a freed "message_" number is taken by a new message, a header rewrite puts a
// new file in the old one's place), so whoever shows a file and later acts on it keeps this
// and compares it before acting.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace mailwick {

struct FileTime {
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    friend bool operator==(const FileTime &, const FileTime &) = default;
    friend auto operator<=>(const FileTime &, const FileTime &) = default;
};

struct FileIdentity {
    QByteArray name;           // the file's name in its folder, as the file system spells it
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    FileTime modified;
    FileTime changed;          // status change: a rewrite that sets the modification time back
    FileTime born;             // the modification time where the file system keeps no birth time
    bool regular = false;

    // The earlier of birth and modification: a header rewrite makes a new file and sets its
    // modification time back to the old arrival.
    FileTime arrival() const { return modified < born ? modified : born; }
    QDateTime arrivalTime() const; // local time

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// Whether two identities are of the same file, whatever name each was reached by.
bool sameFile(const FileIdentity &a, const FileIdentity &b);

// The identity of the file at path (links followed, as readers open them); nothing when it
// cannot be read. The name is the path's last part.
std::optional<FileIdentity> fileIdentity(const QString &path);
// The same for a name in an open folder.
std::optional<FileIdentity> fileIdentityAt(int folderFd, const QByteArray &name);
// The identity of an open file, under the name given: the very file being read.
std::optional<FileIdentity> fileIdentityOf(int fd, const QByteArray &name);

} // namespace mailwick
