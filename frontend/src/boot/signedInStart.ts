// What the main window begins as the page starts, once the session is known to stay signed
// in, instead of after the shell's code has loaded, checked the session again and rendered
// its frame: the tasks listing, the largest read of the start, whose answer the frame's
// views and jobs then take; and the code of the pages the frame mounts first. A page's code
// asked for only when the frame renders comes in behind the listing's parse, which holds the
// page's thread for as long as the collection is large.
import { onAuthChanged, readSessionStatus } from "../account/account";
import { loadWorkspace } from "../layout/persistence";
import { beginLoadingPages, pagesMountedFirst } from "../shell/pages";
import { sessionStays } from "../shell/session";
import { beginReadingFirstScreen, forgetFirstScreen } from "../tasks/firstScreen";
import { beginFirstListing, forgetTaskListings } from "../tasks/taskStore";
import { shareTaskSummary } from "../tasks/taskSummary";

export function beginSignedInStart(): void {
  onAuthChanged(forgetTaskListings);
  onAuthChanged(forgetFirstScreen);
  // After the listings are forgotten, so that a new session's summary comes from its own list.
  shareTaskSummary(onAuthChanged);
  readSessionStatus().then(
    (status) => {
      if (!sessionStays(status)) return;
      beginFirstListing();
      // After the listing, which it must not hold back: its small answer still comes long before the list's.
      beginReadingFirstScreen();
      void beginLoadingPages(pagesMountedFirst(loadWorkspace()));
    },
    () => {},
  );
}
