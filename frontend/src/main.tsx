// Entry module: every window runs this once. It applies the stored look,
// installs the document-wide behaviours, picks the root view from the address
// fragment, loads the interface language and mounts the root.
import { StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
import "virtual:font-faces.css";
import "./index.css";
import "./styles/palettes.css";
import "./styles/controls.css";
import "./styles/shell.css";
import "./styles/tones.css";
import { initLanguage } from "./appearance/i18n";
import { LocaleProvider } from "./appearance/LocaleProvider";
import { applyStoredLook, startThemeScheduler } from "./appearance/theme";
import { startDictationInsertListener } from "./boot/dictationInsert";
import { installInputClock } from "./boot/inputClock";
import { installKeyboardHandler } from "./widgets/keyboard";
import { installLinkInterceptor } from "./boot/linkInterceptor";
import { installMotionPause } from "./boot/motion";
import { forgetNoticeWindowOfEarlierRun } from "./notifications/noticeWindowReady";
import { isSpecialWindow, rootKindOf, ROOT_VIEWS } from "./boot/roots";
import { beginSignedInStart } from "./boot/signedInStart";
import { ContextMenuProvider } from "./widgets/ContextMenu";
import { installKeyboardNavigation } from "./widgets/keyboardNavigation";

export { invoke, listen, once, emit, emitTo, logFailure, orFallback, errorText } from "./bridge/commands";
export { friendlyErrorText } from "./appearance/errorTexts";
export { createCell, memberOf, numberInRange, guardedJson } from "./storage/cell";
export { t, setLocale } from "./appearance/i18n";
export { useContextMenu, useContextMenuController } from "./widgets/ContextMenu";
export { classNames } from "./widgets/classNames";

const rootKind = rootKindOf(window.location.hash);
const shield = rootKind === "shield";

applyStoredLook({ forceDark: shield });
if (!shield) startThemeScheduler();
installLinkInterceptor();
// Before the keyboard handler, which cancels the function keys that this one uses.
installKeyboardNavigation();
installKeyboardHandler();
installMotionPause();
installInputClock();
startDictationInsertListener();
if (isSpecialWindow(rootKind)) document.documentElement.classList.add("quick-root");
else forgetNoticeWindowOfEarlierRun();
if (rootKind === "main") beginSignedInStart();

const RootView = ROOT_VIEWS[rootKind];

void initLanguage().finally(() => {
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <LocaleProvider>
        <ContextMenuProvider>
          <Suspense fallback={null}>
            <RootView />
          </Suspense>
        </ContextMenuProvider>
      </LocaleProvider>
    </StrictMode>,
  );
});
