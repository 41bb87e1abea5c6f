// The tasks are the largest read of the main window's start. Their listing begins as the
// page starts, once the session is known to stay signed in, instead of after the shell's
// code has loaded, checked the session again and rendered its frame; the frame's views
// and jobs then take its answer.
import { onAuthChanged, readSessionStatus } from "../account/account";
import { sessionStays } from "../shell/session";
import { beginFirstListing, forgetTaskListings } from "../tasks/taskStore";
import { shareTaskSummary } from "../tasks/taskSummary";

export function beginTasksListingAtStart(): void {
  onAuthChanged(forgetTaskListings);
  // After the listings are forgotten, so that a new session's summary comes from its own list.
  shareTaskSummary(onAuthChanged);
  readSessionStatus().then(
    (status) => {
      if (sessionStays(status)) beginFirstListing();
    },
    () => {},
  );
}
