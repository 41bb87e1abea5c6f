import { invoke } from "../bridge/commands";

const EXTERNAL = /^(https?:|mailto:)/i;

/** Web and mail links open in the user's browser instead of inside the window. */
export function installLinkInterceptor(): void {
  document.addEventListener(
    "click",
    (event) => {
      if (event.defaultPrevented || !(event.target instanceof Element)) return;
      const link = event.target.closest("a[href]");
      const href = link?.getAttribute("href");
      if (!href || !EXTERNAL.test(href.trim())) return;
      event.preventDefault();
      invoke("open_external", { url: href }).catch((error) => console.warn("Failed to open external URL", href, error));
    },
    true,
  );
}
