import { useLookFromOtherWindows } from "./useLookFromOtherWindows";

/** The overlay window's root; it paints nothing until its own view is built. */
export default function QuickApp() {
  useLookFromOtherWindows();
  return <div className="overlay-root" data-testid="root-QuickApp" />;
}
