#pragma once

// The resident service, "mailwick -Schedule": the report loaded hidden (its scans fire the
// reminders, its window takes hand-overs) and the status icon in the panel. One a user.

namespace mailwick {

class reportF;

// Takes the service's lock for this process; false when another process is the service.
bool claimResidentService();

// Keeps the report for the service, puts up the status icon and watches the mail folders. The
// icon's Quit ends the service: the icon goes, the watch stops, the report closes for good and
// the locks are let go, so the process ends once its last window has closed and the next
// start is a first start.
void serveResident(reportF *report);

// The watch ended before the application goes.
void leaveResident();

} // namespace mailwick
