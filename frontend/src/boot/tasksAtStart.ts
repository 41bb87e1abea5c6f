// The tasks are the largest read of the main window's start. Their listing begins as the
// page starts, once the session is known to stay signed in, instead of after the shell's
// code has loaded, checked the session again and rendered its frame; the frame's views
// and jobs then take its answer.
import { onAuthChanged, readSessionStatus } from "../account/account";
import { sessionStays } from "../shell/session";
import { beginFirstListing, forgetTaskListings } from "../tasks/taskStore";

export function beginTasksListingAtStart(): void {
  onAuthChanged(forgetTaskListings);
  readSessionStatus().then(
    (status) => {
      if (sessionStays(status)) beginFirstListing();
    },
    () => {},
  );
}
