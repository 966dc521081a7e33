#pragma once

// The way in for a mail filter: it runs outside the desktop session (no display, often no bus
// address in its environment) and must not wait for the user. The request goes to the
// session's service over the user's session bus, which starts the service when needed.

#include "DBusService.h"

#include <QString>

#include <functional>

namespace mailwick {

// The user's session bus: DBUS_SESSION_BUS_ADDRESS, else the "bus" socket in
// XDG_RUNTIME_DIR, else /run/user/<uid>/bus; empty when none of these exists.
// `environment` and `socketExists` are the process's own unless a test passes others.
QString sessionBusAddress(const std::function<QString(const char *)> &environment,
                          const std::function<bool(const QString &)> &socketExists, uint uid);
QString sessionBusAddress();

// How a request to the session's service ended.
enum class SessionSend {
    Delivered,   // the service holds it
    NotSent,     // it never left: the caller still owns the message file
    Unconfirmed, // it was sent, but the service did not confirm it: the file is the service's now
};

// Starts the service when needed and sends the request without waiting for its answer (the
// answer comes only when the user has closed the window). Every wait on the bus is bounded
// (a stopped bus daemon or service accepts a connection and never answers): the reason
// comes with NotSent and Unconfirmed.
SessionSend sendRequestToSession(const QString &busAddress, const BusRequest &request, QString *error);

} // namespace mailwick
