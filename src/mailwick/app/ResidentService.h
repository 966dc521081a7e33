#pragma once

// The resident service, "mailwick -Schedule": the report loaded hidden (its scans fire the
// reminders, its window takes hand-overs) and the status icon in the panel. One a user.

namespace mailwick {

class reportF;

// Takes the service's lock for this process; false when another process is the service.
bool claimResidentService();

// Keeps the report for the service and puts up the status icon. The icon's Quit ends the
// service: the icon goes, the report closes for good and the lock is let go, so the process
// ends once its last window has closed and the next start is a first start.
void serveResident(reportF *report);

} // namespace mailwick
